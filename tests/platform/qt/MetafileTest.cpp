/*
 * Builds small WMF pictures in memory and checks what Metafile::parse and play make of them.
 * WmfBytes appends records to a body, and bytes() wraps that body in headers and an end record.
 * The pixel tests play the result on a white image and sample points. The bounds tests play it on
 * a RecordingDevice, whose engine notes device sizes instead of drawing, so that skipped records
 * can be counted. The last suite feeds parse bytes that it must turn down.
 */
#include "platform/qt/Metafile.h"

#include "QtTestSupport.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace dravon38::qt {
namespace {

// Writes metafile bytes record by record, the way simple vector pictures are laid out.
class WmfBytes {
public:
    // Appends one record and returns the builder, so that records chain in the order they are
    // played. Parameters are stored exactly as listed, and many WMF records list them last
    // argument first, which is why a point is given as y, x and a rectangle as bottom, right, top,
    // left.
    WmfBytes& record(std::uint16_t function, std::initializer_list<int> params)
    {
        // The size counts 16-bit words and includes itself (two words) and the function number
        // (one), so a rectangle with 4 parameters is 7 words, or 14 bytes.
        put32(static_cast<std::uint32_t>(3 + params.size()));
        put16(function);
        // The cast keeps the low 16 bits, so negative values such as a font height of -40 are
        // stored in two's complement.
        for (int p : params)
            put16(static_cast<std::uint16_t>(p));
        return *this;
    }
    // The same layout for parameter lists built at run time, such as the polyline of manyPoints().
    WmfBytes& record(std::uint16_t function, const std::vector<int>& params)
    {
        put32(static_cast<std::uint32_t>(3 + params.size()));
        put16(function);
        for (int p : params)
            put16(static_cast<std::uint16_t>(p));
        return *this;
    }
    // Bypasses the size calculation of record(), so a test can write a record whose stated size is
    // wrong.
    WmfBytes& raw(std::initializer_list<std::uint8_t> bytes)
    {
        body_.insert(body_.end(), bytes);
        return *this;
    }
    // Colour 0x00BBGGRR as two words.
    static std::pair<int, int> color(std::uint32_t c)
    {
        // The low word comes first, as the records want it: blue 0xFF0000 becomes {0, 0xFF} and
        // red 0x0000FF becomes {0xFF, 0}.
        return {static_cast<int>(c & 0xFFFF), static_cast<int>(c >> 16)};
    }

