/*
 * Drives the module's real start-up inside the test process. The constructor puts the fake
 * messenger behind the platform channel and creates the engine and window; start() hands them and
 * the test environment's folders to Startup, and the find and popup helpers search what it built.
 * The destructor tears down in reverse: the root view, the app state, the window, the engine, then
 * it detaches the messenger.
 */
#include "module_harness.h"

#include "startup.h"
#include "core/session_bootstrap.h"
#include "shared/services/platform_channel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QtQuickTest/quicktest.h>

namespace qvl::test {

ModuleHarness::ModuleHarness(TestEnv &e, bool installPlugins) : env(e)
{
    if (installPlugins)
        messenger.installDefaultPlugins();
    // Set before start(), so the start-up runs against the fake messenger.
    PlatformChannel::setMessenger(&messenger);
    engine = std::make_unique<QQmlEngine>();
    // qrc:/qt/qml is where Qt places QML modules compiled into resources.
    engine->addImportPath("qrc:/qt/qml");
    window = std::make_unique<QQuickWindow>();
    window->resize(1280, 820);
}

ModuleHarness::~ModuleHarness()
{
    // The root item goes first, while the window and engine it was built with still exist.
    if (QQuickItem *r = Startup::rootItem())
        delete r;
    TestEnv::resetAppState();
    window.reset();
    engine.reset();
    PlatformChannel::setMessenger(nullptr);
}

bool ModuleHarness::start()
{
    StartupOptions o;
    o.engine = engine.get();
    o.window = window.get();
    o.documentsDir = env.documentsDir();
    o.supportDir = env.supportDir();
    o.baseUrl = baseUrl;
    o.wsUrl = wsUrl;
    Startup::run(o);
    // False when "rootView" never appears in the start-up trace within the wait.
    return waitFor([] { return Startup::trace().contains("rootView"); });
}

bool ModuleHarness::showAndWaitForFrame()
{
    window->show();
    return QTest::qWaitForWindowExposed(window.get()) &&
           waitFor([] { return Startup::trace().contains("firstFrame"); });
}

bool ModuleHarness::startShell()
{
    // Each stage runs only when the one before succeeded; the last waits for a session generation
    // above 0.
    return start() && showAndWaitForFrame() && waitFor([this] { return find(QStringLiteral("appShell")) != nullptr; }) &&
           waitFor([] { return SessionEvents::instance().generation() > 0; });
}

QQuickItem *ModuleHarness::root() const { return Startup::rootItem(); }

QQuickItem *ModuleHarness::findIn(QQuickItem *item, const QString &objectName)
{
    if (item->objectName() == objectName)
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = findIn(child, objectName))
            return found;
    return nullptr;
}

QQuickItem *ModuleHarness::scene() const
{
    // The content item's parent, when there is one, also holds the overlay where popups appear;
    // without a parent only the content item is searched.
    return window->contentItem()->parentItem() ? window->contentItem()->parentItem() : window->contentItem();
}

QQuickItem *ModuleHarness::find(const QString &objectName) const
{
    // nullptr until start() has built a root view.
    return root() ? findIn(scene(), objectName) : nullptr;
}

QObject *ModuleHarness::findPopup(const QString &objectName) const
{
    // A popup is no item: it is a child object of the item that declares it, which sits below the root view
    // in the object tree (a loader owns what it loads) but not always below the window's content item.
    QQuickItem *top = root();
    if (!top)
        return nullptr;
    // The root's object tree first, then the content item's, for popups that hang elsewhere.
    if (QObject *popup = top->findChild<QObject *>(objectName, Qt::FindChildrenRecursively))
        return popup;
    return window->contentItem()->findChild<QObject *>(objectName, Qt::FindChildrenRecursively);
}

bool ModuleHarness::popupOpened(const QString &objectName) const
{
    QObject *popup = findPopup(objectName);
    // A missing popup counts as not opened here but as closed in popupClosed().
    return popup && popup->property("opened").toBool();
}

bool ModuleHarness::popupClosed(const QString &objectName) const
{
    QObject *popup = findPopup(objectName);
    return !popup || !popup->property("visible").toBool();
}

void ModuleHarness::key(int k, Qt::KeyboardModifiers modifiers, bool autoRepeat)
{
    // Sent straight to the window, which hands them to its focused item, instead of through the
    // platform's event queue.
    QKeyEvent press(QEvent::KeyPress, k, modifiers, QString(), autoRepeat);
    QCoreApplication::sendEvent(window.get(), &press);
    QKeyEvent release(QEvent::KeyRelease, k, modifiers, QString(), autoRepeat);
    QCoreApplication::sendEvent(window.get(), &release);
}

void ModuleHarness::waitForLayout()
{
    // Positions are set in the polish before the next frame: a click aimed before it can miss.
    QQuickTest::qWaitForPolish(window.get(), kWaitMs);
}

void ModuleHarness::click(QQuickItem *item)
{
    waitForLayout();
    // The centre in scene coordinates, which mouseClick takes as window coordinates: an item
    // 100×40 at scene (10, 20) is clicked at (60, 40).
    const QPointF c = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, c.toPoint());
}

} // namespace qvl::test
