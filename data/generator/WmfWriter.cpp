/*
 * Collects metafile records in memory as lists of 16-bit words and joins them into one file in
 * finish(). The drawing methods translate their arguments into the parameter order of their record
 * and pass them to record(), which adds size and function code. The methods that create pens,
 * brushes and fonts also reserve a number in slots_, which select() and remove() then use. The
 * calls are played back in the order they were made, so window, colours and selected objects must
 * be set before the shapes or text that depend on them.
 */
#include "WmfWriter.h"

#include <algorithm>

namespace dravon38::artwork {

namespace {

constexpr std::uint16_t SetWindowOrg = 0x020B;
constexpr std::uint16_t SetWindowExt = 0x020C;
constexpr std::uint16_t CreatePen = 0x02FA;
constexpr std::uint16_t CreateBrush = 0x02FC;
constexpr std::uint16_t CreateFont = 0x02FB;
constexpr std::uint16_t SelectObject = 0x012D;
constexpr std::uint16_t DeleteObject = 0x01F0;
constexpr std::uint16_t Rectangle = 0x041B;
constexpr std::uint16_t RoundRect = 0x061C;
constexpr std::uint16_t Ellipse = 0x0418;
constexpr std::uint16_t Polygon = 0x0324;
constexpr std::uint16_t Polyline = 0x0325;
constexpr std::uint16_t SetTextColor = 0x0209;
constexpr std::uint16_t SetBkMode = 0x0102;
constexpr std::uint16_t SetTextAlign = 0x012E;
constexpr std::uint16_t TextOut = 0x0521;
constexpr std::uint16_t ExtTextOut = 0x0A32;

// COLORREF is 0x00BBGGRR.
std::int16_t lowWord(std::uint32_t v)
{
    return static_cast<std::int16_t>(v & 0xFFFFu);
}
std::int16_t highWord(std::uint32_t v)
{
    return static_cast<std::int16_t>(v >> 16);
}
// QRgb holds red in the high byte and COLORREF in the low one, so the channels swap places.
// 0xFF2B4C7E becomes 0x007E4C2B, which the records store as low word 0x4C2B and high word 0x007E.
// Alpha is dropped.
std::uint32_t colorRef(QRgb c)
{
    return static_cast<std::uint32_t>(qRed(c)) | (static_cast<std::uint32_t>(qGreen(c)) << 8) |
           (static_cast<std::uint32_t>(qBlue(c)) << 16);
}

// Clamps instead of wrapping: 40000 becomes 32767, where a plain cast would turn it negative and
// throw the point to the opposite side.
std::int16_t s16(int v)
{
    return static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
}

// Bytes packed two to a word, little end first, padded to a whole word.
void appendBytes(std::vector<std::int16_t>& out, const QByteArray& bytes)
{
    for (qsizetype i = 0; i < bytes.size(); i += 2) {
        const auto lo = static_cast<std::uint8_t>(bytes[i]);
        // An odd last byte is paired with zero: "ESC" becomes 0x5345, 0x0043. The text records
        // carry the byte count separately, so the padding is not drawn.
        const auto hi = i + 1 < bytes.size() ? static_cast<std::uint8_t>(bytes[i + 1]) : std::uint8_t{0};
        out.push_back(static_cast<std::int16_t>(lo | (hi << 8)));
    }
}

void putWord(QByteArray& out, std::uint16_t w)
{
    out.append(static_cast<char>(w & 0xFF));
    out.append(static_cast<char>(w >> 8));
}

// Low word first, which together with putWord gives the little-endian order of the format.
void putDword(QByteArray& out, std::uint32_t d)
{
    putWord(out, static_cast<std::uint16_t>(d & 0xFFFF));
    putWord(out, static_cast<std::uint16_t>(d >> 16));
}

} // namespace

WmfWriter::WmfWriter(QRect bounds, std::uint16_t unitsPerInch) : bounds_(bounds), unitsPerInch_(unitsPerInch) {}

void WmfWriter::record(std::uint16_t function, const std::vector<std::int16_t>& params)
{
    std::vector<std::uint16_t> r;
    // The size is counted in words and includes the three words of size and function code, so a
    // rectangle with four parameters has size 7.
    const auto size = static_cast<std::uint32_t>(3 + params.size());
    r.push_back(static_cast<std::uint16_t>(size & 0xFFFF));
    r.push_back(static_cast<std::uint16_t>(size >> 16));
    r.push_back(function);
    for (std::int16_t p : params)
        r.push_back(static_cast<std::uint16_t>(p));
    records_.push_back(std::move(r));
}

// A metafile does not store object numbers: the player assigns them by taking the lowest free slot
// at each create record. This repeats that rule, so it must run exactly once per create record and
// in the same order. After a pen (0) and a brush (1), removing the pen makes the next object 0
// again.
int WmfWriter::allocate()
{
    const auto free = std::find(slots_.begin(), slots_.end(), false);
    if (free != slots_.end()) {
        *free = true;
        return static_cast<int>(free - slots_.begin());
    }
    slots_.push_back(true);
    return static_cast<int>(slots_.size()) - 1;
}

// Window records take their coordinates y first.
void WmfWriter::window(QRect r)
{
    record(SetWindowOrg, {s16(r.top()), s16(r.left())});
    record(SetWindowExt, {s16(r.height()), s16(r.width())});
}

int WmfWriter::pen(QRgb colour, int width, int style)
{
    const std::uint32_t c = colorRef(colour);
    // The width is stored as a point whose y part is unused, hence the 0 after it.
    record(CreatePen, {s16(style), s16(width), 0, lowWord(c), highWord(c)});
    return allocate();
}

int WmfWriter::brush(QRgb colour, bool hollow)
{
    const std::uint32_t c = colorRef(colour);
    // Style 1 is the hollow brush, which leaves shapes unfilled, and 0 is solid. The last word is
    // the hatch, which matters only for hatched brushes.
    record(CreateBrush, {s16(hollow ? 1 : 0), lowWord(c), highWord(c), 0});
    return allocate();
}

int WmfWriter::font(int height, int weight, const QString& face)
{
    // A negative height asks for the character height, without the internal leading that a
    // positive cell height would include. The three zeros are width, escapement and orientation.
    std::vector<std::int16_t> p = {s16(-height), 0, 0, 0, s16(weight)};
    p.push_back(0);                                 // italic, underline
    p.push_back(0);                                 // strike-out, ANSI character set
    p.push_back(static_cast<std::int16_t>(0x0004)); // TrueType output precision, default clipping
    p.push_back(static_cast<std::int16_t>(0x2204)); // antialiased quality; swiss family, variable pitch
    // The face name field holds 32 bytes including its terminator, so at most 31 characters are
    // kept.
    QByteArray name = face.toLatin1().left(31);
    name.append('\0');
    appendBytes(p, name);
    record(CreateFont, p);
    return allocate();
}

void WmfWriter::select(int object)
{
    record(SelectObject, {s16(object)});
}

void WmfWriter::remove(int object)
{
    record(DeleteObject, {s16(object)});
    // Only the flag is cleared and the list keeps its length, because finish() reports that length
    // as the size of the object table.
    if (object >= 0 && static_cast<std::size_t>(object) < slots_.size())
        slots_[static_cast<std::size_t>(object)] = false;
}

// Rectangles are given bottom, right, top, left; right and bottom are exclusive.
void WmfWriter::rectangle(QRect r)
{
    // QRect::right() and bottom() name the last pixel inside, so one is added for the exclusive
    // edge: a left of 40 and a width of 120 give right() 159 and 160 in the record.
    record(Rectangle, {s16(r.bottom() + 1), s16(r.right() + 1), s16(r.top()), s16(r.left())});
}

void WmfWriter::roundRect(QRect r, int cornerWidth, int cornerHeight)
{
    record(RoundRect,
           {s16(cornerHeight), s16(cornerWidth), s16(r.bottom() + 1), s16(r.right() + 1), s16(r.top()), s16(r.left())});
}

void WmfWriter::ellipse(QRect r)
{
    record(Ellipse, {s16(r.bottom() + 1), s16(r.right() + 1), s16(r.top()), s16(r.left())});
}

// The count comes first, then x before y for each point, unlike the records that take y first. The
// player closes the outline and fills it with the selected brush.
void WmfWriter::polygon(const std::vector<QPoint>& points)
{
    std::vector<std::int16_t> p = {s16(static_cast<int>(points.size()))};
    for (QPoint q : points) {
        p.push_back(s16(q.x()));
        p.push_back(s16(q.y()));
    }
    record(Polygon, p);
}

// Laid out like polygon(), but the line stays open and is not filled.
void WmfWriter::polyline(const std::vector<QPoint>& points)
{
    std::vector<std::int16_t> p = {s16(static_cast<int>(points.size()))};
    for (QPoint q : points) {
        p.push_back(s16(q.x()));
        p.push_back(s16(q.y()));
    }
    record(Polyline, p);
}

void WmfWriter::textColour(QRgb colour)
{
    const std::uint32_t c = colorRef(colour);
    record(SetTextColor, {lowWord(c), highWord(c)});
}

void WmfWriter::transparentText()
{
    record(SetBkMode, {1});
}

void WmfWriter::textAlign(std::uint16_t flags)
{
    record(SetTextAlign, {static_cast<std::int16_t>(flags)});
}

// Here the position follows the text, y before x, whereas extTextOut() puts it in front.
void WmfWriter::textOut(QPoint at, const QByteArray& latin1)
{
    std::vector<std::int16_t> p = {s16(static_cast<int>(latin1.size()))};
    appendBytes(p, latin1);
    p.push_back(s16(at.y()));
    p.push_back(s16(at.x()));
    record(TextOut, p);
}

void WmfWriter::extTextOut(QPoint at, const QByteArray& latin1)
{
    // The final 0 means no options. With a clipping or opaque option the record would also need a
    // rectangle before the text.
    std::vector<std::int16_t> p = {s16(at.y()), s16(at.x()), s16(static_cast<int>(latin1.size())), 0};
    appendBytes(p, latin1);
    record(ExtTextOut, p);
}

// Appends the end record to records_, so call it once, after the last drawing call.
QByteArray WmfWriter::finish()
{
    record(0x0000, {});
    // The file size in words starts with the 9 of the standard header. The placeable header in
    // front is not counted.
    std::uint32_t words = 9;
    std::uint32_t largest = 0;
    for (const auto& r : records_) {
        words += static_cast<std::uint32_t>(r.size());
        largest = std::max(largest, static_cast<std::uint32_t>(r.size()));
    }

    QByteArray out;
    // Placeable header: key, handle, bounds, units per inch, reserved, checksum.
    std::vector<std::uint16_t> head = {0xCDD7,
                                       0x9AC6,
                                       0,
                                       static_cast<std::uint16_t>(s16(bounds_.left())),
                                       static_cast<std::uint16_t>(s16(bounds_.top())),
                                       static_cast<std::uint16_t>(s16(bounds_.right() + 1)),
                                       static_cast<std::uint16_t>(s16(bounds_.bottom() + 1)),
                                       unitsPerInch_,
                                       0,
                                       0};
    // The checksum is the XOR of the ten words before it, so a change to bounds or units changes
    // it too.
    std::uint16_t checksum = 0;
    for (std::uint16_t w : head)
        checksum ^= w;
    for (std::uint16_t w : head)
        putWord(out, w);
    putWord(out, checksum);

    putWord(out, 1);      // memory metafile
    putWord(out, 9);      // header size in words
    putWord(out, 0x0300); // version
    putDword(out, words);
    // slots_ never shrinks, so its length is the largest number of objects alive at once, which is
    // what the player must make room for.
    putWord(out, static_cast<std::uint16_t>(slots_.size()));
    putDword(out, largest);
    putWord(out, 0);
    for (const auto& r : records_)
        for (std::uint16_t w : r)
            putWord(out, w);
    return out;
}

} // namespace dravon38::artwork
