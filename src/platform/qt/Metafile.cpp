/*
 * Reads a Windows metafile, with or without the placeable header, into a list of records and plays
 * them on a QPainter, scaled to a target rectangle. Metafile::parse() checks the headers and cuts
 * the stream into records; it looks into their parameters only for a window extent, when the
 * header gave no size. Metafile::play() makes a new Player each time, which carries the drawing
 * state, the object table and the drawing budget from record to record, so records must run in
 * file order. Parameters go through Reader, where a short record gives zeros instead of a read
 * past its end.
 */
#include "platform/qt/Metafile.h"

#include "platform/LittleEndian.h"

#include <QBrush>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <variant>

namespace dravon38::qt {

namespace {

constexpr std::uint32_t placeableKey = 0x9AC6CDD7u;
// Limits against hostile files: far above what a key picture needs.
constexpr std::size_t maxRecords = 200000;
constexpr std::size_t maxObjects = 4096;
constexpr int maxNaturalPx = 4096;
// What one record may draw; a record beyond it is absurd and skipped. Qt's
// glyph cache fails on text stretched far out of shape (and the process dies
// with it), huge shapes cost time for nothing nobody sees.
constexpr std::size_t maxPoints = 16384;        // of one polygon, polyline or poly-polygon
constexpr std::size_t maxTextChars = 1024;      // of one text record
constexpr double maxGlyphPx = 1024;             // a character's height or width on the device
constexpr double minGlyphPx = 0.5;              // smaller is nothing to see
constexpr double maxTextStretch = 16;           // width scale over height scale of a text, or back
constexpr double reachFactor = 4;               // shapes lie within the target grown by 4 times its size
constexpr std::size_t maxSavedStates = 64;      // SaveDc without RestoreDc
// 1,048,576 in all, enough for 64 polygons of the largest size allowed (64 * 16384).
constexpr std::size_t drawingBudget = 1u << 20; // points and characters drawn in one play

enum : std::uint16_t {
    EofRecord = 0x0000,
    SaveDc = 0x001E,
    SetBkMode = 0x0102,
    SetPolyFillMode = 0x0106,
    SelectObject = 0x012D,
    SetTextAlign = 0x012E,
    RestoreDc = 0x0127,
    DeleteObject = 0x01F0,
    SetBkColor = 0x0201,
    SetTextColor = 0x0209,
    SetWindowOrg = 0x020B,
    SetWindowExt = 0x020C,
    LineTo = 0x0213,
    MoveTo = 0x0214,
    CreatePen = 0x02FA,
    CreateFont = 0x02FB,
    CreateBrush = 0x02FC,
    Polygon = 0x0324,
    Polyline = 0x0325,
    Ellipse = 0x0418,
    Rectangle = 0x041B,
    TextOut = 0x0521,
    PolyPolygon = 0x0538,
    RoundRect = 0x061C,
    ExtTextOut = 0x0A32,
};

// Little-endian reads with bounds checks; a read past the end yields 0 and marks the reader bad.
class Reader {
public:
    Reader(const std::uint8_t* p, std::size_t n) : b_(p, n) {}
    std::uint16_t u16(std::size_t at) { return orBad(b_.u16(at)); }
    std::int16_t s16(std::size_t at) { return static_cast<std::int16_t>(u16(at)); }
    std::uint32_t u32(std::size_t at) { return u16(at) | (static_cast<std::uint32_t>(u16(at + 2)) << 16); }
    std::uint8_t u8(std::size_t at) { return orBad(b_.u8(at)); }
    std::size_t size() const noexcept { return b_.size(); }
    bool bad() const noexcept { return bad_; }
    const std::uint8_t* data() const noexcept { return b_.data(); }

private:
    // bad_ is not reset, so one test after several reads covers them all.
    template <class T> T orBad(std::optional<T> v)
    {
        if (!v)
            bad_ = true;
        return v.value_or(T{0});
    }

