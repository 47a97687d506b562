/*
 * Finds a picture's format and pixel size from its bytes, whatever its file name says, and refuses
 * damaged or truncated files. The loader checks the file's kind and size, reads it whole and hands
 * it to sniffPicture, which picks a parser by the leading bytes. The parsers follow the block, row
 * or record structure only as far as needed to get the size and check completeness; no pixels are
 * decoded. Their reads go through Header, which turns a read past the end into a PlatformError
 * naming the file.
 */
#include "platform/files/SniffingPictureLoader.h"

#include "platform/LittleEndian.h"

#include "platform/Conversions.h"
#include "platform/PlatformError.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

namespace dravon38 {

namespace {

constexpr std::string_view source = "PictureLoader";
constexpr std::string_view placeableKey = "\xD7\xCD\xC6\x9A"; // key 0x9AC6CDD7, little-endian

// Bytes read from the start of a file, with little-endian reads that fail
// (as a cut-short picture) instead of reading past the end.
class Header {
public:
    Header(std::string_view bytes, const std::string& path) : b_(bytes), bytes_(bytes), path_(path) {}

    std::size_t size() const noexcept { return b_.size(); }
    bool has(std::size_t off, std::size_t n) const noexcept { return b_.has(off, n); }
    bool startsWith(std::string_view magic) const noexcept { return bytes_.starts_with(magic); }
    unsigned u8(std::size_t off) const { return checked(b_.u8(off)); }
    std::uint16_t u16(std::size_t off) const { return checked(b_.u16(off)); }
    std::int16_t i16(std::size_t off) const { return static_cast<std::int16_t>(u16(off)); }
    std::uint32_t u32(std::size_t off) const { return checked(b_.u32(off)); }
    std::int32_t i32(std::size_t off) const { return static_cast<std::int32_t>(u32(off)); }

    [[noreturn]] void invalid(std::string_view why) const
    {
        throw PlatformError(errorNumber::InvalidPicture, "Picture '" + path_ + "' " + std::string(why),
                            std::string(source));
    }
    // For ranges that are skipped rather than read, where no read would notice the missing bytes.
    void require(std::size_t off, std::size_t n) const
    {
        if (!has(off, n))
            invalid("is cut short");
    }

private:
    template <class T> T checked(std::optional<T> v) const
    {
        if (!v)
            invalid("is cut short");
        return *v;
    }

