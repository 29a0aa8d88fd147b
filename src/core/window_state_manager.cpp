/*
 * Saves and restores the main window's rectangle and maximised flag under the storage keys
 * win_width, win_height, win_x, win_y and win_maximized. restore reads them at startup, checks
 * them against the displays WindowControl reports, shrinks a size that normalising raised too far,
 * moves a rectangle that meets no display onto one and applies it. attach subscribes to the
 * window-control channel. Resize, move and maximise events arm an 800 ms timer that runs saveNow.
 * The close event stops that timer, writes the payload's state and flushes storage at once.
 */
#include "window_state_manager.h"

#include "shared/services/storage_service.h"
#include "shared/services/window_control.h"
#include "shared/utils/log.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qvl {

namespace {
QString flag(bool b) { return b ? QString::fromUtf8("true") : QString::fromUtf8("false"); }
QString errorText(const std::exception &e) { return QString::fromUtf8(e.what()); }
} // namespace

WindowStateManager &WindowStateManager::instance()
{
    static WindowStateManager *m = new WindowStateManager; // lives for the process
    return *m;
}

QRectF WindowStateManager::placeOnDisplays(const QRectF &rect, const QList<QRectF> &areas, const QPoint &cursor)
{
    if (areas.isEmpty())
        return rect;
    // Any overlap with a display keeps the rectangle as stored, even one that is mostly off
    // screen.
    for (const QRectF &a : areas)
        if (a.intersects(rect))
            return rect;
    QRectF target = areas.first();
    for (const QRectF &a : areas)
        if (a.contains(cursor)) {
            target = a;
            break;
        }
    QRectF placed = rect;
    // Centres the window in the chosen area: an area of 0,0,1920x1040 and a window of 1280x820
    // give a top-left of (320,110). A window larger than the area gets negative offsets.
    placed.moveTopLeft(QPointF(target.x() + (target.width() - rect.width()) / 2,
                               target.y() + (target.height() - rect.height()) / 2));
    return placed;
}

QRectF WindowStateManager::fitRaisedSize(const QRectF &rect, const QSizeF &saved, const QList<QRectF> &areas)
{
    if (areas.isEmpty())
        return rect;
    // The area the window lands on: the one it overlaps most.
    QRectF area;
    // most starts below zero, so the first area is taken even when no area overlaps the rectangle.
    double most = -1;
    for (const QRectF &a : areas) {
        const QRectF common = a.intersected(rect);
        const double overlap = common.isEmpty() ? 0 : common.width() * common.height();
        if (overlap > most) {
            most = overlap;
            area = a;
        }
    }
    // When the chosen display rectangle is empty, the size is left as it is.
    if (area.isEmpty())
        return rect;
    QRectF fitted = rect;
    // Only what normalising raised comes down, and never below what was saved.
    if (std::isfinite(saved.width()) && saved.width() < rect.width() && rect.width() > area.width())
        fitted.setWidth(std::max(saved.width(), area.width()));
    if (std::isfinite(saved.height()) && saved.height() < rect.height() && rect.height() > area.height())
        fitted.setHeight(std::max(saved.height(), area.height()));
    return fitted;
}

