#include "platform/qt/PictureDecoding.h"

#include "platform/LittleEndian.h"

#include <QSysInfo>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace dravon38::qt {

// The bitmap's pixels are taken four bytes at a time as a machine word.
static_assert(QSysInfo::ByteOrder == QSysInfo::LittleEndian,
              "the bitmap reader takes words of a little-endian machine");

namespace {

struct Layout {
    int width = 0;
    int rows = 0;
    bool bottomUp = true;
    unsigned step = 0; // bytes per pixel
    std::uint64_t pixels = 0;
    std::uint64_t stride = 0;
};

// Where the rows of an uncompressed bitmap of 24 or 32 bits per pixel are;
// nothing for any other bitmap, or one whose rows the file cannot hold.
std::optional<Layout> layoutOf(const QByteArray& header, std::uint64_t size)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(header.constData());
    const LittleEndianBytes le(data, static_cast<std::size_t>(header.size()));
    if (header.size() < 54 || size < 54 || data[0] != 'B' || data[1] != 'M')
        return std::nullopt;
    const std::uint64_t pixels = le.u32(10).value_or(0);
    const std::uint32_t headerSize = le.u32(14).value_or(0);
    if (headerSize < 40 || 14 + static_cast<std::uint64_t>(headerSize) > size)
        return std::nullopt;
    const auto width = static_cast<std::int32_t>(le.u32(18).value_or(0));
    const auto height = static_cast<std::int32_t>(le.u32(22).value_or(0));
    const unsigned planes = le.u16(26).value_or(0);
    const unsigned bits = le.u16(28).value_or(0);
    const std::uint32_t compression = le.u32(30).value_or(1);
    if (planes != 1 || (bits != 24 && bits != 32) || compression != 0 || width <= 0 || width > 8192 || height == 0 ||
        height < -8192 || height > 8192)
        return std::nullopt;
    Layout l;
    l.width = width;
    l.rows = height < 0 ? -height : height;
    l.bottomUp = height > 0;
    l.step = bits / 8;
    l.pixels = pixels;
    l.stride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
    if (pixels > size || static_cast<std::uint64_t>(l.rows) > (size - pixels) / l.stride)
        return std::nullopt;
    return l;
}

// Reads row y (from the top) of the bitmap as it is stored.
bool readBytes(const Layout& l, int y, const RowReader& readRow, std::vector<std::uint8_t>& row)
{
    // Rows are stored bottom-up unless the height is negative.
    const std::uint64_t at = l.pixels + l.stride * static_cast<std::uint64_t>(l.bottomUp ? l.rows - 1 - y : y);
    return readRow(at, row.data(), row.size());
}

// A stored row as opaque pixels.
void toPixels(const Layout& l, const std::vector<std::uint8_t>& row, QRgb* out)
{
    const std::uint8_t* in = row.data();
    // Blue, green, red in that order are the low three bytes of a
    // little-endian word: four bytes read at once, the fourth masked off
    // (the row's last pixel is read byte by byte, not past its row).
    int x = 0;
    for (; x + 1 < l.width; ++x, in += l.step) {
        std::uint32_t v;
        std::memcpy(&v, in, 4);
        out[x] = 0xFF000000u | (v & 0x00FFFFFFu);
    }
    out[x] = 0xFF000000u | (static_cast<QRgb>(in[2]) << 16) | (static_cast<QRgb>(in[1]) << 8) | in[0];
}

bool readPixels(const Layout& l, int y, const RowReader& readRow, std::vector<std::uint8_t>& row, QRgb* out)
{
    if (!readBytes(l, y, readRow, row))
        return false;
    toPixels(l, row, out);
    return true;
}

} // namespace

