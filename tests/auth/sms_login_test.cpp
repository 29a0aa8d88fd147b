// Protects the development text-message sign-in: the phone and code rules, the agreement, the 60 s
// countdown after a sent code, and the sign-in answers (a success without a token is a failure).
#include "backend_fake.h"
#include "core/navigator.h"
#include "shared/services/registry.h"
#include "features/auth/login_controller.h"
#include "fake_messenger.h"
#include "shared/services/auth_guard.h"
#include "shared/services/chat_local_cache.h"
#include "shared/services/netty_web_socket_service.h"
#include "shared/services/platform_channel.h"
#include "shared/services/request_service.h"
#include "shared/services/storage_service.h"
#include "shared/utils/clock.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QTest>

using namespace qvl;
using namespace qvl::test;

// Each test builds a fresh environment, starts a fake backend and wires every service to it, then
// drives one LoginController the way the sign-in page would; cleanup tears everything down again
// so no state leaks into the next row.
class SmsLoginTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<BackendFake> fake;
    // Installed as the app-wide Clock in init, so the send-code countdown moves only when a test
    // calls clock.advance and never with real time.
    ManualClock clock;
    FakeMessenger messenger;
    // Raw pointer, because a successful sign-in deletes the controller together with the sign-in
    // route; signInAnswers watches it through a QPointer for that reason.
    LoginController *form = nullptr;

