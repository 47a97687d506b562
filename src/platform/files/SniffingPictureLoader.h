#pragma once

#include "platform/Picture.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace dravon38 {

// What the bytes of a picture file declare, checked as every loader checks a
// picture before it shows one: the format from the content (not the name),
// the size in pixels, and that the file holds all its headers announce.
// GIF: logical screen size, every block up to the trailer present, at least
// one image; BMP: header size, all rows of pixels present; placeable
// metafile: its bounding box at 96 dpi; plain metafile: its first window
// extent; a metafile's records all within it. Throws PlatformError 481
// naming path when the bytes are none of these, are cut short or declare no
// usable size. The picture keeps no pixels.
Picture sniffPicture(std::string_view bytes, const std::string& path);

// The core's picture loader: sniffPicture on the file. A missing file fails
// with 53; a file sniffPicture refuses, or one above maxPictureBytes, with 481.
class SniffingPictureLoader : public PictureLoader {
public:
    Picture load(const std::string& fullPath) override;

    // Key pictures and backgrounds are small; a larger file is refused unread.
    static constexpr std::uintmax_t maxPictureBytes = 32u << 20;
    // The largest metafile whose records are walked.
    static constexpr std::uintmax_t maxMetafileBytes = 16u << 20;
};

} // namespace dravon38
