// The start-up sequence of the module: each step finished before the next (the window's follow-up runs
// alongside), then the root view, then the session check after the first frame.
#pragma once

#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

#include <QCoro/QCoroTask>

class QObject;
class QQmlEngine;
class QQuickWindow;
class QQuickItem;

// The module's own sources (the start-up, the compiled views and the resources) are hidden from its
// symbol table on Linux, but for the start-up, which the tests drive from outside the module.
#if defined(__GNUC__) && !defined(_WIN32)
#define QVL_STARTUP_EXPORT __attribute__((visibility("default")))
#else
#define QVL_STARTUP_EXPORT
#endif

namespace qvl {

struct RootViewGate;

struct StartupOptions {
    QQmlEngine *engine = nullptr;
    QQuickWindow *window = nullptr;
    QString documentsDir; // empty: the user's documents folder
    QString supportDir;   // empty: the application-support folder
    QString baseUrl;      // empty: the build's REST base address
    QString wsUrl;        // empty: the build's realtime address
};

class QVL_STARTUP_EXPORT Startup {
public:
    static QCoro::Task<void> run(StartupOptions options);

    // The window follow-up of step 5: restore, then (once the root view is in the window) show, focus, listen.
    static QCoro::Task<void> windowFollowUp(std::shared_ptr<RootViewGate> rootView);
    // Step 14: the root view with its first route.
    static QQuickItem *startRootView(QQmlEngine *engine, QQuickWindow *window);
    static QString firstRoute();


    // What ran, in order (the names of the steps), for tests and the start-up log.
    static QStringList &trace();
    static QQuickItem *rootItem();
};

} // namespace qvl
