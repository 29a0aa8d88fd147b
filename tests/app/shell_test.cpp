// Protects the shell: tabs by click and by Ctrl+digit, the window title rule, the live badges, the tab
// kept across sign-out and sign-in, and toasts drawn above an open dialog.
#include "app/shell_tabs.h"
#include "core/navigator.h"
#include "features/chat/chat_controller.h"
#include "features/contacts/friend_requests_controller.h"
#include "shared/services/badge_service.h"
#include "shared/services/registry.h"
#include "module_harness.h"
#include "shared/services/storage_service.h"
#include "shared/services/toast.h"

#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QSignalSpy>
#include <QTest>

using namespace qvl;
using namespace qvl::test;

// Each case gets a fresh TestEnv and ModuleHarness from init and loses both in cleanup. ShellTabs
// and BadgeService are reached through their own to() accessors, and the cases read and set the
// current tab explicitly.
class ShellTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // Built from *env, so cleanup resets it before env.
    std::unique_ptr<ModuleHarness> h;

    // Gives three distinct results. "<no entry>" means no "nav_"+label item exists, an empty
    // string means the entry exists but its badge is missing or hidden, and otherwise it returns
    // the badgeText's text. So a row expecting "" for 通讯录 checks a hidden badge on a real entry,
    // not a missing one.
    QString badgeOf(const QString &label)
    {
        QQuickItem *nav = h->find("nav_" + label);
        if (!nav)
            return "<no entry>";
        QQuickItem *badge = ModuleHarness::findIn(nav, "badge");
        if (!badge || !badge->isVisible())
            return "";
        // A visible badge is expected to hold a badgeText child; its result is used without a null
        // check.
        return ModuleHarness::findIn(nav, "badgeText")->property("text").toString();
    }

