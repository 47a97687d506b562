#include "platform/qt/Metafile.h"

#include "QtTestSupport.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace dravon38::qt {
namespace {

// Writes metafile bytes record by record, the way simple vector pictures are laid out.
class WmfBytes {
public:
    WmfBytes& record(std::uint16_t function, std::initializer_list<int> params)
    {
        put32(static_cast<std::uint32_t>(3 + params.size()));
        put16(function);
        for (int p : params)
            put16(static_cast<std::uint16_t>(p));
        return *this;
    }
    WmfBytes& raw(std::initializer_list<std::uint8_t> bytes)
    {
        body_.insert(body_.end(), bytes);
        return *this;
    }
    // Colour 0x00BBGGRR as two words.
    static std::pair<int, int> color(std::uint32_t c)
    {
        return {static_cast<int>(c & 0xFFFF), static_cast<int>(c >> 16)};
    }

    QByteArray bytes(bool placeable = true, int right = 100, int bottom = 100, int inch = 96) const
    {
        std::vector<std::uint8_t> out;
        auto p16 = [&](std::uint16_t v) {
            out.push_back(static_cast<std::uint8_t>(v & 0xFF));
            out.push_back(static_cast<std::uint8_t>(v >> 8));
        };
        if (placeable) {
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
        for (std::uint16_t v : {1, 9, 0x0300})
            p16(v);
        const std::uint32_t words = static_cast<std::uint32_t>(9 + body_.size() / 2 + 3);
        p16(static_cast<std::uint16_t>(words & 0xFFFF));
        p16(static_cast<std::uint16_t>(words >> 16));
        p16(4);
        p16(16);
        p16(0);
        p16(0);
        out.insert(out.end(), body_.begin(), body_.end());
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
    std::vector<std::uint8_t> body_;
};

constexpr std::uint32_t red = 0x0000FF, blue = 0xFF0000, green = 0x00FF00;

WmfBytes& solidBrushNoPen(WmfBytes& w, std::uint32_t c)
{
    const auto [lo, hi] = WmfBytes::color(c);
    w.record(0x02FC, {0, lo, hi, 0});  // brush, object 0
    w.record(0x02FA, {5, 0, 0, 0, 0}); // null pen, object 1
    w.record(0x012D, {0});
    w.record(0x012D, {1});
    return w;
}

QImage render(const QByteArray& bytes)
{
    QImage img(100, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    const auto m = Metafile::parse(bytes);
    if (m) {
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
    EXPECT_EQ(img.pixel(c.inside) & 0xFFFFFF, c.expected & 0xFFFFFF);
    EXPECT_EQ(img.pixel(c.outside) & 0xFFFFFF, 0xFFFFFFu);
}

DrawCase rectangleCase()
{
    WmfBytes w;
    solidBrushNoPen(w, red).record(0x041B, {50, 50, 10, 10}); // bottom, right, top, left
    return {"Rectangle", w.bytes(), {30, 30}, qRgb(255, 0, 0), {70, 70}};
}

DrawCase ellipseCase()
{
    WmfBytes w;
    solidBrushNoPen(w, blue).record(0x0418, {100, 100, 0, 0});
    return {"Ellipse", w.bytes(), {50, 50}, qRgb(0, 0, 255), {2, 2}};
}

DrawCase polygonCase()
{
    WmfBytes w;
    solidBrushNoPen(w, green).record(0x0324, {3, 0, 0, 100, 0, 0, 100});
    return {"Polygon", w.bytes(), {10, 10}, qRgb(0, 255, 0), {90, 90}};
}

DrawCase roundRectCase()
{
    WmfBytes w;
    solidBrushNoPen(w, red).record(0x061C, {20, 20, 90, 90, 10, 10});
    return {"RoundRect", w.bytes(), {50, 50}, qRgb(255, 0, 0), {11, 11}};
}

DrawCase windowExtentCase()
{
    WmfBytes w;
    w.record(0x020B, {0, 0}).record(0x020C, {10, 10});
    solidBrushNoPen(w, red).record(0x041B, {5, 5, 0, 0});
    return {"WindowExtentScales", w.bytes(), {25, 25}, qRgb(255, 0, 0), {75, 75}};
}

DrawCase windowOriginCase()
{
    WmfBytes w;
    w.record(0x020B, {50, 50}).record(0x020C, {100, 100});
    solidBrushNoPen(w, red).record(0x041B, {100, 100, 50, 50});
    return {"WindowOriginShifts", w.bytes(), {25, 25}, qRgb(255, 0, 0), {75, 75}};
}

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
    w.record(0x01F0, {0});
    const auto [lo, hi] = WmfBytes::color(blue);
    w.record(0x02FC, {0, lo, hi, 0}).record(0x012D, {0}).record(0x041B, {50, 50, 10, 10});
    return {"DeletedSlotReused", w.bytes(), {30, 30}, qRgb(0, 0, 255), {70, 70}};
}

DrawCase truncatedCase()
{
    WmfBytes w;
    solidBrushNoPen(w, red).record(0x041B, {50, 50, 10, 10});
    w.raw({0xFF, 0xFF, 0x00, 0x00, 0x1B, 0x04}); // claims 65535 words
    return {"RecordPastTheEndEndsPicture", w.bytes(), {30, 30}, qRgb(255, 0, 0), {70, 70}};
}

INSTANTIATE_TEST_SUITE_P(Records, MetafileDrawing,
                         ::testing::Values(rectangleCase(), ellipseCase(), polygonCase(), roundRectCase(),
                                           windowExtentCase(), windowOriginCase(), unknownRecordCase(),
                                           deletedBrushCase(), truncatedCase()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Metafile, TextIsDrawnInItsColour)
{
    test::app(); // fonts need the application
    WmfBytes w;
    w.record(0x02FB, {-40, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    w.record(0x012D, {0});
    w.record(0x0102, {1}); // transparent background
    const auto [lo, hi] = WmfBytes::color(red);
    w.record(0x0209, {lo, hi});
    w.record(0x0521, {2, 'H' | ('H' << 8), 20, 20}); // "HH" at (20, 20), top-left aligned
    const QImage img = render(w.bytes());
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
    EXPECT_EQ(Metafile::parse(w.bytes(true, 1440, 720, 1440))->naturalSize(), QSize(96, 48));
    WmfBytes noHeader;
    noHeader.record(0x020C, {30, 60});
    EXPECT_EQ(Metafile::parse(noHeader.bytes(false))->naturalSize(), QSize(60, 30));
}

struct RejectCase {
    const char* name;
    QByteArray bytes;
};

class MetafileRejects : public ::testing::TestWithParam<RejectCase> {};

TEST_P(MetafileRejects, BytesThatAreNoMetafile)
{
    EXPECT_FALSE(Metafile::parse(GetParam().bytes).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Malformed, MetafileRejects,
    ::testing::Values(RejectCase{"Empty", QByteArray()}, RejectCase{"Text", QByteArray("hello, world")},
                      RejectCase{"PlaceableKeyOnly", QByteArray("\xD7\xCD\xC6\x9A", 4)},
                      RejectCase{"WrongHeaderSize", QByteArray("\x01\x00\x05\x00\x00\x03\x00\x00\x00\x00", 10)},
                      RejectCase{"Gif", QByteArray("GIF89a\x01\x00\x01\x00", 10)}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace dravon38::qt
