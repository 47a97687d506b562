/*
 * Shows the recorded diameters, limits and tension arm of up to four bobbins as charts over the
 * last 15, 60 or 480 minutes, or an earlier stretch of the same length. The state of the view is
 * the range and the offset back from now; keys, buttons and drags change it through setRange() and
 * setOffsetMs(), which keep it in bounds and ask for a repaint. Each paint reads the window's
 * samples from the shared history, reduces them to one Column per pixel and strokes polylines from
 * those columns. open() picks the machine and starts the one-second refresh, closeView() stops it.
 */
#include "platform/qt/TrendView.h"

#include "platform/qt/QtFonts.h"
#include "platform/qt/ScreenWidgets.h"
#include "platform/qt/TextLook.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace dravon38::qt {

namespace {

using trend::EmptyEstimate;
using trend::TrendSample;
using trend::TrendValue;

// Minutes, in ascending order: Page Up and Page Down step to the neighbour in this array, and the
// constructor pairs each entry by index with its key name and label.
constexpr std::array<int, 3> Ranges = {15, 60, 480};
// Samples further apart than this leave a gap between them: the panel was not recording.
constexpr std::int64_t LongestStepMs = 3000;
// A rise of the diameter by this much (tenths) is a new bobbin spliced on.
constexpr int SpliceJumpTenths = 200;

const QColor DiameterColour(0x1F, 0x4E, 0x9A);
const QColor ArmColour(0xC0, 0x5A, 0x00);
const QColor LimitColour(0xB0, 0x00, 0x00);
const QColor SpliceColour(0x1E, 0x7B, 0x2A);
const QColor GapFill(0xC8, 0xC8, 0xC8);
const QColor ChartFill(0xFF, 0xFF, 0xFF);
const QColor GridColour(0xDD, 0xDD, 0xDD);

// What one pixel column of a bobbin's chart shows.
struct Column {
    // Tells a column that no sample fell in, which the diameter line runs across, from one whose
    // samples were not good, which breaks it.
    bool any = false;  // some sample falls in it
    bool good = false; // some good diameter falls in it
    // May be set together with good: the column is then not shaded, but the line still breaks
    // before it.
    bool gap = false;  // a value not good, or a hole in the recording, falls in it
    bool splice = false;
    // Mean something only when good is set; the first good sample overwrites the zeros.
    double dMin = 0, dMax = 0; // diameter, mm
    // Likewise, only when armGood is set.
    double armMin = 0, armMax = 0;
    bool armGood = false;
    // The last good setpoint in the column wins; empty when the column holds none.
    std::optional<double> minLimit, maxLimit; // mm
};

// One bobbin's chart, reduced to pixels. A bobbin without anyGood gets no row on the screen.
struct BobbinColumns {
    std::vector<Column> columns;
    bool anyGood = false;
    double top = 0; // the largest diameter or maximum setpoint seen, mm
};

// Every sample of the span into its pixel column: the minimum and maximum of
// the diameter there, so that eight hours in 1000 pixels lose no peak.
std::array<BobbinColumns, 4> columnsOf(const std::vector<TrendSample>& samples, std::int64_t from, std::int64_t span,
                                       int width)
{
    std::array<BobbinColumns, 4> out;
    for (auto& b : out)
        b.columns.assign(static_cast<std::size_t>(std::max(width, 1)), Column{});
    // Time to column, earliest at 0. With a span of 900 000 ms on 900 pixels, a sample 450 000 ms
    // after from lands in column 450. One exactly at the end of the window would give 900, so the
    // clamp puts it in the last column, 899.
    const auto columnOf = [&](std::int64_t t) {
        const double x = static_cast<double>(t - from) / static_cast<double>(span) * width;
        return std::clamp(static_cast<int>(x), 0, width - 1);
    };
    // Points into samples, which stays unchanged during the loop. Holes and splices are judged
    // from sample to sample, not from column to column.
    const TrendSample* previous = nullptr;
    for (const TrendSample& s : samples) {
        const int c = columnOf(s.timeMs);
        // The first sample has nothing before it and so never counts as a hole. A step of exactly
        // 3000 ms is still continuous recording.
        const bool hole = previous && s.timeMs - previous->timeMs > LongestStepMs;
        for (std::size_t n = 0; n < 4; ++n) {
            BobbinColumns& b = out[n];
            if (hole) {
                // Nothing recorded between the two: shade what lies between them.
                for (int k = columnOf(previous->timeMs) + 1; k < c; ++k)
                    b.columns[static_cast<std::size_t>(k)].gap = true;
                // The column of the later sample is marked too, because the loop above may mark
                // none. With eight hours on 960 pixels a column is 30 s wide, so a hole of 10 s
                // can lie inside one column; this mark still breaks the line there.
                b.columns[static_cast<std::size_t>(c)].gap = true;
            }
            Column& col = b.columns[static_cast<std::size_t>(c)];
            col.any = true;
            const trend::BobbinSample& v = s.bobbin[n];
            if (v.minDiameter.good())
                col.minLimit = v.minDiameter.value;
            // Only the maximum setpoint raises the top of the scale, so that its limit line stays
            // inside the chart even when the diameters are far below it.
            if (v.maxDiameter.good()) {
                col.maxLimit = v.maxDiameter.value;
                b.top = std::max(b.top, static_cast<double>(v.maxDiameter.value));
            }
            // Taken before the check of the diameter below, so a good arm value is kept even when
            // the diameter of the same sample is not good.
            if (v.arm.good()) {
                col.armMin = col.armGood ? std::min<double>(col.armMin, v.arm.value) : v.arm.value;
                col.armMax = col.armGood ? std::max<double>(col.armMax, v.arm.value) : v.arm.value;
                col.armGood = true;
            }
            // Leaves only this bobbin; the others of the sample are still taken.
            if (!v.diameter.good()) {
                col.gap = true;
                continue;
            }
            // Diameters are recorded in tenths of a millimetre, 1234 being 123.4 mm, while the
            // setpoints above are used as whole millimetres.
            const double d = v.diameter.value / 10.0;
            // Both samples must be good with no hole between them, otherwise the rise may have
            // built up unseen. A step from 800 to 1000 tenths is a splice, one from 800 to 999 is
            // not.
            if (previous && !hole && previous->bobbin[n].diameter.good() &&
                v.diameter.value - previous->bobbin[n].diameter.value >= SpliceJumpTenths)
                col.splice = true;
            col.dMin = col.good ? std::min(col.dMin, d) : d;
            col.dMax = col.good ? std::max(col.dMax, d) : d;
            col.good = true;
            b.anyGood = true;
            b.top = std::max(b.top, d);
        }
        // Moved on only after all four bobbins, since each compares itself with the same earlier
        // sample.
        previous = &s;
    }
    return out;
}

// Broken lines as polylines: a path with thousands of pieces is far slower to
// stroke than the same points as plain polylines, and eight hours are that.
class Lines {
public:
    // Starts a new piece, so nothing is drawn between the last point and p.
    void moveTo(QPointF p)
    {
        pieces_.emplace_back();
        pieces_.back().append(p);
    }
    // Without a moveTo() before it, p becomes the first point of a new piece.
    void lineTo(QPointF p)
    {
        if (pieces_.empty())
            pieces_.emplace_back();
        pieces_.back().append(p);
    }
    void draw(QPainter& painter) const
    {
        for (const QPolygonF& piece : pieces_)
            painter.drawPolyline(piece);
    }

private:
    std::vector<QPolygonF> pieces_;
};

// One decimal below ten minutes, none from there on: 7.34 gives "7.3" and 12.6 gives "13". The
// choice is made on the unrounded value, so 9.97 reads "10.0".
QString minutesText(double minutes)
{
    return QString::number(minutes < 10 ? std::round(minutes * 10) / 10 : std::round(minutes), 'f',
                           minutes < 10 ? 1 : 0);
}

// Brings any number of minutes to an entry of Ranges, so that rangeMinutes_ can be found there
// again by the keys and by markKeys(). 100 gives 60; 270 lies midway between 60 and 480 and stays
// at 60, because only a strictly nearer range replaces the best so far.
int nearestRange(int minutes)
{
    int best = Ranges[0];
    for (int r : Ranges)
        if (std::abs(r - minutes) < std::abs(best - minutes))
            best = r;
    return best;
}

// Minutes between two marks of the time axis for a range.
int tickMinutes(int range)
{
    // Keeps the marks few enough to read: three for 15 minutes, four for an hour, eight for eight
    // hours.
    return range <= 15 ? 5 : range <= 60 ? 15 : 60;
}

} // namespace