    LittleEndianBytes b_;
    bool bad_ = false;
};

// Red is in the low byte and the top byte is ignored: 0x00FF8000 gives red 0, green 128, blue 255.
QColor colorRef(std::uint32_t c)
{
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

struct PenObject {
    QPen pen;
};
struct BrushObject {
    QBrush brush;
};
// The height is kept beside the font because drawText() works out the size on the device from it.
struct FontObject {
    QFont font;
    int height = 12;
};
using Object = std::variant<std::monostate, PenObject, BrushObject, FontObject>;

// What SaveDc keeps and RestoreDc brings back, copied whole. Pen, brush and font are copies too,
// so deleting a selected object does not change what is drawn with. windowTransform() divides by
// both sides of windowExt, so neither may become 0.
struct State {
    QPointF windowOrg{0, 0};
    QSizeF windowExt{1, 1};
    QPen pen{Qt::black};
    QBrush brush{Qt::white};
    FontObject font;
    QColor textColor{Qt::black};
    QColor bkColor{Qt::white};
    bool bkOpaque = true;
    std::uint16_t textAlign = 0;
    QPointF position{0, 0};
    Qt::FillRule fillRule = Qt::OddEvenFill;
};

// Records that set state change s_, those that draw read it. The painter is left with the last
// transform, so the caller has to save and restore it.
class Player {
public:
    Player(QPainter& p, const QRectF& target, const QRect& bounds, QSize natural) : p_(p), target_(target)
    {
        // The longer side counts for both directions: a target of 100 by 50 at the origin gives a
        // reach from -400 to 500 across and from -400 to 450 down.
        const double reach = reachFactor * std::max(target.width(), target.height());
        reach_ = target.adjusted(-reach, -reach, reach, reach);
        if (!bounds.isEmpty()) {
            s_.windowOrg = bounds.topLeft();
            s_.windowExt = bounds.size();
        } else {
            s_.windowExt = natural;
        }
        s_.font.font.setPixelSize(12);
        apply();
    }

    void play(const Metafile::Record& r)
    {
        Reader in(r.params.data(), r.params.size());
        switch (r.function) {
        case SetWindowOrg:
            // Single points are stored y first: the words 10, 20 mean x 20, y 10.
            s_.windowOrg = QPointF(in.s16(2), in.s16(0));
            apply();
            break;
        case SetWindowExt: {
            const double cy = in.s16(0), cx = in.s16(2);
            // A 0 would lead to a division by zero in windowTransform(), so the old extent stays;
            // negative values are let through.
            if (cx != 0 && cy != 0) {
                s_.windowExt = QSizeF(cx, cy);
                apply();
            }
            break;
        }
        case SaveDc:
            if (saved_.size() < maxSavedStates)
                saved_.push_back(s_);
            break;
        case RestoreDc:
            if (!saved_.empty()) {
                s_ = saved_.back();
                saved_.pop_back();
                // The painter still has the transform of the state just dropped. Pen, brush and
                // font need no such step, as they are set at each drawing.
                apply();
            }
            break;
        case SetBkMode:
            s_.bkOpaque = in.u16(0) == 2;
            break;
        case SetPolyFillMode:
            s_.fillRule = in.u16(0) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
            break;
        case SetTextAlign:
            s_.textAlign = in.u16(0);
            break;
        case SetBkColor:
            s_.bkColor = colorRef(in.u32(0));
            break;
        case SetTextColor:
            s_.textColor = colorRef(in.u32(0));
            break;
        case CreatePen: {
            const std::uint16_t style = in.u16(0);
            const int width = in.s16(2);
            const QColor color = colorRef(in.u32(6));
            QPen pen(color);
            pen.setWidthF(std::max(0, width));
            // A thin pen stays one device pixel wide at any scale instead of fading away in a
            // small target; from width 2 on the pen scales with the picture.
            pen.setCosmetic(width <= 1);
            switch (style & 0x0F) {
            case 1:
                pen.setStyle(Qt::DashLine);
                break;
            case 2:
                pen.setStyle(Qt::DotLine);
                break;
            case 3:
                pen.setStyle(Qt::DashDotLine);
                break;
            case 4:
                pen.setStyle(Qt::DashDotDotLine);
                break;
            case 5:
                pen.setStyle(Qt::NoPen);
                break;
            default:
                pen.setStyle(Qt::SolidLine);
                break;
            }
            pen.setJoinStyle(Qt::MiterJoin);
            add(PenObject{pen});
            break;
        }
        case CreateBrush: {
            const std::uint16_t style = in.u16(0);
            const QColor color = colorRef(in.u32(2));
            QBrush brush;
            // Any style but 0 and 2 fills nothing, yet the brush is still added: it must take its
            // slot for later object numbers to be right.
            if (style == 0)
                brush = QBrush(color);
            else if (style == 2)
                brush = QBrush(color, hatch(in.u16(6)));
            else
                brush = QBrush(Qt::NoBrush);
            add(BrushObject{brush});
            break;
        }
        case CreateFont: {
            FontObject f;
            const int height = std::abs(static_cast<int>(in.s16(0)));
            f.height = height == 0 ? 12 : height;
            QString face;
            // The name ends at a zero byte, after 32 bytes or with the record, whichever comes
            // first; each byte becomes one Latin-1 character.
            for (std::size_t i = 18; i < r.params.size() && i < 18 + 32 && r.params[i] != 0; ++i)
                face += QChar(r.params[i]);
            f.font = QFont(face.isEmpty() ? QStringLiteral("Sans") : face);
            f.font.setPixelSize(f.height);
            f.font.setBold(in.s16(8) >= 600);
            f.font.setItalic(in.u8(10) != 0);
            f.font.setUnderline(in.u8(11) != 0);
            add(f);
            break;
        }
        case SelectObject:
            select(in.u16(0));
            break;
        case DeleteObject: {
            const std::uint16_t i = in.u16(0);
            // The slot is emptied, not erased: erasing would shift the numbers of all later
            // objects.
            if (i < objects_.size())
                objects_[i] = std::monostate{};
            break;
        }
        case MoveTo:
            s_.position = QPointF(in.s16(2), in.s16(0));
            break;
        case LineTo: {
            const QPointF to(in.s16(2), in.s16(0));
            if (!in.bad() && drawable(QRectF(s_.position, to).normalized(), 2)) {
                strokeOnly();
                p_.drawLine(s_.position, to);
            }
            // A line that was not drawn for its reach or the budget still moves the position, so
            // the next one starts at the right point.
            if (!in.bad())
                s_.position = to;
            break;
        }
        case Rectangle: {
            const QRectF rc = rect(in, 0);
            if (!in.bad() && drawable(rc, 4)) {
                shapes();
                p_.drawRect(rc);
            }
            break;
        }
        case RoundRect: {
            const double h = in.s16(0), w = in.s16(2);
            const QRectF rc = rect(in, 4);
            if (!in.bad() && drawable(rc, 16)) {
                shapes();
                // The record gives the full width and height of the corner ellipse, Qt wants
                // radii: 20 becomes 10.
                p_.drawRoundedRect(rc, std::abs(w) / 2, std::abs(h) / 2);
            }
            break;
        }
        case Ellipse: {
            const QRectF rc = rect(in, 0);
            if (!in.bad() && drawable(rc, 16)) {
                shapes();
                p_.drawEllipse(rc);
            }
            break;
        }
        case Polygon:
        case Polyline: {
            const QPolygonF poly = points(in, 0);
            if (poly.size() < 2 || !drawable(poly.boundingRect(), static_cast<std::size_t>(poly.size())))
                break;
            if (r.function == Polygon) {
                shapes();
                p_.drawPolygon(poly, s_.fillRule);
            } else {
                strokeOnly();
                p_.drawPolyline(poly);
            }
            break;
        }
        case PolyPolygon: {
            const std::size_t count = in.u16(0);
            // The points begin after the count and one word per polygon. For two polygons of 3 and
            // 4 points that is byte 6; the first takes 12 bytes, so the second starts at 18.
            std::size_t at = 2 + 2 * count;
            std::size_t total = 0;
            // All polygons go into one path, so the fill rule works between them and an inner one
            // can cut a hole.
            QPainterPath path;
            path.setFillRule(s_.fillRule);
            for (std::size_t i = 0; i < count && !in.bad(); ++i) {
                const std::size_t n = in.u16(2 + 2 * i);
                // Checked before the points are read. A polygon running past the end stops the
                // loop but leaves the earlier ones to be drawn; too many points drop the whole
                // record below.
                if (at + 4 * n > in.size() || (total += n) > maxPoints)
                    break;
                QPolygonF poly;
                for (std::size_t k = 0; k < n; ++k)
                    poly << QPointF(in.s16(at + 4 * k), in.s16(at + 4 * k + 2));
                at += 4 * n;
                path.addPolygon(poly);
                path.closeSubpath();
            }
            if (total > maxPoints || !drawable(path.boundingRect(), total))
                break;
            shapes();
            p_.drawPath(path);
            break;
        }
        case TextOut: {
            const std::size_t n = in.u16(0);
            // Text is filled up to an even length: 5 characters take 6 bytes, so y is at byte 8
            // and x at 10.
            const std::size_t padded = (n + 1) & ~std::size_t{1};
            if (2 + padded + 4 > in.size())
                break;
            const QString text = latin1(in, 2, n);
            const QPointF at(in.s16(2 + padded + 2), in.s16(2 + padded));
            drawText(text, at);
            break;
        }
        case ExtTextOut: {
            const QPointF at(in.s16(2), in.s16(0));
            const std::size_t n = in.u16(4);
            const std::uint16_t options = in.u16(6);
            // With either of these option bits set, a rectangle of 8 bytes stands before the text,
            // which then starts at 16 instead of 8.
            const std::size_t start = 8 + ((options & 0x0006) ? 8 : 0);
            if (in.bad() || start + n > in.size())
                break;
            drawText(latin1(in, start, n), at);
            break;
        }
        default:
            break;
        }
    }

private:
    static Qt::BrushStyle hatch(std::uint16_t h)
    {
        switch (h) {
        case 0:
            return Qt::HorPattern;
        case 1:
            return Qt::VerPattern;
        case 2:
            return Qt::FDiagPattern;
        case 3:
            return Qt::BDiagPattern;
        case 4:
            return Qt::CrossPattern;
        default:
            return Qt::DiagCrossPattern;
        }
    }

    // The corners are stored bottom, right, top, left. Normalizing keeps width and height from
    // being negative when they are swapped.
    static QRectF rect(Reader& in, std::size_t at)
    {
        const double bottom = in.s16(at), right = in.s16(at + 2), top = in.s16(at + 4), left = in.s16(at + 6);
        return QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
    }

    // Reads a count and then pairs with x first, unlike single points. Three points need 2 + 12 =
    // 14 bytes; with fewer, or with too many points, the result is empty, and nothing is reserved
    // for a count that does not hold.
    static QPolygonF points(Reader& in, std::size_t at)
    {
        const std::size_t n = in.u16(at);
        QPolygonF poly;
        if (at + 2 + 4 * n > in.size() || n > maxPoints)
            return poly;
        poly.reserve(static_cast<int>(n));
        for (std::size_t k = 0; k < n; ++k)
            poly << QPointF(in.s16(at + 2 + 4 * k), in.s16(at + 4 + 4 * k));
        return poly;
    }

    static QString latin1(Reader& in, std::size_t at, std::size_t n)
    {
        if (at + n > in.size())
            return {};
        return QString::fromLatin1(reinterpret_cast<const char*>(in.data() + at), static_cast<qsizetype>(n));
    }

    // An object's number is its place in the table, and the file counts on the lowest free one
    // being used: with 0, 1 and 2 taken and 1 deleted, the next object is 1. Beyond maxObjects it
    // is dropped.
    void add(Object o)
    {
        auto free = std::find_if(objects_.begin(), objects_.end(),
                                 [](const Object& x) { return std::holds_alternative<std::monostate>(x); });
        if (free != objects_.end())
            *free = std::move(o);
        else if (objects_.size() < maxObjects)
            objects_.push_back(std::move(o));
    }

    // An empty or unknown slot leaves the state as it is.
    void select(std::uint16_t i)
    {
        if (i >= objects_.size())
            return;
        if (const auto* pen = std::get_if<PenObject>(&objects_[i]))
            s_.pen = pen->pen;
        else if (const auto* brush = std::get_if<BrushObject>(&objects_[i]))
            s_.brush = brush->brush;
        else if (const auto* font = std::get_if<FontObject>(&objects_[i]))
            s_.font = *font;
    }

    // The steps act on a point from last to first: subtract the origin, scale, move to the target.
    // With origin 50, extent 200 and a target 100 wide at 10, x 150 becomes 100, then 50, then 60.
    QTransform windowTransform() const
    {
        const double sx = target_.width() / s_.windowExt.width();
        const double sy = target_.height() / s_.windowExt.height();
        QTransform t;
        t.translate(target_.left() + (sx < 0 ? target_.width() : 0), target_.top() + (sy < 0 ? target_.height() : 0));
        t.scale(sx, sy);
        t.translate(-s_.windowOrg.x(), -s_.windowOrg.y());
        return t;
    }

    void apply() { p_.setTransform(windowTransform()); }

    // Whether a shape of logical bounds r, costing `cost` points, is drawn:
    // it must lie within reach of the target on the device, with a pen no
    // wider than that reach, and the play must not have spent its budget.
    bool drawable(const QRectF& r, std::size_t cost)
    {
        // Comparing with what is left avoids overflow in a sum, and std::min keeps the subtraction
        // from wrapping. After 1,048,000 spent, 576 are left: a polygon of 600 points is refused,
        // a line still passes.
        if (cost > drawingBudget - std::min(spent_, drawingBudget))
            return false;
        // Charged before the reach is tested, so shapes that end up not drawn use up the budget
        // too.
        spent_ += cost;
        const QTransform t = windowTransform();
        const double scale = std::max(std::abs(t.m11()), std::abs(t.m22()));
        if (!s_.pen.isCosmetic() && s_.pen.widthF() * scale > reach_.width())
            return false;
        return withinReach(t.mapRect(r));
    }

    // Lines and points have no area, so QRectF::contains would refuse them.
    bool withinReach(const QRectF& device) const
    {
        return device.left() >= reach_.left() && device.right() <= reach_.right() && device.top() >= reach_.top() &&
               device.bottom() <= reach_.bottom();
    }

    void shapes()
    {
        p_.setPen(s_.pen);
        p_.setBrush(s_.brush);
    }
    void strokeOnly()
    {
        p_.setPen(s_.pen);
        p_.setBrush(Qt::NoBrush);
    }

    // Maps the anchor to the device and draws from there with the scales made positive. x and y
    // below are the start of the baseline relative to that anchor, in logical units.
    void drawText(const QString& text, const QPointF& at)
    {
        if (text.isEmpty() || static_cast<std::size_t>(text.size()) > maxTextChars)
            return;
        // Text is drawn upright even in a window whose extent flips an axis.
        const QTransform t = windowTransform();
        const QPointF origin = t.map(at);
        const double sx = std::abs(t.m11()), sy = std::abs(t.m22());
        // A character far out of shape, too large or too small is no text anyone reads.
        const double px = s_.font.height;
        const double w = px * sx, h = px * sy;
        // The test is written as a negated whole so that a NaN fails it as well. Height 12 at
        // scale 0.05 gives 0.6 pixels and is drawn, at 0.04 it gives 0.48 and is not.
        if (!(w >= minGlyphPx && h >= minGlyphPx && w <= maxGlyphPx && h <= maxGlyphPx &&
              std::max(sx, sy) <= maxTextStretch * std::min(sx, sy)))
            return;
        if (!drawable(QRectF(at, QSizeF(0, 0)), static_cast<std::size_t>(text.size())))
            return;
        p_.save();
        p_.setTransform(QTransform::fromTranslate(origin.x(), origin.y()).scale(sx, sy));
        p_.setFont(s_.font.font);
        const QFontMetricsF fm(s_.font.font);
        const double width = fm.horizontalAdvance(text);
        double x = 0;
        // Centring has both bits set, so it must be tested before the single bit for right
        // alignment. A width of 40 starts at -20 or at -40.
        if ((s_.textAlign & 0x0006) == 0x0006)
            x = -width / 2;
        else if (s_.textAlign & 0x0002)
            x = -width;
        // Unless told otherwise the anchor is the top of the text, so the baseline lies one ascent
        // below it. The next tests put the anchor on the baseline or at the bottom.
        double y = fm.ascent();
        if ((s_.textAlign & 0x0018) == 0x0018)
            y = 0;
        else if (s_.textAlign & 0x0008)
            y = -fm.descent();
        if (s_.bkOpaque)
            p_.fillRect(QRectF(x, y - fm.ascent(), width, fm.height()), s_.bkColor);
        p_.setPen(s_.textColor);
        p_.drawText(QPointF(x, y), text);
        p_.restore();
    }

    QPainter& p_;
    QRectF target_;
    QRectF reach_;
    // Kept outside State, so that RestoreDc does not give back what was spent.
    std::size_t spent_ = 0;
    State s_;
    std::vector<State> saved_;
    std::vector<Object> objects_;
};

} // namespace

// Returns nothing only when a header is missing or unfit, as with empty input. A broken record
// merely ends the list, and the records before it are kept.
std::optional<Metafile> Metafile::parse(const QByteArray& bytes)
{
    Reader in(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
    Metafile m;
    std::size_t at = 0;
    if (in.u32(0) == placeableKey) {
        const int left = in.s16(6), top = in.s16(8), right = in.s16(10), bottom = in.s16(12);
        const int inch = in.u16(14);
        if (in.bad())
            return std::nullopt;
        // Built from differences, because a QRect made of two corner points counts both edges: 0
        // to 100 would be 101 wide.
        m.bounds_ = QRect(QPoint(std::min(left, right), std::min(top, bottom)),
                          QSize(std::abs(right - left), std::abs(bottom - top)));
        if (inch > 0 && !m.bounds_.isEmpty()) {
            const auto px = [inch](int units) {
                // Converts to pixels at 96 per inch, rounded to the nearest: 2880 units at 1440
                // per inch give 277200 / 1440 = 192.
                return std::clamp(static_cast<int>((static_cast<long>(units) * 96 + inch / 2) / inch), 1, maxNaturalPx);
            };
            m.natural_ = QSize(px(m.bounds_.width()), px(m.bounds_.height()));
        }
        at = 22;
    }
    const std::uint16_t type = in.u16(at);
    const std::uint16_t headerWords = in.u16(at + 2);
    if (in.bad() || (type != 1 && type != 2) || headerWords != 9)
        return std::nullopt;
    at += 18;
    bool extentSeen = !m.bounds_.isEmpty();
    while (at + 6 <= in.size() && m.records_.size() < maxRecords) {
        // Held in 64 bits so that doubling the largest count does not overflow in the check below.
        const std::uint64_t words = in.u32(at);
        const std::uint16_t function = in.u16(at + 4);
        // Size and function alone take 3 words. A smaller count is broken, and with 0 the loop
        // would not move on.
        if (words < 3 || at + words * 2 > in.size())
            break;
        if (function == EofRecord)
            break;
        Record r;
        r.function = function;
        r.params.assign(in.data() + at + 6, in.data() + at + words * 2);
        // Without bounds from the header, the first extent with both sides nonzero gives the
        // natural size, one unit to a pixel. Later extents matter only when playing.
        if (!extentSeen && function == SetWindowExt && r.params.size() >= 4) {
            Reader p(r.params.data(), r.params.size());
            const int cy = std::abs(static_cast<int>(p.s16(0))), cx = std::abs(static_cast<int>(p.s16(2)));
            if (cx > 0 && cy > 0) {
                m.natural_ = QSize(std::min(cx, maxNaturalPx), std::min(cy, maxNaturalPx));
                extentSeen = true;
            }
        }
        m.records_.push_back(std::move(r));
        at += static_cast<std::size_t>(words * 2);
    }
    return m;
}

void Metafile::play(QPainter& painter, const QRectF& target) const
{
    // An empty target would also make the scale 0.
    if (target.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    Player player(painter, target, bounds_, natural_);
    for (const Record& r : records_)
        player.play(r);
    painter.restore();
}

} // namespace dravon38::qt
