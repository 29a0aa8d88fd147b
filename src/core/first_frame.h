// The root view's first frame: work that may wait for it (a first secure connection, say) runs after it
// is on screen, so that it does not delay the start.
#pragma once

#include <QPointer>

#include <functional>

class QObject;
class QQuickWindow;

namespace qvl {

class FirstFrame {
public:
    // Runs fn once the pending first frame is on screen; at once when none is pending, and after
    // kWaitMs at the latest (a window that is never drawn). Not after context is gone.
    static void after(QObject *context, std::function<void()> fn);
    static constexpr int kWaitMs = 1000;

    // The window whose first frame with the root view is awaited; null once it is drawn.
    static void setPending(QQuickWindow *window);
    static QQuickWindow *pending();
};

} // namespace qvl
