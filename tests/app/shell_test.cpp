// Protects the shell: tabs by click and by Ctrl+digit, the window title rule, the live badges, the tab
// kept across sign-out and sign-in, and toasts drawn above an open dialog.
#include "app/shell_tabs.h"
#include "core/navigator.h"
#include "shared/services/registry.h"
#include "module_harness.h"
#include "shared/services/storage_service.h"
#include "shared/services/toast.h"

#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QSignalSpy>
#include <QTest>

using namespace qvl;
using namespace qvl::test;

// Stand-ins for the conversation-list and notices controllers, which the shell follows by name.
namespace qvltest {
class ChatController : public QObject {
    Q_OBJECT
    Q_PROPERTY(int unreadTotal MEMBER unreadTotal NOTIFY unreadTotalChanged)
public:
    int unreadTotal = 0;
    void set(int n) { unreadTotal = n; emit unreadTotalChanged(); }
signals:
    void unreadTotalChanged();
};
class NoticeController : public QObject {
    Q_OBJECT
    Q_PROPERTY(int totalUnread MEMBER totalUnread NOTIFY totalUnreadChanged)
public:
    int totalUnread = 0;
    void set(int n) { totalUnread = n; emit totalUnreadChanged(); }
signals:
    void totalUnreadChanged();
};
} // namespace qvltest

class ShellTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<ModuleHarness> h;

    QString badgeOf(const QString &label)
    {
        QQuickItem *nav = h->find("nav_" + label);
        if (!nav)
            return "<no entry>";
        QQuickItem *badge = ModuleHarness::findIn(nav, "badge");
        if (!badge || !badge->isVisible())
            return "";
        return ModuleHarness::findIn(nav, "badgeText")->property("text").toString();
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        QDir().mkpath(env->supportDir());
        QFile token(env->supportDir() + "/session.token");
        QVERIFY(token.open(QIODevice::WriteOnly));
        token.write("token-1");
        token.close();
        h = std::make_unique<ModuleHarness>(*env);
        QVERIFY(h->start());
        QVERIFY(h->showAndWaitForFrame());
        QVERIFY(waitFor([&] { return h->find("appShell") != nullptr; }));
        QVERIFY(waitFor([&] { return h->messenger.calls.contains("qvl/window_control/focus"); }));
    }
    void cleanup()
    {
        h.reset();
        env.reset();
    }

    void clickingATabSwitchesAndRetitles()
    {
        QCOMPARE(h->messenger.window.title, QString("Quorvel PC"));
        h->click(h->find("nav_聊天"));
        QCOMPARE(ShellTabs::to().index(), 1);
        QVERIFY(waitFor([&] { return h->messenger.window.title == "Quorvel PC · 聊天"; }));
        ShellTabs::to().go(5);
        QVERIFY(waitFor([&] { return h->messenger.window.title == "Quorvel PC · 设置"; }));
        ShellTabs::to().go(7); // not a tab: the title stays
        QTest::qWait(50);
        QCOMPARE(h->messenger.window.title, QString("Quorvel PC · 设置"));
        QCOMPARE(h->find("tabPage")->property("index").toInt(), 7);
    }

    void ctrlDigitSwitchesTabs_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<int>("expected");
        const int ctrl = Qt::ControlModifier;
        const int pad = Qt::ControlModifier | Qt::KeypadModifier;
        QTest::newRow("Ctrl+3") << int(Qt::Key_3) << ctrl << false << 2;
        QTest::newRow("Ctrl+keypad 3") << int(Qt::Key_3) << pad << false << 2;
        QTest::newRow("Ctrl+1") << int(Qt::Key_1) << ctrl << false << 0;
        QTest::newRow("Ctrl+6") << int(Qt::Key_6) << ctrl << false << 5;
        QTest::newRow("Ctrl+7 is no tab") << int(Qt::Key_7) << ctrl << false << 3;
        QTest::newRow("Ctrl+9 is no tab") << int(Qt::Key_9) << ctrl << false << 3;
        QTest::newRow("Ctrl+0 has no entry") << int(Qt::Key_0) << ctrl << false << 3;
        QTest::newRow("digit without Ctrl") << int(Qt::Key_2) << 0 << false << 3;
        QTest::newRow("repeat ignored") << int(Qt::Key_2) << ctrl << true << 3;
    }
    void ctrlDigitSwitchesTabs()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, repeat);
        QFETCH(int, expected);
        ShellTabs::to().go(3);
        h->key(key, Qt::KeyboardModifiers(modifiers), repeat);
        QCOMPARE(ShellTabs::to().index(), expected);
    }

    void ctrlFOpensSearch()
    {
        QSignalSpy spy(h->find("appShell"), SIGNAL(searchRequested()));
        h->key(Qt::Key_F, Qt::NoModifier);
        QCOMPARE(spy.count(), 0);
        h->key(Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(spy.count(), 1);
        h->click(h->find("searchButton"));
        QCOMPARE(spy.count(), 2);
    }

    void badgesFollowTheirCounts()
    {
        QCOMPARE(badgeOf("聊天"), QString());
        auto *chat = Registry::put(new qvltest::ChatController);
        auto *notice = Registry::put(new qvltest::NoticeController);
        QCOMPARE(badgeOf("聊天"), QString()); // 0: no badge
        chat->set(1);
        QVERIFY(waitFor([&] { return badgeOf("聊天") == "1"; }));
        chat->set(99);
        QVERIFY(waitFor([&] { return badgeOf("聊天") == "99"; }));
        chat->set(150);
        QVERIFY(waitFor([&] { return badgeOf("聊天") == "99+"; }));
        notice->set(100);
        QVERIFY(waitFor([&] { return badgeOf("通知") == "99+"; }));
        QCOMPARE(badgeOf("首页"), QString());
        Registry::remove<qvltest::ChatController>();
        QVERIFY(waitFor([&] { return badgeOf("聊天").isEmpty(); }));
    }

    void tabSurvivesSignOutAndSignIn()
    {
        ShellTabs::to().go(1);
        QVERIFY(waitFor([&] { return h->messenger.window.title == "Quorvel PC · 聊天"; }));
        Navigator::instance().replaceAll("/login");
        QVERIFY(waitFor([&] { return h->find("loginPage") && !h->find("appShell"); }));
        QCOMPARE(h->messenger.window.title, QString("Quorvel PC · 聊天")); // not reset
        Navigator::instance().replaceAll("/");
        QVERIFY(waitFor([&] { return h->find("appShell") != nullptr; }));
        QCOMPARE(h->find("tabPage")->property("index").toInt(), 1);
    }

    void aLongToastWrapsInsideTheWindow()
    {
        Toast::info(QString(100, QChar(0x957F)) + "的提示"); // wider than the window on one line
        QQuickItem *message = nullptr;
        QVERIFY(waitFor([&] { return (message = h->find("toastMessage")) != nullptr; }));
        QVERIFY(waitFor([&] { return message->height() > 0; }));
        QVERIFY2(message->width() > 0 && message->width() <= h->window->width() - 120, qPrintable(QString::number(message->width())));
        QVERIFY(message->property("lineCount").toInt() > 1);
    }

    void toastIsDrawnAboveADialog()
    {
        QQmlComponent c(h->engine.get());
        c.setData("import QtQuick\nimport QtQuick.Controls\n"
                  "Popup { modal: true; x: 0; y: 0; width: 1280; height: 820; closePolicy: Popup.NoAutoClose\n"
                  "        background: Rectangle { color: \"#FF0000\" } }",
                  QUrl("qrc:/test/Dialog.qml"));
        QObject *popup = c.create(h->engine->rootContext());
        QVERIFY2(popup, qPrintable(c.errorString()));
        popup->setParent(h->window.get());
        popup->setProperty("parent", QVariant::fromValue(h->window->contentItem()));
        QMetaObject::invokeMethod(popup, "open");
        QVERIFY(waitFor([&] { return popup->property("opened").toBool(); }));
        Toast::info("网络已恢复");
        QQuickItem *toast = h->find("toast");
        QVERIFY(toast);
        QVERIFY(waitFor([&] { return toast->isVisible() && toast->opacity() > 0.99; }));
        const QPointF inside = toast->mapToScene(QPointF(6, toast->height() / 2));
        QImage frame;
        QVERIFY(waitFor([&] {
            frame = h->window->grabWindow();
            return !frame.isNull() && QColor(frame.pixel(inside.toPoint())).red() < 100;
        }));
        frame.save(QCoreApplication::applicationDirPath() + "/../toast_above_dialog.png"); // for a person to look at
        const QColor under(frame.pixel(inside.toPoint()));
        QVERIFY2(under.red() < 100, qPrintable(under.name())); // the toast, not the red dialog
        QCOMPARE(QColor(frame.pixel(20, 20)).red(), 255);   // the dialog covers the rest
        delete popup;
    }
};

QVL_TEST_MAIN(ShellTest)
#include "shell_test.moc"
