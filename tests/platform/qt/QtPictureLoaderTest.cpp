/*
 * Checks that QtPictureLoader recognises pictures by their content and refuses damaged ones with
 * the right error number. Small GIF, BMP and WMF pictures are made in memory, then either written
 * to a temporary file for load() or handed straight to fromBytes(). A loaded Picture is turned
 * into something paintable by drawable(), and failures arrive as PlatformError.
 */
#include "platform/qt/QtPictureLoader.h"

#include "QtTestSupport.h"
#include "platform/PlatformError.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace dravon38::qt {
namespace {

// A 1 x 1 GIF whose only pixel is red.
const QByteArray redGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00"
                        "\x00\x02\x02\x44\x01\x00;",
                        35);

// Lets Qt encode a picture of one colour, so the size is free to choose. The buffer writes
// straight into bytes and must be open before save() is called.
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

// The natural size follows from the bounds: 1440 / 1440 x 96 = 96 wide and 960 / 1440 x 96 = 64
// high, the size expected in the Wmf case.
QByteArray placeableWmf()
{
    // Placeable header (bounds 0,0 to 1440,960 at 1440 per inch), standard header, EOF.
    const unsigned char b[] = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0xA0, 0x05, 0xC0, 0x03, 0xA0, 0x05,
                               0,    0,    0,    0,    0, 0, 1, 0, 9, 0, 0,    3,    12,   0,    0,    0,
                               0,    0,    3,    0,    0, 0, 0, 0, 3, 0, 0,    0,    0,    0};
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

// Size and format are read from the Picture itself, and drawable() must then find something to
// paint in it. The temporary folder goes away with its files at the end of each case.
TEST_P(PictureLoading, ReadsFormatAndSizeFromTheBytes)
{
    test::app();
    const LoadCase& c = GetParam();
    QTemporaryDir dir;
    const std::string path = (dir.path() + QLatin1Char('/') + QLatin1String(c.fileName)).toStdString();
    // The unnamed stream is closed at the end of this statement, so the file is complete on disk
    // before load() opens it.
    std::ofstream(path, std::ios::binary).write(c.bytes.constData(), c.bytes.size());
    QtPictureLoader loader;
    const Picture p = loader.load(path);
    EXPECT_EQ(p.format, c.format);
    EXPECT_EQ(QSize(p.widthPx, p.heightPx), c.size);
    EXPECT_EQ(p.path, path);
    auto data = drawable(p);
    ASSERT_NE(data, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Formats, PictureLoading,
                         ::testing::Values(LoadCase{"Gif", redGif, "a.gif", Picture::Format::Gif, {1, 1}},
                                           LoadCase{"Bmp", bmp(7, 3, Qt::blue), "b.bmp", Picture::Format::Bmp, {7, 3}},
                                           LoadCase{"GifNamedBmp", redGif, "c.bmp", Picture::Format::Gif, {1, 1}},
                                           LoadCase{"Wmf", placeableWmf(), "d.wmf", Picture::Format::Wmf, {96, 64}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Goes one step beyond format and size: the pixel starts white and turns red only if the image
// data was decoded and painted.
TEST(QtPictureLoader, GifPixelsAreDecoded)
{
    test::app();
    const Picture p = QtPictureLoader::fromBytes(redGif, "x.gif");
    QImage out(1, 1, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    drawable(p)->paint(painter, QRectF(0, 0, 1, 1));
    // Ends painting before the pixel is read back.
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

// Reaching FAIL() means the bytes were accepted. An exception of another type is not caught here
// and also fails the test.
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

// The cuts go ever deeper into the file: 12 bytes of the GIF and 20 of the BMP end within the
// headers, while the last two cases keep the headers whole and lose image data. The cut GIF keeps
// 32 of its 35 bytes, so its size can still be read and only a check of the data itself finds the
// damage.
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

// A missing file has its own number, so a caller can tell it from one that exists but holds no
// picture.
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

} // namespace
} // namespace dravon38::qt
