#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace dravon38 {

// Decoded pixels or drawing records of one picture; each picture loader
// derives its own kind (the core's loader keeps none, the Qt loader an image).
class PictureData {
public:
    virtual ~PictureData() = default;
};

// The platform's picture object, as image and picture-box controls accept it.
// A default-constructed Picture is "no picture": a control given it shows nothing.
struct Picture {
    enum class Format { None, Gif, Bmp, Wmf };

    Format format = Format::None;
    std::int32_t widthPx = 0; // natural size in pixels
    std::int32_t heightPx = 0;
    std::string path; // full path it was loaded from
    std::shared_ptr<const PictureData> data;

    explicit operator bool() const noexcept { return format != Format::None; }
};

// Loads a picture file given by its full path. Throws PlatformError when the
// file is missing or is neither GIF, BMP nor Windows metafile.
class PictureLoader {
public:
    PictureLoader() = default;
    PictureLoader(const PictureLoader&) = delete;
    PictureLoader& operator=(const PictureLoader&) = delete;
    virtual ~PictureLoader() = default;

    virtual Picture load(const std::string& fullPath) = 0;
};

} // namespace dravon38