TrendView::TrendView(QWidget* parent, std::shared_ptr<const trend::TrendHistory> history, Words words, bool rightToLeft,
                     Clock clock)
    : QFrame(parent), history_(std::move(history)), words_(std::move(words)), clock_(std::move(clock))
{
    setObjectName(QStringLiteral("Trend"));
    styleAsDialog(*this);
    setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    // Must come before the first label below: an empty function would throw when called. The
    // fallback ignores the key and gives the English text.
    if (!words_)
        words_ = [](const char*, const char* english) { return QString::fromUtf8(english); };
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("Trend_Title"));
    // Same order and length as Ranges; the loop below reads all three with one index.
    static constexpr std::array<const char*, 3> keys = {"Range15", "Range60", "Range480"};
    static constexpr std::array<const char*, 3> english = {"15 min", "1 h", "8 h"};
    for (std::size_t i = 0; i < Ranges.size(); ++i) {
        auto* key = new QPushButton(words_(keys[i], english[i]), this);
        key->setObjectName(QStringLiteral("Trend_%1").arg(QString::fromLatin1(keys[i])));
        // None of the buttons takes the focus, so that after a click the arrows, Page Up and
        // Escape still reach keyPressEvent() of the view.
        key->setFocusPolicy(Qt::NoFocus);
        connect(key, &QPushButton::clicked, this, [this, i] { setRange(Ranges[i]); });
        ranges_[i] = key;
    }
    live_ = new QPushButton(words_("Live", "Now"), this);
    live_->setObjectName(QStringLiteral("Trend_Live"));
    live_->setFocusPolicy(Qt::NoFocus);
    connect(live_, &QPushButton::clicked, this, [this] { setOffsetMs(0); });
    close_ = new QPushButton(words_("Close", "Close"), this);
    close_->setObjectName(QStringLiteral("Trend_Close"));
    close_->setFocusPolicy(Qt::NoFocus);
    connect(close_, &QPushButton::clicked, this, [this] { closeView(); });
    // Live: the newest samples come at the screen's refresh; a second is enough for the eye.
    tick_.setInterval(1000);
    connect(&tick_, &QTimer::timeout, this, [this] {
        if (isVisible())
            update();
    });
    // Built once and hidden; open() and closeView() then only show and hide it.
    hide();
}

