/*
 * Computes SHA-256 over data that may arrive in pieces. update() collects bytes in a buffer and
 * passes each full 64 bytes to block(), which folds them into the eight state words; finish() pads
 * through the same path and reads the digest from that state. One object serves one message, since
 * finish() does not reset it. sha256Hex wraps the sequence for a single text.
 */
#include "platform/audit/Sha256.h"

#include <algorithm>
#include <cstring>

namespace dravon38::audit {

namespace {

// The first 32 bits of the fractional parts of the cube roots of the first 64 primes (4.2.2).
constexpr std::array<std::uint32_t, 64> K = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// The first 32 bits of the fractional parts of the square roots of the first 8 primes (5.3.3).
constexpr std::array<std::uint32_t, 8> H0 = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// n must be 1 to 31: with 0 the left shift would be by 32, which is undefined for a 32-bit value.
constexpr std::uint32_t rotr(std::uint32_t x, int n) noexcept
{
    return (x >> n) | (x << (32 - n));
}

// The functions of 4.1.2.
constexpr std::uint32_t ch(std::uint32_t x, std::uint32_t y, std::uint32_t z) noexcept
{
    // Each bit of x picks the bit of y where it is 1 and that of z where it is 0.
    return (x & y) ^ (~x & z);
}
constexpr std::uint32_t maj(std::uint32_t x, std::uint32_t y, std::uint32_t z) noexcept
{
    return (x & y) ^ (x & z) ^ (y & z);
}
constexpr std::uint32_t bigSigma0(std::uint32_t x) noexcept
{
    return rotr(x, 2) ^ rotr(x, 13) ^ rotr(x, 22);
}
constexpr std::uint32_t bigSigma1(std::uint32_t x) noexcept
{
    return rotr(x, 6) ^ rotr(x, 11) ^ rotr(x, 25);
}
constexpr std::uint32_t smallSigma0(std::uint32_t x) noexcept
{
    // The last term is a plain shift, not a rotation, so its low bits drop out.
    return rotr(x, 7) ^ rotr(x, 18) ^ (x >> 3);
}
constexpr std::uint32_t smallSigma1(std::uint32_t x) noexcept
{
    return rotr(x, 17) ^ rotr(x, 19) ^ (x >> 10);
}

static_assert(rotr(1u, 1) == 0x80000000u, "rotation wraps the low bit to the top");

} // namespace

Sha256::Sha256() noexcept : h_(H0) {}

// Reads exactly 64 bytes from b.
void Sha256::block(const std::uint8_t* b) noexcept
{
    // The message schedule (6.2.2, step 1): words are big-endian.
    std::array<std::uint32_t, 64> w{};
    // Bytes are widened before shifting, so the top one cannot run into the sign bit of an int. 61
    // 62 63 80 in hex becomes 0x61626380.
    for (std::size_t t = 0; t < 16; ++t)
        w[t] = std::uint32_t{b[4 * t]} << 24 | std::uint32_t{b[4 * t + 1]} << 16 | std::uint32_t{b[4 * t + 2]} << 8 |
               std::uint32_t{b[4 * t + 3]};
    // Each word needs only earlier ones (w[16] uses w[14], w[9], w[1] and w[0]); sums wrap modulo
    // 2^32.
    for (std::size_t t = 16; t < 64; ++t)
        w[t] = smallSigma1(w[t - 2]) + w[t - 7] + smallSigma0(w[t - 15]) + w[t - 16];

    std::uint32_t a = h_[0], bb = h_[1], c = h_[2], d = h_[3], e = h_[4], f = h_[5], g = h_[6], h = h_[7];
    for (std::size_t t = 0; t < 64; ++t) {
        const std::uint32_t t1 = h + bigSigma1(e) + ch(e, f, g) + K[t] + w[t];
        const std::uint32_t t2 = bigSigma0(a) + maj(a, bb, c);
        // The order matters: each variable is copied on before it is overwritten, and e takes the
        // old d before d changes.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = bb;
        bb = a;
        a = t1 + t2;
    }
    // Adding to the previous state, rather than replacing it, carries earlier blocks into the
    // result.
    h_[0] += a;
    h_[1] += bb;
    h_[2] += c;
    h_[3] += d;
    h_[4] += e;
    h_[5] += f;
    h_[6] += g;
    h_[7] += h;
}

void Sha256::update(const void* data, std::size_t size) noexcept
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    length_ += size;
    while (size > 0) {
        // Takes what still fits: 100 bytes into an empty buffer make one block and leave 36
        // waiting. The buffer is never left full between calls.
        const std::size_t take = std::min(size, buffer_.size() - used_);
        std::memcpy(buffer_.data() + used_, p, take);
        used_ += take;
        p += take;
        size -= take;
        if (used_ == buffer_.size()) {
            block(buffer_.data());
            used_ = 0;
        }
    }
}

Sha256::Digest Sha256::finish() noexcept
{
    // Padding (5.1.1): a 1 bit, zeros up to 56 bytes mod 64, then the length in bits, big-endian.
    const std::uint64_t bits = length_ * 8;
    const std::uint8_t one = 0x80;
    // update() also raises length_, which is why the bit count is taken before any padding.
    update(&one, 1);
    const std::uint8_t zero = 0;
    // If the 0x80 byte lands beyond position 56, the zeros first complete that block and go on
    // into another. A 3-byte message needs 52 zeros; a 60-byte one needs 3 and then 56.
    while (used_ != 56)
        update(&zero, 1);
    std::array<std::uint8_t, 8> len{};
    for (std::size_t i = 0; i < 8; ++i)
        len[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    // These 8 bytes fill the buffer to 64, so update() runs the last block and h_ is final.
    update(len.data(), len.size());

    Digest d{};
    for (std::size_t i = 0; i < 8; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            d[4 * i + j] = static_cast<std::uint8_t>(h_[i] >> (24 - 8 * j));
    return d;
}

std::string sha256Hex(std::string_view text)
{
    Sha256 s;
    s.update(text);
    const Sha256::Digest d = s.finish();
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(64);
    for (std::uint8_t b : d) {
        // High half first, and leading zeros stay: 0x0a gives "0a", so the result always has 64
        // digits.
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 15]);
    }
    return hex;
}

} // namespace dravon38::audit
