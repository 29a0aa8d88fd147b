// Protects what one session leaves to the next, with the real module offscreen against the backend fake:
// a sign-out (the mine tab's "退出登录" or a forced logout) removes the shell's route, and the next sign-in,
// as another user or as the same one, shows that user's own data on every tab and nothing of the last
// session: the rail's badges, the chat list, "新的朋友", the mine card and lists, the notices and the feed.
// Also the chat badge, which counts from the shell's first frame, before the chat tab is ever opened.
#include "app/shell_tabs.h"
#include "backend_fake.h"
#include "core/navigator.h"
#include "core/session_bootstrap.h"
#include "fake_conversations.h"
#include "fake_shop.h"
#include "feed_backend.h"
#include "features/auth/auth_controllers.h"
#include "features/chat/chat_controller.h"
#include "features/contacts/friend_requests_controller.h"
#include "features/mine/mine_controller.h"
#include "module_harness.h"
#include "shared/services/badge_service.h"
#include "shared/services/chat_local_cache.h"
#include "shared/services/netty_web_socket_service.h"
#include "shared/services/registry.h"
#include "shared/services/session_kick_handler.h"
#include "shared/services/storage_service.h"
#include "social_backend.h"
#include "social_routes.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QTest>
#include <functional>

#include <QCoro/QCoroTask>

using namespace qvl;
using namespace qvl::test;

namespace {

struct User {
    qint64 id;
    QString name;
    QString token;
    QString phone;
};
const User kAlan{100, QStringLiteral("阿兰"), QStringLiteral("tok-alan"), QStringLiteral("13800000001")};
const User kBella{200, QStringLiteral("贝拉"), QStringLiteral("tok-bella"), QStringLiteral("13800000002")};

} // namespace

class SessionChangeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<BackendFake> fake;
    std::unique_ptr<FakeConversations> im;
    std::unique_ptr<SocialRoutes> people;
    std::unique_ptr<SocialBackend> notices;
    std::unique_ptr<FeedBackend> feed;
    std::unique_ptr<FakeShop> own;
    std::unique_ptr<ModuleHarness> h;
    // The backend refuses these sessions (the envelope's code 401).
    QStringList refused;

    static const User &userOf(const QString &token) { return token == kBella.token ? kBella : kAlan; }
    static QString tokenOf(const RecordedRequest &r)
    {
        return QString::fromUtf8(r.header("Authorization")).remove(QStringLiteral("Bearer ")).trimmed();
    }

    // The backend's data of one user, in place of the other's: Alan has unread chats, notices, two friend
    // requests waiting and three posts of his own; Bella has one read chat and nothing else.
    void serve(const User &u)
    {
        const bool alan = u.id == kAlan.id;
        im->setConversations(alan ? QList<FakeJson>{FakeConversations::single(u.id, 11, "小雨", 3),
                                                    FakeConversations::single(u.id, 12, "老周", 2)}
                                  : QList<FakeJson>{FakeConversations::single(u.id, 21, "阿杰")});
        notices = std::make_unique<SocialBackend>(*fake); // a new list of notices, the same routes
        if (alan) {
            notices->addNotice(2, "FOLLOW", false, {}, u.id, "新的关注", "小雨关注了你");
            notices->addNotice(2, "FOLLOW", false, {}, u.id, "新的关注", "老周关注了你");
        }
        people->received = FakeJson::array();
        if (alan)
            for (qint64 from : {31, 32})
                people->received.push_back(FakeJson{{"id", from}, {"senderId", from}, {"receiverId", u.id},
                                                    {"senderName", "申请人" + std::to_string(from)}, {"status", "pending"}});
        own->profile = FakeJson{{"userId", u.id}, {"nickname", u.name.toStdString()}, {"avatar", ""}, {"sex", "1"},
                                {"birthday", ""}, {"slogan", ""}};
        own->posts.clear();
        own->addPosts(1, alan ? 3 : 2, alan ? 1 : 501, true);
        feed->posts.clear();
        for (qint64 id : alan ? QList<qint64>{1, 2} : QList<qint64>{601})
            feed->posts.append(FeedBackend::post(id, (alan ? "阿兰的首页 " : "贝拉的首页 ") + QString::number(id)));
    }

    // Starts the module with a stored session of the user (and, when asked, the user id a former run
    // stored beside it).
    bool start(const User &u, bool storedUserId = false)
    {
        QDir().mkpath(env->supportDir());
        QFile token(env->supportDir() + "/session.token");
        if (!token.open(QIODevice::WriteOnly))
            return false;
        token.write(u.token.toUtf8());
        token.close();
        if (storedUserId) {
            QDir().mkpath(env->documentsDir());
            QFile store(env->documentsDir() + "/qvl_store.json");
            if (!store.open(QIODevice::WriteOnly))
                return false;
            store.write(QByteArray("{\"user_id\":") + QByteArray::number(u.id) + "}");
            store.close();
        }
        h = std::make_unique<ModuleHarness>(*env);
        h->baseUrl = fake->baseUrl();
        h->wsUrl = fake->wsUrl();
        if (!h->start() || !h->showAndWaitForFrame())
            return false;
        // A refused session may leave the shell before a look finds it: the sign-in page then shows.
        return waitFor([&] { return h->find("appShell") != nullptr || (storedUserId && onSignInPage()); });
    }
    bool authenticated() const
    {
        auto *ws = Registry::find<NettyWebSocketService>();
        return ws && ws->connectionState() == WsConnectionState::authenticated;
    }
    bool onSignInPage() const { return h->find("loginPage") && !h->find("appShell"); }

    // Signs in on the sign-in page with phone number and code, as the development entry does.
    bool signIn(const User &u)
    {
        if (!waitFor([&] { return onSignInPage(); }))
            return false;
        LoginController *form = AuthControllers::create(nullptr, nullptr)->smsLogin();
        form->setPhone(u.phone);
        form->setCode("1234");
        form->setAgreed(true);
        form->login();
        return waitFor([&] { return h->find("appShell") != nullptr; }, 10000) &&
               waitFor([&] { return authenticated(); }, 10000);
    }
    // The mine tab's "退出登录", confirmed.
    bool logOutFromTheMineTab()
    {
        ShellTabs::to().go(3);
        QQuickItem *row = nullptr;
        if (!waitFor([&] { return (row = shown("menuLogout")) != nullptr; }))
            return false;
        h->click(row);
        QObject *dialog = h->root()->findChild<QObject *>("logoutConfirm");
        QQuickItem *yes = nullptr;
        if (!dialog || !waitFor([&] { return dialog->property("opened").toBool() && (yes = shown("logoutYes")); }))
            return false;
        h->click(yes);
        return waitFor([&] { return onSignInPage(); });
    }

    QQuickItem *shown(const QString &name) const
    {
        QQuickItem *item = h->find(name);
        return item && item->isVisible() ? item : nullptr;
    }
    QString text(const QString &name) const
    {
        QQuickItem *item = h->find(name);
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }
    // The badge of a rail entry or of a contacts-tab row; "" when none shows.
    QString badgeOf(const QString &holder) const
    {
        QQuickItem *item = h->find(holder);
        if (!item)
            return "<no " + holder + ">";
        QQuickItem *badge = ModuleHarness::findIn(item, "badge");
        if (!badge || !badge->isVisible())
            return "";
        return ModuleHarness::findIn(item, "badgeText")->property("text").toString();
    }
    // The texts of every item of that name below the holder, sorted.
    QStringList textsIn(const QString &holder, const QString &name) const
    {
        QStringList out;
        QQuickItem *root = h->find(holder);
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (item->objectName() == name && item->isVisible())
                out << item->property("text").toString();
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        if (root)
            walk(root);
        out.sort();
        return out;
    }
    bool tabShows(int tab, const QString &page)
    {
        ShellTabs::to().go(tab);
        return waitFor([&] { return shown(page) != nullptr; });
    }
    static QStringList postTexts(const QString &prefix, const QList<qint64> &ids)
    {
        QStringList out;
        for (qint64 id : ids)
            out << prefix + QString::number(id);
        out.sort();
        return out;
    }

    // What the shell shows of a user on every tab right after the sign-in (Alan: his unread counts and his
    // two friend requests from the first frame, no dialog opened).
    void checkEveryTabShows(const User &u)
    {
        const bool alan = u.id == kAlan.id;
        QVERIFY2(waitFor([&] { return badgeOf("nav_聊天") == (alan ? "5" : ""); }), qPrintable(badgeOf("nav_聊天")));
        QVERIFY2(waitFor([&] { return badgeOf("nav_通知") == (alan ? "2" : ""); }), qPrintable(badgeOf("nav_通知")));

        QVERIFY(tabShows(0, "feedPage"));
        const QStringList feedPosts = alan ? postTexts("阿兰的首页 ", {1, 2}) : postTexts("贝拉的首页 ", {601});
        QVERIFY2(waitFor([&] { return textsIn("feedList", "cardContent") == feedPosts; }),
                 qPrintable(textsIn("feedList", "cardContent").join('|')));

        QVERIFY(tabShows(1, "chatPage"));
        const QString mine = FakeConversations::singleId(u.id, alan ? 11 : 21);
        const QString theirs = FakeConversations::singleId(kAlan.id + kBella.id - u.id, alan ? 21 : 11);
        QVERIFY(waitFor([&] { return shown("tile_" + mine) != nullptr; }));
        QVERIFY(!h->find("tile_" + theirs));
        QCOMPARE(h->find("conversationList")->property("count").toInt(), alan ? 2 : 1);

        QVERIFY(tabShows(2, "contactsPage"));
        QVERIFY(waitFor([&] { return h->find("newFriends") != nullptr; }));
        QVERIFY2(waitFor([&] { return badgeOf("newFriends") == (alan ? "2" : ""); }), qPrintable(badgeOf("newFriends")));

        QVERIFY(tabShows(3, "minePage"));
        QVERIFY2(waitFor([&] { return text("mineName") == u.name; }), qPrintable(text("mineName")));
        QCOMPARE(text("mineId"), "ID：" + QString::number(u.id));
        const QStringList ownPosts = alan ? postTexts("动态 ", {1, 2, 3}) : postTexts("动态 ", {501, 502});
        QVERIFY2(waitFor([&] { return textsIn("minePosts", "cardContent") == ownPosts; }),
                 qPrintable(textsIn("minePosts", "cardContent").join('|')));

        QVERIFY(tabShows(4, "noticePage"));
        if (alan) {
            QVERIFY(waitFor([&] { return shown("notice_1") && shown("notice_2"); }));
            QCOMPARE(h->find("noticeList")->property("count").toInt(), 2);
        } else {
            QVERIFY(waitFor([&] { return shown("noticeEmpty") != nullptr; }));
        }
        QVERIFY(tabShows(5, "settingsPage"));
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        fake = std::make_unique<BackendFake>();
        QVERIFY(fake->start());
        im = std::make_unique<FakeConversations>(*fake);
        people = std::make_unique<SocialRoutes>(*fake);
        feed = std::make_unique<FeedBackend>(*fake);
        own = std::make_unique<FakeShop>(*fake); // after the people routes: its profile is the mine card's
        refused.clear();
        fake->route("GET", "/app/user/getInfo", [this](const RecordedRequest &r) {
            const QString token = tokenOf(r);
            if (refused.contains(token))
                return FakeReply::json(FakeJson{{"code", 401}, {"msg", "登录已失效"}});
            const User &u = userOf(token);
            return FakeReply::ok({{"userId", u.id}, {"userName", u.name.toStdString()}, {"avatar", ""}});
        });
        fake->route("POST", "/app/user/login", [](const RecordedRequest &r) {
            const FakeJson body = r.json();
            const std::string phone = body.is_object() ? body.value("username", std::string()) : std::string();
            const User &u = QString::fromStdString(phone) == kBella.phone ? kBella : kAlan;
            return FakeReply::ok(FakeJson{{"token", u.token.toStdString()}});
        });
        fake->route("POST", "/app/user/logout", FakeReply::ok());
        serve(kAlan);
    }
    void cleanup()
    {
        h.reset();
        own.reset();
        feed.reset();
        notices.reset();
        people.reset();
        im.reset();
        fake.reset();
        env.reset();
    }

    // The chat entry's badge counts from the shell's first frame, with the chat tab never opened, and
    // follows the list as new messages come in.
    void theChatBadgeCountsBeforeTheChatTabOpens()
    {
        QVERIFY(start(kAlan));
        QCOMPARE(ShellTabs::to().index(), 0);
        QVERIFY2(waitFor([&] { return badgeOf("nav_聊天") == "5"; }), qPrintable(badgeOf("nav_聊天")));
        QVERIFY(!h->find("chatPage"));
        QVERIFY(waitFor([&] { return authenticated(); }));
        im->conversations[1]["unreadCount"] = 4;
        QVERIFY(fake->push(FakeConversations::chatFrame("m-new", 12, kAlan.id, "在吗")));
        QVERIFY2(waitFor([&] { return badgeOf("nav_聊天") == "7"; }), qPrintable(badgeOf("nav_聊天")));
        QVERIFY(!h->find("chatPage"));
        QCOMPARE(ShellTabs::to().index(), 0);
    }

    // A request pushed over the realtime connection shows its toast and joins the count with the dialog
    // never opened: the friend requests live with the shell.
    void aPushedFriendRequestShowsBeforeTheDialogOpens()
    {
        QVERIFY(start(kAlan));
        QVERIFY(waitFor([&] { return authenticated(); }));
        QVERIFY(tabShows(2, "contactsPage"));
        QVERIFY2(waitFor([&] { return badgeOf("newFriends") == "2"; }), qPrintable(badgeOf("newFriends")));
        people->received.push_back(FakeJson{{"id", 33}, {"senderId", 33}, {"receiverId", kAlan.id},
                                            {"senderName", "申请人33"}, {"status", "pending"}});
        QVERIFY(fake->push(FakeJson{{"type", "FRIEND_APPLY_NOTIFY"}, {"data", {{"requestId", 33}}}}));
        QVERIFY(waitFor([&] {
            QQuickItem *toast = h->find("toastMessage");
            return toast && toast->property("text").toString() == "收到新的好友申请";
        }));
        QVERIFY2(waitFor([&] { return badgeOf("newFriends") == "3"; }), qPrintable(badgeOf("newFriends")));
        QObject *dialog = h->root()->findChild<QObject *>("friendRequestsDialog");
        QVERIFY(!dialog || !dialog->property("visible").toBool());
    }

    // Sign-out through the mine tab, then a sign-in: every tab shows the new session's own data, and the
    // "新的朋友" count of the last session is gone with its route.
    void signingOutAndInAgainShowsOnlyTheNewSession_data()
    {
        QTest::addColumn<bool>("anotherUser");
        QTest::newRow("as another user") << true;
        QTest::newRow("as the same user") << false;
    }
    void signingOutAndInAgainShowsOnlyTheNewSession()
    {
        QFETCH(bool, anotherUser);
        QVERIFY(start(kAlan));
        QVERIFY(waitFor([&] { return authenticated(); }));
        checkEveryTabShows(kAlan);
        if (QTest::currentTestFailed())
            return;
        // The friend requests load with the shell; their count is the "新的朋友" badge, and the dialog shows them.
        QVERIFY(tabShows(2, "contactsPage"));
        QVERIFY2(waitFor([&] { return badgeOf("newFriends") == "2"; }), qPrintable(badgeOf("newFriends")));
        h->click(h->find("newFriends"));
        QVERIFY(Registry::find<FriendRequestsController>());
        QObject *requests = h->root()->findChild<QObject *>("friendRequestsDialog");
        QVERIFY(requests && waitFor([&] { return shown("requestsClose") != nullptr; }));
        h->click(h->find("requestsClose"));
        QVERIFY(waitFor([&] { return !requests->property("visible").toBool(); }));

        QPointer<ChatController> chat = Registry::find<ChatController>();
        QPointer<MineController> mine = Registry::find<MineController>();
        QPointer<FriendRequestsController> friendRequests = Registry::find<FriendRequestsController>();
        QVERIFY(chat && mine && friendRequests);
        QVERIFY(logOutFromTheMineTab());
        // The shell's route leaves the look-up at once, and its controllers are deleted a turn later.
        QVERIFY(!Registry::find<ChatController>() && !Registry::find<MineController>() &&
                !Registry::find<FriendRequestsController>());
        QVERIFY(waitFor([&] { return !chat && !mine && !friendRequests; }));
        BadgeService &badges = BadgeService::to();
        QCOMPARE(badges.count(BadgeService::Kind::FriendRequests), 0);
        QCOMPARE(badges.count(BadgeService::Kind::ChatUnread), 0);
        QCOMPARE(badges.count(BadgeService::Kind::NoticeUnread), 0);

        const User &next = anotherUser ? kBella : kAlan;
        serve(next);
        const int generation = SessionEvents::instance().generation();
        QVERIFY(signIn(next));
        QVERIFY(waitFor([&] { return SessionEvents::instance().generation() > generation; }));
        QCOMPARE(ShellTabs::to().index(), 3); // the tab last shown
        checkEveryTabShows(next);
    }

    // A forced logout ends the session as a logout does: the same user signing in again is a new session,
    // and the notices list loads beside its badge instead of staying empty.
    void afterAForcedLogoutTheSameUserGetsTheNoticesBack_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("kicked by the server") << "kick";
        QTest::newRow("HTTP 401") << "401";
        QTest::newRow("stored session refused at start-up") << "refused";
    }
    void afterAForcedLogoutTheSameUserGetsTheNoticesBack()
    {
        QFETCH(QString, how);
        if (how == "refused") {
            refused << kAlan.token;
            QVERIFY(start(kAlan, true));
            QVERIFY(waitFor([&] { return onSignInPage(); }, 10000));
            refused.clear();
        } else {
            QVERIFY(start(kAlan));
            QVERIFY(waitFor([&] { return authenticated(); }));
            QVERIFY(tabShows(4, "noticePage"));
            QVERIFY(waitFor([&] { return shown("notice_1") && shown("notice_2"); }));
            if (how == "kick") {
                QVERIFY(fake->push(FakeJson{{"type", "FORCE_LOGOUT"}, {"reason", "device_conflict"}, {"errorMsg", "账号已在另一台设备登录"}}));
            } else {
                fake->route("GET", "/im/conversations", FakeReply::json(FakeJson{{"code", 401}, {"msg", "Unauthorized"}}, 401));
                QVERIFY(fake->push(FakeConversations::chatFrame("m-new", 12, kAlan.id, "在吗")));
            }
            QVERIFY(waitFor([&] { return onSignInPage(); }, 10000));
            QVERIFY(!StorageService::to().isLoggedIn());
            QCOMPARE(BadgeService::to().count(BadgeService::Kind::NoticeUnread), 0);
            serve(kAlan); // the conversations answer again
        }
        const int generation = SessionEvents::instance().generation();
        QVERIFY(waitFor([] { return SessionKickHandler::instance().noticeVisible(); }));
        h->click(h->find("kickNoticeButton"));
        QVERIFY(waitFor([] { return !SessionKickHandler::instance().noticeVisible(); }));

        QVERIFY(signIn(kAlan));
        // The same user again is a new session: everything that follows the generation loads anew.
        QVERIFY(waitFor([&] { return SessionEvents::instance().generation() > generation; }));
        QVERIFY(tabShows(4, "noticePage"));
        QVERIFY(waitFor([&] { return badgeOf("nav_通知") == "2"; }));
        QVERIFY(waitFor([&] { return shown("notice_1") && shown("notice_2"); }));
        QVERIFY(!shown("noticeEmpty"));
        QCOMPARE(h->find("noticeList")->property("count").toInt(), 2);
    }

    // "退出登录" asks first; "取消" keeps the session. Confirmed, it ends on the sign-in page with nothing of
    // the user left: no session in the store, an empty chat cache, no badges, no controller of the shell.
    void logoutFromTheMineTab()
    {
        QVERIFY(start(kAlan));
        QVERIFY(waitFor([&] { return authenticated(); }));
        QVERIFY(waitFor([&] { return badgeOf("nav_聊天") == "5" && badgeOf("nav_通知") == "2"; }));
        QVERIFY(waitFor([] { return StorageService::to().chatCacheOwner().has_value(); }));
        QVERIFY(waitFor([] { return !QCoro::waitFor(ChatLocalCache::to().getCachedConversations()).isEmpty(); }));

        QVERIFY(tabShows(3, "minePage"));
        QQuickItem *row = nullptr;
        QVERIFY(waitFor([&] { return (row = shown("menuLogout")) != nullptr; }));
        QCOMPARE(row->property("caption").toString(), QString("退出登录"));
        h->click(row);
        QObject *dialog = h->root()->findChild<QObject *>("logoutConfirm");
        QVERIFY(dialog);
        QVERIFY(waitFor([&] { return dialog->property("opened").toBool(); }));
        QCOMPARE(dialog->property("title").toString(), QString("退出登录"));
        // A card like every other dialog: rounded, with the cards' border.
        auto *card = dialog->property("background").value<QQuickItem *>();
        QVERIFY(card);
        QCOMPARE(card->property("border").value<QObject *>()->property("color").value<QColor>(), QColor("#24405E"));
        QCOMPARE(card->property("border").value<QObject *>()->property("width").toReal(), 1.0);
        h->click(h->find("logoutCancel"));
        QVERIFY(waitFor([&] { return !dialog->property("visible").toBool(); }));
        QTest::qWait(100);
        QVERIFY(h->find("appShell"));
        QVERIFY(fake->requestsTo("/app/user/logout").isEmpty());
        QVERIFY(StorageService::to().isLoggedIn());

        QPointer<ChatController> chat = Registry::find<ChatController>();
        QPointer<MineController> mine = Registry::find<MineController>();
        QVERIFY(chat && mine);
        QVERIFY(logOutFromTheMineTab());
        QVERIFY(waitFor([&] { return fake->requestsTo("/app/user/logout").size() == 1; }));
        QVERIFY(!StorageService::to().isLoggedIn());
        QVERIFY(!QFile::exists(env->supportDir() + "/session.token"));
        QCOMPARE(StorageService::to().userId(), std::optional<qint64>());
        QVERIFY(QCoro::waitFor(ChatLocalCache::to().getCachedConversations()).isEmpty());
        QCOMPARE(SessionEvents::instance().lastUserId(), 0);
        QVERIFY(!authenticated());
        // Out of the look-up at once, deleted a turn later, and their counts with them.
        QVERIFY(!Registry::find<ChatController>() && !Registry::find<MineController>());
        QVERIFY(waitFor([&] { return !chat && !mine; }));
        BadgeService &badges = BadgeService::to();
        QCOMPARE(badges.count(BadgeService::Kind::ChatUnread), 0);
        QCOMPARE(badges.count(BadgeService::Kind::NoticeUnread), 0);
        QCOMPARE(badges.count(BadgeService::Kind::FriendRequests), 0);
        h->window->grabWindow().save(QCoreApplication::applicationDirPath() + "/../session_signed_out.png");
    }
};

QVL_TEST_MAIN(SessionChangeTest)
#include "session_change_test.moc"