// Every opening starts at the newest 15 minutes, whatever was shown when the view was last closed.
void TrendView::open(const std::string& machine, Estimates estimates)
{
    machine_ = machine;
    estimates_ = std::move(estimates);
    rangeMinutes_ = 15;
    offsetMs_ = 0;
    title_->setText(words_("Title", "Trend") + QStringLiteral(" – ") + QString::fromStdString(machine));
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    // Called here as well as from resizeEvent(): when the view already has its parent's size,
    // setting the geometry brings no resize.
    layOut();
    markKeys();
    show();
    raise();
    // After show(), so that the keyboard goes to the view at once.
    setFocus();
    tick_.start();
}

void TrendView::setRange(int minutes)
{
    rangeMinutes_ = nearestRange(minutes);
    // The offset is set again because a longer range leaves less history to go back through; an
    // offset allowed for 15 minutes may be too large for eight hours.
    setOffsetMs(offsetMs_);
}

// The one place where offsetMs_ changes after opening. It is the distance of the window's
// right-hand time from now, in milliseconds; 0 is live, larger is older.
void TrendView::setOffsetMs(std::int64_t offset)
{
    const std::int64_t span = static_cast<std::int64_t>(rangeMinutes_) * 60'000;
    // The window may not start before the span the history covers. The inner max keeps the upper
    // bound from falling below 0 if the range is longer than that span, since std::clamp needs its
    // bounds in order.
    offsetMs_ = std::clamp<std::int64_t>(offset, 0, std::max<std::int64_t>(0, trend::HistorySpanMs - span));
    markKeys();
    update();
}