private slots:
    // The order matters: the fake server must be running before its base and WebSocket URLs go to
    // RequestService and NettyWebSocketService, and the storage and cache services are registered
    // before the guard, the socket and the controller that use them.
    void init()
    {
        env = std::make_unique<TestEnv>();
        fake = std::make_unique<BackendFake>();
        QVERIFY(fake->start());
        Clock::install(&clock);
        messenger.installDefaultPlugins();
        PlatformChannel::setMessenger(&messenger);
        Registry::putAsync<StorageService>(false, env->documentsDir(), env->supportDir());
        Registry::putAsync<ChatLocalCache>(true, env->supportDir());
        // putAsync returns before the cache is registered, so the test waits for it here rather
        // than racing the later services.
        QVERIFY(waitFor([] { return Registry::isRegistered<ChatLocalCache>(); }));
        RequestService::instance().init(fake->baseUrl());
        Registry::put<AuthGuard>(new AuthGuard, true);
        Registry::put<NettyWebSocketService>(new NettyWebSocketService(fake->wsUrl()), true);
        // Starting at /login gives the success case a route change to "/" that it can observe.
        Navigator::instance().start("/login");
        form = Registry::put(new LoginController);
    }
    void cleanup()
    {
        // App state is reset while the fake server and the environment still exist; the messenger
        // is detached because it is a member that later tests reinstall.
        TestEnv::resetAppState();
        PlatformChannel::setMessenger(nullptr);
        fake.reset();
        env.reset();
    }

    // Rows show that 13, 15 and 19 prefixes pass and 10 and 12 fail, that blanks around the number
    // are tolerated but one inside is not, and that ten digits or full-width digits are rejected.
    void phoneRule_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("valid");
        QTest::newRow("13…") << "13800138000" << true;
        QTest::newRow("19…") << "19912345678" << true;
        QTest::newRow("blanks around") << "  15012345678 " << true;
        QTest::newRow("10…") << "10012345678" << false;
        QTest::newRow("12…") << "12012345678" << false;
        QTest::newRow("ten digits") << "1381234567" << false;
        QTest::newRow("blank inside") << "138 0013800" << false;
        QTest::newRow("full-width digits") << "１３８００１３８０００" << false;
    }
    void phoneRule()
    {
        QFETCH(QString, phone);
        QFETCH(bool, valid);
        QCOMPARE(LoginController::phoneIsValid(phone), valid);
    }

    void signInNeedsPhoneCodeAndAgreement()
    {
        // All three conditions are needed: a valid phone, a long enough code and the agreement;
        // removing any one of them turns canLogin off.
        form->setPhone("13800138000");
        form->setCode("123");
        form->setAgreed(true);
        QVERIFY(!form->canLogin()); // three digits
        form->setCode("1234");
        QVERIFY(form->canLogin());
        form->setAgreed(false);
        QVERIFY(!form->canLogin());
    }

    void aSentCodeCountsDownSixtySeconds()
    {
        // Both methods are routed so the test holds whichever one the controller uses for
        // sendCode.
        fake->route("POST", "/app/user/sendCode", FakeReply::json(FakeJson{{"code", 200}, {"msg", "ok"}, {"data", {{"rst", true}}}}));
        fake->route("GET", "/app/user/sendCode", FakeReply::json(FakeJson{{"code", 200}, {"msg", "ok"}, {"data", {{"rst", true}}}}));
        form->setPhone("13800138000");
        QVERIFY(form->canSendCode());
        form->sendCode();
        // sendCode returns at once; the reply is handled later, so the test waits for the sending
        // flag to drop before reading state.
        QVERIFY(waitFor([&] { return !form->sending(); }));
        QCOMPARE(form->errorText(), QString());
        QCOMPARE(form->countdown(), 60);
        QVERIFY(!form->canSendCode());
        // Worked: the countdown is 60 right after the send, 59000 ms later it is 1, and after
        // another 1000 ms it is 0 and sending is allowed again.
        clock.advance(59000);
        QCOMPARE(form->countdown(), 1);
        clock.advance(1000);
        QCOMPARE(form->countdown(), 0);
        QVERIFY(form->canSendCode());
    }

    void aRefusedCodeShowsItsMessageAndNoCountdown()
    {
        // The HTTP-level code is 200 but rst is false, so this counts as a refusal and the
        // server's msg is shown verbatim.
        const FakeReply refused = FakeReply::json(FakeJson{{"code", 200}, {"msg", "发送太频繁"}, {"data", {{"rst", false}}}});
        fake->route("POST", "/app/user/sendCode", refused);
        fake->route("GET", "/app/user/sendCode", refused);
        form->setPhone("13800138000");
        form->sendCode();
        // Both conditions are awaited so the check runs only once the reply has been applied, not
        // merely once sending stopped.
        QVERIFY(waitFor([&] { return !form->sending() && !form->errorText().isEmpty(); }));
        QCOMPARE(form->errorText(), QString("发送太频繁"));
        QCOMPARE(form->countdown(), 0);
    }

    // A code of 200 with an empty token is still a failure with the fallback text, and a 500 shows
    // its msg unless the msg is empty, which also falls back.
    void signInAnswers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("success") << QByteArray(R"({"code":200,"msg":"ok","data":{"token":"t-9"}})") << "" << true;
        QTest::newRow("success without token") << QByteArray(R"({"code":200,"msg":"ok","data":{"token":""}})") << "登录失败，请检查验证码" << false;
        QTest::newRow("wrong code") << QByteArray(R"({"code":500,"msg":"验证码错误"})") << "验证码错误" << false;
        QTest::newRow("refused without message") << QByteArray(R"({"code":500,"msg":""})") << "登录失败，请检查验证码" << false;
    }
    void signInAnswers()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QFETCH(bool, signedIn);
        fake->route("POST", "/app/user/login", FakeReply::json(body));
        // The profile request is stubbed so that the success path can finish after it stores the
        // token.
        fake->route("GET", "/app/user/getInfo", FakeReply::ok({{"userId", 5}, {"userName", "dev"}, {"avatar", ""}}));
        form->setPhone("13800138000");
        form->setCode("1234");
        form->setAgreed(true);
        // The QPointer turns null when the controller is deleted, so the success branch can wait
        // for that without touching a dangling form.
        QPointer<LoginController> alive(form);
        form->login();
        if (signedIn) {
            QVERIFY(waitFor([&] { return Navigator::instance().route() == "/"; }));
            QVERIFY(waitFor([&] { return !alive; })); // deleted with the sign-in route
            QCOMPARE(StorageService::to().token(), std::optional<QString>("t-9"));
        } else {
            // On failure the test waits until loading has ended and an error is set; the route
            // must stay on /login and no sign-in may be stored.
            QVERIFY(waitFor([&] { return !form->loading() && !form->errorText().isEmpty(); }));
            QCOMPARE(form->errorText(), error);
            QCOMPARE(Navigator::instance().route(), QString("/login"));
            QVERIFY(!StorageService::to().isLoggedIn());
        }
    }
};

QVL_TEST_MAIN(SmsLoginTest)
#include "sms_login_test.moc"
