#include "platform/qt/QtPictureLoader.h"

#include "platform/PlatformError.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

namespace dravon38::qt {

namespace {

// Key pictures and backgrounds are small; a larger file is refused rather than decoded.
constexpr qint64 maxPictureBytes = 32 * 1024 * 1024;
constexpr int maxPictureSide = 8192;

QImage decode(const QByteArray& bytes, const char* format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > maxPictureSide || size.height() > maxPictureSide))
        return {};
    return reader.read();
}

} // namespace

void QtPictureData::paint(QPainter& painter, const QRectF& target) const
{
    if (wmf_)
        wmf_->play(painter, target);
    else if (!image_.isNull())
        painter.drawImage(target, image_);
}

Picture QtPictureLoader::fromBytes(const QByteArray& bytes, const std::string& path)
{
    Picture p;
    p.path = path;
    const auto starts = [&](const char* magic, int n) {
        return bytes.size() >= n && bytes.startsWith(QByteArray(magic, n));
    };
    if (starts("GIF87a", 6) || starts("GIF89a", 6) || starts("BM", 2)) {
        const bool gif = bytes.startsWith("GIF");
        QImage image = decode(bytes, gif ? "GIF" : "BMP");
        if (image.isNull())
            throw PlatformError(errorNumber::InvalidPicture, "Invalid picture", "Dravon38");
        p.format = gif ? Picture::Format::Gif : Picture::Format::Bmp;
        p.widthPx = image.width();
        p.heightPx = image.height();
        p.data = std::make_shared<QtPictureData>(std::move(image));
        return p;
    }
    if (auto wmf = Metafile::parse(bytes)) {
        p.format = Picture::Format::Wmf;
        p.widthPx = wmf->naturalSize().width();
        p.heightPx = wmf->naturalSize().height();
        p.data = std::make_shared<QtPictureData>(std::move(*wmf));
        return p;
    }
    throw PlatformError(errorNumber::InvalidPicture, "Invalid picture", "Dravon38");
}

Picture QtPictureLoader::load(const std::string& fullPath)
{
    // Paths come with "\" separators from the path service.
    QString name = QString::fromStdString(fullPath);
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QFile file(name);
    if (fullPath.empty() || !file.exists())
        throw PlatformError(errorNumber::FileNotFound, "File not found", "Dravon38");
    if (file.size() > maxPictureBytes || !file.open(QIODevice::ReadOnly))
        throw PlatformError(errorNumber::InvalidPicture, "Invalid picture", "Dravon38");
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