void TrendView::markKeys()
{
    for (std::size_t i = 0; i < Ranges.size(); ++i) {
        const bool on = Ranges[i] == rangeMinutes_;
        ranges_[i]->setStyleSheet(on ? QStringLiteral("QPushButton { background: #2F6FD0; color: white; }")
                                     : QString());
    }
    // The way back to now is offered only when the view is not there already.
    live_->setVisible(offsetMs_ > 0);
}

// Reports the Tab key as dealt with without moving the focus, so that it cannot wander to a widget
// behind the view.
bool TrendView::focusNextPrevChild(bool)
{
    return true;
}

// Stops the refresh and hands the keyboard back to the parent; the view itself lives on for the
// next open().
void TrendView::closeView()
{
    tick_.stop();
    hide();
    if (parentWidget())
        parentWidget()->setFocus();
}

void TrendView::keyPressEvent(QKeyEvent* e)
{
    // The keyboard of a panel PC: Page Up shows a longer span, Page Down a
    // shorter one, the arrows move back and forth by a tenth of it.
    const auto at = std::find(Ranges.begin(), Ranges.end(), rangeMinutes_);
    // A tenth of the range in milliseconds: 60 000 / 10 for each minute, so 90 000 ms, a minute
    // and a half, for the 15 minute range.
    const std::int64_t tenth = static_cast<std::int64_t>(rangeMinutes_) * 6'000;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    switch (e->key()) {
    case Qt::Key_Escape:
    case Qt::Key_F8:
        closeView();
        break;
    // At the longest range nothing happens; the checks keep the iterator inside Ranges, here and
    // for Page Down.
    case Qt::Key_PageUp:
        if (at != Ranges.end() && at + 1 != Ranges.end())
            setRange(*(at + 1));
        break;
    case Qt::Key_PageDown:
        if (at != Ranges.begin() && at != Ranges.end())
            setRange(*(at - 1));
        break;
    // Left moves towards the left edge of the chart: older values when time runs left to right,
    // newer ones when it runs right to left. setOffsetMs() stops the step at either end.
    case Qt::Key_Left:
        setOffsetMs(offsetMs_ + (rtl ? -tenth : tenth));
        break;
    case Qt::Key_Right:
        setOffsetMs(offsetMs_ + (rtl ? tenth : -tenth));
        break;
    default:
        break;
    }
    // Every key is accepted, the unused ones too, so that none goes on to the parent while the
    // view is open.
    e->accept();
}

void TrendView::mousePressEvent(QMouseEvent* e)
{
    if (!chartArea().contains(e->position().toPoint()))
        return;
    // The drag remembers where it began and the offset at that moment; every later move is worked
    // out from these two.
    dragging_ = true;
    dragStartX_ = e->position().x();
    dragStartOffset_ = offsetMs_;
}

void TrendView::mouseMoveEvent(QMouseEvent* e)
{
    // A press outside the chart starts no drag, so its moves are ignored.
    if (!dragging_)
        return;
    const QRect area = chartArea();
    const double span = static_cast<double>(rangeMinutes_) * 60'000;
    double dx = e->position().x() - dragStartX_;
    // The finger pulls the lines along: to the right shows older ones (to the left right to left).
    if (layoutDirection() == Qt::RightToLeft)
        dx = -dx;
    // With 15 minutes on 900 pixels a pixel is 1000 ms, so a pull of 50 pixels to the right shows
    // values 50 s older. The max avoids dividing by zero in a very small window.
    const double perPixel = span / std::max(1, area.width());
    // Counted from the start of the drag and not from the last move, so that rounding does not add
    // up.
    setOffsetMs(dragStartOffset_ + static_cast<std::int64_t>(dx * perPixel));
}

void TrendView::mouseReleaseEvent(QMouseEvent*)
{
    dragging_ = false;
}

void TrendView::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    layOut();
}

