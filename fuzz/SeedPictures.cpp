// dravon38-fuzz-seeds DIR: small pictures of every kind the loaders read, as
// seeds for the picture fuzz targets: BMPs of 1, 8, 24 and 32 bits, GIFs with
// and without transparency, metafiles with shapes and text.
#include "GifWriter.h"
#include "WmfWriter.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

using namespace dravon38::artwork;

namespace {

// Fills the left part and draws a red diagonal over a transparent ground, so formats with alpha
// get both opaque and clear pixels. With w = 5 the fill covers 5 / 2 + 1 = 3 columns.
QImage sample(int w, int h, QImage::Format format)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.fillRect(0, 0, w / 2 + 1, h, QColor(0x2B, 0x4C, 0x7E));
    p.setPen(Qt::red);
    p.drawLine(0, 0, w - 1, h - 1);
    // The painter must let go of the image before it is converted.
    p.end();
    // Formats without alpha lose the transparency here, and the clear pixels turn black in RGB32.
    return img.convertToFormat(format);
}

bool save(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: dravon38-fuzz-seeds DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path()))
        return 1;
    bool ok = true;
    // &= does not short-circuit, so the remaining pictures are still written after one fails, and
    // the exit code reports it.
    ok &= sample(5, 3, QImage::Format_Mono).save(out.filePath("mono.bmp"), "BMP");
    ok &= sample(6, 4, QImage::Format_Indexed8).save(out.filePath("indexed.bmp"), "BMP");
    ok &= sample(7, 5, QImage::Format_RGB32).save(out.filePath("rgb.bmp"), "BMP");
    ok &= sample(4, 6, QImage::Format_ARGB32).save(out.filePath("argb.bmp"), "BMP");
    QString why;
    // The RGB32 sample has no clear pixels and yields a GIF without a transparent index; the
    // ARGB32 one below yields a GIF with it.
    ok &= writeGif(sample(4, 4, QImage::Format_RGB32), out.filePath("small.gif"), qRgb(255, 255, 255), &why);
    ok &= writeGif(sample(9, 3, QImage::Format_ARGB32), out.filePath("transparent.gif"), qRgb(192, 192, 192), &why);

    // At 1440 units per inch, 480 by 320 units is a third of an inch by two ninths.
    WmfWriter shapes(QRect(0, 0, 480, 320), 1440);
    shapes.window(QRect(0, 0, 480, 320));
    // The pen gets object number 0 and the brush 1, so the header announces two objects.
    const int pen = shapes.pen(qRgb(0, 0, 0), 2);
    const int brush = shapes.brush(qRgb(0x2B, 0x4C, 0x7E));
    shapes.select(pen);
    shapes.select(brush);
    shapes.roundRect(QRect(10, 10, 460, 300), 40, 40);
    shapes.ellipse(QRect(40, 40, 120, 120));
    shapes.polygon({QPoint(200, 40), QPoint(300, 160), QPoint(180, 160)});
    shapes.polyline({QPoint(20, 280), QPoint(240, 200), QPoint(460, 280)});
    shapes.remove(brush);
    ok &= save(out.filePath("shapes.wmf"), shapes.finish());

    WmfWriter text(QRect(0, 0, 640, 320), 1440);
    text.window(QRect(0, 0, 640, 320));
    const int font = text.font(160, 700, QStringLiteral("Sans"));
    text.select(font);
    text.textColour(qRgb(255, 255, 255));
    text.transparentText();
    // Centred horizontally and placed on the baseline, so x = 320 is the middle of the 640-unit
    // window and y = 220 is where the letters stand.
    text.textAlign(6 | 24);
    // The two texts cover both record layouts, and an even and an odd length, the latter with a
    // padding byte.
    text.textOut(QPoint(320, 220), "OK");
    text.extTextOut(QPoint(20, 300), "ESC");
    ok &= save(out.filePath("text.wmf"), text.finish());
    return ok ? 0 : 1;
}