    // Returns the whole picture without changing the body. The bounds run from 0,0 to right,bottom
    // in units of which inch make one inch. Without the placeable header they are left out, and
    // the size has to come from the records.
    QByteArray bytes(bool placeable = true, int right = 100, int bottom = 100, int inch = 96) const
    {
        std::vector<std::uint8_t> out;
        // Low byte first whatever the host's byte order, as in put16().
        auto p16 = [&](std::uint16_t v) {
            out.push_back(static_cast<std::uint8_t>(v & 0xFF));
            out.push_back(static_cast<std::uint8_t>(v >> 8));
        };
        if (placeable) {
            // The placeable header takes 22 bytes: key, handle, bounds, units per inch, a reserved
            // double word and the checksum. The checksum stays 0, so these tests need a parser
            // that does not insist on it.
            p16(0xCDD7);
            p16(0x9AC6);
            p16(0);
            for (int v : {0, 0, right, bottom})
                p16(static_cast<std::uint16_t>(v));
            p16(static_cast<std::uint16_t>(inch));
            p16(0);
            p16(0);
            p16(0);
        }
        // The standard header: type 1, its own length of 9 words, and the version.
        for (std::uint16_t v : {1, 9, 0x0300})
            p16(v);
        // The length covers the standard header (9), the body and the end record (3) in words, but
        // not the placeable header. With a single rectangle it is 9 + 7 + 3 = 19.
        const std::uint32_t words = static_cast<std::uint32_t>(9 + body_.size() / 2 + 3);
        p16(static_cast<std::uint16_t>(words & 0xFFFF));
        p16(static_cast<std::uint16_t>(words >> 16));
        // The header announces 4 object slots. The drawing cases have at most two objects alive at
        // once.
        p16(4);
        p16(16);
        p16(0);
        p16(0);
        out.insert(out.end(), body_.begin(), body_.end());
        // The end record: 3 words long, function 0, no parameters.
        for (std::uint16_t v : {3, 0, 0})
            p16(v);
        return QByteArray(reinterpret_cast<const char*>(out.data()), static_cast<qsizetype>(out.size()));
    }

private:
    void put16(std::uint16_t v)
    {
        body_.push_back(static_cast<std::uint8_t>(v & 0xFF));
        body_.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void put32(std::uint32_t v)
    {
        put16(static_cast<std::uint16_t>(v & 0xFFFF));
        put16(static_cast<std::uint16_t>(v >> 16));
    }
    // The records alone, without headers or end record, which bytes() adds to a fresh buffer on
    // each call.
    std::vector<std::uint8_t> body_;
};

// Written as 0x00BBGGRR, the reverse of QRgb, so expected pixels are given with qRgb() instead.
constexpr std::uint32_t red = 0x0000FF, blue = 0xFF0000, green = 0x00FF00;

// Creates and selects a solid brush and a null pen, so that a shape's fill is all that shows. Call
// it before other records that create objects: new objects take the lowest free slot, and the two
// selections below count on slots 0 and 1.
WmfBytes& solidBrushNoPen(WmfBytes& w, std::uint32_t c)
{
    const auto [lo, hi] = WmfBytes::color(c);
    w.record(0x02FC, {0, lo, hi, 0});  // brush, object 0
    w.record(0x02FA, {5, 0, 0, 0, 0}); // null pen, object 1
    w.record(0x012D, {0});
    w.record(0x012D, {1});
    return w;
}

// Plays the picture over the full 100 x 100 image. With the default bounds one unit is one pixel,
// so record coordinates can be read as pixels. If parse fails the image stays white and the check
// of the inside point fails.
QImage render(const QByteArray& bytes)
{
    QImage img(100, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    const auto m = Metafile::parse(bytes);
    if (m) {
        // The painter must be gone before the image is returned, hence its own scope.
        QPainter p(&img);
        m->play(p, QRectF(0, 0, 100, 100));
    }
    return img;
}

struct DrawCase {
    const char* name;
    QByteArray bytes;
    QPoint inside;
    QRgb expected;
    QPoint outside; // stays white
};

void PrintTo(const DrawCase& c, std::ostream* os)
{
    *os << c.name;
}

class MetafileDrawing : public ::testing::TestWithParam<DrawCase> {};

TEST_P(MetafileDrawing, PaintsWhereTheRecordsSay)
{
    const DrawCase& c = GetParam();
    const QImage img = render(c.bytes);
    // The mask drops the alpha byte, leaving just the colour to compare.
    EXPECT_EQ(img.pixel(c.inside) & 0xFFFFFF, c.expected & 0xFFFFFF);
    EXPECT_EQ(img.pixel(c.outside) & 0xFFFFFF, 0xFFFFFFu);
}

// The square covers 10 to 50 in both directions, so 30,30 is filled and 70,70 is clear of it.
DrawCase rectangleCase()
{
    WmfBytes w;
    solidBrushNoPen(w, red).record(0x041B, {50, 50, 10, 10}); // bottom, right, top, left
    return {"Rectangle", w.bytes(), {30, 30}, qRgb(255, 0, 0), {70, 70}};
}

// The circle has its centre at 50,50 and a radius of 50. The corner point 2,2 is about 68 away, so
// it stays white, where a filled rectangle would have covered it.
DrawCase ellipseCase()
{
    WmfBytes w;
    solidBrushNoPen(w, blue).record(0x0418, {100, 100, 0, 0});
    return {"Ellipse", w.bytes(), {50, 50}, qRgb(0, 0, 255), {2, 2}};
}

// Polygon points are a count followed by x, y pairs, not reversed. The long side runs along x + y
// = 100, so 10,10 is inside (20) and 90,90 is outside (180).
DrawCase polygonCase()
{
    WmfBytes w;
    solidBrushNoPen(w, green).record(0x0324, {3, 0, 0, 100, 0, 0, 100});
    return {"Polygon", w.bytes(), {10, 10}, qRgb(0, 255, 0), {90, 90}};
}

// The first two values are the height and width of the corner ellipse, then bottom, right, top,
// left. The corner radius is 10 around 20,20, and 11,11 lies about 12 from there, so it is white
// only if the corner is really rounded.
DrawCase roundRectCase()
{
    WmfBytes w;
    solidBrushNoPen(w, red).record(0x061C, {20, 20, 90, 90, 10, 10});
    return {"RoundRect", w.bytes(), {50, 50}, qRgb(255, 0, 0), {11, 11}};
}

// A window of 10 x 10 units on 100 pixels makes each unit 10 pixels, so the square of 5 units ends
// at 50. Unscaled it would end at 5 and miss the point 25,25.
DrawCase windowExtentCase()
{
    WmfBytes w;
    w.record(0x020B, {0, 0}).record(0x020C, {10, 10});
    solidBrushNoPen(w, red).record(0x041B, {5, 5, 0, 0});
    return {"WindowExtentScales", w.bytes(), {25, 25}, qRgb(255, 0, 0), {75, 75}};
}

// With the origin at 50,50 the square from 50 to 100 lands on 0 to 50. If the origin were ignored,
// the two sampled points would swap colours.
DrawCase windowOriginCase()
{
    WmfBytes w;
    w.record(0x020B, {50, 50}).record(0x020C, {100, 100});
    solidBrushNoPen(w, red).record(0x041B, {100, 100, 50, 50});
    return {"WindowOriginShifts", w.bytes(), {25, 25}, qRgb(255, 0, 0), {75, 75}};
}

// The unplayed record comes first, so the rectangle appears only if the player moves on by the
// record's stated size.
DrawCase unknownRecordCase()
{
    WmfBytes w;
    w.record(0x0626, {1, 2, 3, 4}); // an escape: not ours to play
    solidBrushNoPen(w, red).record(0x041B, {50, 50, 10, 10});
    return {"UnknownRecordSkipped", w.bytes(), {30, 30}, qRgb(255, 0, 0), {70, 70}};
}

DrawCase deletedBrushCase()
{
    // Object slots are reused after a delete: the second brush takes slot 0.
    WmfBytes w;
    solidBrushNoPen(w, red);
    // Slot 0 is freed while the pen keeps slot 1. If the blue brush went to a new slot 2 instead,
    // selecting 0 below would not pick it.
    w.record(0x01F0, {0});
    const auto [lo, hi] = WmfBytes::color(blue);
    w.record(0x02FC, {0, lo, hi, 0}).record(0x012D, {0}).record(0x041B, {50, 50, 10, 10});
    return {"DeletedSlotReused", w.bytes(), {30, 30}, qRgb(0, 0, 255), {70, 70}};
}

// The bad record follows a good one: the rectangle must still be drawn, and parsing must not fail
// as a whole.
DrawCase truncatedCase()
{
    WmfBytes w;
    solidBrushNoPen(w, red).record(0x041B, {50, 50, 10, 10});
    w.raw({0xFF, 0xFF, 0x00, 0x00, 0x1B, 0x04}); // claims 65535 words
    return {"RecordPastTheEndEndsPicture", w.bytes(), {30, 30}, qRgb(255, 0, 0), {70, 70}};
}

// The case name becomes part of the test name, where GoogleTest takes only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Records, MetafileDrawing,
                         ::testing::Values(rectangleCase(), ellipseCase(), polygonCase(), roundRectCase(),
                                           windowExtentCase(), windowOriginCase(), unknownRecordCase(),
                                           deletedBrushCase(), truncatedCase()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Metafile, TextIsDrawnInItsColour)
{
    test::app(); // fonts need the application
    WmfBytes w;
    // Height -40 asks for characters of 40 units, and weight 700 gives thick strokes with more
    // fully coloured pixels. The 25 words are 5 numbers, 4 words of byte-sized settings and 16
    // words of face name.
    w.record(0x02FB, {-40, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    w.record(0x012D, {0});
    w.record(0x0102, {1}); // transparent background
    const auto [lo, hi] = WmfBytes::color(red);
    w.record(0x0209, {lo, hi});
    // Text is packed two characters to a word, the first in the low byte, followed by y and x.
    w.record(0x0521, {2, 'H' | ('H' << 8), 20, 20}); // "HH" at (20, 20), top-left aligned
    const QImage img = render(w.bytes());
    // Glyph shapes depend on the fonts installed, so the test counts pixels instead of naming one.
    // White also has full red, so it is the limit on green that rules out background and pale
    // edges.
    int reddish = 0;
    for (int y = 20; y < 60; ++y)
        for (int x = 20; x < 80; ++x)
            if (qRed(img.pixel(x, y)) > 200 && qGreen(img.pixel(x, y)) < 80)
                ++reddish;
    EXPECT_GT(reddish, 20);
}

TEST(Metafile, NaturalSizeComesFromThePlaceableHeader)
{
    WmfBytes w;
    // 1440 x 720 units at 1440 per inch are 1 x 0.5 inch, which at 96 pixels per inch gives 96 x
    // 48.
    EXPECT_EQ(Metafile::parse(w.bytes(true, 1440, 720, 1440))->naturalSize(), QSize(96, 48));
    WmfBytes noHeader;
    // Height comes before width here. Without a placeable header the window extent is taken as
    // pixels, so {30, 60} gives 60 wide and 30 high.
    noHeader.record(0x020C, {30, 60});
    EXPECT_EQ(Metafile::parse(noHeader.bytes(false))->naturalSize(), QSize(60, 30));
}

// ---- pictures no file may make the player draw ---------------------------

// The picture that brought the panel down while it painted its footer: a
// window of 2 x 32767 units in a picture of about 63 x 72 pixels and one text
// record, so the text came out some 14,000 times wider than high and Qt's
// glyph cache failed under it. 114 bytes.
QByteArray stretchedText(int windowWidth = 2, int windowHeight = 32767, int fontHeight = 200)
{
    WmfBytes w;
    // The window can differ from the placeable bounds, and that difference is what stretches the
    // text: each axis is scaled by its own factor.
    w.record(0x020C, {windowHeight, windowWidth});
    w.record(0x02FB, {fontHeight, 0, 0, 0, 400, 0, 0, 0, 0, 'S' | ('a' << 8), 'n' | ('s' << 8), 0});
    w.record(0x012D, {0});
    // Five characters fill three words, and the high byte of the last one is padding.
    w.record(0x0A32, {0, 0, 5, 0, 'H' | ('e' << 8), 'l' | ('l' << 8), 'o'}); // "Hello" at (0, 0)
    return w.bytes(true, 880, 1000, 1395);
}

// Reaching the end is the whole test, as no pixel is looked at. One parsed picture is played at
// several sizes, so play must also be repeatable.
TEST(Metafile, StretchedTextDoesNotBringThePainterDown)
{
    test::app();
    const auto m = Metafile::parse(stretchedText());
    ASSERT_TRUE(m.has_value());
    // Key sizes of all three panel resolutions, and some around them.
    for (int w : {20, 33, 48, 64, 90, 150, 300}) {
        QImage img(400, 400, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&img);
        m->play(p, QRectF(3, 5, w, w * 0.8));
    }
    SUCCEED();
}

// Draws nothing and notes what it was asked to draw, on the device: every
// text's character size and every shape's bounds.
class RecordingEngine : public QPaintEngine {
public:
    // Claiming all features keeps QPainter from emulating any of them, so shapes arrive
    // untransformed and the engine applies the painter's transform itself.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    Type type() const override { return User; }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override
    {
        const QTransform t = state->transform();
        // The font must be sized in pixels: pixelSize() is -1 for one sized in points, and the
        // size check would then fail. Taking just the two scale factors is right for text that is
        // not rotated or sheared.
        const double px = item.font().pixelSize();
        texts.emplace_back(px * std::abs(t.m11()), px * std::abs(t.m22()));
    }
    void drawPath(const QPainterPath& path) override { shape(path.boundingRect()); }
    void drawPolygon(const QPointF* points, int n, PolygonDrawMode) override
    {
        shape(QPolygonF(QList<QPointF>(points, points + n)).boundingRect());
    }
    void drawRects(const QRectF* r, int n) override
    {
        for (int i = 0; i < n; ++i)
            shape(r[i]);
    }
    void drawEllipse(const QRectF& r) override { shape(r); }
    void drawLines(const QLineF* l, int n) override
    {
        // A line going left or up gives a rectangle of negative size, so it is normalized before
        // its bounds are kept.
        for (int i = 0; i < n; ++i)
            shape(QRectF(l[i].p1(), l[i].p2()).normalized());
    }

    std::vector<QSizeF> texts;
    std::vector<QRectF> shapes;

private:
    // Maps the bounds to device coordinates under the transform in force at that moment.
    void shape(const QRectF& r) { shapes.push_back(state->transform().mapRect(r)); }
};

class RecordingDevice : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &engine; }
    // Mutable because paintEngine() is const yet has to hand out an engine that can be changed.
    mutable RecordingEngine engine;

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
        case PdmHeight:
            return 100;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt divides this by the same scale, which gives a ratio of 1. The 0 of the default
            // branch would give a ratio of 0.
            return static_cast<int>(devicePixelRatioFScale());
        default:
            return 0;
        }
    }
};

// On the 48 x 40 target of the bounds test the rectangle would be 32767 x 48 pixels wide, about
// 1.5 million.
QByteArray hugeRectangle()
{
    WmfBytes w;
    w.record(0x020C, {1, 1});                                     // one unit fills the picture ...
    solidBrushNoPen(w, red).record(0x041B, {32767, 32767, 0, 0}); // ... and the rectangle is 32767 of them
    return w.bytes();
}

// All coordinates stay within 0 to 99, so the picture is ordinary in extent and large just in its
// number of points.
QByteArray manyPoints()
{
    std::vector<int> params = {20000};
    for (int i = 0; i < 20000; ++i) {
        params.push_back(i % 100);
        params.push_back((i * 7) % 100);
    }
    WmfBytes w;
    solidBrushNoPen(w, red).record(0x0325, params);
    return w.bytes();
}

// An ordinary text, to show that the limits do not swallow normal pictures. No background mode is
// set, so the text keeps the opaque default and its background counts as one shape.
QByteArray plainText()
{
    WmfBytes w;
    w.record(0x02FB, {-20, 0, 0, 0, 400, 0, 0, 0, 0, 'S' | ('a' << 8), 'n' | ('s' << 8), 0});
    w.record(0x012D, {0});
    w.record(0x0521, {2, 'O' | ('K' << 8), 10, 10});
    return w.bytes();
}

struct AbsurdCase {
    const char* name;
    QByteArray bytes;
    // Exact counts, so a record skipped too eagerly fails just as one wrongly drawn does.
    std::size_t texts, shapes; // what is still drawn
};

void PrintTo(const AbsurdCase& c, std::ostream* os)
{
    *os << c.name;
}

class MetafileBounds : public ::testing::TestWithParam<AbsurdCase> {};

// A record that would draw something absurd on the device is skipped; what
// is drawn lies near the picture, in characters of a readable size and shape.
TEST_P(MetafileBounds, DrawsNothingAbsurd)
{
    test::app();
    RecordingDevice device;
    {
        // The painter ends with this scope, before the engine's notes are read.
        QPainter p(&device);
        Metafile::parse(GetParam().bytes)->play(p, QRectF(10, 10, 48, 40));
    }
    const RecordingEngine& e = device.engine;
    EXPECT_EQ(e.texts.size(), GetParam().texts);
    EXPECT_EQ(e.shapes.size(), GetParam().shapes);
    for (const QSizeF& t : e.texts) {
        EXPECT_TRUE(t.width() >= 0.5 && t.height() >= 0.5 && t.width() <= 1024 && t.height() <= 1024) << t.width();
        // Neither side of a character may be more than 16 times the other.
        EXPECT_LE(std::max(t.width(), t.height()), 16 * std::min(t.width(), t.height()));
    }
    for (const QRectF& r : e.shapes)
        EXPECT_TRUE(QRectF(-300, -300, 600, 600).contains(r)) << r.width() << " x " << r.height();
}

// Traced on the 48 x 40 target: the 2 x 32767 window scales by 24 across and about 0.0012 down, so
// its text of 200 units would be some 4800 wide and 0.24 high. The 880 x 1000 window keeps the
// proportions, but a height of 32767 would still give characters of roughly 1790 x 1310 pixels,
// above the limit of 1024.
INSTANTIATE_TEST_SUITE_P(Pictures, MetafileBounds,
                         ::testing::Values(AbsurdCase{"PlainTextOnItsBackground", plainText(), 1, 1},
                                           AbsurdCase{"TextStretchedThirtyThousandFold", stretchedText(), 0, 0},
                                           AbsurdCase{"CharactersOfThirtyThousandPixels",
                                                      stretchedText(880, 1000, 32767), 0, 0},
                                           AbsurdCase{"RectangleFarBeyondThePicture", hugeRectangle(), 0, 0},
                                           AbsurdCase{"PolylineOfTwentyThousandPoints", manyPoints(), 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RejectCase {
    const char* name;
    QByteArray bytes;
};

class MetafileRejects : public ::testing::TestWithParam<RejectCase> {};

TEST_P(MetafileRejects, BytesThatAreNoMetafile)
{
    EXPECT_FALSE(Metafile::parse(GetParam().bytes).has_value());
}

// Lengths are passed explicitly because the literals contain zero bytes, at which QByteArray would
// otherwise stop. WrongHeaderSize states 5 words where the standard header has 9.
INSTANTIATE_TEST_SUITE_P(
    Malformed, MetafileRejects,
    ::testing::Values(RejectCase{"Empty", QByteArray()}, RejectCase{"Text", QByteArray("hello, world")},
                      RejectCase{"PlaceableKeyOnly", QByteArray("\xD7\xCD\xC6\x9A", 4)},
                      RejectCase{"WrongHeaderSize", QByteArray("\x01\x00\x05\x00\x00\x03\x00\x00\x00\x00", 10)},
                      RejectCase{"Gif", QByteArray("GIF89a\x01\x00\x01\x00", 10)}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace dravon38::qt
