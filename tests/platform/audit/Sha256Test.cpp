/*
 * Checks SHA-256 against known digests in two ways: in one call through sha256Hex, and piece by
 * piece through update and finish. Both must give the same text, which shows that the buffering
 * between calls does not affect the result.
 */
#include "platform/audit/Sha256.h"

#include <gtest/gtest.h>

#include <string>

using namespace dravon38::audit;

namespace {

struct Vector {
    const char* name;
    // Padding adds at least nine bytes, one marker and an eight-byte length: 55 + 9 fills one
    // 64-byte block exactly, 56 needs a second, and 64 leaves the padding a block of its own.
    std::string message;
    const char* digest;
};

void PrintTo(const Vector& v, std::ostream* os)
{
    *os << v.name;
}

class Sha256Vectors : public ::testing::TestWithParam<Vector> {};

TEST_P(Sha256Vectors, MatchTheStandardDigest)
{
    const Vector& v = GetParam();
    EXPECT_EQ(sha256Hex(v.message), v.digest);

    // Fed in uneven pieces, across block boundaries, it comes to the same.
    Sha256 s;
    std::size_t at = 0;
    // The pieces run 1, 4, 13, 40, 24 and so on; the fifth crosses the first block boundary, from
    // 58 to 82. The + 1 keeps a piece from being zero, which would never end the loop. An empty
    // message skips the loop, so finish is then called without any update.
    for (std::size_t piece = 1; at < v.message.size(); piece = piece * 3 % 97 + 1) {
        const std::size_t n = std::min(piece, v.message.size() - at);
        s.update(v.message.data() + at, n);
        at += n;
    }
    const Sha256::Digest d = s.finish();
    std::string hex;
    for (std::uint8_t b : d) {
        static constexpr char digits[] = "0123456789abcdef";
        // The high half of the byte comes first, in lower case as in the table.
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    EXPECT_EQ(hex, v.digest);
}

// The examples of FIPS 180-4 and the long messages of the NIST test set; the
// 55-, 56- and 64-byte messages sit on the padding's edges.
INSTANTIATE_TEST_SUITE_P(
    Standard, Sha256Vectors,
    ::testing::Values(
        Vector{"Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        Vector{"Abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        Vector{"TwoBlocks448Bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
               "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        Vector{"Message896Bits",
               "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopq"
               "rstnopqrstu",
               "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        Vector{"MillionA", std::string(1000000, 'a'),
               "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        Vector{"FiftyFiveBytes", std::string(55, 'a'),
               "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        Vector{"FiftySixBytes", std::string(56, 'a'),
               "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        Vector{"SixtyFourBytes", std::string(64, 'a'),
               "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
