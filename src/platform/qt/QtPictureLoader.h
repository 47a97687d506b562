#pragma once

#include "platform/Picture.h"
#include "platform/qt/Metafile.h"
#include "platform/qt/RowRuns.h"

#include <QImage>
#include <QRectF>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

class QPainter;

namespace dravon38::qt {

// What a picture loaded for the screen holds: decoded pixels, the runs of a
// background of flat colours, or the parsed metafile that is played at
// whatever size it is drawn.
class QtPictureData : public PictureData {
public:
    // opaque: every pixel of image is (a true-colour bitmap's are).
    explicit QtPictureData(QImage image, bool opaque = false) : image_(std::move(image)), opaque_(opaque) {}
    explicit QtPictureData(Metafile wmf) : wmf_(std::move(wmf)) {}
    explicit QtPictureData(std::shared_ptr<const RowRuns> runs) : runs_(std::move(runs)), opaque_(true) {}

    // Draws the picture into target (pixels are scaled when the sizes differ).
    void paint(QPainter& painter, const QRectF& target) const;
    // Copies the part of a picture of pixels at its own size to the same
    // place (a metafile draws nothing here: it is drawn whole with paint()).
    void paintPart(QPainter& painter, const QRect& part) const;
    // Pixels that cover their whole rectangle, nothing shining through.
    bool opaque() const noexcept { return opaque_; }
    // The picture as pixels (runs spread into them; null for a metafile).
    QImage image() const { return runs_ ? runs_->toImage() : image_; }
    const std::optional<Metafile>& metafile() const noexcept { return wmf_; }

private:
    QImage image_;
    std::optional<Metafile> wmf_;
    std::shared_ptr<const RowRuns> runs_;
    bool opaque_ = false;
};

// Reads GIF, BMP and Windows metafile files into pictures the Qt controls draw.
// The format is taken from the file's first bytes, never from its name. A
// file loaded again while it is unchanged (same size and time of change)
// gives the picture decoded before.
class QtPictureLoader : public PictureLoader {
public:
    Picture load(const std::string& fullPath) override;

    // The same from bytes already read; throws PlatformError 481 when they are no picture.
    static Picture fromBytes(const QByteArray& bytes, const std::string& path);

private:
    Picture loadFile(const std::string& fullPath);
    // A screen loads some 40 pictures of one resolution; a host that keeps
    // loading others does not make the cache grow without end.
    static constexpr std::size_t maxCached = 256;
    struct Cached {
        Picture picture;
        std::filesystem::file_time_type stamp;
        std::uintmax_t bytes = 0;
    };
    std::map<std::string, Cached, std::less<>> cache_;
};

// The drawable data of a picture: its own when a Qt loader made it, else the
// file at its path read once more (a host may hand us pictures of another
// loader). nullptr for no picture; throws PlatformError when the file can no
// longer be read as one.
std::shared_ptr<const QtPictureData> drawable(const Picture& p);

} // namespace dravon38::qt
