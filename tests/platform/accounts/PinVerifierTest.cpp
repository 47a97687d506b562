/*
 * Checks how a PIN becomes a salted Argon2 verifier and how a PIN is later compared with it. The
 * tests make a verifier with makeVerifier, then look at its parts or ask matches about it, on good
 * verifiers first and then on copies damaged in one part. The last two tests take the helpers:
 * comparing bytes and wiping secrets. No test shares changing state with another, so their order
 * is free.
 */
#include "platform/accounts/PinVerifier.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace dravon38::accounts;

namespace {

// Checks that cost next to nothing, for everything but the real parameters' own test.
constexpr Argon2Parameters Cheap{1, 64, 1};

TEST(PinVerifier, TheRightPinMatchesAndNoOtherDoes)
{
    const PinVerifier v = makeVerifier(SecretText("2468"), Cheap);
    EXPECT_TRUE(matches(v, SecretText("2468")));
    // Near misses: the last digit changed, one digit more, one less, none at all, and the digits
    // reversed.
    for (const char* other : {"2469", "24680", "246", "", "8642"})
        EXPECT_FALSE(matches(v, SecretText(other))) << other;
}

TEST(PinVerifier, KeepsItsParametersAndAFreshSaltEachTime)
{
    const PinVerifier a = makeVerifier(SecretText("2468"), Cheap);
    const PinVerifier b = makeVerifier(SecretText("2468"), Cheap);
    EXPECT_EQ(a.algorithm, "argon2id");
    EXPECT_EQ(a.version, 0x13u);
    EXPECT_EQ(a.parameters, Cheap);
    EXPECT_EQ(a.salt.size(), SaltBytes);
    EXPECT_EQ(a.hash.size(), HashBytes);
    EXPECT_NE(a.salt, b.salt);
    EXPECT_NE(a.hash, b.hash) << "the same PIN leaves no trace of being the same";
    // The hash holds nothing of the PIN's digits as text.
    const std::string bytes(a.hash.begin(), a.hash.end());
    EXPECT_EQ(bytes.find("2468"), std::string::npos);
}

TEST(PinVerifier, IsCheckedWithItsOwnParametersNotTodays)
{
    // Other parameters than Cheap, so a match shows that the cost is taken from the verifier
    // itself.
    const PinVerifier older = makeVerifier(SecretText("1357"), Argon2Parameters{2, 128, 1});
    EXPECT_TRUE(matches(older, SecretText("1357")));
}

TEST(PinVerifier, TheRealParametersWork)
{
    const PinVerifier v = makeVerifier(SecretText("86420"));
    EXPECT_EQ(v.parameters, PinParameters);
    EXPECT_TRUE(matches(v, SecretText("86420")));
}

TEST(PinVerifier, AVerifierOfAnotherKindOrWithWildParametersMatchesNothing)
{
    const PinVerifier good = makeVerifier(SecretText("1234"), Cheap);
    // Works on a copy, so each change starts from the good verifier. The PIN stays right, and only
    // the damage can make matches say no.
    auto damaged = [&](auto change) {
        PinVerifier v = good;
        change(v);
        return matches(v, SecretText("1234"));
    };
    EXPECT_FALSE(damaged([](PinVerifier& v) { v.algorithm = "argon2i"; }));
    EXPECT_FALSE(damaged([](PinVerifier& v) { v.version = 0x10; }));
    EXPECT_FALSE(damaged([](PinVerifier& v) { v.parameters.memoryKiB = 64u * 1024 * 1024; }))
        << "a row must not make the panel allocate 64 GiB";
    EXPECT_FALSE(damaged([](PinVerifier& v) { v.parameters.timeCost = 0; }));
    EXPECT_FALSE(damaged([](PinVerifier& v) { v.parameters.lanes = 0; }));
    EXPECT_FALSE(damaged([](PinVerifier& v) { v.salt.clear(); }));
    EXPECT_FALSE(damaged([](PinVerifier& v) { v.hash.pop_back(); }));
    // Flips one bit of the first byte; the length still fits, so the content alone decides.
    EXPECT_FALSE(damaged([](PinVerifier& v) { v.hash[0] ^= 1; }));
}

TEST(PinVerifier, ComparesWholeContentsOfEqualLength)
{
    // c differs in the last byte and d in the first, so a comparison that leaves out either end
    // would show.
    const std::array<std::uint8_t, 4> a{1, 2, 3, 4}, b{1, 2, 3, 4}, c{1, 2, 3, 5}, d{0, 2, 3, 4};
    // A prefix of a: comparing only the shorter length would call them equal.
    const std::array<std::uint8_t, 3> shorter{1, 2, 3};
    EXPECT_TRUE(constantTimeEqual(a, b));
    EXPECT_FALSE(constantTimeEqual(a, c));
    EXPECT_FALSE(constantTimeEqual(a, d));
    EXPECT_FALSE(constantTimeEqual(a, shorter));
}

TEST(PinVerifier, ASecretIsWipedWhenItGoes)
{
    SecretText s("97531");
    EXPECT_EQ(s.reveal(), "97531");
    SecretText moved(std::move(s));
    EXPECT_TRUE(s.empty()); // NOLINT: the moved-from secret is looked at on purpose
    EXPECT_EQ(moved.reveal(), "97531");
    moved.wipe();
    EXPECT_TRUE(moved.empty());
    std::string text = "secret-pin";
    wipeBytes(text);
    EXPECT_TRUE(text.empty());
}

} // namespace