private slots:
    // The session token is written before start so the harness comes up on the shell, which the
    // wait for appShell confirms.
    void init()
    {
        env = std::make_unique<TestEnv>();
        QVERIFY(env->writeSessionToken());
        h = std::make_unique<ModuleHarness>(*env);
        QVERIFY(h->start());
        QVERIFY(h->showAndWaitForFrame());
        QVERIFY(waitFor([&] { return h->find("appShell") != nullptr; }));
        // Each case begins only after the window-control focus call was recorded.
        QVERIFY(waitFor([&] { return h->messenger.calls.contains("qvl/window_control/focus"); }));
    }
    void cleanup()
    {
        // Reverse order of init: the harness goes before the environment it was built from.
        h.reset();
        env.reset();
    }

    // At start the title is the bare app name, and tab indices append " · " and the tab label. An
    // index past the tabs, such as 7, still reaches tabPage's index but leaves the last title in
    // place.
    void clickingATabSwitchesAndRetitles()
    {
        QCOMPARE(h->messenger.window.title, QString("Quorvel PC"));
        h->click(h->find("nav_聊天"));
        // The click changes the index at once, while the title follows asynchronously, hence the
        // waitFor after it.
        QCOMPARE(ShellTabs::to().index(), 1);
        QVERIFY(waitFor([&] { return h->messenger.window.title == "Quorvel PC · 聊天"; }));
        ShellTabs::to().go(5);
        QVERIFY(waitFor([&] { return h->messenger.window.title == "Quorvel PC · 设置"; }));
        ShellTabs::to().go(7); // not a tab: the title stays
        // Gives a late title change time to appear before asserting that none happened.
        QTest::qWait(50);
        QCOMPARE(h->messenger.window.title, QString("Quorvel PC · 设置"));
        QCOMPARE(h->find("tabPage")->property("index").toInt(), 7);
    }

    // Every row starts on tab 3, so an expected 3 means "unchanged". Ctrl+N maps to index N-1 for
    // N from 1 to 6, as in Ctrl+3 → 2 and Ctrl+6 → 5, with or without the keypad modifier. Ctrl+7,
    // Ctrl+9, Ctrl+0, a bare digit and an auto-repeated press all leave it.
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
        // Tab 3 is the target of no switching row (2, 0, 5), so a wrongly ignored key and a wrong
        // switch both show up.
        ShellTabs::to().go(3);
        h->key(key, Qt::KeyboardModifiers(modifiers), repeat);
        QCOMPARE(ShellTabs::to().index(), expected);
    }

    // A bare F must not emit searchRequested, while Ctrl+F emits it once and opens searchDialog.
    // After Escape, Ctrl+2 proves the shell takes keys again, and the searchButton emits the same
    // signal, bringing the count to 2.
    void ctrlFOpensSearch()
    {
        QSignalSpy spy(h->find("appShell"), SIGNAL(searchRequested()));
        h->key(Qt::Key_F, Qt::NoModifier);
        QCOMPARE(spy.count(), 0);
        h->key(Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(spy.count(), 1);
        QObject *dialog = h->root()->findChild<QObject *>("searchDialog");
        QVERIFY(dialog);
        QVERIFY(waitFor([&] { return dialog->property("opened").toBool(); }));
        h->key(Qt::Key_Escape); // the modal dialog covers the rail until it is closed
        QVERIFY(waitFor([&] { return !dialog->property("visible").toBool(); }));
        h->key(Qt::Key_2, Qt::ControlModifier); // the shell has the keys again
        QCOMPARE(ShellTabs::to().index(), 1);
        h->click(h->find("searchButton"));
        QCOMPARE(spy.count(), 2);
        QVERIFY(waitFor([&] { return dialog->property("opened").toBool(); }));
    }

    // The shell's keys act whatever holds the focus: nothing, a selectable text after a click on it (a
    // message, a post, a comment or a notice), a field, and after the search or the publish dialog closed.
    // Ctrl+7 is no shell key: it changes nothing and reaches the focused control.
    void theShellsKeysWorkWhateverHoldsTheFocus_data()
    {
        // Five holders times three keys make fifteen rows. Ctrl+3 expects tab 2, Ctrl+F expects
        // tab 0 with the search open, and Ctrl+7 expects tab 0 and no search.
        QTest::addColumn<QString>("holder");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("search");
        const QStringList holders{"nothing", "a selectable text clicked", "a field", "after the search dialog closed",
                                  "after the publish dialog closed"};
        for (const QString &holder : holders) {
            const QByteArray name = holder.toUtf8();
            QTest::newRow(name + ", Ctrl+3") << holder << int(Qt::Key_3) << 2 << false;
            QTest::newRow(name + ", Ctrl+F") << holder << int(Qt::Key_F) << 0 << true;
            QTest::newRow(name + ", Ctrl+7") << holder << int(Qt::Key_7) << 0 << false;
        }
    }
    // Places a probe item over tabPage holding a selectable text and a field. The probe's
    // Keys.onPressed records every non-Control key that passed its focused child and leaves it
    // unaccepted. Focus is then set per holder, and one key is pressed through the window.
    void theShellsKeysWorkWhateverHoldsTheFocus()
    {
        QFETCH(QString, holder);
        QFETCH(int, key);
        QFETCH(int, tab);
        QFETCH(bool, search);
        // feedPublish is what the publish-dialog holder clicks, so it must exist first.
        QVERIFY(waitFor([&] { return h->find("feedPublish") != nullptr; }));
        QQmlComponent c(h->engine.get());
        c.setData("import QtQuick\nimport QtQuick.Controls\nimport Quorvel\n"
                  "Item { id: probe; x: 20; y: 400; width: 320; height: 200; z: 1000\n"
                  "  property var passed: []\n" // keys that went past the focused control
                  "  Keys.onPressed: (event) => { if (event.key !== Qt.Key_Control) probe.passed = probe.passed.concat([event.key]);"
                  "    event.accepted = false }\n"
                  "  LinkText { objectName: \"holderText\"; width: 300; font.pixelSize: 16; text: \"一段可以选中的文字\" }\n"
                  "  TextField { objectName: \"holderField\"; y: 60; width: 300 }\n"
                  "}",
                  QUrl("qrc:/test/FocusHolders.qml"));
        // setParentItem only sets the visual parent, so this unique_ptr remains the owner and
        // deletes the probe when the case ends.
        std::unique_ptr<QObject> holders(c.create(h->engine->rootContext()));
        QVERIFY2(holders, qPrintable(c.errorString()));
        auto *probe = qobject_cast<QQuickItem *>(holders.get());
        probe->setParentItem(h->find("tabPage"));
        // The inner linkTextEdit is the item that takes focus when the text is clicked.
        QQuickItem *text = ModuleHarness::findIn(ModuleHarness::findIn(probe, "holderText"), "linkTextEdit");
        QQuickItem *field = ModuleHarness::findIn(probe, "holderField");
        // The click needs laid-out text; a zero height would put it on nothing.
        QVERIFY(waitFor([&] { return text->height() > 0; }));
        QQuickItem *shell = h->find("appShell");
        QObject *searchDialog = h->root()->findChild<QObject *>("searchDialog");
        // Through the window system's way in, as a keyboard's keys come: shortcuts first, then the focus.
        const auto press = [&](int k, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
            QTest::keyClick(h->window.get(), Qt::Key(k), modifiers);
        };
        // Waits until the given dialog's visible property goes false.
        const auto closed = [](QObject *dialog) { return waitFor([&] { return !dialog->property("visible").toBool(); }); };

        QQuickItem *focused = nullptr;
        // Clicks the text, then clears focus up the chain until no item or only the content item
        // holds it. The bound of 10 stops the loop if clearing does not move focus. The shell must
        // not hold active focus, so shortcuts cannot depend on it.
        if (holder == "nothing") {
            h->click(text);
            for (int i = 0; i < 10 && h->window->activeFocusItem() && h->window->activeFocusItem() != h->window->contentItem(); ++i)
                h->window->activeFocusItem()->setFocus(false);
            QVERIFY(!shell->hasActiveFocus());
        } else if (holder == "a field") {
            h->click(field);
            focused = field;
        } else {
            h->click(text); // as the user gives a text the focus
            focused = text;
            if (holder == "after the search dialog closed") {
                h->click(h->find("searchButton"));
                QVERIFY(waitFor([&] { return searchDialog->property("opened").toBool(); }));
                // Ctrl+1 would select tab 0, which is also the starting tab, so this press only
                // feeds the open dialog.
                press(Qt::Key_1); // the dialog has the keys
                press(Qt::Key_Escape, Qt::NoModifier);
                QVERIFY(closed(searchDialog));
            } else if (holder == "after the publish dialog closed") {
                QObject *publish = h->root()->findChild<QObject *>("publishPanel");
                QVERIFY(publish);
                h->click(h->find("feedPublish"));
                QVERIFY(waitFor([&] { return publish->property("opened").toBool(); }));
                // Had Ctrl+3 reached the shell, the tab would be 2 and the check against 0 below
                // would fail.
                press(Qt::Key_3);
                press(Qt::Key_Escape, Qt::NoModifier);
                QVERIFY(closed(publish));
                focused = nullptr; // wherever the dialog left it
            }
        }
        // For a known holder, the key is sent only once that item really has active focus.
        if (focused)
            QVERIFY(waitFor([&] { return focused->hasActiveFocus(); }));
        QCOMPARE(ShellTabs::to().index(), 0);
        // Clears keys recorded during setup, such as the presses made while a dialog was open, so
        // only the tested key counts.
        probe->setProperty("passed", QVariantList());

        press(key);
        if (search)
            QVERIFY(waitFor([&] { return searchDialog->property("opened").toBool(); }));
        QCOMPARE(ShellTabs::to().index(), tab);
        // For rows without search this gives a late-opening dialog time to show before visible is
        // compared.
        QTest::qWait(50);
        QCOMPARE(searchDialog->property("visible").toBool(), search);
        if (key == Qt::Key_7 && focused) // past the focused control, which had it first
            QCOMPARE(probe->property("passed").toList(), QVariantList({int(Qt::Key_7)}));
    }

    // Chat counts 0, 1, 99, 150 and 0 show "", "1", "99", "99+" and "" again; notice counts 100, 7
    // and -3 show "99+", "7" and "", so a negative count hides the badge. A friend-request count
    // of 5 puts nothing on 通讯录.
    void badgesFollowTheirCounts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QList<qint64>>("counts");
        QTest::addColumn<QStringList>("shown");
        const int chat = int(BadgeService::Kind::ChatUnread);
        const int notice = int(BadgeService::Kind::NoticeUnread);
        QTest::newRow("chat") << chat << "聊天" << QList<qint64>{0, 1, 99, 150, 0}
                              << QStringList{"", "1", "99", "99+", ""};
        QTest::newRow("notices") << notice << "通知" << QList<qint64>{100, 7, -3}
                                 << QStringList{"99+", "7", ""};
        // The pending friend requests have no rail entry of their own.
        QTest::newRow("friend requests") << int(BadgeService::Kind::FriendRequests) << "通讯录"
                                         << QList<qint64>{5} << QStringList{""};
    }
    void badgesFollowTheirCounts()
    {
        QFETCH(int, kind);
        QFETCH(QString, label);
        QFETCH(QList<qint64>, counts);
        QFETCH(QStringList, shown);
        // Every row starts with a hidden badge on its entry.
        QCOMPARE(badgeOf(label), QString());
        for (int i = 0; i < counts.size(); ++i) {
            BadgeService::to().setCount(BadgeService::Kind(kind), counts[i]);
            // On failure the message shows the badge's actual text and the count that produced it.
            QVERIFY2(waitFor([&] { return badgeOf(label) == shown[i]; }), qPrintable(badgeOf(label) + " for " + QString::number(counts[i])));
        }
        // Setting one kind must not light 首页, 我的 or 设置.
        for (const char *other : {"首页", "我的", "设置"})
            QCOMPARE(badgeOf(other), QString());
    }

    // A count written while the sign-in page shows is on the rail when the shell is built.
    void aCountWrittenBeforeTheShellShows()
    {
        Navigator::instance().replaceAll("/login");
        // The count is set only once the shell is gone, so the new shell must read it on
        // construction.
        QVERIFY(waitFor([&] { return h->find("loginPage") && !h->find("appShell"); }));
        BadgeService::to().setCount(BadgeService::Kind::NoticeUnread, 3);
        Navigator::instance().replaceAll("/");
        QVERIFY(waitFor([&] { return h->find("appShell") != nullptr; }));
        QVERIFY(waitFor([&] { return badgeOf("通知") == "3"; }));
    }

    // The rail is the tab model: six entries in order, the current one selected and filled.
    void theRailShowsTheTabModel()
    {
        // Six entries in this order, checked by their objectNames.
        const QStringList labels{"首页", "聊天", "通讯录", "我的", "通知", "设置"};
        for (const QString &label : labels)
            QVERIFY2(h->find("nav_" + label), qPrintable(label));
        ShellTabs::to().go(2);
        QVERIFY(waitFor([&] { return h->find("nav_通讯录")->property("selected").toBool(); }));
        QVERIFY(!h->find("nav_首页")->property("selected").toBool());
        QQuickItem *icon = ModuleHarness::findIn(h->find("nav_通讯录"), "navIcon");
        QCOMPARE(icon->property("style").toInt(), 0); // Text.Normal: filled
        QVERIFY(ModuleHarness::findIn(h->find("nav_首页"), "navIcon")->property("style").toInt() != 0);
        // The settings page is not built until its tab is first visited, as the go(5) that follows
        // shows.
        QVERIFY(!h->find("settingsPage"));
        ShellTabs::to().go(5);
        QVERIFY(waitFor([&] { return h->find("settingsPage") != nullptr; }));
    }

    void tabSurvivesSignOutAndSignIn()
    {
        ShellTabs::to().go(1);
        QVERIFY(waitFor([&] { return h->messenger.window.title == "Quorvel PC · 聊天"; }));
        Navigator::instance().replaceAll("/login");
        QVERIFY(waitFor([&] { return h->find("loginPage") && !h->find("appShell"); }));
        // Signing out does not clear the title, so the tab from before sign-out remains the
        // current one.
        QCOMPARE(h->messenger.window.title, QString("Quorvel PC · 聊天")); // not reset
        Navigator::instance().replaceAll("/");
        QVERIFY(waitFor([&] { return h->find("appShell") != nullptr; }));
        QCOMPARE(h->find("tabPage")->property("index").toInt(), 1);
    }

    // Sign-out and sign-in in one turn: the shell built anew gets its route's own conversation list and
    // friend requests, never the former shell's, deleted a turn later, so its chat page keeps a live
    // controller and the friend requests still count.
    void aShellBuiltInTheTurnOfASignOutHasItsOwnControllers()
    {
        // Opening the chat tab makes the chat page and its controllers exist, so both can be
        // captured.
        ShellTabs::to().go(1);
        QVERIFY(waitFor([&] { return h->find("chatPage") != nullptr; }));
        // QPointer turns null when its object is deleted, which is how the wait below sees the
        // former controllers go.
        QPointer<ChatController> former = Registry::find<ChatController>();
        QPointer<FriendRequestsController> formerRequests = Registry::find<FriendRequestsController>();
        QVERIFY(former && formerRequests);
        Navigator::instance().replaceAll("/login");
        // Called back to back with no wait, so the old route is torn down and the new one built in
        // the same turn.
        Navigator::instance().replaceAll("/");
        QVERIFY(waitFor([&] { return !former && !formerRequests; }));
        QVERIFY(waitFor([&] {
            QQuickItem *page = h->find("chatPage");
            QObject *chat = Registry::find<ChatController>();
            // The new chat page must point at the controller now in the registry, not at a deleted
            // one.
            return page && chat && page->property("controller").value<QObject *>() == chat;
        }));
        QVERIFY(Registry::find<FriendRequestsController>());
        // A badge set now reaching the rebuilt rail shows the new shell listens to BadgeService.
        BadgeService::to().setCount(BadgeService::Kind::ChatUnread, 4);
        QVERIFY(waitFor([&] { return badgeOf("聊天") == "4"; }));
    }

    void aLongToastWrapsInsideTheWindow()
    {
        // A hundred repeats of one wide character plus a suffix, so the text cannot fit on one
        // line.
        Toast::info(QString(100, QChar(0x957F)) + "的提示"); // wider than the window on one line
        QQuickItem *message = nullptr;
        QVERIFY(waitFor([&] { return (message = h->find("toastMessage")) != nullptr; }));
        QVERIFY(waitFor([&] { return message->height() > 0; }));
        // The message must stay at least 120 pixels narrower than the window, and lineCount above
        // 1 shows it wrapped.
        QVERIFY2(message->width() > 0 && message->width() <= h->window->width() - 120, qPrintable(QString::number(message->width())));
        QVERIFY(message->property("lineCount").toInt() > 1);
    }

    void toastIsDrawnAboveADialog()
    {
        QQmlComponent c(h->engine.get());
        // A modal, red-backed Popup covering the whole window; NoAutoClose keeps it open while the
        // toast is shown.
        c.setData("import QtQuick\nimport QtQuick.Controls\n"
                  "Popup { modal: true; x: 0; y: 0; width: 1280; height: 820; closePolicy: Popup.NoAutoClose\n"
                  "        background: Rectangle { color: \"#FF0000\" } }",
                  QUrl("qrc:/test/Dialog.qml"));
        QObject *popup = c.create(h->engine->rootContext());
        QVERIFY2(popup, qPrintable(c.errorString()));
        // The QObject parent ties it to the window, and the Popup's parent property puts it in the
        // window's content item.
        popup->setParent(h->window.get());
        popup->setProperty("parent", QVariant::fromValue(h->window->contentItem()));
        QMetaObject::invokeMethod(popup, "open");
        QVERIFY(waitFor([&] { return popup->property("opened").toBool(); }));
        Toast::info("网络已恢复");
        QQuickItem *toast = h->find("toast");
        QVERIFY(toast);
        // Waiting for full opacity keeps a fade-in from blending the sampled pixel with the red
        // beneath.
        QVERIFY(waitFor([&] { return toast->isVisible() && toast->opacity() > 0.99; }));
        // Samples 6 pixels inside the toast's left edge at mid-height, a point inside the toast.
        const QPointF inside = toast->mapToScene(QPointF(6, toast->height() / 2));
        QImage frame;
        // Grabs until a frame shows the toast there, since the first frames after open may not yet
        // include it.
        QVERIFY(waitFor([&] {
            frame = h->window->grabWindow();
            return !frame.isNull() && QColor(frame.pixel(inside.toPoint())).red() < 100;
        }));
        frame.save(QCoreApplication::applicationDirPath() + "/../toast_above_dialog.png"); // for a person to look at
        const QColor under(frame.pixel(inside.toPoint()));
        QVERIFY2(under.red() < 100, qPrintable(under.name())); // the toast, not the red dialog
        // A corner pixel at (20, 20) must still be pure red: the dialog is open everywhere the
        // toast is not.
        QCOMPARE(QColor(frame.pixel(20, 20)).red(), 255);   // the dialog covers the rest
        delete popup;
    }
};

QVL_TEST_MAIN(ShellTest)
#include "shell_test.moc"
