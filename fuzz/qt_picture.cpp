// The Qt picture loader and the metafile player on any bytes: a picture it
// loads has the size its header declares (the pixels too), draws at key and
// background sizes without harm, and one it refuses fails with 481.
#include "FuzzContract.h"

#include "platform/PlatformError.h"
#include "platform/files/SniffingPictureLoader.h"
#include "platform/qt/QtPictureLoader.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

using namespace dravon38;

namespace {

QGuiApplication& application()
{
    static int argc = 1;
    static char name[] = "fuzz_qt_picture";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    return app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    application();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Picture p;
    try {
        p = qt::QtPictureLoader::fromBytes(bytes, "fuzz");
    } catch (const PlatformError& e) {
        fuzz::expect(e.number() == errorNumber::InvalidPicture, "a picture that cannot be loaded fails with 481");
        return 0;
    } catch (...) {
        fuzz::expect(false, "nothing but 481 leaves the loader");
        return 0;
    }
    const Picture declared = sniffPicture(fuzz::text(data, size), "fuzz");
    fuzz::expect(p.format == declared.format && p.widthPx == declared.widthPx && p.heightPx == declared.heightPx,
                 "a loaded picture has the format and size its header declares");
    const auto drawn = qt::drawable(p);
    fuzz::expect(drawn != nullptr, "a loaded picture can be drawn");
    if (!drawn)
        return 0;
    if (!drawn->metafile())
        fuzz::expect(drawn->image().width() == p.widthPx && drawn->image().height() == p.heightPx,
                     "the pixels have the declared size");
    // A footer key at 800, one at 1280, and a stretched box.
    QImage target(160, 120, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    QPainter painter(&target);
    for (const QRectF& box : {QRectF(2, 2, 33, 27), QRectF(10, 10, 90, 74), QRectF(0, 0, 160, 12)})
        drawn->paint(painter, box);
    return 0;
}
