/*
 * Packs an opaque picture into runs of one colour and turns them back into pixels for drawing.
 * Rows are appended from the top by addRow and repeatRow, which put runs into runs_ and then close
 * the row in rowStart_. Row y owns the runs from rowStart_[y] up to rowStart_[y + 1], and spread
 * relies on that for both the whole picture and the painted bands.
 */
#include "platform/qt/RowRuns.h"

#include <QPainter>

#include <algorithm>

namespace dravon38::qt {

namespace {

// As many rows as the screen's other pictures are painted in at a time.
constexpr int BandRows = 48;

} // namespace

RowRuns::RowRuns(int width, int height) : width_(std::max(0, width))
{
    rowStart_.reserve(static_cast<std::size_t>(std::max(0, height)) + 1);
    // The leading 0 keeps rowStart_ one entry longer than the rows, so height() is 0 before the
    // first row.
    rowStart_.push_back(0);
}

std::size_t RowRuns::bytes() const noexcept
{
    return runs_.size() * sizeof(Run) + rowStart_.size() * sizeof(std::size_t);
}

void RowRuns::addRow(const QRgb* pixels)
{
    int x = 0;
    while (x < width_) {
        // Forcing alpha to 255 lets pixels that differ only in alpha share a run.
        const QRgb c = pixels[x] | 0xFF000000u;
        int end = x + 1;
        while (end < width_ && (pixels[end] | 0xFF000000u) == c)
            ++end;
        runs_.push_back(Run{c, static_cast<std::uint32_t>(end - x)});
        x = end;
    }
    rowStart_.push_back(runs_.size());
}

void RowRuns::repeatRow()
{
    const std::size_t n = rowStart_.size();
    // Without a row before, there is nothing to repeat and the height stays as it is.
    if (n < 2)
        return;
    const std::size_t from = rowStart_[n - 2], to = rowStart_[n - 1];
    runs_.reserve(runs_.size() + (to - from));
    for (std::size_t r = from; r < to; ++r)
        runs_.push_back(runs_[r]);
    rowStart_.push_back(runs_.size());
}

void RowRuns::spread(QImage& image, int left, int top) const
{
    const int w = std::min(image.width(), width_ - left);
    for (int y = 0; y < image.height() && top + y < height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        const auto row = static_cast<std::size_t>(top + y);
        std::size_t r = rowStart_[row];
        const std::size_t end = rowStart_[row + 1];
        // The run that holds column left, then run after run to the width.
        int x = 0;
        // With runs of 5, 3 and 4 and left 6, the first is skipped (x = 5) and the second gives
        // its last 2 pixels, columns 6 and 7.
        for (; r < end && x + static_cast<int>(runs_[r].length) <= left; ++r)
            x += static_cast<int>(runs_[r].length);
        int at = 0;
        for (; r < end && at < w; ++r) {
            const int from = std::max(x, left);
            x += static_cast<int>(runs_[r].length);
            const int n = std::min(x - from, w - at);
            std::fill_n(out + at, n, runs_[r].colour);
            at += n;
        }
    }
}

QImage RowRuns::toImage() const
{
    QImage image(width_, height(), QImage::Format_RGB32);
    if (!image.isNull())
        spread(image, 0, 0);
    return image;
}

const QImage& RowRuns::pixels() const
{
    // A row added since the last call changes the height, so the kept image is made anew.
    if (pixels_.size() != QSize(width_, height()))
        pixels_ = toImage();
    return pixels_;
}

void RowRuns::paintPart(QPainter& painter, const QRect& part, QPoint offset) const
{
    const QRect r = part.intersected(QRect(0, 0, width_, height()));
    if (r.isEmpty())
        return;
    // The buffer only grows, so parts of changing size soon stop allocating. It is written in a
    // const method: two threads must not paint one object at once.
    if (band_.width() < r.width() || band_.height() < std::min(BandRows, r.height()))
        band_ = QImage(std::max(band_.width(), r.width()), std::max(band_.height(), std::min(BandRows, r.height())),
                       QImage::Format_RGB32);
    if (band_.isNull())
        return;
    for (int y = r.top(); y <= r.bottom(); y += BandRows) {
        // bottom() is inclusive, hence the 1: a part of 100 rows goes in bands of 48, 48 and 4.
        const int rows = std::min(BandRows, r.bottom() - y + 1);
        // A view of the buffer as wide and high as the band.
        QImage band(band_.scanLine(0), r.width(), rows, band_.bytesPerLine(), QImage::Format_RGB32);
        spread(band, r.left(), y);
        painter.drawImage(QPoint(r.left(), y) + offset, band);
    }
}

} // namespace dravon38::qt
