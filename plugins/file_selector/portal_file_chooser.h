// The desktop's own file dialog on Linux, through the XDG desktop portal on the session bus
// (org.freedesktop.portal.FileChooser): GNOME, KDE and the other desktops answer it with their dialog.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWindow;

namespace qvl {

struct FileSelectionRequest;

class PortalFileChooser {
public:
    // ok: the dialog ended (paths empty when it was cancelled); otherwise error says why no dialog showed.
    using Done = std::function<void(bool ok, const QStringList &paths, const QString &error)>;

    // The session bus offers the portal (running, or started on demand).
    static bool available();
    // Opens the dialog over parent; done runs once, in a later turn of the event loop.
    static void open(const FileSelectionRequest &request, QWindow *parent, Done done);
};

} // namespace qvl
