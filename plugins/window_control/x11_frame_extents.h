// The frame that an X11 window manager will put around a window not yet mapped: asked for with
// _NET_REQUEST_FRAME_EXTENTS, answered by the window manager in the window's _NET_FRAME_EXTENTS property.
// In the window's logical pixels. Without X11, or without a window manager that offers it, there is none.
#pragma once

#include <QMargins>

#include <optional>

class QWindow;

namespace qvl::x11 {

// Asks the window manager for the window's frame; false when there is nobody to ask.
bool requestFrameExtents(QWindow *window);
// The frame, once the window manager has set it.
std::optional<QMargins> frameExtents(QWindow *window);

} // namespace qvl::x11
