// Runs the module's real start-up in the test process: a QML engine, an offscreen window and the fake
// plug-ins, with the store and the support folder inside the test's temporary HOME.
#pragma once

#include "fake_messenger.h"
#include "test_env.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>

namespace qvl::test {

class ModuleHarness {
public:
    explicit ModuleHarness(TestEnv &env, bool installPlugins = true);
    ~ModuleHarness();

    // Runs the start-up sequence and waits until the root view exists (true) or a time-out.
    bool start();
    // Shows the window and waits for its first frame.
    bool showAndWaitForFrame();
    // With a stored session: start(), showAndWaitForFrame(), then waits for the shell and for the session's
    // start (the realtime connection authenticated), which settles the per-user lists.
    bool startShell();

    QQuickItem *root() const;
    QQuickItem *find(const QString &objectName) const;
    // The whole window's tree: the root view, and popups and the overlay beside it.
    QQuickItem *scene() const;
    // The item of that name in the visual tree below item (item included).
    static QQuickItem *findIn(QQuickItem *item, const QString &objectName);
    // A popup (dialog, menu) by its objectName; nullptr when none exists.
    QObject *findPopup(const QString &objectName) const;
    // True once the popup is open and its opening transition has ended.
    bool popupOpened(const QString &objectName) const;
    // True once the popup is closed and its closing transition has ended (also when it does not exist).
    bool popupClosed(const QString &objectName) const;
    // Key press and release on the window's focused item.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false);
    // A left click in the middle of the item, once the window's layout is done.
    void click(QQuickItem *item);
    // Waits until no item of the window waits for its layout (polish).
    void waitForLayout();

    // The backend addresses the start-up points the services at (empty: the build's).
    QString baseUrl;
    QString wsUrl;
    TestEnv &env;
    FakeMessenger messenger;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
};

} // namespace qvl::test
