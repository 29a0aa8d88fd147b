// Protects the people screens as drawn by the real module offscreen, against the backend fake: the
// contacts page (sections, tiles, the pane and its buttons, the spinner, the empty and
// error hints with "重试", the search, the "新的朋友" badge), the friend-requests dialog, and the profile
// card's states (loading, cancelled account, teenager mode, failure, the report form), and names and
// signatures from the server shown as text with avatars from the web only.
#include "app/shell_tabs.h"
#include "backend_fake.h"
#include "features/contacts/contacts_controller.h"
#include "features/profile/profile_cards.h"
#include "hostile_text.h"
#include "module_harness.h"
#include "shared/services/badge_service.h"
#include "shared/services/opener_service.h"
#include "shared/services/registry.h"
#include "social_routes.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>
#include <QUrlQuery>
#include <QtTest/qtestkeyboard.h>

using namespace qvl;
using namespace qvl::test;

class SocialScreensTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<BackendFake> fake;
    std::unique_ptr<SocialRoutes> social;
    std::unique_ptr<ModuleHarness> h;

    QQuickItem *shown(const QString &name) const
    {
        QQuickItem *item = h->find(name);
        return item && item->isVisible() ? item : nullptr;
    }
    // The item of that name inside another one; a stand-in that is never visible when either is missing.
    QQuickItem *in(const QString &holder, const QString &name) const
    {
        QQuickItem *item = h->find(holder);
        QQuickItem *inner = item ? ModuleHarness::findIn(item, name) : nullptr;
        return inner ? inner : _missing.get();
    }
    std::unique_ptr<QQuickItem> _missing = [] { auto i = std::make_unique<QQuickItem>(); i->setVisible(false); return i; }();
    QString textOf(const QString &name) const
    {
        QQuickItem *item = h->find(name);
        return item ? item->property("text").toString() : QString("<none>");
    }
    QString textIn(const QString &holder, const QString &name) const
    {
        QQuickItem *item = h->find(holder);
        QQuickItem *inner = item ? ModuleHarness::findIn(item, name) : nullptr;
        return inner ? inner->property("text").toString() : QString("<none>");
    }
    // Saved beside the binaries for a person to look at.
    void snap(const QString &name)
    {
        QTest::qWait(100);
        h->window->grabWindow().save(QCoreApplication::applicationDirPath() + "/../" + name + ".png");
    }
    bool openContacts()
    {
        ShellTabs::to().go(2);
        return waitFor([&] { return h->find("contactsPage") != nullptr; });
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        QVERIFY(env->writeSessionToken());
        fake = std::make_unique<BackendFake>();
        QVERIFY(fake->start());
        fake->route("GET", "/app/user/getInfo", FakeReply::ok({{"userId", 100}, {"userName", "我"}, {"avatar", ""}}));
        social = std::make_unique<SocialRoutes>(*fake);
        social->lists["/im/friends"] = FakeJson::array({SocialRoutes::contact(3, "bob", true), SocialRoutes::contact(1, "alice"),
                                                        SocialRoutes::contact(12, "", false),
                                                        SocialRoutes::contact(9, "注销的人", true, 1)});
        social->lists["/im/blocks"] = FakeJson::array({SocialRoutes::contact(8, "eve")});
        social->remarks = {{1, "Amy"}};
        h = std::make_unique<ModuleHarness>(*env);
        h->baseUrl = fake->baseUrl();
        h->wsUrl = fake->wsUrl();
        QVERIFY(h->startShell());
    }
    void cleanup()
    {
        h.reset();
        social.reset();
        fake.reset();
        env.reset();
    }

    // Sections A to Z then "#", tiles with their texts and dots, and the pane of a clicked contact.
    void thePageShowsTheFriends()
    {
        QVERIFY(openContacts());
        QVERIFY(waitFor([&] { return shown("contactTile_9") != nullptr; }));
        QCOMPARE(textIn("contactTile_1", "tileName"), QString("Amy"));
        QCOMPARE(textIn("contactTile_12", "tileName"), QString("用户12"));
        QVERIFY(in("contactTile_3", "onlineDot")->isVisible());
        QVERIFY(!in("contactTile_9", "onlineDot")->isVisible()); // cancelled: no dot
        QVERIFY(in("contactTile_9", "tileCancelled")->isVisible());
        QVERIFY(shown("profilePaneHint"));
        snap("contacts_page");
        h->click(h->find("contactTile_9"));
        QVERIFY(waitFor([&] { return shown("profilePane") != nullptr; }));
        QCOMPARE(textOf("paneName"), QString("注销的人"));
        QCOMPARE(textIn("paneStatus", "chipText"), QString("已注销"));
        QVERIFY(!h->find("paneChat")->isEnabled());
        QVERIFY(!shown("paneUnblock"));
        QCOMPARE(textOf("paneId"), QString("ID：9"));
        h->click(h->find("contactTab_黑名单"));
        QVERIFY(waitFor([&] { return shown("contactTile_8") != nullptr; }));
        QVERIFY(!shown("profilePane")); // a switch clears the selection
        h->click(h->find("contactTile_8"));
        QVERIFY(waitFor([&] { return shown("paneUnblock") != nullptr; }));
        snap("contacts_blocked");
    }

    // The list pane lies on the window's background, which every frame clears to: no rectangle fills a
    // pane with that colour again (under a software rasteriser each such fill is a cost of every frame).
    void noPaneFillsTheWindowsBackgroundAgain()
    {
        QVERIFY(openContacts());
        QVERIFY(waitFor([&] { return shown("contactTile_9") != nullptr; }));
        const QColor background = h->window->color();
        QStringList fills;
        for (QQuickItem *item : HostileText::itemsBelow(h->window->contentItem())) {
            if (!item->isVisible() || !item->inherits("QQuickRectangle") || item->height() < h->window->height() / 2)
                continue;
            if (item->property("color").value<QColor>() == background)
                fills << QStringLiteral("%1 %2x%3").arg(item->parentItem() ? item->parentItem()->objectName() : QString())
                             .arg(item->width()).arg(item->height());
        }
        QCOMPARE(fills, QStringList());
    }

    // The pane's "查看主页" opens the person's card over the shell.
    void thePaneOpensTheProfileCard()
    {
        QVERIFY(openContacts());
        QVERIFY(waitFor([&] { return shown("contactTile_3") != nullptr; }));
        h->click(h->find("contactTile_3"));
        QVERIFY(waitFor([&] { return shown("paneProfile") != nullptr; }));
        h->click(h->find("paneProfile"));
        QVERIFY(waitFor([&] {
            QObject *card = h->root()->findChild<QObject *>("profileDialog");
            return card && card->property("opened").toBool();
        }));
    }

    // QML reaches the opener the C++ callers use: its request for a card is answered by the shell, for the
    // user the key names (an id above 2^53, which a JS number would round).
    void theOpenerInQmlOpensTheProfileCard()
    {
        QVERIFY(openContacts());
        const int type = qmlTypeId("Quorvel", 1, 0, "OpenerService");
        QCOMPARE(h->engine->singletonInstance<OpenerService *>(type), &OpenerService::instance());
        QQmlComponent asker(h->engine.get());
        asker.setData("import QtQml\nimport Quorvel\nQtObject { Component.onCompleted: OpenerService.openProfileCardByKey(\"9007199254740993\") }",
                      QUrl("qrc:/test/Asker.qml"));
        std::unique_ptr<QObject> asked(asker.create());
        QVERIFY2(asked, qPrintable(asker.errorString()));
        QVERIFY(waitFor([&] {
            QObject *card = h->root()->findChild<QObject *>("profileDialog");
            return card && card->property("opened").toBool();
        }));
        QVERIFY(waitFor([&] {
            for (const RecordedRequest &r : fake->requestsTo("/app/user/getUserInfo"))
                if (QUrlQuery(r.query).queryItemValue("userId") == "9007199254740993")
                    return true;
            return false;
        }));
    }

    // The pane ends with its row of buttons: no fixed note under them (its to-do list named what is
    // built), with every contact and in the blocked list too.
    void thePaneShowsNoNoteUnderItsButtons()
    {
        QVERIFY(openContacts());
        QVERIFY(waitFor([&] { return shown("contactTile_3") != nullptr; }));
        for (const QString &tab : {QString(), QString("contactTab_黑名单")}) {
            if (!tab.isEmpty())
                h->click(h->find(tab));
            const QString tile = tab.isEmpty() ? "contactTile_3" : "contactTile_8";
            QVERIFY(waitFor([&] { return shown(tile) != nullptr; }));
            h->click(h->find(tile));
            QVERIFY(waitFor([&] { return shown("paneChat") != nullptr; }));
            QList<QQuickItem *> todo {h->find("profilePane")};
            QStringList texts;
            while (!todo.isEmpty()) {
                QQuickItem *item = todo.takeLast();
                todo << item->childItems();
                if (item->isVisible() && item->property("text").isValid())
                    texts << item->property("text").toString();
            }
            QVERIFY2(!texts.filter("待做").size() && !texts.filter("本轮").size(), qPrintable(texts.join(" | ")));
            QVERIFY(!h->find("paneNote"));
        }
        snap("contacts_pane");
    }

    // "新的朋友" and the six categories each show an icon of their own: no two of the drawn icons look alike.
    void everyCategoryHasItsOwnIcon()
    {
        QVERIFY(openContacts());
        QVERIFY(waitFor([&] { return shown("contactTab_黑名单") != nullptr && shown("newFriends") != nullptr; }));
        QStringList names{"newFriends"};
        for (const char *label : {"好友", "关注", "粉丝", "AI 伴侣", "官方号", "黑名单"})
            names << QString("contactTab_") + QString::fromUtf8(label);
        h->waitForLayout();
        QTest::qWait(100);
        const QImage frame = h->window->grabWindow();
        QList<QByteArray> drawn;
        for (const QString &name : names) {
            QQuickItem *entry = h->find(name);
            QVERIFY2(entry, qPrintable(name));
            QQuickItem *icon = nullptr;
            QList<QQuickItem *> todo{entry};
            while (!todo.isEmpty() && !icon) {
                QQuickItem *item = todo.takeFirst();
                if (item->inherits("QQuickText") && item->objectName() != "tabLabel" && item->isVisible())
                    icon = item;
                todo << item->childItems();
            }
            QVERIFY2(icon, qPrintable(name));
            // The icon's shape: the pixels brighter than the entry's own background, whatever their colour.
            const QRect r = icon->mapRectToScene(QRectF(0, 0, icon->width(), icon->height())).toAlignedRect();
            const int ground = frame.pixelColor(r.topLeft() - QPoint(2, 0)).lightness();
            QByteArray shape;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    shape.append(frame.pixelColor(x, y).lightness() > ground + 40 ? '#' : '.');
            QVERIFY2(shape.contains('#'), qPrintable(name + " shows no icon"));
            QVERIFY2(!drawn.contains(shape), qPrintable(name + " draws the icon of another entry"));
            drawn << shape;
        }
        snap("contacts_categories");
    }

    void spinnerThenEmptyHint()
    {
        social->lists["/im/friends"] = FakeJson::array();
        social->delayMs["/im/friends"] = 400;
        QVERIFY(openContacts());
        QVERIFY(waitFor([&] { return shown("contactsSpinner") != nullptr; }));
        QVERIFY(!shown("contactsEmpty"));
        QVERIFY(waitFor([&] { return shown("contactsEmpty") != nullptr; }));
        QVERIFY(!shown("contactsSpinner"));
        QCOMPARE(textIn("contactsEmpty", "hintText"), QString("这里还没有人"));
    }

    void errorHintRetries()
    {
        social->failures["/im/friends"] = SocialRoutes::Failure::code500;
        QVERIFY(openContacts());
        QVERIFY(waitFor([&] { return shown("contactsError") != nullptr; }));
        QCOMPARE(textIn("contactsError", "hintText"), QString("加载好友失败"));
        QCOMPARE(textIn("contactsError", "hintReason"), QString("系统繁忙"));
        snap("contacts_error");
        social->failures.remove("/im/friends");
        h->click(in("contactsError", "hintAction"));
        QVERIFY(waitFor([&] { return shown("contactTile_3") != nullptr; }));
        QVERIFY(!shown("contactsError"));
    }

    void searchWithoutMatch()
    {
        QVERIFY(openContacts());
        QVERIFY(waitFor([&] { return shown("contactTile_3") != nullptr; }));
        QQuickItem *search = h->find("contactSearch");
        h->click(search);
        for (char ch : {'z', 'z', 'z'})
            QTest::keyClick(h->window.get(), ch);
        QVERIFY(waitFor([&] { return shown("contactsEmpty") != nullptr; }));
        QCOMPARE(textIn("contactsEmpty", "hintText"), QString("没有匹配的联系人"));
        h->click(h->find("contactTab_关注"));
        QVERIFY(waitFor([&] { return search->property("text").toString().isEmpty(); })); // reset with the query
    }

    // The field always shows the query the list is filtered by: over a shell tab switch (the page is built
    // anew) the query stays and the field shows it; a category switch empties both.
    void theFieldShowsTheQueryOfTheList_data()
    {
        QTest::addColumn<bool>("shellTab");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("listed");
        QTest::newRow("another shell tab and back") << true << "12" << 1;
        QTest::newRow("another category and back") << false << "" << 4;
    }
    void theFieldShowsTheQueryOfTheList()
    {
        QFETCH(bool, shellTab);
        QFETCH(QString, text);
        QFETCH(int, listed);
        QVERIFY(openContacts());
        QVERIFY(waitFor([&] { return shown("contactTile_12") != nullptr; }));
        h->click(h->find("contactSearch"));
        for (char ch : {'1', '2'})
            QTest::keyClick(h->window.get(), ch);
        QVERIFY(waitFor([&] { return h->find("contactList")->property("count").toInt() == 1; }));
        if (shellTab) {
            QPointer<QQuickItem> before = h->find("contactsPage");
            ShellTabs::to().go(0);
            QVERIFY(waitFor([&] { return !before && h->find("feedPage") != nullptr; }));
            QVERIFY(openContacts());
        } else {
            h->click(h->find("contactTab_关注"));
            QVERIFY(waitFor([&] { return shown("contactsEmpty") != nullptr; }));
            h->click(h->find("contactTab_好友"));
        }
        QVERIFY(waitFor([&] { return shown("contactTile_12") != nullptr; }));
        QCOMPARE(textOf("contactSearch"), text);
        QVERIFY(waitFor([&] { return h->find("contactList")->property("count").toInt() == listed; }));
        QTest::qWait(50);
        QCOMPARE(h->find("contactList")->property("count").toInt(), listed);
    }

    // A keystroke in the search field removes the tiles that no longer match and keeps the others: the
    // tile of a friend listed before and after is the same item, not one made anew.
    void aKeystrokeKeepsTheTilesStillListed()
    {
        QVERIFY(openContacts());
        QVERIFY(waitFor([&] { return shown("contactTile_3") != nullptr && shown("contactTile_1") != nullptr; }));
        QPointer<QQuickItem> bob = h->find("contactTile_3");
        h->click(h->find("contactSearch"));
        QTest::keyClick(h->window.get(), 'b');
        QVERIFY(waitFor([&] { return h->find("contactList")->property("count").toInt() == 1; }));
        QTest::qWait(50);
        QVERIFY(bob);
        QCOMPARE(shown("contactTile_3"), bob.data());
        QTest::keyClick(h->window.get(), Qt::Key_Backspace);
        QVERIFY(waitFor([&] { return shown("contactTile_1") != nullptr && shown("contactTile_12") != nullptr; }));
        QTest::qWait(50);
        QVERIFY(bob);
        QCOMPARE(shown("contactTile_3"), bob.data());
    }

    void theNewFriendsBadge()
    {
        QVERIFY(openContacts());
        QQuickItem *row = h->find("newFriends");
        QVERIFY(!ModuleHarness::findIn(row, "badge")->isVisible());
        BadgeService::to().setCount(BadgeService::Kind::FriendRequests, 120);
        QVERIFY(waitFor([&] { return ModuleHarness::findIn(row, "badge")->isVisible(); }));
        QCOMPARE(ModuleHarness::findIn(row, "badgeText")->property("text").toString(), QString("120"));
    }

    // The dialog lists both sections and answers a request.
    void friendRequestsDialog()
    {
        social->received = FakeJson::array({FakeJson::object({{"id", 7}, {"senderId", 5}, {"senderName", "小王"}, {"status", "pending"}}),
                                            FakeJson::object({{"id", 8}, {"senderId", 6}, {"senderName", "老李"}, {"status", "accepted"}})});
        social->sent = FakeJson::array({FakeJson::object({{"id", 9}, {"receiverId", 11}, {"receiverName", "小K"}, {"status", "pending"}})});
        QVERIFY(openContacts());
        h->click(h->find("newFriends"));
        QVERIFY(waitFor([&] { return shown("requestTile_小王") != nullptr; }));
        QVERIFY(in("requestTile_小王", "requestAccept")->isVisible());
        QCOMPARE(textIn("requestTile_老李", "requestStatus"), QString("已通过"));
        QCOMPARE(textIn("requestTile_小K", "requestSubtitle"), QString("待通过"));
        snap("friend_requests_dialog");
        h->click(in("requestTile_小王", "requestAccept"));
        QVERIFY(waitFor([&] { return !shown("requestTile_小王"); }));
        QVERIFY(waitFor([&] { return in("newFriends", "badge")->isVisible() == false; }));
        h->click(h->find("requestsClose"));
        QVERIFY(waitFor([&] { return !shown("requestsRefresh"); }));
    }

    // Ids are 64-bit end to end: of two contacts and two friend requests whose ids a JS number reads alike
    // (2^53 + 3 as 2^53 + 4), the clicked contact is the one selected, shown and whose card opens, and the
    // accepted request goes out with its own id; ids above 2^31 and small ones the same.
    void idsAbove32And53BitsActOnTheirOwnPerson_data()
    {
        QTest::addColumn<qint64>("base");
        QTest::newRow("small") << qint64(1000);
        QTest::newRow("above 2^31") << qint64(3000000000);
        QTest::newRow("above 2^53") << qint64(9007199254740992);
    }
    void idsAbove32And53BitsActOnTheirOwnPerson()
    {
        QFETCH(qint64, base);
        const qint64 near = base + 4, far = base + 3; // above 2^53 a double holds far as near
        const QString farText = QString::number(far), nearText = QString::number(near);
        social->lists["/im/friends"] = FakeJson::array({SocialRoutes::contact(near, "近邻"), SocialRoutes::contact(far, "远方")});
        social->profiles.insert(near, SocialRoutes::profile(near, "近邻"));
        social->profiles.insert(far, SocialRoutes::profile(far, "远方"));
        social->received = FakeJson::array({FakeJson::object({{"id", near}, {"senderId", near}, {"senderName", "甲"}, {"status", "pending"}}),
                                            FakeJson::object({{"id", far}, {"senderId", far}, {"senderName", "乙"}, {"status", "pending"}})});
        QVERIFY(openContacts());
        QVERIFY(waitFor([&] { return shown("contactTile_" + farText) && shown("contactTile_" + nearText); }));
        h->click(h->find("contactTile_" + farText));
        QVERIFY(waitFor([&] { return shown("profilePane") != nullptr && textOf("paneName") == "远方"; }));
        QCOMPARE(textOf("paneId"), "ID：" + farText);
        QVERIFY(waitFor([&] { return h->find("contactTile_" + farText)->property("selected").toBool(); }));
        QVERIFY(!h->find("contactTile_" + nearText)->property("selected").toBool());

        h->click(h->find("newFriends"));
        QVERIFY(waitFor([&] { return shown("requestTile_乙") && shown("requestTile_甲"); }));
        h->click(in("requestTile_乙", "requestAccept"));
        QVERIFY(waitFor([&] { return fake->frameTexts().join("\n").contains("FRIEND_RESPONSE"); }));
        QString answered;
        for (const QString &frame : fake->frameTexts())
            if (frame.contains("FRIEND_RESPONSE"))
                answered = frame;
        QVERIFY2(answered.contains("\"requestId\":" + farText), qPrintable(answered));
        QVERIFY(waitFor([&] { return !shown("requestTile_乙"); }));
        QVERIFY(shown("requestTile_甲"));
        h->click(h->find("requestsClose"));
        QVERIFY(waitFor([&] { return !shown("requestsRefresh"); }));

        h->click(h->find("paneProfile"));
        QVERIFY(waitFor([&] { return !fake->requestsTo("/app/user/getUserInfo").isEmpty(); }));
        QCOMPARE(QUrlQuery(fake->requestsTo("/app/user/getUserInfo").last().query).queryItemValue("userId"), farText);
        QVERIFY(waitFor([&] {
            QObject *card = h->root()->findChild<QObject *>("profileDialog");
            return card && card->property("opened").toBool();
        }));
    }

    void emptyRequests()
    {
        QVERIFY(openContacts());
        h->click(h->find("newFriends"));
        QVERIFY(waitFor([&] { return shown("requestsEmpty") != nullptr; }));
    }

    // The card: spinner first, then the profile; its states by account.
    void theCardsStates_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("chat");
        QTest::addColumn<bool>("report");
        QTest::newRow("a user") << "" << 0 << "在线" << "" << true << true;
        QTest::newRow("cancelled account") << "userStatus" << 1 << "已注销" << "该用户已注销，无法聊天" << false << false;
        QTest::newRow("teenager mode") << "teenagerMode" << 1 << "在线" << "对方开启了青少年模式，无法私聊" << false << true;
    }
    void theCardsStates()
    {
        QFETCH(QString, key);
        QFETCH(int, value);
        QFETCH(QString, status);
        QFETCH(QString, notice);
        QFETCH(bool, chat);
        QFETCH(bool, report);
        FakeJson p = SocialRoutes::profile(5, "小五");
        if (!key.isEmpty())
            p[key.toStdString()] = value;
        social->profiles.insert(5, p);
        social->delayMs["/app/user/getUserInfo"] = 300;
        ProfileCards::instance().showProfileDialog(5);
        QVERIFY(waitFor([&] { return shown("profileSpinner") != nullptr; }));
        QVERIFY(!shown("profileBody"));
        QVERIFY(waitFor([&] { return shown("profileBody") != nullptr; }));
        QCOMPARE(textOf("profileName"), QString("小五"));
        QCOMPARE(textIn("profileStatus", "chipText"), status);
        QCOMPARE(shown("profileNotice") != nullptr, !notice.isEmpty());
        if (!notice.isEmpty())
            QCOMPARE(textOf("profileNoticeText"), notice);
        QCOMPARE(h->find("profileChat")->isEnabled(), chat);
        QCOMPARE(h->find("profileReport")->isEnabled(), report);
        QVERIFY(h->find("profileFollow")->isEnabled());
        QCOMPARE(in("profileAvatar", "onlineDot")->isVisible(), key != "userStatus");
        snap("profile_card_" + QString(QTest::currentDataTag()).replace(' ', '_'));
    }

    void aFailedCardOffersRetry()
    {
        ProfileCards::instance().showProfileDialog(77); // unknown
        QVERIFY(waitFor([&] { return shown("profileFailure") != nullptr; }));
        QCOMPARE(textIn("profileFailure", "hintText"), QString("资料加载失败"));
        social->profiles.insert(77, SocialRoutes::profile(77, "七七"));
        h->click(in("profileFailure", "hintAction"));
        QVERIFY(waitFor([&] { return shown("profileBody") != nullptr; }));
        QCOMPARE(textOf("profileName"), QString("七七"));
    }

    // The report form closes only with a valid reason; "其他" asks for the text.
    void theReportForm()
    {
        social->profiles.insert(5, SocialRoutes::profile(5, "小五"));
        ProfileCards::instance().showProfileDialog(5);
        QVERIFY(waitFor([&] { return shown("profileBody") != nullptr; }));
        h->click(h->find("profileReport"));
        QVERIFY(waitFor([&] { return shown("reportTitle") != nullptr; }));
        QCOMPARE(textOf("reportTitle"), QString("举报 小五"));
        h->click(h->find("reportSubmit"));
        QTest::qWait(100);
        QVERIFY(shown("reportTitle")); // nothing chosen
        QVERIFY(!shown("reportOther"));
        h->click(h->find("reason_其他"));
        QVERIFY(waitFor([&] { return shown("reportOther") != nullptr; }));
        snap("report_dialog");
        h->click(h->find("reportSubmit"));
        QTest::qWait(100);
        QVERIFY(shown("reportTitle")); // "其他" without a text
        h->click(h->find("reason_广告营销"));
        h->click(h->find("reportSubmit"));
        QVERIFY(waitFor([&] { return !shown("reportTitle"); }));
        QVERIFY(waitFor([&] { return fake->requestsTo("/app/dynamic/report").size() == 1; }));
        QCOMPARE(QString::fromStdString(fake->requestsTo("/app/dynamic/report").first().json().value("reportReason", std::string())),
                 QString("广告营销"));
        QVERIFY(shown("profileBody")); // the card stays
    }

    // Names and signatures made of markup show as the characters they are in the list and the pane; local,
    // share and inline avatars load nothing, and the file the markup names is never opened.
    void serverTextIsShownAsText()
    {
        HostileText hostile(env->home());
        FakeJson markup = SocialRoutes::contact(21, hostile.imageMarkup, true, 0, hostile.fileUrl);
        markup["slogan"] = hostile.imageMarkup.toStdString();
        social->lists["/im/friends"] = FakeJson::array({markup, SocialRoutes::contact(22, hostile.boldMarkup, false, 0, hostile.shareUrl),
                                                        SocialRoutes::contact(23, hostile.sharePath, false, 0, hostile.dataUrl)});
        QVERIFY(openContacts());
        QVERIFY(waitFor([&] { return shown("contactTile_23") != nullptr; }));
        QCOMPARE(textIn("contactTile_21", "tileName"), hostile.imageMarkup);
        QCOMPARE(textIn("contactTile_22", "tileName"), hostile.boldMarkup);
        QCOMPARE(textIn("contactTile_23", "tileName"), hostile.sharePath);
        h->click(h->find("contactTile_21"));
        QVERIFY(waitFor([&] { return shown("profilePane") != nullptr; }));
        QCOMPARE(textOf("paneName"), hostile.imageMarkup);
        QTest::qWait(200); // images that would load have started to
        QCOMPARE(hostile.markupShown(h->scene()), QStringList());
        QCOMPARE(HostileText::localImages(h->scene()), QStringList());
        QVERIFY(!hostile.secretOpened());
        snap("contacts_markup_names");
    }
};

QVL_TEST_MAIN(SocialScreensTest)
#include "social_screens_test.moc"
