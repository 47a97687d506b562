#pragma once

#include "platform/Picture.h"
#include "platform/qt/Metafile.h"

#include <QImage>
#include <QRectF>

#include <optional>

class QPainter;

namespace dravon38::qt {

// What a picture loaded for the screen holds: decoded pixels, or the parsed
// metafile that is played at whatever size it is drawn.
class QtPictureData : public PictureData {
public:
    explicit QtPictureData(QImage image) : image_(std::move(image)) {}
    explicit QtPictureData(Metafile wmf) : wmf_(std::move(wmf)) {}

    // Draws the picture into target (pixels are scaled when the sizes differ).
    void paint(QPainter& painter, const QRectF& target) const;
    const QImage& image() const noexcept { return image_; }
    const std::optional<Metafile>& metafile() const noexcept { return wmf_; }

private:
    QImage image_;
    std::optional<Metafile> wmf_;
};

// Reads GIF, BMP and Windows metafile files into pictures the Qt controls draw.
// The format is taken from the file's first bytes, never from its name.
class QtPictureLoader : public PictureLoader {
public:
    Picture load(const std::string& fullPath) override;

    // The same from bytes already read; throws PlatformError 481 when they are no picture.
    static Picture fromBytes(const QByteArray& bytes, const std::string& path);
};

// The drawable data of a picture: its own when a Qt loader made it, else the
// file at its path read once more (a host may hand us pictures of another
// loader). nullptr for no picture; throws PlatformError when the file can no
// longer be read as one.
std::shared_ptr<const QtPictureData> drawable(const Picture& p);

} // namespace dravon38::qt
