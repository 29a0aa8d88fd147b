// File selection over the channel "qvl/file_selector", with the system's file dialog: on Linux the
// desktop's own through the desktop portal, elsewhere the native one through Qt Quick Dialogs. Where Linux
// offers no portal, the call answers "dialog_unavailable" at once (the module then shows a dialog of its
// own instead of Qt's widget-style one):
//   "openFile"  {title?, initialDirectory?, type?: "image" | "any", extensions?: ["pdf", ...]} -> path or null
//   "openFiles" (the same arguments)                                                      -> [paths]
// A cancelled dialog gives null or an empty list. Extensions are letters and digits (a leading dot is
// dropped); other arguments are refused with "invalid_arguments" before any dialog opens.
#pragma once
#include "plugin_support.h"

#include <QStringList>
#include <QUrl>

class QWindow;

namespace qvl {

struct FileSelectionRequest {
    QString title;
    QUrl initialFolder;
    QStringList nameFilters; // empty: every file
    bool multiple = false;
    QString error;           // not empty: the arguments were refused, and why

    static FileSelectionRequest fromArguments(const QVariantMap &arguments, bool multiple);
};

// Which dialog answers: the platform's (above), or always Qt Quick Dialogs (the Windows path, anywhere).
enum class FileDialogBackend { platform, quickDialogs };

// Serves the channel on the messenger; dialogs open over parent when it is given.
void serveFileSelector(ChannelMessenger *messenger, QWindow *parent,
                       FileDialogBackend backend = FileDialogBackend::platform);

} // namespace qvl

QVL_PLUGIN_EXPORT void FileSelectorPluginRegisterWithRegistrar(QvlPluginRegistrarRef registrar);