void TrendView::layOut()
{
    const int h = height(), w = width();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QFont heading = designFont(1, rtl);
    heading.setPixelSize(std::clamp(h / 28, 16, 36));
    title_->setFont(heading);
    // The margin and the height of the keys are worked out again in chartArea(); change them in
    // both places or the chart slides under the keys.
    const int margin = std::max(8, h / 60);
    // Keys a finger hits: at least 44 px high.
    const QSize key(std::max(96, w / 10), std::max(44, h / 12));
    title_->setGeometry(rtl ? w - margin - w / 3 : margin, margin, w / 3, key.height());
    title_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    // Left edge of the outermost key. The keys are placed from the far end inwards, Close first,
    // which leaves the ranges in ascending order in reading direction.
    int x = w - margin - key.width();
    for (QPushButton* b : {close_, live_, ranges_[2], ranges_[1], ranges_[0]}) {
        b->setFont(fittedFont(heading, b->text(), QSizeF(key.width() - 16, key.height() - 8), 10));
        // Mirrored for right to left: in a window 800 wide a key 96 wide at 694 goes to 10.
        const int left = rtl ? w - x - key.width() : x;
        b->setGeometry(left, margin, key.width(), key.height());
        // Close gets a full margin more, which keeps it apart from the others. A hidden Now key
        // keeps its place, so the range keys never move.
        x -= key.width() + margin / 2 + (b == close_ ? margin : 0);
    }
}

// The chart without the keys above, the labels beside and the time axis below. At 800 x 600, left
// to right: margin 10, keys 50 high, labels 160 wide, axis 20, which gives a chart at 170, 70 of
// 620 x 500. Painting and dragging both use it, so a pixel means the same time in each.
QRect TrendView::chartArea() const
{
    const int h = height(), w = width();
    const int margin = std::max(8, h / 60);
    const int top = margin + std::max(44, h / 12) + margin;
    const int label = w / 5;
    const int axis = std::clamp(h / 30, 14, 30);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int left = rtl ? margin : margin + label;
    return QRect(left, top, w - 2 * margin - label, h - top - margin - axis);
}

