#include "platform/qt/PictureDecoding.h"

#include "platform/LittleEndian.h"

#include <QSysInfo>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace dravon38::qt {

// The bitmap's pixels are taken four bytes at a time as a machine word.
static_assert(QSysInfo::ByteOrder == QSysInfo::LittleEndian,
              "the bitmap reader takes words of a little-endian machine");

QImage decodeTrueColourBitmap(const QByteArray& header, std::uint64_t size, const RowReader& readRow)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(header.constData());
    const LittleEndianBytes le(data, static_cast<std::size_t>(header.size()));
    if (header.size() < 54 || size < 54 || data[0] != 'B' || data[1] != 'M')
        return {};
    const std::uint64_t pixels = le.u32(10).value_or(0);
    const std::uint32_t headerSize = le.u32(14).value_or(0);
    if (headerSize < 40 || 14 + static_cast<std::uint64_t>(headerSize) > size)
        return {};
    const auto width = static_cast<std::int32_t>(le.u32(18).value_or(0));
    const auto height = static_cast<std::int32_t>(le.u32(22).value_or(0));
    const unsigned planes = le.u16(26).value_or(0);
    const unsigned bits = le.u16(28).value_or(0);
    const std::uint32_t compression = le.u32(30).value_or(1);
    if (planes != 1 || (bits != 24 && bits != 32) || compression != 0 || width <= 0 || width > 8192 || height == 0 ||
        height < -8192 || height > 8192)
        return {};
    const int rows = height < 0 ? -height : height;
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
    if (pixels > size || static_cast<std::uint64_t>(rows) > (size - pixels) / stride)
        return {};
    // Opaque pixels are the same in RGB32 and in the screen's premultiplied form.
    QImage image(width, rows, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    const unsigned step = bits / 8;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(stride));
    for (int y = 0; y < rows; ++y) {
        // Rows are stored bottom-up unless the height is negative.
        const std::uint64_t at = pixels + stride * static_cast<std::uint64_t>(height > 0 ? rows - 1 - y : y);
        if (!readRow(at, row.data(), row.size()))
            return {};
        const std::uint8_t* in = row.data();
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Blue, green, red in that order are the low three bytes of a
        // little-endian word: four bytes read at once, the fourth masked off
        // (the row's last pixel is read byte by byte, not past its row).
        int x = 0;
        for (; x + 1 < width; ++x, in += step) {
            std::uint32_t v;
            std::memcpy(&v, in, 4);
            out[x] = 0xFF000000u | (v & 0x00FFFFFFu);
        }
        out[x] = 0xFF000000u | (static_cast<QRgb>(in[2]) << 16) | (static_cast<QRgb>(in[1]) << 8) | in[0];
    }
    return image;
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
