#include "platform/files/SniffingPictureLoader.h"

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

constexpr std::string_view quelle = "PictureLoader";
constexpr std::string_view platzierbar = "\xD7\xCD\xC6\x9A"; // key 0x9AC6CDD7, little-endian

// Bytes read from the start of a file, with little-endian reads that fail
// (as a cut-short picture) instead of reading past the end.
class Kopf {
public:
    Kopf(std::vector<unsigned char> bytes, const std::string& pfad) : b_(std::move(bytes)), pfad_(pfad) {}

    std::size_t size() const noexcept { return b_.size(); }
    bool hat(std::size_t off, std::size_t n) const noexcept { return off <= b_.size() && n <= b_.size() - off; }
    bool beginntMit(std::string_view magic) const noexcept
    {
        return hat(0, magic.size()) && std::equal(magic.begin(), magic.end(), b_.begin(), [](char m, unsigned char c) {
                   return static_cast<unsigned char>(m) == c;
               });
    }
    unsigned u8(std::size_t off) const
    {
        pruefe(off, 1);
        return b_[off];
    }
    std::uint16_t u16(std::size_t off) const
    {
        pruefe(off, 2);
        return static_cast<std::uint16_t>(b_[off] | b_[off + 1] << 8);
    }
    std::int16_t i16(std::size_t off) const { return static_cast<std::int16_t>(u16(off)); }
    std::uint32_t u32(std::size_t off) const
    {
        pruefe(off, 4);
        return static_cast<std::uint32_t>(b_[off]) | static_cast<std::uint32_t>(b_[off + 1]) << 8 |
               static_cast<std::uint32_t>(b_[off + 2]) << 16 | static_cast<std::uint32_t>(b_[off + 3]) << 24;
    }
    std::int32_t i32(std::size_t off) const { return static_cast<std::int32_t>(u32(off)); }

    [[noreturn]] void ungueltig(std::string_view warum) const
    {
        throw PlatformError(fehlernummer::BildUngueltig, "Picture '" + pfad_ + "' " + std::string(warum),
                            std::string(quelle));
    }
    void pruefe(std::size_t off, std::size_t n) const
    {
        if (!hat(off, n))
            ungueltig("is cut short");
    }

private:
    std::vector<unsigned char> b_;
    const std::string& pfad_;
};

Picture bild(Picture::Format format, std::int64_t breite, std::int64_t hoehe, const Kopf& k)
{
    if (breite <= 0 || hoehe <= 0 || breite > INT32_MAX || hoehe > INT32_MAX)
        k.ungueltig("has no usable size");
    Picture p;
    p.format = format;
    p.widthPx = static_cast<std::int32_t>(breite);
    p.heightPx = static_cast<std::int32_t>(hoehe);
    return p;
}

Picture gif(const Kopf& k)
{
    // Header and logical screen descriptor, then the global colour table when
    // the flags announce one, then at least one more block.
    const std::uint16_t breite = k.u16(6);
    const std::uint16_t hoehe = k.u16(8);
    const unsigned flags = k.u8(10);
    const std::size_t farbtabelle = (flags & 0x80) ? 3u << ((flags & 7) + 1) : 0;
    k.pruefe(13, farbtabelle + 1);
    return bild(Picture::Format::Gif, breite, hoehe, k);
}

Picture bmp(const Kopf& k, std::uintmax_t dateiGroesse)
{
    const std::uint32_t kopfGroesse = k.u32(14);
    std::int64_t breite = 0;
    std::int64_t hoehe = 0;
    unsigned bits = 0;
    std::uint32_t kompression = 0;
    if (kopfGroesse == 12) {
        k.pruefe(14, 12);
        breite = k.u16(18);
        hoehe = k.u16(20);
        bits = k.u16(24);
    } else if (kopfGroesse == 16 || kopfGroesse == 40 || kopfGroesse == 52 || kopfGroesse == 56 || kopfGroesse == 64 ||
               kopfGroesse == 108 || kopfGroesse == 124) {
        k.pruefe(14, kopfGroesse);
        breite = k.i32(18);
        hoehe = k.i32(22);
        bits = k.u16(28);
        kompression = kopfGroesse >= 20 ? k.u32(30) : 0;
    } else {
        k.ungueltig("has an unknown bitmap header");
    }
    if (hoehe < 0)
        hoehe = -hoehe; // rows stored top-down
    const std::uint64_t pixelBeginn = k.u32(10);
    const bool unkomprimiert = kompression == 0 || kompression == 3 || kompression == 6;
    if (unkomprimiert) {
        if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
            k.ungueltig("has an unknown pixel depth");
        if (breite <= 0 || hoehe <= 0)
            k.ungueltig("has no usable size");
        const std::uint64_t zeile = (static_cast<std::uint64_t>(breite) * bits + 31) / 32 * 4;
        if (pixelBeginn > dateiGroesse || static_cast<std::uint64_t>(hoehe) > (dateiGroesse - pixelBeginn) / zeile)
            k.ungueltig("is cut short");
    } else if (kompression <= 5) {
        if (pixelBeginn >= dateiGroesse)
            k.ungueltig("is cut short");
    } else {
        k.ungueltig("has an unknown compression");
    }
    return bild(Picture::Format::Bmp, breite, hoehe, k);
}

