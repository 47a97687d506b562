#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// SHA-256 as FIPS 180-4 describes it (sections 4.1.2, 4.2.2, 5.1.1, 6.2),
// for the chain of the audit trail. Our own small implementation: the trail
// hashes a few hundred bytes per entry, so speed does not matter, and the
// panel package needs no crypto library for it. Tested against the standard
// test vectors.
namespace dravon38::audit {

class Sha256 {
public:
    using Digest = std::array<std::uint8_t, 32>;

    Sha256() noexcept;
    void update(const void* data, std::size_t size) noexcept;
    void update(std::string_view text) noexcept { update(text.data(), text.size()); }
    // The digest of everything updated so far; the object is spent afterwards.
    Digest finish() noexcept;

private:
    void block(const std::uint8_t* b) noexcept;

    std::array<std::uint32_t, 8> h_;
    std::array<std::uint8_t, 64> buffer_{};
    std::size_t used_ = 0;
    std::uint64_t length_ = 0; // bytes hashed
};

// The digest of text as 64 lower-case hex digits.
std::string sha256Hex(std::string_view text);

} // namespace dravon38::audit
