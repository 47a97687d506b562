#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRgb>

#include <cstddef>
#include <cstdint>
#include <vector>

class QPainter;

namespace dravon38::qt {

// An opaque picture kept as runs of one colour along each row. A background
// drawn with a few flat colours (as the screen's are) holds some ten
// kilobytes so, where its pixels would take megabytes: the screen keeps it
// at that size and spreads the runs into pixels only for the rows it paints.
class RowRuns {
public:
    RowRuns(int width, int height);

    int width() const noexcept { return width_; }
    int height() const noexcept { return static_cast<int>(rowStart_.size()) - 1; }
    // What the runs take, in bytes.
    std::size_t bytes() const noexcept;

    // Adds the next row, from top to bottom: width() pixels, their alpha ignored.
    void addRow(const QRgb* pixels);
    // Adds the row before once more (a background repeats most of its rows).
    void repeatRow();

    // Writes rows from the first on into image (RGB32 or a form of 32 bits per
    // pixel), each beginning at column left, as many as image is wide and high.
    void spread(QImage& image, int left, int top) const;
    // The whole picture as pixels.
    QImage toImage() const;
    // The same, spread once and kept: for a picture drawn at another size
    // than its own (a key's, scaled into its key), painted again and again.
    const QImage& pixels() const;
    // Draws part (in the picture's pixels) at the same place plus offset, in
    // bands of a few rows through one buffer of a band's size.
    void paintPart(QPainter& painter, const QRect& part, QPoint offset = {}) const;

private:
    struct Run {
        QRgb colour;
        std::uint32_t length;
    };
    int width_;
    std::vector<Run> runs_;
    std::vector<std::size_t> rowStart_; // the first run of each row, and one past the last row
    mutable QImage band_;               // reused from paint to paint
    mutable QImage pixels_;             // made by pixels() alone
};

} // namespace dravon38::qt
