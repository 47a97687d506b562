#pragma once

#include "platform/accounts/SecretText.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// What an account keeps of its PIN: an Argon2id verifier, never the PIN. Each
// verifier carries the parameters it was made with and its own random salt,
// so that a check always uses what the verifier was made with and stronger
// parameters can be taken up later (a login with older ones makes a new
// verifier). Nothing here logs, prints or keeps a PIN.
namespace dravon38::accounts {

// The cost of one check. Argon2id's time cost (passes), memory in KiB and lanes.
struct Argon2Parameters {
    std::uint32_t timeCost = 2;
    std::uint32_t memoryKiB = 65536;
    std::uint32_t lanes = 1;
    bool operator==(const Argon2Parameters&) const = default;
};

// What a new verifier is made with: one check takes about 130 ms on a panel
// PC (bench/accounts shows it), slow enough against guessing a copied file,
// quick enough for a login.
inline constexpr Argon2Parameters PinParameters{2, 65536, 1};

struct PinVerifier {
    std::string algorithm = "argon2id";
    std::uint32_t version = 0x13; // Argon2 version 1.3
    Argon2Parameters parameters;
    std::vector<std::uint8_t> salt; // 16 random bytes
    std::vector<std::uint8_t> hash; // 32 bytes
};

inline constexpr std::size_t SaltBytes = 16;
inline constexpr std::size_t HashBytes = 32;

// A new verifier of pin with a fresh salt. Throws PlatformError when the
// system gives no random bytes or Argon2id fails (too little memory).
PinVerifier makeVerifier(const SecretText& pin, const Argon2Parameters& parameters = PinParameters);

// Whether pin is the one the verifier was made of, checked with the
// verifier's own parameters and compared in constant time. A verifier that is
// not Argon2id 1.3 or whose parameters are out of range matches nothing.
bool matches(const PinVerifier& verifier, const SecretText& pin);

// Equal contents, in a time that depends on the length alone.
bool constantTimeEqual(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) noexcept;

// n bytes from the system's random source (getrandom). Throws PlatformError when it gives none.
std::vector<std::uint8_t> randomBytes(std::size_t n);

} // namespace dravon38::accounts
