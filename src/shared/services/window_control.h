// The window-control and display-information plug-ins, as the module calls them.
#pragma once

#include "platform_channel.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QRectF>

namespace qvl {

// The window setup that waitUntilReadyToShow sends, every field included.
struct WindowOptions {
    int width = 1280;
    int height = 820;
    bool center = true;
    int minWidth = 1024;
    int minHeight = 680;
    quint32 backgroundColor = 0xFF0B1622;
    QString title = QStringLiteral("Quorvel PC");
};

// A display's full rectangle and its visible part, both read through rectFrom.
struct DisplayArea {
    QRectF bounds;
    QRectF visible;
};

class WindowControl {
public:
    // The channel for every window command; display queries use another channel.
    static constexpr const char *channel = "qvl/window_control";

    static QCoro::Task<void> ensureInitialized();
    static QCoro::Task<void> waitUntilReadyToShow(const WindowOptions &options);
    static QCoro::Task<void> show();
    static QCoro::Task<void> focus();
    static QCoro::Task<bool> isMaximized();
    static QCoro::Task<void> maximize();
    static QCoro::Task<QRectF> getBounds();
    static QCoro::Task<void> setBounds(const QRectF &bounds);
    static QCoro::Task<void> setTitle(const QString &title);

    // Reads a map's x, y, width and height keys; anything absent reads as zero.
    static QRectF rectFrom(const QVariant &map);

    // Display information.
    static QCoro::Task<QList<DisplayArea>> displays();
    static QCoro::Task<QPoint> cursorPoint();
};

} // namespace qvl
