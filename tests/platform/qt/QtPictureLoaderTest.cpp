/*
 * Checks the way from the bytes of a picture file to something a painter can draw. Most inputs are
 * built in memory, then either handed straight to the decoding functions or written to a temporary
 * folder and read through the loader. Qt's own decoding and drawing serve as the reference for
 * bitmaps, compared pixel by pixel. Malformed or absent files must end in a PlatformError, whereas
 * the true-colour decoder answers with a null image for what it does not take. The last test
 * covers the loader's memory of files already read.
 */
#include "platform/qt/QtPictureLoader.h"

#include "QtTestSupport.h"
#include "platform/PlatformError.h"
#include "platform/qt/PictureDecoding.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace dravon38::qt {
namespace {

// A 1 x 1 GIF whose only pixel is red.
const QByteArray redGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00"
                        "\x00\x02\x02\x44\x01\x00;",
                        35);

// The buffer writes straight into `bytes`, so the array holds the whole file once save() returns.
QByteArray bmp(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "BMP");
    return bytes;
}

QByteArray placeableWmf()
{
    // Placeable header (bounds 0,0 to 1440,960 at 1440 per inch), standard header, EOF.
    const unsigned char b[] = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0xA0, 0x05, 0xC0, 0x03, 0xA0, 0x05,
                               0,    0,    0,    0,    0, 0, 1, 0, 9, 0, 0,    3,    12,   0,    0,    0,
                               0,    0,    3,    0,    0, 0, 0, 0, 3, 0, 0,    0,    0,    0};
    // The length is passed explicitly because the data contains zero bytes, at which a plain C
    // string would end.
    return QByteArray(reinterpret_cast<const char*>(b), sizeof b);
}

struct LoadCase {
    const char* name;
    QByteArray bytes;
    const char* fileName; // the format comes from the bytes, never from this
    Picture::Format format;
    QSize size;
};

void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

class PictureLoading : public ::testing::TestWithParam<LoadCase> {};

TEST_P(PictureLoading, ReadsFormatAndSizeFromTheBytes)
{
    test::app();
    const LoadCase& c = GetParam();
    QTemporaryDir dir;
    const std::string path = (dir.path() + QLatin1Char('/') + QLatin1String(c.fileName)).toStdString();
    // The stream is a temporary that closes at the end of this statement, so the file is
    // completely written before the loader opens it.
    std::ofstream(path, std::ios::binary).write(c.bytes.constData(), c.bytes.size());
    QtPictureLoader loader;
    const Picture p = loader.load(path);
    EXPECT_EQ(p.format, c.format);
    EXPECT_EQ(QSize(p.widthPx, p.heightPx), c.size);
    EXPECT_EQ(p.path, path);
    auto data = drawable(p);
    ASSERT_NE(data, nullptr);
}

