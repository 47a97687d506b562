#pragma once

#include <array>

// The panel resolutions the screen is made for: it lays itself out and picks
// its pictures for one of these. A host sizes the screen's window from here.
namespace dravon38 {

/// One of them, in pixels.
struct PanelResolution {
    int width;  ///< in pixels
    int height; ///< in pixels
};

inline constexpr std::array<PanelResolution, 3> PanelResolutions{{{800, 600}, {1024, 768}, {1280, 1024}}};

/// Height of the panel resolution of this width; 0 for a width the screen is not made for.
constexpr int panelHeightFor(int width) noexcept
{
    for (const PanelResolution& r : PanelResolutions)
        if (r.width == width)
            return r.height;
    return 0;
}

} // namespace dravon38