// The standard metafile header at off; returns the metafile's length in bytes
// after checking that the file holds all of it.
std::uint64_t metafileLaenge(const Kopf& k, std::size_t off)
{
    const std::uint16_t typ = k.u16(off);
    const std::uint16_t version = k.u16(off + 4);
    if ((typ != 1 && typ != 2) || k.u16(off + 2) != 9 || (version != 0x0100 && version != 0x0300))
        k.ungueltig("has a damaged metafile header");
    const std::uint64_t laenge = std::uint64_t{k.u32(off + 6)} * 2;
    if (laenge < 18)
        k.ungueltig("has a damaged metafile header");
    k.pruefe(off, laenge);
    return laenge;
}

Picture platzierbaresWmf(const Kopf& k)
{
    const std::int32_t breiteEinheiten = std::abs(k.i16(10) - k.i16(6));
    const std::int32_t hoeheEinheiten = std::abs(k.i16(12) - k.i16(8));
    const std::uint16_t proZoll = k.u16(14);
    if (proZoll == 0)
        k.ungueltig("has no usable size");
    metafileLaenge(k, 22);
    const auto px = [&](std::int32_t einheiten) {
        return static_cast<std::int64_t>(convert::roundHalfEven(einheiten * 96.0 / proZoll));
    };
    return bild(Picture::Format::Wmf, px(breiteEinheiten), px(hoeheEinheiten), k);
}

Picture einfachesWmf(const Kopf& k)
{
    constexpr std::uint16_t setWindowExt = 0x020C;
    constexpr std::uint16_t metaEof = 0x0000;
    const std::uint64_t ende = metafileLaenge(k, 0);
    for (std::uint64_t off = 18; off + 6 <= ende;) {
        const std::uint64_t laenge = std::uint64_t{k.u32(off)} * 2;
        const std::uint16_t funktion = k.u16(off + 4);
        if (laenge < 6 || laenge > ende - off)
            k.ungueltig("has a damaged metafile record");
        if (funktion == metaEof)
            break;
        // The parameters of a record are stored last one first: height, then width.
        if (funktion == setWindowExt && laenge >= 10)
            return bild(Picture::Format::Wmf, std::abs(k.i16(off + 8)), std::abs(k.i16(off + 6)), k);
        off += laenge;
    }
    k.ungueltig("has no window extent");
}

bool istMetafile(const Kopf& k)
{
    return k.beginntMit(platzierbar) || (k.hat(0, 4) && (k.u16(0) == 1 || k.u16(0) == 2) && k.u16(2) == 9);
}

Picture wmf(const Kopf& k)
{
    return k.beginntMit(platzierbar) ? platzierbaresWmf(k) : einfachesWmf(k);
}

std::vector<unsigned char> lies(const std::string& pfad, std::uintmax_t anzahl)
{
    std::ifstream in(pfad, std::ios::binary);
    std::vector<unsigned char> b(static_cast<std::size_t>(anzahl));
    if (in)
        in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(b.size()));
    if (!in)
        throw PlatformError(fehlernummer::DateiNichtGefunden, "File '" + pfad + "' cannot be read",
                            std::string(quelle));
    return b;
}

} // namespace

Picture SniffingPictureLoader::load(const std::string& fullPath)
{
    std::error_code ec;
    const bool datei = std::filesystem::is_regular_file(std::filesystem::status(fullPath, ec));
    const std::uintmax_t groesse = datei ? std::filesystem::file_size(fullPath, ec) : 0;
    if (!datei || ec)
        throw PlatformError(fehlernummer::DateiNichtGefunden, "File '" + fullPath + "' not found", std::string(quelle));

    // Enough for every header and the largest GIF colour table.
    constexpr std::uintmax_t kopfBytes = 1024;
    Kopf kopf(lies(fullPath, std::min(groesse, kopfBytes)), fullPath);
    Picture p;
    if (istMetafile(kopf)) {
        // A metafile is small; its records are walked in full.
        if (groesse > maxMetafileBytes)
            kopf.ungueltig("is too large for a metafile");
        if (groesse > kopfBytes)
            p = wmf(Kopf(lies(fullPath, groesse), fullPath));
        else
            p = wmf(kopf);
    } else if (kopf.beginntMit("GIF87a") || kopf.beginntMit("GIF89a")) {
        p = gif(kopf);
    } else if (kopf.beginntMit("BM")) {
        p = bmp(kopf, groesse);
    } else {
        kopf.ungueltig("is not a GIF, BMP or Windows metafile");
    }
    p.path = fullPath;
    return p;
}

} // namespace dravon38
