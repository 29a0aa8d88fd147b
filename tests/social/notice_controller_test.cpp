// Protects the notices controller over the backend fake on 127.0.0.1: the counts of every category at
// start, at each authentication and from the NOTICE_UNREAD push, the badge that follows their total, the
// list with its paging, cache and folded reloads, answers for another category dropped, read marks one by
// one and per category, and nothing of a user left after sign-out, forced logout or a new session user.
#include "backend_fake.h"
#include "core/navigator.h"
#include "core/session_bootstrap.h"
#include "fake_messenger.h"
#include "features/notice/notice_controller.h"
#include "model_tester.h"
#include "shared/services/auth_guard.h"
#include "shared/services/badge_service.h"
#include "shared/services/chat_local_cache.h"
#include "shared/services/netty_web_socket_service.h"
#include "shared/services/platform_channel.h"
#include "shared/services/registry.h"
#include "shared/services/request_service.h"
#include "shared/services/session_kick_handler.h"
#include "shared/services/storage_service.h"
#include "shared/services/toast.h"
#include "shared/utils/log.h"
#include "social_backend.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QTest>
#include <QUrlQuery>

using namespace qvl;
using namespace qvl::test;

namespace {
// Types of the list request by category, in column order.
const QList<int> kTypes{2, 3, 7, 4, 6};
} // namespace

class NoticeControllerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<BackendFake> fake;
    std::unique_ptr<SocialBackend> social;
    FakeMessenger messenger;
    NettyWebSocketService *ws = nullptr;
    NoticeController *c = nullptr;

    int listRequests(int type, int pageNum = 0, int pageSize = 0) const
    {
        int n = 0;
        for (const RecordedRequest &r : fake->requestsTo("/app/announcement/noticeList")) {
            const QUrlQuery q(r.query);
            if (q.queryItemValue("type").toInt() == type && (!pageNum || q.queryItemValue("pageNum").toInt() == pageNum) &&
                (!pageSize || q.queryItemValue("pageSize").toInt() == pageSize))
                ++n;
        }
        return n;
    }
    int listRequestCount() const { return int(fake->requestsTo("/app/announcement/noticeList").size()); }
    bool authenticateAs(qint64 user)
    {
        StorageService::to().saveUserId(user);
        StorageService::to().saveToken("tok");
        ws->disconnect();
        ws->connect();
        return waitFor([&] { return ws->connectionState() == WsConnectionState::authenticated; }) &&
               (QTest::qWait(50), true);
    }
    // The controller registered as at start-up, signed in or not.
    void startController(bool signedIn)
    {
        if (signedIn) {
            StorageService::to().saveUserId(7);
            StorageService::to().saveToken("tok");
        }
        SessionEvents::start();
        c = Registry::put<NoticeController>(new NoticeController, true);
        c->onInit();
    }
    bool settled()
    {
        // Every request answered and its coroutine resumed.
        return waitFor([&] { return !c->loading(); }) && (QTest::qWait(80), true);
    }
    qint64 badge() const { return BadgeService::to().count(BadgeService::Kind::NoticeUnread); }
    QList<qint64> listedIds() const
    {
        QList<qint64> ids;
        for (const UserNotice &n : c->notices()->rows())
            ids << n.id;
        return ids;
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        fake = std::make_unique<BackendFake>();
        QVERIFY(fake->start());
        social = std::make_unique<SocialBackend>(*fake);
        messenger.installDefaultPlugins();
        PlatformChannel::setMessenger(&messenger);
        Registry::putAsync<StorageService>(false, env->documentsDir(), env->supportDir());
        Registry::putAsync<ChatLocalCache>(true, env->supportDir());
        QVERIFY(waitFor([] { return Registry::isRegistered<ChatLocalCache>(); }));
        RequestService::instance().init(fake->baseUrl());
        Registry::put<AuthGuard>(new AuthGuard, true);
        ws = Registry::put<NettyWebSocketService>(new NettyWebSocketService(fake->wsUrl()), true);
        Navigator::instance().start("/");
        ToastHost::instance().setMounted(true);
    }
    void cleanup()
    {
        c = nullptr;
        TestEnv::resetAppState();
        PlatformChannel::setMessenger(nullptr);
        social.reset();
        fake.reset();
        env.reset();
    }

    void signedOutAtStartNothingLoadsUntilAuthentication()
    {
        social->addNotices(7, "LIKE", 3);
        LogCapture log;
        startController(false);
        QTest::qWait(100);
        QVERIFY(log.contains("🔔 [NoticeController] 未登录，跳过未读数与列表的初始加载"));
        QCOMPARE(listRequestCount(), 0);
        QVERIFY(authenticateAs(7));
        // The recount of every category (page 1 of 50 rows); signing in is also a new session user, which
        // loads the list of the category on screen.
        QVERIFY(waitFor([&] { return c->countOf(NoticeTab::like) == 3; }));
        QVERIFY(settled());
        for (int type : kTypes)
            QVERIFY(listRequests(type, 1, 50) >= 1);
        QCOMPARE(listRequests(2, 1, 20), 1);
        QCOMPARE(badge(), 3);
    }

    void countsAreTheUnreadOfTheNewest50_data()
    {
        QTest::addColumn<QList<int>>("unread"); // per category, column order
        QTest::addColumn<QList<int>>("read");
        QTest::addColumn<QList<int>>("counted");
        QTest::newRow("mixed") << QList<int>{2, 0, 1, 0, 4} << QList<int>{1, 5, 0, 0, 1} << QList<int>{2, 0, 1, 0, 4};
        QTest::newRow("73 unread likes count 50") << QList<int>{0, 0, 73, 0, 0} << QList<int>{0, 0, 0, 0, 0}
                                                   << QList<int>{0, 0, 50, 0, 0};
        QTest::newRow("none") << QList<int>{0, 0, 0, 0, 0} << QList<int>{3, 3, 3, 3, 3} << QList<int>{0, 0, 0, 0, 0};
    }
    void countsAreTheUnreadOfTheNewest50()
    {
        QFETCH(QList<int>, unread);
        QFETCH(QList<int>, read);
        QFETCH(QList<int>, counted);
        for (int i = 0; i < kTypes.size(); ++i) {
            for (int k = 0; k < read[i]; ++k)
                social->addNotice(kTypes[i], "FOLLOW", true);
            social->addNotices(kTypes[i], "FOLLOW", unread[i]);
        }
        startController(true);
        QVERIFY(waitFor([&] { return listRequestCount() == 6; })); // five counts and the first page
        QVERIFY(settled());
        qint64 total = 0;
        for (int i = 0; i < kTypes.size(); ++i) {
            QCOMPARE(c->countOf(NoticeDisplay::tabs()[i]), qint64(counted[i]));
            total += counted[i];
        }
        QCOMPARE(c->totalUnread(), total);
        QCOMPARE(badge(), total);
        QCOMPARE(listRequests(2, 1, 20), 1);
    }

    void theUnreadPushSetsOneCounter_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QByteArray>("count"); // JSON; empty: left out
        QTest::addColumn<int>("tab");          // -1: nothing changes
        QTest::addColumn<int>("expected");
        QTest::newRow("like 73 sets, not caps") << "LIKE" << QByteArray("73") << int(NoticeTab::like) << 73;
        QTest::newRow("fans in lower case") << "fans" << QByteArray("4") << int(NoticeTab::follow) << 4;
        QTest::newRow("real truncated") << "COMMENT" << QByteArray("5.9") << int(NoticeTab::comment) << 5;
        QTest::newRow("negative is 0") << "COLLECT" << QByteArray("-2") << int(NoticeTab::collect) << 0;
        QTest::newRow("missing is 0") << "ORDER" << QByteArray() << int(NoticeTab::order) << 0;
        QTest::newRow("text count dropped") << "LIKE" << QByteArray("\"9\"") << -1 << 0;
        QTest::newRow("unknown code") << "SYSTEM" << QByteArray("9") << -1 << 0;
    }
    void theUnreadPushSetsOneCounter()
    {
        QFETCH(QString, code);
        QFETCH(QByteArray, count);
        QFETCH(int, tab);
        QFETCH(int, expected);
        for (int type : kTypes)
            social->addNotices(type, "FOLLOW", 2); // every counter starts at 2
        startController(true);
        QVERIFY(authenticateAs(7));
        QVERIFY(waitFor([&] { return c->totalUnread() == 10; }));
        QVERIFY(settled());
        const int before = listRequestCount();
        QVERIFY(social->pushUnread(code, count.isEmpty() ? FakeJson(FakeJson::value_t::discarded) : FakeJson::parse(count.toStdString())));
        QTest::qWait(150);
        for (NoticeTab t : NoticeDisplay::tabs())
            QCOMPARE(c->countOf(t), int(t) == tab ? qint64(expected) : 2);
        QCOMPARE(badge(), c->totalUnread());
        // Only a push for the category on screen (follow) reloads the list.
        QCOMPARE(listRequestCount() - before, tab == int(NoticeTab::follow) ? 1 : 0);
    }

    void loadsDuringALoadFoldIntoOne()
    {
        social->addNotices(2, "FOLLOW", 3);
        social->listDelayMs[2] = 300;
        startController(true);
        QVERIFY(waitFor([&] { return listRequests(2, 1, 20) == 1; }));
        c->load();
        c->load();
        c->load();
        QVERIFY(waitFor([&] { return listRequests(2, 1, 20) == 2; }));
        QVERIFY(settled());
        QTest::qWait(400);
        QCOMPARE(listRequests(2, 1, 20), 2);
        QCOMPARE(c->notices()->count(), 3);
    }

    void pagingByPagesOf20_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("moreAfterFirst");
        QTest::addColumn<int>("afterSecond"); // rows after one loadMore (-1: not asked)
        QTest::addColumn<bool>("moreAfterSecond");
        QTest::newRow("19: one page") << 19 << false << -1 << false;
        QTest::newRow("20: a page may follow, none does") << 20 << true << 20 << false;
        QTest::newRow("45: a short third page") << 45 << true << 40 << true;
    }
    void pagingByPagesOf20()
    {
        QFETCH(int, total);
        QFETCH(bool, moreAfterFirst);
        QFETCH(int, afterSecond);
        QFETCH(bool, moreAfterSecond);
        social->addNotices(2, "FOLLOW", total);
        startController(true);
        auto tester = attachModelTester(c->notices());
        QVERIFY(waitFor([&] { return c->notices()->count() == std::min(total, 20); }));
        QVERIFY(settled());
        QCOMPARE(c->hasMore(), moreAfterFirst);
        if (afterSecond < 0) {
            c->loadMore(); // nothing more: no request
            QTest::qWait(100);
            QCOMPARE(listRequests(2, 2), 0);
            return;
        }
        ModelSignals signalsSeen(c->notices());
        c->notices()->fetchMore({}); // as the view asks near the end
        QVERIFY(waitFor([&] { return listRequests(2, 2, 20) == 1; }));
        QVERIFY(settled());
        QCOMPARE(c->notices()->count(), afterSecond);
        QCOMPARE(c->hasMore(), moreAfterSecond);
        if (afterSecond > 20)
            QCOMPARE(signalsSeen.take(), QStringList({QString("insert 20-%1").arg(afterSecond - 1)}));
        if (moreAfterSecond) {
            c->loadMore();
            QVERIFY(waitFor([&] { return listRequests(2, 3, 20) == 1; }));
            QVERIFY(settled());
            QCOMPARE(c->notices()->count(), total);
            QVERIFY(!c->hasMore());
        }
        // The ids stay unique and in the backend's order.
        QList<qint64> ids = listedIds();
        QList<qint64> sorted = ids;
        std::sort(sorted.begin(), sorted.end(), std::greater<>());
        QCOMPARE(ids, sorted);
    }

    void switchingTabsUsesTheCacheAndDropsAnswersForAnother()
    {
        social->addNotices(2, "FOLLOW", 3);
        social->addNotices(3, "COMMENT", 2);
        social->addNotices(7, "LIKE", 4);
        startController(true);
        auto tester = attachModelTester(c->notices());
        QVERIFY(waitFor([&] { return c->notices()->count() == 3; }));
        QVERIFY(settled());
        // A new category: emptied, then loaded.
        c->switchTab(NoticeTab::comment);
        QCOMPARE(c->notices()->count(), 0);
        QVERIFY(waitFor([&] { return c->notices()->count() == 2; }));
        QVERIFY(settled());
        // Back to a cached one: shown at once, no request.
        const int before = listRequestCount();
        c->switchTab(NoticeTab::follow);
        QCOMPARE(c->notices()->count(), 3);
        QTest::qWait(100);
        QCOMPARE(listRequestCount(), before);
        // A slow answer for like arrives after the user went on to collect: it is not shown.
        social->listDelayMs[7] = 250;
        c->switchTab(NoticeTab::like);
        QVERIFY(waitFor([&] { return listRequests(7, 1, 20) == 1; }));
        c->switchTab(NoticeTab::collect);
        QTest::qWait(400);
        QCOMPARE(c->tab(), NoticeTab::collect);
        QVERIFY(settled());
        QCOMPARE(c->notices()->count(), 0);
        QVERIFY(c->error().isEmpty());
    }

    void aFailedFirstPageShowsTheErrorOnlyForAnEmptyList()
    {
        social->failingLists << 2;
        startController(true);
        QVERIFY(waitFor([&] { return c->error() == "加载通知失败：服务繁忙"; }));
        QCOMPARE(c->body(), NoticeController::ErrorBody);
        social->failingLists.clear();
        social->addNotices(2, "FOLLOW", 2);
        c->load();
        QVERIFY(waitFor([&] { return c->notices()->count() == 2; }));
        QVERIFY(c->error().isEmpty());
        QCOMPARE(c->body(), NoticeController::ListBody);
    }

    void markingOneReadIsOptimisticAndUndoneWhenRefused_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("accepted") << false;
        QTest::newRow("refused") << true;
    }
    void markingOneReadIsOptimisticAndUndoneWhenRefused()
    {
        QFETCH(bool, refused);
        const qint64 readOne = social->addNotice(2, "FOLLOW", true);
        const qint64 id = social->addNotice(2, "FOLLOW", false);
        startController(true);
        auto tester = attachModelTester(c->notices());
        QVERIFY(waitFor([&] { return c->notices()->count() == 2 && c->countOf(NoticeTab::follow) == 1; }));
        QVERIFY(settled());
        // A notice already read: nothing, no request.
        c->markRead(*c->notices()->find(readOne));
        QTest::qWait(50);
        QCOMPARE(fake->requestsTo("/app/announcement/readNotice").size(), 0);
        social->refuseReads = refused;
        social->readDelayMs = 150;
        ModelSignals rows(c->notices());
        c->openNotice(id); // a row's click: marked read at once
        QCOMPARE(c->notices()->find(id)->isRead, 1);
        QCOMPARE(c->countOf(NoticeTab::follow), 0);
        QCOMPARE(badge(), 0);
        QVERIFY(waitFor([&] { return fake->requestsTo("/app/announcement/readNotice").size() == 1; }));
        QCOMPARE(QUrlQuery(fake->requestsTo("/app/announcement/readNotice")[0].query).queryItemValue("id").toLongLong(), id);
        QTest::qWait(300);
        QCOMPARE(c->notices()->find(id)->isRead, refused ? 0 : 1);
        QCOMPARE(c->countOf(NoticeTab::follow), refused ? 1 : 0);
        QCOMPARE(badge(), refused ? 1 : 0);
        c->notices()->flushChanges();
        // The newest notice is row 0: marked, and when refused unmarked again.
        const QString changed = QString("changed 0 [%1]").arg(int(NoticeListModel::UnreadRole));
        QCOMPARE(rows.take(), refused ? QStringList({changed, changed}) : QStringList({changed}));
        // The cached copy follows: back from another category the mark is as the backend left it.
        c->switchTab(NoticeTab::comment);
        QVERIFY(settled());
        c->switchTab(NoticeTab::follow);
        QCOMPARE(c->notices()->find(id)->isRead, refused ? 0 : 1);
    }

    void readAllOfACategory_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("requested");
        QTest::newRow("like") << int(NoticeTab::like) << false << "已全部标为已读" << true;
        QTest::newRow("refused") << int(NoticeTab::like) << true << "操作失败，请稍后重试" << true;
        QTest::newRow("order: one by one") << int(NoticeTab::order) << false << "订单通知请逐条查看（不支持批量已读）" << false;
    }
    void readAllOfACategory()
    {
        QFETCH(int, tab);
        QFETCH(bool, refused);
        QFETCH(QString, toast);
        QFETCH(bool, requested);
        social->addNotices(7, "LIKE", 3);
        social->addNotices(6, "ORDER", 2);
        social->addNotices(2, "FOLLOW", 1);
        startController(true);
        QVERIFY(waitFor([&] { return c->totalUnread() == 6; }));
        c->switchTab(NoticeTab(tab));
        QVERIFY(waitFor([&] { return c->notices()->count() > 0; }));
        QVERIFY(settled());
        QCOMPARE(c->readAllEnabled(), tab != int(NoticeTab::order));
        social->refuseReads = refused;
        c->readAll();
        QVERIFY(waitFor([&] { return ToastHost::instance().message() == toast; }));
        const auto asked = fake->requestsTo("/app/announcement/readAllNotice");
        QCOMPARE(asked.size(), requested ? 1 : 0);
        if (requested)
            QCOMPARE(QUrlQuery(asked[0].query).queryItemValue("type"), QString::number(NoticeDisplay::typeOf(NoticeTab(tab))));
        const bool cleared = requested && !refused;
        for (const UserNotice &n : c->notices()->rows())
            QCOMPARE(n.isRead, cleared ? 1 : 0);
        QCOMPARE(c->countOf(NoticeTab(tab)), cleared ? 0 : qint64(c->notices()->count()));
        QCOMPARE(c->countOf(NoticeTab::follow), 1);
        QCOMPARE(badge(), c->totalUnread());
        QCOMPARE(c->readAllEnabled(), requested && refused);
    }

    void signingOutLeavesNothingOfTheUser_data()
    {
        QTest::addColumn<bool>("forced");
        QTest::newRow("sign-out") << false;
        QTest::newRow("forced logout") << true;
    }
    void signingOutLeavesNothingOfTheUser()
    {
        QFETCH(bool, forced);
        social->addNotices(2, "FOLLOW", 4);
        social->addNotices(3, "COMMENT", 2);
        startController(true);
        QVERIFY(waitFor([&] { return c->notices()->count() == 4 && c->totalUnread() == 6; }));
        c->switchTab(NoticeTab::comment);
        QVERIFY(waitFor([&] { return c->notices()->count() == 2; }));
        QVERIFY(settled());
        auto tester = attachModelTester(c->notices());
        // A recount on its way when the session ends must not bring the counts back.
        social->listDelayMs[2] = 250;
        c->loadUnreadCounts();
        QVERIFY(waitFor([&] { return listRequests(2, 1, 50) == 2; }));
        if (forced) {
            SessionKickHandler::instance().onKicked(QString("您的账号已在其他设备登录"), KickReason::deviceConflict);
        } else {
            SessionBootstrap::logout();
            Navigator::instance().replaceAll("/login");
        }
        QVERIFY(waitFor([&] { return Navigator::instance().route() == "/login"; }));
        QCOMPARE(c->notices()->count(), 0);
        QCOMPARE(c->totalUnread(), 0);
        QCOMPARE(badge(), 0);
        QTest::qWait(400);
        QCOMPARE(c->totalUnread(), 0);
        QCOMPARE(badge(), 0);
        // The next user: switching back finds no cached list of the previous one.
        const int before = listRequests(2, 1, 20);
        c->switchTab(NoticeTab::follow);
        QCOMPARE(c->notices()->count(), 0);
        QVERIFY(waitFor([&] { return listRequests(2, 1, 20) == before + 1; }));
    }

    void aNewSessionUserReloadsCountsAndList()
    {
        social->addNotices(2, "FOLLOW", 2);
        social->addNotices(7, "LIKE", 1);
        startController(true);
        QVERIFY(authenticateAs(7));
        QVERIFY(waitFor([&] { return c->notices()->count() == 2 && c->totalUnread() == 3; }));
        QVERIFY(settled());
        c->switchTab(NoticeTab::like);
        QVERIFY(waitFor([&] { return c->notices()->count() == 1; }));
        QVERIFY(settled());
        const int follows = listRequests(2, 1, 20);
        social->addNotices(7, "LIKE", 2);
        QVERIFY(authenticateAs(8)); // another user: a new session generation
        QVERIFY(waitFor([&] { return c->notices()->count() == 3; }));
        QVERIFY(waitFor([&] { return c->countOf(NoticeTab::like) == 3; }));
        QCOMPARE(c->tab(), NoticeTab::like); // the category on screen stays
        // The follow list was dropped from the cache: showing it asks again.
        c->switchTab(NoticeTab::follow);
        QVERIFY(waitFor([&] { return listRequests(2, 1, 20) == follows + 1; }));
    }
};

QVL_TEST_MAIN(NoticeControllerTest)
#include "notice_controller_test.moc"