    LittleEndianBytes b_;
    std::string_view bytes_;
    // The bytes and the path are only referred to, so both must outlive the Header.
    const std::string& path_;
};

// Takes 64-bit sizes so that values beyond the 32-bit fields of Picture arrive intact and are
// refused here instead of wrapping.
Picture picture(Picture::Format format, std::int64_t width, std::int64_t height, const Header& k)
{
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        k.invalid("has no usable size");
    Picture p;
    p.format = format;
    p.widthPx = static_cast<std::int32_t>(width);
    p.heightPx = static_cast<std::int32_t>(height);
    return p;
}

// The end of a chain of data sub-blocks starting at off (the offset after its terminator).
std::size_t subBlocks(const Header& k, std::size_t off)
{
    for (;;) {
        // A length byte, then that many bytes; length 0 ends the chain. With 02 AA BB 00 at offset
        // 20, n is 2, off moves to 23, the 0 is read there and 24 is returned. Since off grows on
        // each pass, a chain without an end runs into the end of the data and throws.
        const unsigned n = k.u8(off++);
        if (n == 0)
            return off;
        k.require(off, n);
        off += n;
    }
}

Picture gif(const Header& k)
{
    // Header and logical screen descriptor, then the global colour table when
    // the flags announce one, then the blocks up to the trailer: a file cut
    // anywhere in them is cut short, since a decoder would show what it has
    // and leave the rest black. Only after a whole image may the trailer be
    // missing.
    const std::uint16_t width = k.u16(6);
    const std::uint16_t height = k.u16(8);
    const unsigned flags = k.u8(10);
    // The low three bits give the number of 3-byte entries as a power of two: flags 0xF7 means 3
    // << 8 = 768 bytes, so the blocks start at 13 + 768 = 781.
    const std::size_t colourTable = (flags & 0x80) ? 3u << ((flags & 7) + 1) : 0;
    std::size_t off = 13 + colourTable;
    bool image = false;
    for (;;) {
        const unsigned block = k.u8(off);
        if (block == 0x3B)
            break;
        if (block == 0x21) { // extension: label, then its sub-blocks
            k.require(off, 2);
            off = subBlocks(k, off + 2);
        } else if (block == 0x2C) { // image: descriptor, local colour table, code size, data
            // The flags are the last byte of the ten-byte image descriptor, counted with its 0x2C.
            const unsigned f = k.u8(off + 9);
            off += 10 + ((f & 0x80) ? 3u << ((f & 7) + 1) : 0);
            k.require(off, 1);
            off = subBlocks(k, off + 1);
            image = true;
            // The data ends exactly after an image, so the trailer is missing; reading the next
            // block would throw.
            if (off == k.size())
                break;
        } else {
            k.invalid("has a damaged block");
        }
    }
    // A trailer straight after the header or after extensions gets here without a picture to show.
    if (!image)
        k.invalid("has no image");
    // The size is that of the logical screen, not of a single image in it.
    return picture(Picture::Format::Gif, width, height, k);
}

Picture bmp(const Header& k)
{
    const std::uintmax_t fileSize = k.size();
    // The size of the second header, which follows the 14-byte file header, tells which field
    // layout applies.
    const std::uint32_t headerSize = k.u32(14);
    std::int64_t width = 0;
    std::int64_t height = 0;
    unsigned bits = 0;
    std::uint32_t compression = 0;
    // This short header holds width and height as unsigned 16-bit values; the longer ones use
    // signed 32-bit values.
    if (headerSize == 12) {
        k.require(14, 12);
        width = k.u16(18);
        height = k.u16(20);
        bits = k.u16(24);
    } else if (headerSize == 16 || headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 64 ||
               headerSize == 108 || headerSize == 124) {
        k.require(14, headerSize);
        width = k.i32(18);
        height = k.i32(22);
        bits = k.u16(28);
        // The 16-byte header ends at offset 30, just where the compression field would begin, so
        // it counts as uncompressed.
        compression = headerSize >= 20 ? k.u32(30) : 0;
    } else {
        k.invalid("has an unknown bitmap header");
    }
    // Negated in 64 bits, where even the lowest 32-bit value has a positive counterpart; picture
    // then refuses that one as too large.
    if (height < 0)
        height = -height; // rows stored top-down
    const std::uint64_t pixelStart = k.u32(10);
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    if (uncompressed) {
        if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
            k.invalid("has an unknown pixel depth");
        // Must come before the row calculation: a width of 0 would make rowBytes 0 and the
        // division below invalid, and a negative one would turn into a huge unsigned number.
        if (width <= 0 || height <= 0)
            k.invalid("has no usable size");
        // Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
        // = 4 units, so 16 bytes.
        const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
        // The first test keeps the subtraction from wrapping. Dividing the space by the row size
        // avoids the overflow that height * rowBytes could have.
        if (pixelStart > fileSize || static_cast<std::uint64_t>(height) > (fileSize - pixelStart) / rowBytes)
            k.invalid("is cut short");
    } else if (compression <= 5) {
        // The length of compressed data does not follow from the picture's size, so the check is
        // only that some data exists.
        if (pixelStart >= fileSize)
            k.invalid("is cut short");
    } else {
        k.invalid("has an unknown compression");
    }
    return picture(Picture::Format::Bmp, width, height, k);
}

// The standard metafile header at off; returns the metafile's length in bytes
// after checking that the file holds all of it.
std::uint64_t metafileLength(const Header& k, std::size_t off)
{
    const std::uint16_t type = k.u16(off);
    const std::uint16_t version = k.u16(off + 4);
    if ((type != 1 && type != 2) || k.u16(off + 2) != 9 || (version != 0x0100 && version != 0x0300))
        k.invalid("has a damaged metafile header");
    // The header counts 16-bit words; the product is formed in 64 bits so that it cannot overflow.
    const std::uint64_t length = std::uint64_t{k.u32(off + 6)} * 2;
    // 18 bytes is the header itself, and plainWmf starts reading records right after it.
    if (length < 18)
        k.invalid("has a damaged metafile header");
    k.require(off, length);
    return length;
}

Picture placeableWmf(const Header& k)
{
    // The edges may be stored in either order, hence the absolute value.
    const std::int32_t widthUnits = std::abs(k.i16(10) - k.i16(6));
    const std::int32_t heightUnits = std::abs(k.i16(12) - k.i16(8));
    const std::uint16_t perInch = k.u16(14);
    if (perInch == 0)
        k.invalid("has no usable size");
    // The standard header follows the 22-byte placeable one. Only the check matters here; the
    // length is not used.
    metafileLength(k, 22);
    // Scales to 96 pixels per inch: 2880 units at 1440 per inch give 192. An extent that rounds to
    // 0 is refused by picture.
    const auto px = [&](std::int32_t unitsPerInch) {
        return static_cast<std::int64_t>(convert::roundHalfEven(unitsPerInch * 96.0 / perInch));
    };
    return picture(Picture::Format::Wmf, px(widthUnits), px(heightUnits), k);
}

// A plain metafile's header carries no size, so the records are searched for the first window
// extent, whose numbers are taken as pixels unscaled.
Picture plainWmf(const Header& k)
{
    constexpr std::uint16_t setWindowExt = 0x020C;
    constexpr std::uint16_t metaEof = 0x0000;
    const std::uint64_t end = metafileLength(k, 0);
    for (std::uint64_t off = 18; off + 6 <= end;) {
        const std::uint64_t length = std::uint64_t{k.u32(off)} * 2;
        const std::uint16_t function = k.u16(off + 4);
        // A record counts its own 6 bytes of length and function. A smaller length, above all 0,
        // would keep the loop from advancing properly, and a larger one than the rest would leave
        // the metafile.
        if (length < 6 || length > end - off)
            k.invalid("has a damaged metafile record");
        if (function == metaEof)
            break;
        // The parameters of a record are stored last one first: height, then width.
        if (function == setWindowExt && length >= 10)
            return picture(Picture::Format::Wmf, std::abs(k.i16(off + 8)), std::abs(k.i16(off + 6)), k);
        off += length;
    }
    k.invalid("has no window extent");
}

// The has test makes very short data answer false instead of throwing, so that it ends in the
// message about an unknown format.
bool isMetafile(const Header& k)
{
    return k.startsWith(placeableKey) || (k.has(0, 4) && (k.u16(0) == 1 || k.u16(0) == 2) && k.u16(2) == 9);
}

Picture wmf(const Header& k)
{
    return k.startsWith(placeableKey) ? placeableWmf(k) : plainWmf(k);
}

} // namespace

Picture sniffPicture(std::string_view bytes, const std::string& path)
{
    const Header header(bytes, path);
    Picture p;
    if (isMetafile(header)) {
        // Checked before parsing, because plainWmf may have to walk through all the records.
        if (bytes.size() > SniffingPictureLoader::maxMetafileBytes)
            header.invalid("is too large for a metafile");
        p = wmf(header);
    } else if (header.startsWith("GIF87a") || header.startsWith("GIF89a")) {
        p = gif(header);
    } else if (header.startsWith("BM")) {
        p = bmp(header);
    } else {
        header.invalid("is not a GIF, BMP or Windows metafile");
    }
    // The parsers leave the path unset; it is filled in here for all formats.
    p.path = path;
    return p;
}

Picture SniffingPictureLoader::load(const std::string& fullPath)
{
    // The error_code overloads do not throw, so a missing file and a failed size query both end in
    // the same "not found" error.
    std::error_code ec;
    const bool file = std::filesystem::is_regular_file(std::filesystem::status(fullPath, ec));
    const std::uintmax_t size = file ? std::filesystem::file_size(fullPath, ec) : 0;
    if (!file || ec)
        throw PlatformError(errorNumber::FileNotFound, "File '" + fullPath + "' not found", std::string(source));
    // Tested before the buffer is allocated. The empty Header serves only to raise the error in
    // the usual form.
    if (size > maxPictureBytes)
        Header({}, fullPath).invalid("is too large for a picture");
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::ifstream in(fullPath, std::ios::binary);
    if (in)
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A read that delivers fewer bytes than asked, as when the file shrank after its size was
    // taken, also fails the stream, so the zeros left in the buffer are never parsed.
    if (!in)
        throw PlatformError(errorNumber::FileNotFound, "File '" + fullPath + "' cannot be read", std::string(source));
    return sniffPicture(bytes, fullPath);
}

} // namespace dravon38
