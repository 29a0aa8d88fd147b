// The entry point that the engine looks up in the application module and calls once, on the UI thread,
// after it has created the QML engine and the view's window.
#pragma once

class QQmlEngine;
class QQuickWindow;
namespace qvl { class ChannelMessenger; }

extern "C" {

struct QvlModuleContext {
    int struct_size;                 // sizeof(QvlModuleContext)
    QQmlEngine *qmlEngine;           // owned by the engine
    QQuickWindow *window;            // the view's window; owned by the engine
    qvl::ChannelMessenger *messenger;
    const char *assetsPath;          // UTF-8, absolute
    const char *modulePath;          // UTF-8, absolute path of the module itself
    const char *executablePath;      // UTF-8, absolute path of the host executable
    int argc;                        // the entry arguments (UTF-8), passed on and not read by the module
    const char *const *argv;
};

// Returns 0 when the module started; anything else makes view creation fail.
typedef int (*QvlModuleMain)(const QvlModuleContext *context);

}

#define QVL_MODULE_ENTRY_NAME "qvl_module_main"
