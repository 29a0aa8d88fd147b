// Protects the session bootstrap and the session generation: the check of a stored session after start-up
// (accepted, rejected, unreachable), and when a new authentication counts as another session.
#include "backend_fake.h"
#include "core/navigator.h"
#include "shared/services/registry.h"
#include "core/session_bootstrap.h"
#include "fake_messenger.h"
#include "shared/services/auth_guard.h"
#include "shared/services/chat_local_cache.h"
#include "shared/services/connection_return.h"
#include "shared/services/netty_web_socket_service.h"
#include "shared/services/platform_channel.h"
#include "shared/services/request_service.h"
#include "shared/services/session_kick_handler.h"
#include "shared/services/storage_service.h"
#include "shared/utils/clock.h"
#include "shared/utils/log.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

using namespace qvl;
using namespace qvl::test;

class SessionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<BackendFake> fake;
    FakeMessenger messenger;
    NettyWebSocketService *ws = nullptr;

    bool authenticateAs(std::optional<qint64> user)
    {
        if (user)
            StorageService::to().saveUserId(*user);
        else
            StorageService::to().remove("user_id");
        StorageService::to().saveToken("tok");
        ws->disconnect();
        ws->connect();
        return waitFor([&] { return ws->connectionState() == WsConnectionState::authenticated; }) &&
               (QTest::qWait(50), true); // the state stream is delivered in a later turn
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        fake = std::make_unique<BackendFake>();
        QVERIFY(fake->start());
        messenger.connectivity = "wifi";
        messenger.installDefaultPlugins();
        PlatformChannel::setMessenger(&messenger);
        Registry::putAsync<StorageService>(false, env->documentsDir(), env->supportDir());
        Registry::putAsync<ChatLocalCache>(true, env->supportDir());
        QVERIFY(waitFor([] { return Registry::isRegistered<ChatLocalCache>(); }));
        RequestService::instance().init(fake->baseUrl());
        SessionBootstrap::watchUnauthorized(); // as the start-up does: a 401 ends the session
        Registry::put<AuthGuard>(new AuthGuard, true);
        ws = Registry::put<NettyWebSocketService>(new NettyWebSocketService(fake->wsUrl()), true);
        Navigator::instance().start("/");
    }
    void cleanup()
    {
        TestEnv::resetAppState();
        PlatformChannel::setMessenger(nullptr);
        fake.reset();
        env.reset();
    }

    void generationFollowsTheUserSeenAtAuthentication()
    {
        StorageService::to().saveUserId(7); // a stored session of user 7
        SessionEvents::start();
        SessionEvents::start(); // once only
        SessionEvents &e = SessionEvents::instance();
        QVERIFY(authenticateAs(7));
        QCOMPARE(e.generation(), 0); // first authentication as the stored user
        QVERIFY(authenticateAs(7));
        QCOMPARE(e.generation(), 0); // a reconnect
        SessionBootstrap::logout();
        QVERIFY(waitFor([&] { return e.lastUserId() == 0; }));
        QVERIFY(authenticateAs(7));
        QCOMPARE(e.generation(), 1); // logout, then the same user again
        SessionKickHandler::instance().onKicked(QString("下线"), KickReason::forced);
        QCOMPARE(e.lastUserId(), 0);
        QVERIFY(authenticateAs(7));
        QCOMPARE(e.generation(), 2); // forced logout, then the same user: a new session as after a logout
        QVERIFY(authenticateAs(8));
        QCOMPARE(e.generation(), 3); // another user
        QVERIFY(authenticateAs(std::nullopt));
        QCOMPARE(e.generation(), 3); // no stored id: nothing to compare
    }

    void aStoredSessionIsCheckedAfterStartup_data()
    {
        QTest::addColumn<int>("kind"); // 0 accepted, 1 rejected, 2 unreachable, 3 HTTP 401
        QTest::newRow("accepted") << 0;
        QTest::newRow("rejected") << 1;
        QTest::newRow("unreachable") << 2;
        QTest::newRow("HTTP 401") << 3;
    }
    void aStoredSessionIsCheckedAfterStartup()
    {
        QFETCH(int, kind);
        StorageService::to().saveToken("tok-1");
        StorageService::to().saveUserNickName("旧名字");
        if (kind == 0)
            fake->route("GET", "/app/user/getInfo", FakeReply::ok({{"userId", 9}, {"userName", ""}, {"avatar", "https://img.example/9.png"}}));
        else if (kind == 1)
            fake->route("GET", "/app/user/getInfo", FakeReply::json(FakeJson{{"code", 500}, {"msg", "token invalid"}}));
        else if (kind == 3)
            fake->route("GET", "/app/user/getInfo", FakeReply::json(FakeJson{{"code", 401}, {"msg", "expired"}}, 401));
        else
            RequestService::instance().init("http://127.0.0.1:1"); // nothing listens there
        LogCapture log;
        SessionBootstrap::afterStartup();
        StorageService &s = StorageService::to();
        if (kind == 0) {
            QVERIFY(waitFor([&] { return ws->connectionState() == WsConnectionState::authenticated; }));
            QCOMPARE(s.userId(), std::optional<qint64>(9));
            QCOMPARE(s.userNickName(), std::optional<QString>("旧名字")); // an empty name keeps the stored one
            QCOMPARE(s.userAvatar(), std::optional<QString>("https://img.example/9.png"));
            QVERIFY(waitFor([&] { return s.chatCacheOwner() == std::optional<QString>("9"); }));
            QCOMPARE(Navigator::instance().route(), QString("/"));
        } else if (kind == 1) {
            QVERIFY(waitFor([&] { return Navigator::instance().route() == "/login"; }));
            QVERIFY(log.contains("🔐 [SessionBootstrap] 启动校验：token 已失效，跳登录页"));
            QVERIFY(!s.isLoggedIn());
            // The notice waits for the overlay (none here) and falls back to a toast; its text is the same.
            QVERIFY(waitFor([&] { return SessionKickHandler::instance().noticeMessage() == "登录状态已失效，请重新登录"
                                      || log.contains("登录状态已失效，请重新登录"); }));
        } else if (kind == 3) {
            // The request service logs out on the 401 itself; the check only logs its failure.
            QVERIFY(waitFor([&] { return log.contains("⚠️ [SessionBootstrap] 启动校验失败（网络问题，保留登录态）: "); }));
            QCOMPARE(Navigator::instance().route(), QString("/login"));
            QVERIFY(!s.isLoggedIn());
            QVERIFY(log.contains("🚪 [SessionKick] 账号被强制下线: reason=tokenExpired"));
            QVERIFY(!log.contains("启动校验：token 已失效"));
            QCOMPARE(log.count("🚪 [SessionKick] 账号被强制下线"), 1);
            QCOMPARE(fake->connectionCount(), 0);
        } else {
            QVERIFY(waitFor([&] { return log.contains("⚠️ [SessionBootstrap] 启动校验失败（网络问题，保留登录态）: "); }));
            QVERIFY(s.isLoggedIn());
            QCOMPARE(Navigator::instance().route(), QString("/"));
            QVERIFY(ws->reconnectPending()); // the connection is tried as after a lost one
        }
    }

    // A stored session whose check could not reach the backend connects by itself once the backend is back:
    // with the back-off, at once when the network returns, or at once when a request is answered.
    void aKeptSessionConnectsOnceTheBackendIsBack_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("back-off") << "back-off";
        QTest::newRow("network back") << "network";
        QTest::newRow("request answered") << "answer";
    }
    void aKeptSessionConnectsOnceTheBackendIsBack()
    {
        QFETCH(QString, how);
        ManualClock clock;
        Clock::install(&clock);
        StorageService::to().saveToken("tok-1");
        fake->route("GET", "/app/user/getInfo", FakeReply::ok({{"userId", 9}, {"userName", "九"}}));
        fake->route("GET", "/app/ping", FakeReply::ok());
        fake->refuseRequests(true);
        fake->refuseConnections(true);
        LogCapture log;
        SessionBootstrap::afterStartup();
        QVERIFY(waitFor([&] { return log.contains("⚠️ [SessionBootstrap] 启动校验失败（网络问题，保留登录态）: 连接被拒绝"); }));
        QVERIFY(StorageService::to().isLoggedIn());
        QVERIFY(ws->reconnectPending());
        QCOMPARE(clock.nextDueInMs(), 1000);
        if (how == "back-off") {
            clock.advance(1000); // refused: the next one waits longer
            QVERIFY(waitFor([&] { return log.contains("📡 [WS] 🔄 2000ms 后 第 2/10 次 重连..."); }));
        }
        fake->refuseRequests(false);
        fake->refuseConnections(false);
        if (how == "back-off") {
            clock.advance(2000);
        } else if (how == "network") {
            messenger.setConnectivity("none");
            messenger.setConnectivity("wifi");
        } else {
            RequestService::instance().get("/app/ping"); // not awaited
        }
        QVERIFY(waitFor([&] { return ws->connectionState() == WsConnectionState::authenticated; }));
        QCOMPARE(fake->connectionCount(), 1);
        QCOMPARE(fake->frameTexts().value(0), QString(R"({"type":"AUTH","data":{"token":"tok-1"}})"));
        Clock::install(nullptr);
    }

    // A start without a network: the failed check watches the network state, so that a network reported
    // afterwards is the connection's return (the pages that failed meanwhile load again on it) while the
    // realtime connection is still refused.
    void aStartWithoutANetworkCountsTheNetworksReturn()
    {
        messenger.connectivity = "none";
        StorageService::to().saveToken("tok-1");
        fake->route("GET", "/app/user/getInfo", FakeReply::ok({{"userId", 9}, {"userName", "九"}}));
        fake->refuseRequests(true);
        fake->refuseConnections(true);
        LogCapture log;
        QSignalSpy returns(&ConnectionReturn::findOrCreate(), &ConnectionReturn::returned);
        SessionBootstrap::afterStartup();
        QVERIFY(waitFor([&] { return log.contains("⚠️ [SessionBootstrap] 启动校验失败（网络问题，保留登录态）: 连接被拒绝"); }));
        QVERIFY(messenger.calls.contains("qvl/connectivity/check"));
        // The platform's answers come in the order asked: once this one is in, the watch has its own.
        bool answered = false;
        messenger.invoke("qvl/connectivity", "check", {}, [&](bool, const QVariant &, const QString &, const QString &) { answered = true; });
        QVERIFY(waitFor([&] { return answered; }));
        QCOMPARE(returns.size(), 0);
        fake->refuseRequests(false);
        messenger.setConnectivity("wifi");
        QCOMPARE(returns.size(), 1);
    }

    // After a sign-in the user information is waited for 8 seconds at most, and the connection not at all.
    void theQuickSetUpAfterSignIn_data()
    {
        QTest::addColumn<int>("delayMs");    // how long the backend takes to answer, in real time
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("line");   // the warning logged; empty: none
        QTest::addColumn<bool>("stored");    // the user id is stored before the set-up ends
        QTest::newRow("answered") << 0 << QByteArray(R"({"code":200,"data":{"userId":31,"userName":"新名字"}})") << "" << true;
        QTest::newRow("refused") << 0 << QByteArray(R"({"code":500,"msg":"用户不存在"})")
                                 << "⚠️ [SessionBootstrap] 登录后拉取用户信息失败: 用户不存在" << false;
        QTest::newRow("later than 8 s") << 3000 << QByteArray(R"({"code":200,"data":{"userId":31,"userName":"新名字"}})")
                                        << "⚠️ [SessionBootstrap] 登录后拉取用户信息异常（不阻塞进界面）: " << false;
    }
    void theQuickSetUpAfterSignIn()
    {
        QFETCH(int, delayMs);
        QFETCH(QByteArray, answer);
        QFETCH(QString, line);
        QFETCH(bool, stored);
        ManualClock clock;
        Clock::install(&clock);
        FakeReply reply = FakeReply::json(answer);
        reply.delayMs = delayMs;
        fake->route("GET", "/app/user/getInfo", reply);
        StorageService::to().saveToken("tok-new");
        LogCapture log;
        bool done = false;
        [](bool &done) -> QCoro::Task<void> {
            co_await SessionBootstrap::afterLoginQuick();
            done = true;
        }(done);
        QVERIFY(waitFor([&] { return fake->requestsTo("/app/user/getInfo").size() == 1; }));
        if (delayMs > 0) {
            QTest::qWait(100);
            QVERIFY(!done);
            clock.advance(7999);
            QTest::qWait(50);
            QVERIFY(!done); // not before the 8 seconds are up
            clock.advance(1);
        }
        QVERIFY(waitFor([&] { return done; }));
        QCOMPARE(StorageService::to().userId().has_value(), stored);
        if (line.isEmpty()) {
            QVERIFY(!log.contains("⚠️ [SessionBootstrap]"));
            QCOMPARE(StorageService::to().userNickName(), std::optional<QString>("新名字"));
        } else {
            QVERIFY2(log.contains(line), qPrintable(log.lines().join("\n")));
        }
        // The connection is started in every case, without being waited for.
        QVERIFY(waitFor([&] { return fake->connectionCount() == 1; }));
        QVERIFY(waitFor([&] { return ws->connectionState() == WsConnectionState::authenticated; }));
        Clock::install(nullptr);
    }

    void withoutATokenNothingIsAsked()
    {
        SessionBootstrap::afterStartup();
        QTest::qWait(100);
        QCOMPARE(fake->requests.size(), 0);
    }
};

QVL_TEST_MAIN(SessionTest)
#include "session_test.moc"
