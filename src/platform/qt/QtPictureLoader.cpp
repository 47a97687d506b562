#include "platform/qt/QtPictureLoader.h"

#include "platform/PlatformError.h"
#include "platform/files/SniffingPictureLoader.h"
#include "platform/qt/PictureDecoding.h"
#include "platform/qt/TextLook.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace dravon38::qt {

namespace {

// Key pictures and backgrounds are small; a larger one is refused rather than decoded.
constexpr int maxPictureSide = 8192;
// A scaled picture is blended in bands of this many rows: some four spans a
// row stay below the hundred Qt hands to its threads.
constexpr int ScaledPictureRows = 16;
// A bitmap is read in pieces of this many bytes.
constexpr std::uint64_t readWindow = 64 * 1024;

QImage decode(const QByteArray& bytes, const char* format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    return reader.read();
}

[[noreturn]] void refused(const std::string& path, const char* why)
{
    throw PlatformError(errorNumber::InvalidPicture, "Picture '" + path + "' " + why, "PictureLoader");
}

} // namespace

void QtPictureData::paintPart(QPainter& painter, const QRect& part) const
{
    if (runs_) {
        runs_->paintPart(painter, part);
        return;
    }
    const QRect r = part.intersected(image_.rect());
    if (wmf_ || r.isEmpty())
        return;
    // In bands of few rows: Qt blends a picture of many rows on its pool of
    // threads, which a screen would start for its background alone.
    forEachBand(r, [&](const QRect& band) { painter.drawImage(band.topLeft(), image_, band); });
}

void QtPictureData::paint(QPainter& painter, const QRectF& target) const
{
    if (wmf_)
        wmf_->play(painter, target);
    else if (runs_ && target.size() == QSizeF(runs_->width(), runs_->height()) &&
             painter.transform().type() <= QTransform::TxTranslate && target.topLeft().toPoint() == target.topLeft())
        runs_->paintPart(painter, QRect(0, 0, runs_->width(), runs_->height()), target.topLeft().toPoint());
    else if (runs_)
        painter.drawImage(target, runs_->pixels());
    else if (image_.isNull())
        return;
    // At its own size a picture is copied as it is (Qt blends a picture drawn
    // into a rectangle span by span, on its pool of threads where it is large).
    else if (target.size() == QSizeF(image_.size()) && painter.transform().type() <= QTransform::TxTranslate)
        painter.drawImage(target.topLeft(), image_);
    else
        // Scaled (a key's picture at 800 and 1024), the antialiased edges make
        // a few spans of every row, and Qt blends a hundred spans on its pool
        // of threads; clipped to bands of few rows it blends them where it is
        // asked, to the same pixels.
        forEachBand(
            target.toAlignedRect(),
            [&](const QRect& band) {
                painter.save();
                painter.setClipRect(band, Qt::IntersectClip);
                painter.drawImage(target, image_);
                painter.restore();
            },
            ScaledPictureRows);
}

Picture QtPictureLoader::fromBytes(const QByteArray& bytes, const std::string& path)
{
    // The core's check first: a picture cut short or with a broken header is
    // refused before a decoder shows what it has and leaves the rest black.
    Picture p = sniffPicture(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), path);
    if (p.widthPx > maxPictureSide || p.heightPx > maxPictureSide)
        refused(path, "is too large to be shown");
    if (p.format == Picture::Format::Wmf) {
        auto wmf = Metafile::parse(bytes);
        if (!wmf)
            refused(path, "is no metafile");
        p.data = std::make_shared<QtPictureData>(std::move(*wmf));
        return p;
    }
    // The common bitmap is read here, far faster than Qt's reader does it;
    // every other one is Qt's. Either way it is kept as the screen draws it.
    QImage image = p.format == Picture::Format::Bmp ? decodeTrueColourBitmap(bytes) : QImage();
    bool opaque = !image.isNull();
    if (image.isNull()) {
        image = decode(bytes, p.format == Picture::Format::Gif ? "GIF" : "BMP");
        opaque = !image.isNull() && !image.hasAlphaChannel();
    }
    if (image.isNull())
        refused(path, "cannot be decoded");
    image = toScreenForm(image);
    if (image.isNull())
        refused(path, "cannot be decoded");
    // What is shown is what the header declares, or nothing.
    if (image.width() != p.widthPx || image.height() != p.heightPx)
        refused(path, "does not have the size its header declares");
    p.data = std::make_shared<QtPictureData>(std::move(image), opaque);
    return p;
}

