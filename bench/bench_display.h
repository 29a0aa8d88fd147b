// Where the benchmarks that draw run, and the CPU clocks they read. By default offscreen with the software
// renderer, as the screen tests run; with "--display :N" on that X server with the platform's OpenGL
// (GLX, llvmpipe under Xvfb as on CI) and the threaded render loop, so that rasterising runs on the render
// thread and the UI thread's figure is the client's own work.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>
#include <QQuickWindow>
#include <QTimer>
#include <memory>
#include <ctime>
#include <pthread.h>

namespace qvl::bench {

inline double clockUs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}
// CPU time of the calling thread, microseconds.
inline double threadCpuUs() { return clockUs(CLOCK_THREAD_CPUTIME_ID); }
// CPU time of the whole process (every thread: UI, render, the rasteriser's), microseconds.
inline double processCpuUs() { return clockUs(CLOCK_PROCESS_CPUTIME_ID); }

// Reads "--display :N" from the arguments; call after TestEnv::prepareProcess and before the application
// object. Returns the display, empty for offscreen.
inline QString useDisplayFrom(int argc, char **argv)
{
    QString display;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--display")
            display = QString::fromLocal8Bit(argv[i + 1]);
    if (display.isEmpty())
        return display;
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", display.toLocal8Bit());
    qunsetenv("QT_QUICK_BACKEND");
    qputenv("QSG_RENDER_LOOP", "threaded");
    return display;
}

// Turns the event loop, asleep while nothing comes, until done() holds (checked after each turn) or the
// deadline passes; returns done(). A time-limited QCoreApplication::processEvents never sleeps (it drops
// WaitForMoreEvents), so a wait built on it spins its thread, and the spin reads as that thread's CPU: a
// side that draws little waits longest for its frame and looked the most expensive.
template <class Done> bool turnUntil(Done &&done, QDeadlineTimer deadline)
{
    // Wakes the loop now and then, so that the deadline is seen when nothing else comes.
    QTimer wake;
    wake.start(50);
    bool held = done();
    while (!held && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        held = done();
    }
    return held;
}

// Calls f on this thread for each frame the window swaps, while it lives. The frame is swapped on the
// render thread, so the call comes queued and may still be on its way when the wait that asked for it
// has ended: going away turns off such a late call as well as the connection, so that it never reaches
// the finished wait's state.
class OnFrames {
public:
    template <class F> OnFrames(QQuickWindow *window, F f) : _alive(std::make_shared<bool>(true))
    {
        _connection = QObject::connect(window, &QQuickWindow::frameSwapped, window, [alive = _alive, f]() mutable {
            if (*alive)
                f();
        });
    }
    ~OnFrames()
    {
        *_alive = false;
        QObject::disconnect(_connection);
    }
    OnFrames(const OnFrames &) = delete;
    OnFrames &operator=(const OnFrames &) = delete;

private:
    std::shared_ptr<bool> _alive;
    QMetaObject::Connection _connection;
};

// Turns the event loop, asleep while nothing comes, for ms milliseconds.
inline void turnFor(int ms)
{
    turnUntil([] { return false; }, QDeadlineTimer(ms));
}

inline QString rendererOf(const QString &display)
{
    return display.isEmpty() ? QStringLiteral("offscreen, software renderer")
                             : QStringLiteral("X display %1, OpenGL, threaded render loop").arg(display);
}

} // namespace qvl::bench
