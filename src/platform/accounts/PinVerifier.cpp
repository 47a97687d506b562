/*
 * Makes and checks Argon2id verifiers of PINs. makeVerifier draws a fresh salt, hashes the PIN
 * with it and stores salt, parameters and hash together; matches hashes the offered PIN with those
 * same stored values and compares the results. Both go through sane before any hashing, so
 * makeVerifier cannot produce parameters that matches would refuse. Making a verifier throws on
 * failure, while checking one returns false.
 */
#include "platform/accounts/PinVerifier.h"

#include "platform/PlatformError.h"
#include "platform/accounts/AccountErrors.h"

#include <argon2.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace dravon38::accounts {

namespace {

constexpr const char* Source = "Accounts";

// Parameters a verifier may name before a check spends memory and time on
// them: a damaged or foreign row must not make the panel allocate gigabytes.
bool sane(const Argon2Parameters& p)
{
    // Argon2 needs at least 8 KiB for each lane; the upper bound is 1 GiB. A huge lanes could wrap
    // the product 8 * lanes, but the last test still refuses it.
    return p.timeCost >= 1 && p.timeCost <= 64 && p.memoryKiB >= 8 * p.lanes && p.memoryKiB <= 1024 * 1024 &&
           p.lanes >= 1 && p.lanes <= 16;
}

bool hashInto(const Argon2Parameters& p, std::string_view pin, const std::vector<std::uint8_t>& salt,
              std::vector<std::uint8_t>& out)
{
    // Sized before the call, because out.size() tells Argon2 how many bytes to produce.
    out.assign(HashBytes, 0);
    return argon2id_hash_raw(p.timeCost, p.memoryKiB, p.lanes, pin.data(), pin.size(), salt.data(), salt.size(),
                             out.data(), out.size()) == ARGON2_OK;
}

} // namespace

std::vector<std::uint8_t> randomBytes(std::size_t n)
{
    std::vector<std::uint8_t> bytes(n);
    std::size_t got = 0;
    while (got < n) {
        // May return fewer bytes than asked or be interrupted by a signal, so the loop goes on
        // from got until all n are there.
        const ssize_t r = getrandom(bytes.data() + got, n - got, 0);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            throw PlatformError(
                accountError::NoRandom,
                std::string("The system gave no random bytes for a PIN's salt: ") + std::strerror(errno), Source);
        got += static_cast<std::size_t>(r);
    }
    return bytes;
}

PinVerifier makeVerifier(const SecretText& pin, const Argon2Parameters& parameters)
{
    if (!sane(parameters))
        throw PlatformError(accountError::HashFailed, "The PIN's verifier parameters are out of range", Source);
    PinVerifier v;
    v.parameters = parameters;
    v.salt = randomBytes(SaltBytes);
    if (!hashInto(parameters, pin.reveal(), v.salt, v.hash))
        throw PlatformError(accountError::HashFailed, "Argon2id could not make the PIN's verifier", Source);
    return v;
}

bool matches(const PinVerifier& verifier, const SecretText& pin)
{
    // Tested before hashing, so that a damaged row costs neither memory nor time. Argon2 takes no
    // salt shorter than 8 bytes.
    if (verifier.algorithm != "argon2id" || verifier.version != 0x13 || !sane(verifier.parameters) ||
        verifier.salt.size() < 8 || verifier.hash.size() != HashBytes)
        return false;
    std::vector<std::uint8_t> computed;
    if (!hashInto(verifier.parameters, pin.reveal(), verifier.salt, computed))
        return false;
    return constantTimeEqual(computed, verifier.hash);
}

bool constantTimeEqual(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) noexcept
{
    // Leaving early tells only the length, which matches has already fixed at HashBytes for both
    // sides.
    if (a.size() != b.size())
        return false;
    // Every byte is looked at, whatever differs first; volatile keeps the
    // compiler from ending the loop early.
    volatile std::uint8_t difference = 0;
    // A bit once set stays set: 0x5A against 0x5B leaves 1, and later equal bytes cannot clear it.
    for (std::size_t i = 0; i < a.size(); ++i)
        difference = static_cast<std::uint8_t>(difference | (a[i] ^ b[i]));
    return difference == 0;
}

} // namespace dravon38::accounts