Picture QtPictureLoader::load(const std::string& fullPath)
{
    // A picture the screen loads again (a lamp on every change of its colour,
    // a background on every show) is decoded once: kept while its file is
    // the same, by size and time of change.
    std::error_code ec;
    QString cacheName = QString::fromStdString(fullPath);
    cacheName.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const std::filesystem::path file = cacheName.toStdString();
    const auto stamp = std::filesystem::last_write_time(file, ec);
    const auto bytes = ec ? std::uintmax_t{0} : std::filesystem::file_size(file, ec);
    if (!ec) {
        if (const auto it = cache_.find(fullPath);
            it != cache_.end() && it->second.stamp == stamp && it->second.bytes == bytes)
            return it->second.picture;
    }
    Picture p = loadFile(fullPath);
    if (!ec && std::filesystem::is_regular_file(file, ec)) {
        if (cache_.size() >= maxCached)
            cache_.clear();
        cache_[fullPath] = Cached{p, stamp, bytes};
    }
    return p;
}

Picture QtPictureLoader::loadFile(const std::string& fullPath)
{
    // Paths come with "\\" separators from the path service.
    QString name = QString::fromStdString(fullPath);
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Only a regular file: a FIFO would block the screen, a folder is no picture.
    std::error_code ec;
    if (fullPath.empty() || !std::filesystem::is_regular_file(name.toStdString(), ec))
        throw PlatformError(errorNumber::FileNotFound, "File not found", "Dravon38");
    QFile file(name);
    if (static_cast<std::uintmax_t>(file.size()) > SniffingPictureLoader::maxPictureBytes)
        refused(fullPath, "is too large for a picture");
    if (!file.open(QIODevice::ReadOnly))
        refused(fullPath, "cannot be read");
    // A bitmap of true colours is read row by row into its pixels; any other
    // picture as a whole, checked and decoded as it always was.
    const QByteArray head = file.peek(138);
    if (head.startsWith("BM")) {
        const auto size = static_cast<std::uint64_t>(file.size());
        // Read through a window of some rows at a time, in the direction the
        // rows are asked for (a bitmap stores them bottom-up), so that neither
        // the file nor its pages are held beside the picture.
        QByteArray window;
        std::uint64_t windowAt = 0;
        ScreenBitmap bitmap = decodeScreenBitmap(head, size, [&](std::uint64_t at, std::uint8_t* into, std::size_t n) {
            if (at > size || n > size - at)
                return false;
            const auto held = static_cast<std::uint64_t>(window.size());
            if (at < windowAt || at + n > windowAt + held) {
                const std::uint64_t span = std::max<std::uint64_t>(n, readWindow);
                windowAt = at < windowAt ? (at + n > span ? at + n - span : 0) : at;
                if (!file.seek(static_cast<qint64>(windowAt)))
                    return false;
                window = file.read(static_cast<qint64>(std::min(span, size - windowAt)));
                if (at < windowAt || at + n > windowAt + static_cast<std::uint64_t>(window.size()))
                    return false;
            }
            std::memcpy(into, window.constData() + (at - windowAt), n);
            return true;
        });
        const QSize side = bitmap.runs ? QSize(bitmap.runs->width(), bitmap.runs->height()) : bitmap.pixels.size();
        if (!bitmap.isNull() && side.width() <= maxPictureSide && side.height() <= maxPictureSide) {
            Picture p;
            p.format = Picture::Format::Bmp;
            p.widthPx = side.width();
            p.heightPx = side.height();
            p.path = fullPath;
            p.data = bitmap.runs ? std::make_shared<QtPictureData>(std::move(bitmap.runs))
                                 : std::make_shared<QtPictureData>(std::move(bitmap.pixels), true);
            return p;
        }
        file.seek(0);
    }
    return fromBytes(file.readAll(), fullPath);
}

std::shared_ptr<const QtPictureData> drawable(const Picture& p)
{
    if (!p)
        return nullptr;
    if (auto own = std::dynamic_pointer_cast<const QtPictureData>(p.data))
        return own;
    // A file that is gone or no picture by now fails the setter that draws it.
    QtPictureLoader loader;
    return std::dynamic_pointer_cast<const QtPictureData>(loader.load(p.path).data);
}

} // namespace dravon38::qt