QCoro::Task<bool> WindowStateManager::restore()
{
    try {
        StorageService &s = StorageService::to();
        const auto width = s.getString(QString::fromUtf8("win_width"));
        const auto height = s.getString(QString::fromUtf8("win_height"));
        const auto x = s.getString(QString::fromUtf8("win_x"));
        const auto y = s.getString(QString::fromUtf8("win_y"));
        const auto maximized = s.getInt(QString::fromUtf8("win_maximized"));
        // The first parse has no desktop bound. When the stored values are absent or unreadable,
        // the window system is never asked for displays.
        auto bounds = WindowBounds::tryFrom(width, height, x, y, maximized);
        if (!bounds)
            co_return false;
        QList<QRectF> areas;
        QPoint cursor;
        // Without display information the bound is what a window system takes at all.
        QSizeF desktop(std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
        try {
            const auto displays = co_await WindowControl::displays();
            QRectF all;
            for (const auto &d : displays) {
                // Placement prefers each display's visible area, while the desktop size is the
                // union of the full bounds.
                areas.append(d.visible.isEmpty() ? d.bounds : d.visible);
                all = all.united(d.bounds);
            }
            if (!all.isEmpty())
                desktop = all.size();
            cursor = co_await WindowControl::cursorPoint();
        } catch (const std::exception &) {
            // Without display information the stored position stands.
            areas.clear();
        }
        // A size larger than every display together reads as absent.
        bounds = WindowBounds::tryFrom(width, height, x, y, maximized, desktop);
        if (!bounds)
            co_return false;
        // The sizes as stored, before normalising. A stored "NaN" stays NaN here, so fitRaisedSize
        // leaves that side alone.
        const QSizeF saved(WindowBounds::parseNumber(*width).value_or(0), WindowBounds::parseNumber(*height).value_or(0));
        // The size is fitted first, so placement centres the window at its final size.
        const QRectF rect = placeOnDisplays(fitRaisedSize(bounds->toRect(), saved, areas), areas, cursor);
        co_await WindowControl::setBounds(rect);
        // The stored rectangle is applied even for a maximised window, and the window is maximised
        // only afterwards.
        if (bounds->maximized)
            co_await WindowControl::maximize();
        Log::line(QString::fromUtf8("🪟 [WindowState] 已恢复窗口: ") + WindowBounds::formatNumber(rect.width()) +
                  QLatin1Char('x') + WindowBounds::formatNumber(rect.height()) + QString::fromUtf8(" @(") +
                  WindowBounds::formatNumber(rect.x()) + QLatin1Char(',') + WindowBounds::formatNumber(rect.y()) +
                  QString::fromUtf8(") 最大化=") + flag(bounds->maximized));
        co_return true;
    } catch (const std::exception &e) {
        Log::line(QString::fromUtf8("⚠️ [WindowState] 恢复窗口状态失败（用默认值）: ") + errorText(e));
        co_return false;
    }
}

void WindowStateManager::attach()
{
    // Subscribing a second time would deliver every window event twice.
    if (_attached)
        return;
    ChannelSubscription sub(QString::fromLatin1(WindowControl::channel),
                            [this](const QString &event, const QVariant &payload) { onEvent(event, payload); });
    // On failure _attached stays false, so a later attach tries again.
    if (!sub.active()) {
        Log::line(QString::fromUtf8("⚠️ [WindowState] 注册窗口监听失败: ") + QString::fromUtf8("window control unavailable"));
        return;
    }
    _subscription = std::move(sub);
    _attached = true;
}

void WindowStateManager::onEvent(const QString &event, const QVariant &payload)
{
    if (event == QLatin1String("resized"))
        onWindowResized();
    else if (event == QLatin1String("moved"))
        onWindowMoved();
    else if (event == QLatin1String("maximize"))
        onWindowMaximize();
    else if (event == QLatin1String("unmaximize"))
        onWindowUnmaximize();
    else if (event == QLatin1String("close"))
        onWindowClose(payload);
}

void WindowStateManager::scheduleSave()
{
    // Saving waits 800 ms after the event instead of writing storage on every move or resize
    // notification.
    _saveTimer.setCallback([this]() { saveNow(); });
    _saveTimer.start(800);
}

QCoro::Task<void> WindowStateManager::writeBounds(QRectF b)
{
    StorageService &s = StorageService::to();
    co_await s.setString(QString::fromUtf8("win_width"), WindowBounds::formatNumber(b.width()));
    co_await s.setString(QString::fromUtf8("win_height"), WindowBounds::formatNumber(b.height()));
    co_await s.setString(QString::fromUtf8("win_x"), WindowBounds::formatNumber(b.x()));
    co_await s.setString(QString::fromUtf8("win_y"), WindowBounds::formatNumber(b.y()));
    // Writing the bounds always stores 0 for the maximised flag, so a stored rectangle belongs to
    // an unmaximised window.
    co_await s.setInt(QString::fromUtf8("win_maximized"), 0);
}

QCoro::Task<void> WindowStateManager::saveNow()
{
    try {
        // While maximised only the flag is written. The last unmaximised rectangle stays stored,
        // and restore sets that rectangle before maximising.
        if (co_await WindowControl::isMaximized()) {
            co_await StorageService::to().setInt(QString::fromUtf8("win_maximized"), 1);
            co_return;
        }
        const QRectF b = co_await WindowControl::getBounds();
        co_await writeBounds(b);
    } catch (const std::exception &e) {
        Log::line(QString::fromUtf8("⚠️ [WindowState] 保存窗口状态失败: ") + errorText(e));
    }
}

void WindowStateManager::onWindowClose(const QVariant &payload)
{
    // The pending delayed save is stopped first, so a saveNow cannot run after this write.
    _saveTimer.stop();
    try {
        StorageService &s = StorageService::to();
        const QVariantMap m = payload.toMap();
        if (m.value(QString::fromUtf8("maximized")).toBool()) {
            // For a maximised window only the flag is stored, keeping the earlier unmaximised
            // rectangle.
            s.setInt(QString::fromUtf8("win_maximized"), 1);
        } else {
            writeBounds(WindowControl::rectFrom(payload)); // completes at once: storage writes are in memory
        }
        // The flush writes everything to disk before the close handler returns.
        s.flushNow();
    } catch (const std::exception &e) {
        Log::line(QString::fromUtf8("⚠️ [WindowState] 保存窗口状态失败: ") + errorText(e));
    }
}

void WindowStateManager::resetForTests()
{
    _saveTimer.stop();
    _subscription.reset();
    _attached = false;
}

} // namespace qvl
