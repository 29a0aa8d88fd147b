/*
 * Runs deferred work once the pending window has swapped its first frame, or after a timeout,
 * whichever comes first. With no pending window the work runs at once.
 */
#include "first_frame.h"

#include <QQuickWindow>
#include <QTimer>

#include <memory>

namespace qvl {

namespace {
// One pointer shared by setPending, pending and after. As a QPointer it reads null once the window
// is destroyed.
QPointer<QQuickWindow> &pendingWindow()
{
    static QPointer<QQuickWindow> w;
    return w;
}
} // namespace

void FirstFrame::setPending(QQuickWindow *window) { pendingWindow() = window; }

QQuickWindow *FirstFrame::pending() { return pendingWindow().data(); }

void FirstFrame::after(QObject *context, std::function<void()> fn)
{
    QQuickWindow *window = pending();
    if (!window) {
        fn();
        return;
    }
    // The frame signal and the timer both call run, and the first call empties the shared slot. A
    // frame at 300 ms runs fn, and the timer at 1000 ms then finds nothing to do.
    auto once = std::make_shared<std::function<void()>>(std::move(fn));
    auto run = [once] {
        if (*once) {
            const auto f = std::move(*once);
            *once = nullptr;
            f();
        }
    };
    QObject::connect(window, &QQuickWindow::frameSwapped, context, run,
                     Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    QTimer::singleShot(kWaitMs, context, run);
}

} // namespace qvl
