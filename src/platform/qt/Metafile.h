#pragma once

#include <QByteArray>
#include <QRectF>
#include <QSize>

#include <cstdint>
#include <optional>
#include <vector>

class QPainter;

namespace dravon38::qt {

// A Windows metafile as simple vector pictures use it, played on QPainter.
// Qt reads no metafiles and the readers Debian packages drew our key
// pictures wrong, so the records such pictures use are played here: the
// placeable header, window origin and extent, pens, brushes, fonts,
// rectangles, round rectangles, ellipses, polygons, polylines, lines and
// text. Any other record is skipped; a record that runs past the end of the
// file ends the picture there.
class Metafile {
public:
    // nullopt when the bytes are not a metafile at all.
    static std::optional<Metafile> parse(const QByteArray& bytes);

    // Size in pixels at 96 dots per inch (from the placeable header, else the window extent).
    QSize naturalSize() const noexcept { return natural_; }
    // Draws the picture so that its window fills target.
    void play(QPainter& painter, const QRectF& target) const;

    struct Record {
        std::uint16_t function = 0;
        std::vector<std::uint8_t> params;
    };
    const std::vector<Record>& records() const noexcept { return records_; }

private:
    QRect bounds_; // logical bounds from the placeable header; empty without one
    QSize natural_{32, 32};
    std::vector<Record> records_;
};

} // namespace dravon38::qt