void TrendView::paintEvent(QPaintEvent* e)
{
    QFrame::paintEvent(e);
    if (!history_)
        return;
    QPainter p(this);
    // The lines are drawn on whole pixels: a finger's width of chart needs no smoothing, and eight hours draw fast.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRect area = chartArea();
    const std::int64_t span = static_cast<std::int64_t>(rangeMinutes_) * 60'000;
    // The clock passed in takes the place of the system's when there is one. Without an offset the
    // window ends now, so each refresh moves the chart on.
    const std::int64_t to = (clock_ ? clock_() : QDateTime::currentMSecsSinceEpoch()) - offsetMs_;
    const std::int64_t from = to - span;
    const std::vector<TrendSample> samples = history_->between(machine_, from, to);
    const auto columns = columnsOf(samples, from, span, area.width());
    // Without a source of estimates these stay as default built.
    std::array<EmptyEstimate, 4> estimates{};
    if (estimates_)
        estimates = estimates_();

    // The bobbins that have a good diameter in this window. They share the height, so two bobbins
    // get taller rows than four; r below counts rows, while n is the bobbin's own index.
    std::vector<std::size_t> shown;
    for (std::size_t n = 0; n < 4; ++n)
        if (columns[n].anyGood)
            shown.push_back(n);
    const int h = height();
    QFont body = designFont(1, rtl);
    body.setPixelSize(std::clamp(h / 42, 12, 24));
    QFont big = body;
    big.setPixelSize(std::clamp(h / 30, 14, 32));
    if (shown.empty()) {
        p.setFont(big);
        p.drawText(area, Qt::AlignCenter, words_("NoHistory", "Nothing recorded yet."));
        return;
    }

    // Column to screen: in right to left layout column 0, the oldest, is at the right edge.
    const auto xOf = [&](double column) { return rtl ? area.right() - column : area.left() + column; };
    const int rowGap = std::max(6, h / 80);
    // The return above guarantees at least one row, so the division is sound. For a chart 500 high
    // with gaps of 7, four rows get (500 - 21) / 4 = 119 pixels each.
    const int rowHeight =
        (area.height() - rowGap * static_cast<int>(shown.size() - 1)) / static_cast<int>(shown.size());
    const int labelWidth = width() / 5 - rowGap;
    for (std::size_t r = 0; r < shown.size(); ++r) {
        const std::size_t n = shown[r];
        const BobbinColumns& b = columns[n];
        const QRect row(area.left(), area.top() + static_cast<int>(r) * (rowHeight + rowGap), area.width(), rowHeight);
        // The diameter takes the upper seven tenths of the row; the arm gets the rest, below a
        // narrow strip.
        const QRect dRect(row.left(), row.top(), row.width(), row.height() * 7 / 10);
        const QRect aRect(row.left(), dRect.bottom() + 3, row.width(), row.bottom() - dRect.bottom() - 3);
        p.fillRect(row, ChartFill);
        p.setPen(GridColour);
        p.drawRect(dRect);
        p.drawRect(aRect);

        // Gaps: shaded, and no line across them.
        for (std::size_t c = 0; c < b.columns.size(); ++c)
            if (b.columns[c].gap && !b.columns[c].good)
                p.fillRect(QRectF(xOf(static_cast<double>(c)) - 0.5, row.top(), 1.0, row.height()), GapFill);

        // A gap wide enough for it says what it is.
        {
            const QString word = words_("Gap", "No values");
            // A column is a pixel wide, so the number of columns in a run can be compared directly
            // with the width of the word.
            const int tw = QFontMetrics(body).horizontalAdvance(word) + 8;
            std::size_t c = 0;
            while (c < b.columns.size()) {
                if (!(b.columns[c].gap && !b.columns[c].good)) {
                    ++c;
                    continue;
                }
                // The run is [start, c): c stops at the first column that is not shaded, or at the
                // end.
                const std::size_t start = c;
                while (c < b.columns.size() && b.columns[c].gap && !b.columns[c].good)
                    ++c;
                if (static_cast<int>(c - start) >= tw) {
                    const double a = xOf(static_cast<double>(start));
                    const double z = xOf(static_cast<double>(c - 1));
                    p.setFont(body);
                    p.setPen(QColor(0x50, 0x50, 0x50));
                    // In right to left layout the run's start lies right of its end, hence the
                    // smaller of the two and the absolute width.
                    p.drawText(QRectF(std::min(a, z), row.top(), std::abs(z - a), row.height() * 0.7), Qt::AlignCenter,
                               word);
                }
            }
        }

        // Five percent of room above the largest value: 200 mm gives a scale up to 210. The floor
        // of 10 mm keeps the division in yD away from zero.
        const double top = std::max(10.0, b.top * 1.05);
        const auto yD = [&](double mm) { return dRect.bottom() - mm / top * dRect.height(); };
        // Arm values outside 0 to 100 % are drawn at the edge, so that they do not run into the
        // chart above.
        const auto yA = [&](double pct) {
            return aRect.bottom() - std::clamp(pct, 0.0, 100.0) / 100.0 * aRect.height();
        };

        // The limit lines: the setpoints as they were at each moment.
        // Pens one pixel wide take the rasterizer's fast way; a wider line of
        // eight hours' zigzag would be stroked as a polygon, a hundred times slower.
        const auto pen = [](const QColor& colour, Qt::PenStyle style = Qt::SolidLine) {
            QPen p(colour, 1.0, style);
            p.setCosmetic(true);
            return p;
        };
        QPen limit = pen(LimitColour, Qt::DashLine);
        p.setPen(limit);
        for (const bool lower : {true, false}) {
            Lines path;
            // Whether the line has a point to go on from; false makes the next point start a new
            // piece.
            bool open = false;
            for (std::size_t c = 0; c < b.columns.size(); ++c) {
                const auto& v = lower ? b.columns[c].minLimit : b.columns[c].maxLimit;
                if (!v) {
                    open = false;
                    continue;
                }
                const QPointF pt(xOf(static_cast<double>(c)), yD(*v));
                if (open)
                    path.lineTo(pt);
                else
                    path.moveTo(pt);
                open = true;
            }
            path.draw(p);
        }

        // The diameter: through the lowest and highest of each column, broken at gaps.
        Lines diameter;
        Lines arm;
        bool dOpen = false, aOpen = false;
        for (std::size_t c = 0; c < b.columns.size(); ++c) {
            const Column& col = b.columns[c];
            const double x = xOf(static_cast<double>(c));
            if (!col.good) {
                // A column that no sample fell in and that belongs to no hole leaves the line
                // open, so the next good column is joined across it. This happens when the samples
                // are further apart than a pixel's worth of time.
                if (col.any || col.gap)
                    dOpen = false;
            } else {
                // Good values beside a bad one or a hole: the line breaks before this column, but
                // the column itself is still drawn.
                if (col.gap)
                    dOpen = false;
                const QPointF hi(x, yD(col.dMax));
                const QPointF lo(x, yD(col.dMin));
                // A splice starts a new piece, so that the jump from the column before is not
                // drawn as a rising line.
                if (dOpen && !col.splice)
                    diameter.lineTo(hi);
                else
                    diameter.moveTo(hi);
                // Down from the highest to the lowest value: a vertical stroke as long as the
                // column's spread, from which the line goes on to the next column.
                diameter.lineTo(lo);
                dOpen = true;
            }
            // gap is set by the diameter, so the arm's line breaks there as well, even where its
            // own values are good.
            if (col.armGood && !col.gap) {
                const QPointF hi(x, yA(col.armMax));
                if (aOpen)
                    arm.lineTo(hi);
                else
                    arm.moveTo(hi);
                arm.lineTo(QPointF(x, yA(col.armMin)));
                aOpen = true;
            } else if (col.any || col.gap) {
                aOpen = false;
            }
        }
        p.setPen(pen(DiameterColour));
        diameter.draw(p);
        // Twice, a pixel apart: two pixels thick, read from a metre away, at the fast pen's cost.
        p.translate(rtl ? -1 : 1, 0);
        diameter.draw(p);
        p.translate(0, 1);
        diameter.draw(p);
        // Undoes both shifts, since the arm, the texts and the rows after this one are drawn with
        // the same painter.
        p.translate(rtl ? 1 : -1, -1);
        p.setPen(pen(ArmColour));
        arm.draw(p);

        // Splices: a line across the bobbin's chart and the word at its top.
        p.setFont(body);
        // Far left of any column, so that the first word is never held back.
        double lastWord = -1e9;
        for (std::size_t c = 0; c < b.columns.size(); ++c) {
            if (!b.columns[c].splice)
                continue;
            const double x = xOf(static_cast<double>(c));
            p.setPen(pen(SpliceColour, Qt::DotLine));
            p.drawLine(QPointF(x, row.top()), QPointF(x, row.bottom()));
            p.setPen(SpliceColour);
            const QString word = words_("Splice", "Splice");
            const int tw = QFontMetrics(body).horizontalAdvance(word) + 6;
            const int th = QFontMetrics(body).height();
            // At the foot of the diameter's chart, where the scale at its top is not.
            // The word only where the one before leaves room for it (eight hours hold dozens of splices).
            if (std::abs(x - lastWord) < tw + 4)
                continue;
            // Reached only when the word is drawn; a splice whose word is left out keeps its
            // dotted line and does not count for the distance.
            lastWord = x;
            // The word stands on the later side of its line in both layouts.
            const QRectF box(rtl ? x - tw - 2 : x + 2, dRect.bottom() - th - 1, tw, th);
            p.drawText(box, Qt::AlignLeading | Qt::AlignBottom, word);
        }

        // Beside the chart: the bobbin, its diameter now and its time to empty.
        const QRect label(rtl ? row.right() + rowGap : row.left() - rowGap - labelWidth, row.top(), labelWidth,
                          row.height());
        const EmptyEstimate& est = estimates[n];
        QString empty;
        // Below 0.05 minutes, or 3 s, minutesText() would give "0.0", so the words say empty now
        // instead.
        if (est.running())
            empty = est.minutes < 0.05 ? words_("EmptyNow", "empty now")
                                       : words_("EmptyIn", "empty in about %1 min").arg(minutesText(est.minutes));
        else
            empty = est.status == EmptyEstimate::Status::Standing ? words_("Standing", "–") : words_("Unknown", "–");
        // The newest column with a good diameter, found from the end.
        const Column* last = nullptr;
        for (auto c = b.columns.rbegin(); c != b.columns.rend(); ++c)
            if (c->good) {
                last = &*c;
                break;
            }
        // The diameter of the estimate belongs to the present, so it is used only when the view is
        // live. Looking back, or without such a diameter, the lowest value of the newest good
        // column is shown.
        const QString now = last && offsetMs_ == 0 && est.diameterMm > 0
                                ? QString::number(est.diameterMm, 'f', 1) + QStringLiteral(" mm")
                            : last ? QString::number(last->dMin, 'f', 1) + QStringLiteral(" mm")
                                   : QString();
        const int lh = label.height() / 3;
        p.setPen(Qt::black);
        p.setFont(big);
        p.drawText(QRect(label.left(), label.top(), label.width(), lh), Qt::AlignLeading | Qt::AlignVCenter,
                   words_("Bobbin", "Bobbin %1").arg(n + 1));
        p.setPen(DiameterColour);
        p.drawText(QRect(label.left(), label.top() + lh, label.width(), lh), Qt::AlignLeading | Qt::AlignVCenter, now);
        QFont estFont = big;
        estFont.setBold(true);
        // A long translation is made smaller until it fits, down to 10 pixels.
        p.setFont(fittedFont(estFont, empty, QSizeF(label.width(), lh), 10));
        p.setPen(est.running() ? QColor(0x20, 0x20, 0x20) : QColor(0x70, 0x70, 0x70));
        p.drawText(QRect(label.left(), label.top() + 2 * lh, label.width(), lh), Qt::AlignLeading | Qt::AlignVCenter,
                   empty);

        // Scale: the top of the diameter chart, and the arm's 0 to 100 %.
        p.setFont(body);
        p.setPen(QColor(0x50, 0x50, 0x50));
        const QString topText = QString::number(top, 'f', 0) + QStringLiteral(" mm");
        const int sw = QFontMetrics(body).boundingRect(topText).width() + 12;
        // The scale stands at the newest end of the chart, on a box pale enough for the lines to
        // show through.
        const QRect scaleBox(rtl ? dRect.left() + 2 : dRect.right() - sw - 2, dRect.top() + 2, sw,
                             QFontMetrics(body).height());
        p.fillRect(scaleBox, QColor(255, 255, 255, 210));
        p.drawText(scaleBox, Qt::AlignCenter, topText);
        // The arm's name on a pale box, readable over its line.
        const QString armName = words_("Arm", "Tension arm [%]");
        const int aw = QFontMetrics(body).boundingRect(armName).width() + 16;
        // In a low row the box is cut to the arm's chart, so that it does not cover what lies
        // outside.
        const int ah = std::min(aRect.height() - 2, QFontMetrics(body).height());
        const QRect armBox(rtl ? aRect.left() + 2 : aRect.right() - aw - 2, aRect.top() + 1, aw, ah);
        p.fillRect(armBox, QColor(255, 255, 255, 210));
        p.setPen(ArmColour);
        p.drawText(armBox, Qt::AlignCenter, armName);
    }

    // The time axis below the last row, at whole marks of local time.
    p.setFont(body);
    p.setPen(QColor(0x40, 0x40, 0x40));
    const std::int64_t tick = static_cast<std::int64_t>(tickMinutes(rangeMinutes_)) * 60'000;
    const QDateTime first = QDateTime::fromMSecsSinceEpoch(from);
    // The difference between local time and UTC, taken once at the start of the window.
    const std::int64_t offset = static_cast<std::int64_t>(first.offsetFromUtc()) * 1000;
    // Shifts to local time, goes to the next whole mark and shifts back. At UTC+5:30 with marks
    // every hour, a window from 10:10 UTC is 15:40 local; its first mark is 16:00 local, which is
    // 10:30 UTC. Rounding in UTC would put the marks at half past. A mark exactly at the start is
    // left out.
    for (std::int64_t t = ((from + offset) / tick + 1) * tick - offset; t <= to; t += tick) {
        const double x = xOf(static_cast<double>(t - from) / static_cast<double>(span) * area.width());
        p.drawLine(QPointF(x, area.bottom()), QPointF(x, area.bottom() + 4));
        const QString label = QDateTime::fromMSecsSinceEpoch(t).toString(QStringLiteral("HH:mm"));
        const int tw = QFontMetrics(body).horizontalAdvance(label);
        p.drawText(QRectF(x - tw / 2.0 - 2, area.bottom() + 4, tw + 4, QFontMetrics(body).height()), Qt::AlignCenter,
                   label);
    }
}

} // namespace dravon38::qt
