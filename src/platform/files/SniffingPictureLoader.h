#pragma once

#include "platform/Picture.h"

#include <cstdint>
#include <string>

namespace dravon38 {

// The core's picture loader: tells GIF, BMP and Windows metafiles apart by
// their content (not their name) and reads their size in pixels; it keeps no
// pixels. GIF: logical screen size; BMP: header size; placeable metafile: its
// bounding box at 96 dpi; plain metafile: its first window extent.
// A missing file fails with 53; a file that is none of these, is cut short or
// has no usable size fails with 481.
class SniffingPictureLoader : public PictureLoader {
public:
    Picture load(const std::string& fullPath) override;

    // The largest metafile whose records are walked to find the window extent.
    static constexpr std::uintmax_t maxMetafileBytes = 16u << 20;
};

} // namespace dravon38
