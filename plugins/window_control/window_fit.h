// The main window's first size and minimum size, bounded by the work area of the screen it opens on: the
// module's default and minimum stand where they fit, and where the work area is smaller (a small screen or
// a large display scale) the work area takes their place, so that the whole window, title bar included,
// opens on the screen and can be made to fit it. Plain numbers, shared by the Qt and the Win32 window
// control.
#pragma once

#include <algorithm>

namespace qvl {

struct WindowFit {
    int width = 0;
    int height = 0;
    int minWidth = 0;
    int minHeight = 0;
};

// The work area's size in the same unit as the others; an empty one (no screen known) bounds nothing.
inline WindowFit fitToWorkArea(int width, int height, int minWidth, int minHeight, int areaWidth, int areaHeight)
{
    const auto bound = [](int value, int limit) { return limit > 0 ? std::min(value, limit) : value; };
    WindowFit fit;
    fit.width = std::max(1, bound(width, areaWidth));
    fit.height = std::max(1, bound(height, areaHeight));
    fit.minWidth = std::max(0, bound(minWidth, areaWidth));
    fit.minHeight = std::max(0, bound(minHeight, areaHeight));
    return fit;
}

} // namespace qvl
