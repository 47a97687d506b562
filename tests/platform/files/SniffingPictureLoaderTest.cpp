/*
 * Checks that a picture's format and pixel size are read from its bytes alone. Small builders put
 * together GIF, BMP and metafile contents, whole or damaged on purpose, and the cases combine them
 * with the expected result. Each content is written to a temporary file under the same name and
 * then loaded. A damaged or unsupported picture must fail with an error that names the path, while
 * a path without a readable file fails with a different number.
 */
#include "platform/files/SniffingPictureLoader.h"

#include "platform/PlatformError.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace dravon38 {
namespace {

// Little-endian byte builders for tiny picture files.
std::string w16(int v)
{
    // The braces build the string from two characters, so zero bytes are kept. 300 is 0x012C and
    // becomes 2C 01.
    return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
// Takes 64 bits so that sizes can be passed without narrowing. Negative values come out in two's
// complement: -2 gives FE FF FF FF.
std::string w32(std::int64_t v)
{
    return w16(static_cast<int>(v & 0xFFFF)) + w16(static_cast<int>((v >> 16) & 0xFFFF));
}

// One image of the screen's size: descriptor, code size, one data sub-block, terminator.
std::string gifImage(int breite, int hoehe)
{
    // The zero bytes are added as std::string(1, '\0'), because a literal "\0" would be taken as
    // an empty C string and add nothing.
    return "," + w16(0) + w16(0) + w16(breite) + w16(hoehe) + std::string(1, '\0') + "\x02\x02\x44\x01" +
           std::string(1, '\0');
}

// flags and farben are independent, so that a file can promise more than it holds. Flags 0x81
// announce a table of 4 colours of 3 bytes: 12 bytes are complete, 6 are cut short. farben counts
// bytes, not colours. An empty bloecke stands for one whole image, so a GIF without an image has
// to pass some other block. The header takes 13 bytes, which is where one case cuts before adding
// its own block.
std::string gif(int breite, int hoehe, int flags = 0, std::size_t farben = 0, const std::string& bloecke = "")
{
    return "GIF89a" + w16(breite) + w16(hoehe) + static_cast<char>(flags) + std::string(2, '\0') +
           std::string(farben, '\x7F') + (bloecke.empty() ? gifImage(breite, hoehe) : bloecke) + ";";
}

// BITMAPFILEHEADER + BITMAPINFOHEADER + pixelBytes bytes of pixels.
std::string bmp(std::int32_t breite, std::int32_t hoehe, int bits, std::size_t pixelBytes, int kompression = 0)
{
    // The pixels start at 54, after headers of 14 and 40 bytes. pixelBytes is not derived from the
    // size: 3 x 2 at 24 bits needs 24, and 23 must fail. With both sides at 0x7FFFFFFF and 32 bits
    // the need is just under 2^64 bytes, which overflows a signed 64-bit product. Run-length data
    // has no fixed size, so there 2 bytes are enough for 640 x 480.
    return "BM" + w32(54 + static_cast<std::int64_t>(pixelBytes)) + w32(0) + w32(54) + w32(40) + w32(breite) +
           w32(hoehe) + w16(1) + w16(bits) + w32(kompression) + w32(0) + w32(2835) + w32(2835) + w32(0) + w32(0) +
           std::string(pixelBytes, '\0');
}

std::string bmpCore(int breite, int hoehe, int bits, std::size_t pixelBytes)
{
    // The older header has 12 bytes, so the pixels start at 26, and its width and height take 16
    // bits each.
    return "BM" + w32(26 + static_cast<std::int64_t>(pixelBytes)) + w32(0) + w32(26) + w32(12) + w16(breite) +
           w16(hoehe) + w16(1) + w16(bits) + std::string(pixelBytes, '\0');
}

std::string record(int funktion, const std::string& parameter)
{
    // The length counts 16-bit words and includes itself and the function number, which make the
    // 3. Two parameters give 5. The parameter bytes must be even in number, or the division drops
    // one.
    return w32(3 + static_cast<std::int64_t>(parameter.size() / 2)) + w16(funktion) + parameter;
}
const std::string metaEof = record(0x0000, "");

// Standard metafile header over the given records; mtSize counts 16-bit words.
std::string metafile(const std::string& records, std::int64_t zusatzWorte = 0)
{
    // The header's 18 bytes are 9 words, and the end record adds 3, which makes 12. With 20 in
    // zusatzWorte the header claims 32 words in a file of 12, as if the rest were cut off.
    const std::int64_t worte = (18 + static_cast<std::int64_t>(records.size())) / 2 + zusatzWorte;
    return w16(1) + w16(9) + w16(0x0300) + w32(worte) + w16(0) + w32(5) + w16(0) + records;
}

std::string placeable(int links, int oben, int rechts, int unten, int proZoll, const std::string& meta)
{
    // The checksum in the last header word stays 0, so the cases that load need a loader that does
    // not insist on it. Edges may be given in reverse: from 100 to 0 and from 500 to 0 at 100
    // units per inch is 1 x 5 inches, or 96 x 480 pixels at 96 dpi.
    return "\xD7\xCD\xC6\x9A" + w16(0) + w16(links) + w16(oben) + w16(rechts) + w16(unten) + w16(proZoll) + w32(0) +
           w16(0) + meta;
}

std::string setWindowExt(int breite, int hoehe)
{
    // The record stores the height before the width. The case with 400 x 300 would show the two
    // swapped.
    return record(0x020C, w16(hoehe) + w16(breite));
}

struct Fall {
    const char* name;
    std::string bytes;
    Picture::Format format; // None: the load fails with 481
    // The expected size, not the stored one: a BMP with height -2 has its rows from top to bottom
    // and is expected as 2.
    std::int32_t breite = 0, hoehe = 0;
};
void PrintTo(const Fall& f, std::ostream* os)
{
    *os << f.name;
}

class SniffsPicture : public ::testing::TestWithParam<Fall> {};

// Every file carries the same neutral name: only the content may decide.
TEST_P(SniffsPicture, TellsFormatAndSizeFromContent)
{
    test::TempFolder base;
    const std::string pfad = base.write("Standard\\picture.dat", GetParam().bytes).string();
    SniffingPictureLoader loader;
    if (GetParam().format == Picture::Format::None) {
        try {
            loader.load(pfad);
            FAIL() << "loaded a broken picture";
        } catch (const PlatformError& e) {
            EXPECT_EQ(e.number(), errorNumber::InvalidPicture);
            EXPECT_NE(e.description().find(pfad), std::string::npos) << e.description();
        }
        // Without this return the broken picture would be loaded again below, outside the try
        // block.
        return;
    }
    const Picture p = loader.load(pfad);
    EXPECT_EQ(p.format, GetParam().format);
    EXPECT_EQ(p.widthPx, GetParam().breite);
    EXPECT_EQ(p.heightPx, GetParam().hoehe);
    EXPECT_EQ(p.path, pfad);
}

using F = Picture::Format;
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Files, SniffsPicture,
    ::testing::Values(
        Fall{"Gif", gif(300, 40), F::Gif, 300, 40},
        Fall{"GifWithColourTable", gif(16, 16, 0x81, 12), F::Gif, 16, 16},
        Fall{"Gif87", "GIF87a" + gif(2, 3).substr(6), F::Gif, 2, 3},
        Fall{"GifColourTableCutShort", gif(16, 16, 0x81, 6), F::None},
        Fall{"GifHeaderCutShort", gif(300, 40).substr(0, 9), F::None},
        Fall{"GifWithoutSize", gif(0, 40), F::None},
        Fall{"GifWithExtension", gif(4, 4, 0, 0, "!\xF9\x04" + std::string(4, '\0') + std::string(1, '\0') + gifImage(4, 4)),
             F::Gif, 4, 4},
        Fall{"GifWithoutTrailerAfterWholeImage", gif(4, 4).substr(0, gif(4, 4).size() - 1), F::Gif, 4, 4},
        Fall{"GifImageCutShort", gif(4, 4).substr(0, gif(4, 4).size() - 3), F::None},
        Fall{"GifWithoutImage", gif(4, 4, 0, 0, "!\xFE\x01x" + std::string(1, '\0')), F::None},
        Fall{"GifExtensionCutShort", gif(4, 4).substr(0, 13) + "!\xF9\x04", F::None},
        Fall{"GifDamagedBlock", gif(4, 4, 0, 0, "X"), F::None},
        // 3 x 2 pixels of 24 bits: rows of 9 bytes padded to 12.
        Fall{"Bmp", bmp(3, 2, 24, 24), F::Bmp, 3, 2},
        Fall{"BmpTopDown", bmp(3, -2, 24, 24), F::Bmp, 3, 2},
        Fall{"BmpCoreHeader", bmpCore(5, 1, 8, 8), F::Bmp, 5, 1},
        Fall{"BmpRunLengthEncoded", bmp(640, 480, 8, 2, 1), F::Bmp, 640, 480},
        Fall{"BmpPixelsCutShort", bmp(3, 2, 24, 23), F::None},
        Fall{"BmpHugeClaimedSize", bmp(0x7FFFFFFF, 0x7FFFFFFF, 32, 4), F::None},
        Fall{"BmpHeaderCutShort", bmp(3, 2, 24, 24).substr(0, 30), F::None},
        Fall{"BmpUnknownHeader", "BM" + w32(0) + w32(0) + w32(54) + w32(20) + std::string(40, '\0'), F::None},
        Fall{"BmpUnknownDepth", bmp(3, 2, 7, 24), F::None},
        Fall{"BmpZeroWidth", bmp(0, 2, 24, 24), F::None},
        // 1440 x 720 units at 1440 per inch: 1 x 0.5 inch at 96 dpi.
        Fall{"PlaceableMetafile", placeable(0, 0, 1440, 720, 1440, metafile(metaEof)), F::Wmf, 96, 48},
        Fall{"PlaceableMetafileInvertedBox", placeable(100, 500, 0, 0, 100, metafile(metaEof)), F::Wmf, 96, 480},
        Fall{"PlaceableMetafileCutShort", placeable(0, 0, 1440, 720, 1440, metafile(metaEof, 20)), F::None},
        Fall{"PlaceableMetafileWithoutUnits", placeable(0, 0, 1440, 720, 0, metafile(metaEof)), F::None},
        Fall{"PlaceableHeaderOnly", placeable(0, 0, 1440, 720, 1440, ""), F::None},
        Fall{"PlainMetafile", metafile(record(0x0103, w16(8)) + setWindowExt(400, 300) + metaEof), F::Wmf, 400, 300},
        Fall{"PlainMetafileWithoutExtent", metafile(record(0x0103, w16(8)) + metaEof), F::None},
        Fall{"PlainMetafileRecordPastEnd", metafile(w32(1000) + w16(0x020C) + w16(3) + w16(4)), F::None},
        Fall{"PlainMetafileZeroLengthRecord", metafile(w32(0) + w16(0x0103) + metaEof), F::None},
        Fall{"Png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(16, '\0'), F::None},
        Fall{"Text", "[Footer]\r\nF1=Standard\\x\r\n", F::None},
        Fall{"EmptyFile", "", F::None}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(SniffingPictureLoader, MissingFileFailsAsNotFound)
{
    test::TempFolder base;
    // With the folder in place, only the file is missing in the first round. The second round
    // passes the folder itself, which exists but is no file, and expects the same error number.
    std::filesystem::create_directory(base.path() / "Standard");
    SniffingPictureLoader loader;
    for (const auto& pfad : {base.path() / "Standard" / "OK.wmf", base.path() / "Standard"}) {
        try {
            loader.load(pfad.string());
            FAIL() << "loaded " << pfad;
        } catch (const PlatformError& e) {
            EXPECT_EQ(e.number(), errorNumber::FileNotFound) << pfad;
        }
    }
}

} // namespace
} // namespace dravon38