// The GIF under a .bmp name must still be reported as Gif. The metafile's size follows from its
// header: 1440 units at 1440 per inch are one inch, or 96 pixels, and 960 units are two thirds of
// that, 64 pixels.
INSTANTIATE_TEST_SUITE_P(Formats, PictureLoading,
                         ::testing::Values(LoadCase{"Gif", redGif, "a.gif", Picture::Format::Gif, {1, 1}},
                                           LoadCase{"Bmp", bmp(7, 3, Qt::blue), "b.bmp", Picture::Format::Bmp, {7, 3}},
                                           LoadCase{"GifNamedBmp", redGif, "c.bmp", Picture::Format::Gif, {1, 1}},
                                           LoadCase{"Wmf", placeableWmf(), "d.wmf", Picture::Format::Wmf, {96, 64}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QtPictureLoader, GifPixelsAreDecoded)
{
    test::app();
    const Picture p = QtPictureLoader::fromBytes(redGif, "x.gif");
    // Starts white, so a red pixel at the end can only come from the picture. The mask in the
    // comparison drops the unused top byte of RGB32.
    QImage out(1, 1, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    drawable(p)->paint(painter, QRectF(0, 0, 1, 1));
    painter.end();
    EXPECT_EQ(out.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
}

struct FailCase {
    const char* name;
    QByteArray bytes;
    int number;
};

void PrintTo(const FailCase& c, std::ostream* os)
{
    *os << c.name;
}

class PictureRefusal : public ::testing::TestWithParam<FailCase> {};

// Catches the exception by hand instead of using EXPECT_THROW, because its number has to be
// compared too. FAIL() is reached only if nothing was thrown; an exception of another type leaves
// the test body and is reported by GoogleTest as a failure.
TEST_P(PictureRefusal, FailsWithItsNumber)
{
    test::app();
    try {
        QtPictureLoader::fromBytes(GetParam().bytes, "x");
        FAIL() << "loaded";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.number(), GetParam().number);
    }
}

// The cuts fall at different depths: 20 bytes end inside the bitmap's 54 bytes of headers, while
// HalfBmp keeps those and 8192 bytes of pixels. The GIF cut at 12 bytes lacks part of its screen
// descriptor; the last one loses only its final 3 of 35 bytes.
INSTANTIATE_TEST_SUITE_P(
    Malformed, PictureRefusal,
    ::testing::Values(FailCase{"Empty", QByteArray(), errorNumber::InvalidPicture},
                      FailCase{"Text", QByteArray("not a picture"), errorNumber::InvalidPicture},
                      FailCase{"TruncatedGif", redGif.left(12), errorNumber::InvalidPicture},
                      FailCase{"TruncatedBmp", bmp(4, 4, Qt::red).left(20), errorNumber::InvalidPicture},
                      // Whole headers, half the pixels: a decoder would show it half black.
                      FailCase{"HalfBmp", bmp(64, 64, Qt::red).left(54 + 64 * 64 * 2), errorNumber::InvalidPicture},
                      FailCase{"GifCutInItsImage", redGif.left(redGif.size() - 3), errorNumber::InvalidPicture}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QtPictureLoader, MissingFileIsFileNotFound)
{
    QtPictureLoader loader;
    try {
        loader.load("/nonexistent/folder/x.gif");
        FAIL() << "loaded";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.number(), errorNumber::FileNotFound);
    }
}

// A picture of four different pixels per row, so that an order of rows or
// of colours that is wrong shows.
QImage pattern(int w, int h)
{
    // Each channel wraps at 256. Pixel (1, 2) gets red 37, green 106 and blue 22; at x = 7 red is
    // 259 and becomes 3.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 37) & 0xFF, (y * 53) & 0xFF, (x * y * 11) & 0xFF));
    return img;
}

// Unlike `bmp`, this takes a finished image, so the caller sets the pixel format before encoding.
QByteArray encoded(const QImage& img, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, format);
    return bytes;
}

TEST(PictureDecoding, ATrueColourBitmapIsReadAsQtReadsIt)
{
    test::app();
    // Widths whose rows need no padding and ones that do.
    for (const QSize size : {QSize(4, 3), QSize(5, 7), QSize(1, 1), QSize(33, 2)}) {
        // Bitmap rows are padded to a multiple of four bytes. At three bytes a pixel, width 4
        // takes 12 bytes and needs none, 5 takes 15 and is padded to 16, and 33 takes 99 and is
        // padded to 100.
        const QImage source = pattern(size.width(), size.height());
        for (const QImage::Format depth : {QImage::Format_RGB888, QImage::Format_RGB32}) {
            const QByteArray bytes = encoded(source.convertToFormat(depth), "BMP");
            const QImage ours = decodeTrueColourBitmap(bytes);
            ASSERT_FALSE(ours.isNull()) << size.width() << "x" << size.height();
            QImage theirs;
            theirs.loadFromData(bytes, "BMP");
            // QImage's comparison also looks at the format, so both sides are brought to RGB32
            // first and only size and colours decide.
            EXPECT_EQ(ours.convertToFormat(QImage::Format_RGB32), theirs.convertToFormat(QImage::Format_RGB32))
                << size.width() << "x" << size.height() << " depth " << depth;
        }
    }
}

TEST(PictureDecoding, ABitmapThatIsNotOfTrueColoursOrIsCutShortIsLeftToQt)
{
    test::app();
    const QByteArray whole = encoded(pattern(8, 8), "BMP");
    EXPECT_TRUE(decodeTrueColourBitmap(whole.left(whole.size() - 5)).isNull()) << "rows missing";
    EXPECT_TRUE(decodeTrueColourBitmap(whole.left(30)).isNull()) << "header cut";
    EXPECT_TRUE(decodeTrueColourBitmap(encoded(pattern(8, 8).convertToFormat(QImage::Format_Indexed8), "BMP")).isNull())
        << "a palette";
    EXPECT_TRUE(decodeTrueColourBitmap(redGif).isNull());
    QByteArray huge = whole;
    // Bytes 18 and 19 are the low half of the little-endian width, so the width goes from 8 to
    // 65535 while the data stays as short as it was. `whole` is unaffected, since the copy
    // detaches on the first write.
    huge[18] = '\xFF';
    huge[19] = '\xFF';
    EXPECT_TRUE(decodeTrueColourBitmap(huge).isNull()) << "a width beyond the rows there are";
}

TEST(PictureDecoding, EveryPictureIsKeptAsTheScreensSurfaceIs)
{
    test::app();
    QImage indexed = pattern(300, 200).convertToFormat(QImage::Format_Indexed8);
    const QImage screen = toScreenForm(indexed);
    EXPECT_EQ(screen.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(screen, indexed.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    // Half-transparent, so premultiplying changes the colours: 200, 100 and 50 at alpha 128 become
    // about 100, 50 and 25. An opaque picture would not show a step left out.
    QImage clear(3, 3, QImage::Format_ARGB32);
    clear.fill(qRgba(200, 100, 50, 128));
    EXPECT_EQ(toScreenForm(clear), clear.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

// A background as the screen's are drawn: bands of a few flat colours, and
// pictures that are not, all larger than the pieces a file is read in.
QImage flatBands(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(0xEE, 0xF1, 0xF4));
    QPainter p(&img);
    // At 300 x 200 the band covers rows 50 to 74 and the block starts at column 100, row 100. Row
    // 110 then has four stretches of one colour: 0 to 99, 100 to 159, 160 to 292 and the black
    // edge from 293.
    p.fillRect(QRect(0, h / 4, w, h / 8), QColor(0xD6, 0xDC, 0xE2));
    p.fillRect(QRect(w / 3, h / 2, w / 5, h / 3), QColor(0x5E, 0x6B, 0x78));
    p.fillRect(QRect(w - 7, 0, 7, h), Qt::black);
    return img;
}

// Flat at the top, then so many colours that the runs outgrow their budget half-way.
QImage flatThenNoisy(int w, int h)
{
    QImage img = flatBands(w, h);
    const QImage noise = pattern(w, h);
    // Whole rows can be copied because both images have the same width and format, and so the same
    // bytes per line.
    for (int y = h / 2; y < h; ++y)
        std::memcpy(img.scanLine(y), noise.constScanLine(y), static_cast<std::size_t>(img.bytesPerLine()));
    return img;
}

struct BackgroundCase {
    const char* name;
    QImage picture;
    bool keptAsRuns;
};

void PrintTo(const BackgroundCase& c, std::ostream* os)
{
    *os << c.name;
}

class BackgroundKeeping : public ::testing::TestWithParam<BackgroundCase> {};

TEST_P(BackgroundKeeping, ShowsEveryPixelAsQtDecodesIt)
{
    test::app();
    const BackgroundCase& c = GetParam();
    for (const QImage::Format depth : {QImage::Format_RGB888, QImage::Format_RGB32}) {
        const QByteArray bytes = encoded(c.picture.convertToFormat(depth), "BMP");
        const auto size = static_cast<std::uint64_t>(bytes.size());
        // The decoder is given only the first 138 bytes and the total size; whatever else it needs
        // it has to fetch through the reader.
        const ScreenBitmap kept =
            decodeScreenBitmap(bytes.left(138), size, [&](std::uint64_t at, std::uint8_t* into, std::size_t n) {
                // `at` is checked first so that the unsigned `size - at` cannot wrap. With size
                // 100, at 90 and n 20, 20 exceeds the 10 bytes left and the read is refused.
                if (at > size || n > size - at)
                    return false;
                std::memcpy(into, bytes.constData() + at, n);
                return true;
            });
        ASSERT_FALSE(kept.isNull());
        // Together with the next line this demands exactly one of the two forms: runs without
        // pixels, or pixels without runs.
        EXPECT_EQ(kept.runs != nullptr, c.keptAsRuns);
        EXPECT_EQ(kept.pixels.isNull(), c.keptAsRuns);

        QTemporaryDir dir;
        const std::string path = (dir.path() + QStringLiteral("/background.bmp")).toStdString();
        std::ofstream(path, std::ios::binary).write(bytes.constData(), bytes.size());
        QtPictureLoader loader;
        const auto data = drawable(loader.load(path));
        ASSERT_NE(data, nullptr);
        const QImage expected = c.picture.convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(data->image().convertToFormat(QImage::Format_RGB32), expected);

        // A part behind other widgets, a whole picture at an offset, and one drawn larger.
        const QRect part(13, 9, c.picture.width() / 2, c.picture.height() - 20);
        QImage canvas(c.picture.width() + 10, c.picture.height() + 10, QImage::Format_RGB32);
        QImage reference = canvas;
        for (int step = 0; step < 3; ++step) {
            canvas.fill(Qt::white);
            reference.fill(Qt::white);
            QPainter ours(&canvas);
            QPainter qts(&reference);
            // Each step draws the same thing twice, once through the loaded picture and once with
            // QPainter::drawImage. At 300 x 200 the part is 150 x 180 pixels from (13, 9) and
            // stays at that place; the last step stretches the picture to 310 x 210, where the
            // scaling must match Qt's to the pixel.
            if (step == 0) {
                data->paintPart(ours, part);
                qts.drawImage(part.topLeft(), expected, part);
            } else if (step == 1) {
                data->paint(ours, QRectF(QPointF(5, 3), QSizeF(expected.size())));
                qts.drawImage(QPoint(5, 3), expected);
            } else {
                data->paint(ours, QRectF(QPointF(0, 0), QSizeF(canvas.size())));
                qts.drawImage(QRectF(QPointF(0, 0), QSizeF(canvas.size())), expected);
            }
            // Both painters must have finished before the images are compared and filled again for
            // the next step.
            ours.end();
            qts.end();
            EXPECT_EQ(canvas, reference) << "depth " << depth << ", step " << step;
        }
    }
}

// The third picture must end as pixels although its upper half alone would suit runs; the
// comparison of every pixel shows that its flat rows survive the change.
INSTANTIATE_TEST_SUITE_P(Backgrounds, BackgroundKeeping,
                         ::testing::Values(BackgroundCase{"FlatColours", flatBands(300, 200), true},
                                           BackgroundCase{"ManyColours", pattern(300, 200), false},
                                           BackgroundCase{"FlatThenManyColours", flatThenNoisy(300, 200), false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QtPictureLoader, APictureLoadedAgainIsDecodedOnceWhileItsFileStaysTheSame)
{
    test::app();
    QTemporaryDir dir;
    const std::string path = (dir.path() + QStringLiteral("/lamp.gif")).toStdString();
    {
        std::ofstream(path, std::ios::binary).write(redGif.constData(), redGif.size());
    }
    QtPictureLoader loader;
    const Picture first = loader.load(path);
    const Picture again = loader.load(path);
    EXPECT_EQ(first.data, again.data) << "decoded twice";

    // A file that changed is read anew, whatever its name.
    const QByteArray blue = encoded(pattern(2, 2), "BMP");
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(blue.constData(), blue.size());
    }
    // Moves the time stamp on by two seconds, so it differs even where the file system's clock is
    // too coarse to tell the two writes apart.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(2));
    const Picture changed = loader.load(path);
    EXPECT_NE(changed.data, first.data);
    EXPECT_EQ(changed.widthPx, 2);

    // One that is gone fails as before.
    std::filesystem::remove(path);
    // What the loader remembers of the path must not stand in for a file that is no longer there.
    EXPECT_THROW(loader.load(path), PlatformError);
}

} // namespace
} // namespace dravon38::qt
