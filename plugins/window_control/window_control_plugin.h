// Window control over the channel "qvl/window_control": size, position, title, show, focus, maximise and
// the window's events ("resized", "moved", "maximize", "unmaximize", "close"). The "close" event is sent
// synchronously before the window goes away and carries the window's last bounds and maximised state.
#pragma once
#include "plugin_support.h"

class QWindow;

namespace qvl {
// Serves the channel on the messenger for the window.
void serveWindowControl(ChannelMessenger *messenger, QWindow *window);
// True once the window has been prepared for its first show (below).
bool moduleShowsWindow(const QWindow *window);
} // namespace qvl

QVL_PLUGIN_EXPORT void WindowControlPluginRegisterWithRegistrar(QvlPluginRegistrarRef registrar);

// True once the module has prepared the window for its first show ("waitUntilReadyToShow"): the module then
// shows it itself, once its saved place and state are set, and the host does not show it at the first frame.
QVL_PLUGIN_EXPORT int WindowControlPluginModuleShowsWindow(QvlPluginRegistrarRef registrar);