QImage decodeTrueColourBitmap(const QByteArray& header, std::uint64_t size, const RowReader& readRow)
{
    const std::optional<Layout> l = layoutOf(header, size);
    if (!l)
        return {};
    // Opaque pixels are the same in RGB32 and in the screen's premultiplied form.
    QImage image(l->width, l->rows, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    std::vector<std::uint8_t> row(static_cast<std::size_t>(l->stride));
    for (int y = 0; y < l->rows; ++y)
        if (!readPixels(*l, y, readRow, row, reinterpret_cast<QRgb*>(image.scanLine(y))))
            return {};
    return image;
}

ScreenBitmap decodeScreenBitmap(const QByteArray& header, std::uint64_t size, const RowReader& readRow)
{
    const std::optional<Layout> l = layoutOf(header, size);
    if (!l)
        return {};
    // Runs while they stay a small part of the pixels they stand for; once a
    // picture of many colours passes that, the rows so far are spread into
    // pixels and the rest read straight into them.
    const std::size_t budget = static_cast<std::size_t>(l->width) * static_cast<std::size_t>(l->rows) / 2;
    auto runs = std::make_shared<RowRuns>(l->width, l->rows);
    QImage image;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(l->stride));
    std::vector<std::uint8_t> before(row.size());
    std::vector<QRgb> pixels(static_cast<std::size_t>(l->width));
    for (int y = 0; y < l->rows; ++y) {
        if (image.isNull()) {
            if (!readBytes(*l, y, readRow, row))
                return {};
            // A row as the one above it (most of a background's) repeats its runs.
            const auto used = static_cast<std::ptrdiff_t>(static_cast<std::size_t>(l->width) * l->step);
            if (y > 0 && std::equal(row.begin(), row.begin() + used, before.begin())) {
                runs->repeatRow();
            } else {
                toPixels(*l, row, pixels.data());
                runs->addRow(pixels.data());
            }
            row.swap(before);
            if (runs->bytes() > budget) {
                image = QImage(l->width, l->rows, QImage::Format_ARGB32_Premultiplied);
                if (image.isNull())
                    return {};
                QImage done(image.scanLine(0), l->width, y + 1, image.bytesPerLine(), QImage::Format_RGB32);
                runs->spread(done, 0, 0);
                runs.reset();
            }
        } else if (!readPixels(*l, y, readRow, row, reinterpret_cast<QRgb*>(image.scanLine(y)))) {
            return {};
        }
    }
    ScreenBitmap b;
    if (runs)
        b.runs = std::move(runs);
    else
        b.pixels = std::move(image);
    return b;
}

QImage decodeTrueColourBitmap(const QByteArray& bytes)
{
    const auto size = static_cast<std::uint64_t>(bytes.size());
    return decodeTrueColourBitmap(bytes.left(138), size, [&](std::uint64_t at, std::uint8_t* into, std::size_t n) {
        if (at > size || n > size - at)
            return false;
        std::memcpy(into, bytes.constData() + at, n);
        return true;
    });
}

QImage toScreenForm(const QImage& image)
{
    if (image.isNull())
        return image;
    const QImage::Format target = QImage::Format_ARGB32_Premultiplied;
    if (image.format() == target)
        return image;
    QImage out(image.size(), target);
    if (out.isNull())
        return {};
    // Qt converts a large image on its thread pool; strips of a few thousand
    // pixels it converts where it is asked.
    const int rowsPerStrip = std::max(1, 4096 / std::max(1, image.width()));
    for (int y = 0; y < image.height(); y += rowsPerStrip) {
        const int n = std::min(rowsPerStrip, image.height() - y);
        QImage strip(image.constScanLine(y), image.width(), n, image.bytesPerLine(), image.format());
        if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
            image.format() == QImage::Format_MonoLSB)
            strip.setColorTable(image.colorTable());
        const QImage converted = strip.convertToFormat(target);
        for (int r = 0; r < n; ++r)
            std::memcpy(out.scanLine(y + r), converted.constScanLine(r),
                        static_cast<std::size_t>(std::min(out.bytesPerLine(), converted.bytesPerLine())));
    }
    return out;
}

} // namespace dravon38::qt
