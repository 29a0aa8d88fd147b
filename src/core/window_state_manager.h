// Keeps the main window's size, position and maximised state across runs.
#pragma once

#include "shared/services/platform_channel.h"
#include "shared/utils/clock.h"
#include "window_bounds.h"

#include <QList>
#include <QRectF>

namespace qvl {

class WindowStateManager {
public:
    static WindowStateManager &instance();

    QCoro::Task<bool> restore();
    void attach();
    QCoro::Task<void> saveNow();

    void onWindowResized() { scheduleSave(); }
    void onWindowMoved() { scheduleSave(); }
    void onWindowMaximize() { scheduleSave(); }
    void onWindowUnmaximize() { scheduleSave(); }
    // The close event carries the last bounds and state: saved and written to disk before returning.
    void onWindowClose(const QVariant &payload);

    // A rectangle that meets no display is centred in the visible area of the display under the cursor
    // (the first display when none is under it).
    static QRectF placeOnDisplays(const QRectF &rect, const QList<QRectF> &visibleAreas, const QPoint &cursor);
    // A saved size below the window's minimum is raised to it only as far as the visible area it lands on
    // holds: on a small work area (a high scale) the minimum is that area, as it is for the first show.
    // `saved` is the size as stored (a size that is not finite was replaced, not raised).
    static QRectF fitRaisedSize(const QRectF &rect, const QSizeF &saved, const QList<QRectF> &visibleAreas);

    bool attached() const { return _attached; }
    bool savePending() const { return _saveTimer.isActive(); }
    // Tests: forget the listener and the pending save.
    void resetForTests();

private:
    void scheduleSave();
    void onEvent(const QString &event, const QVariant &payload);
    QCoro::Task<void> writeBounds(QRectF bounds);

    Timer _saveTimer;
    bool _attached = false;
    ChannelSubscription _subscription;
};

} // namespace qvl
