// Protects the forced logout: reasons and notice texts, the login-page and 3-second rules, what a kick
// clears and keeps, the overlay look-up with its toast fallback, and the notice shown above every route.
#include "core/navigator.h"
#include "shared/services/registry.h"
#include "module_harness.h"
#include "shared/services/session_kick_handler.h"
#include "shared/services/storage_service.h"
#include "shared/services/toast.h"
#include "shared/utils/clock.h"
#include "shared/utils/log.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>

using namespace qvl;
using namespace qvl::test;

namespace {
// Registers a storage service in the test environment's directories and fills it with a signed-in
// session (token, user id, user_info, auth level) and with a nickname, avatar and device id. A
// kick test can then check which values are cleared and which are kept.
void registerStorage(const TestEnv &env)
{
    Registry::putAsync<StorageService>(false, env.documentsDir(), env.supportDir());
    StorageService &s = StorageService::to();
    s.saveToken("tok-1");
    s.saveUserId(5);
    s.setString("user_info", "{}");
    s.setInt("auth_level", 2);
    s.saveUserNickName("小明");
    s.saveUserAvatar("https://cdn/a.png");
    s.setDeviceId("dev-1");
}
} // namespace

class SessionKickTest : public QObject {
    Q_OBJECT
private slots:
    // The rows show that the server token is trimmed but matched with case: " device_conflict "
    // gives deviceConflict, while "DEVICE_CONFLICT" falls to unknown. A missing token, given as an
    // invalid QVariant, also gives unknown and the generic title.
    void reasonsFromServerTokens_data()
    {
        QTest::addColumn<QVariant>("token");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("title");
        QTest::newRow("device conflict, spaced") << QVariant(" device_conflict ") << "deviceConflict" << "账号已在其他设备登录";
        QTest::newRow("capitals") << QVariant("DEVICE_CONFLICT") << "unknown" << "下线通知";
        QTest::newRow("expired") << QVariant("token_expired") << "tokenExpired" << "登录已失效";
        QTest::newRow("forced") << QVariant("forced") << "forced" << "下线通知";
        QTest::newRow("none") << QVariant() << "unknown" << "下线通知";
    }
    void reasonsFromServerTokens()
    {
        QFETCH(QVariant, token);
        QFETCH(QString, reason);
        QFETCH(QString, title);
        // An invalid QVariant stands for no token at all and is passed as nullopt, which is not
        // the same as an empty string.
        const KickReason r = KickReasons::fromServerToken(token.isValid() ? std::optional<QString>(token.toString()) : std::nullopt);
        QCOMPARE(KickReasons::name(r), reason);
        QCOMPARE(KickReasons::title(r), title);
    }

    // The rows show that server text holding Chinese characters is kept, trimmed, even when it
    // also holds Latin text ("mixed"). Latin-only, blank or missing text gives the reason's own
    // default message instead, as "kicked by admin" does for deviceConflict.
    void noticeTexts_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<QVariant>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("chinese trimmed") << int(KickReason::forced) << QVariant("  账号异常 请联系客服 ") << "账号异常 请联系客服";
        QTest::newRow("latin only") << int(KickReason::deviceConflict) << QVariant("kicked by admin")
                                    << "你的账号已在另一台设备登录，当前设备已被迫下线。如非本人操作，请及时修改密码。";
        QTest::newRow("blank") << int(KickReason::tokenExpired) << QVariant("   ") << "登录状态已失效，请重新登录。";
        QTest::newRow("none") << int(KickReason::unknown) << QVariant() << "你的账号已下线，请重新登录。";
        QTest::newRow("mixed") << int(KickReason::unknown) << QVariant("Error 403：禁止") << "Error 403：禁止";
    }
    void noticeTexts()
    {
        QFETCH(int, reason);
        QFETCH(QVariant, text);
        QFETCH(QString, message);
        // The data table stores the reason as an int, so the enum is rebuilt from it here.
        const KickNotice n(KickReason(reason), text.isValid() ? std::optional<QString>(text.toString()) : std::nullopt);
        QCOMPARE(n.message(), message);
    }

    // Runs one singleton handler through three rules in turn: a kick from the shell route, a kick
    // while already on /login, and the 3-second throttle measured on the ManualClock.
    void kickClearsTheSessionAndThrottles()
    {
        TestEnv env;
        ManualClock clock;
        // Installs the manual clock before anything reads the time, so clock.advance alone moves
        // the throttle window.
        Clock::install(&clock);
        LogCapture log;
        registerStorage(env);
        Navigator::instance().start("/");
        SessionKickHandler &h = SessionKickHandler::instance();
        // The first kick goes to /login and clears the token, user id, user_info and auth level.
        // The nickname, avatar and device id survive it, and the log line records the reason, the
        // raw server text and the text shown.
        h.onKicked(QString("您的账号在另一台设备登录"), KickReason::deviceConflict);
        QCOMPARE(Navigator::instance().route(), QString("/login"));
        StorageService &s = StorageService::to();
        QVERIFY(!s.isLoggedIn());
        QVERIFY(!s.userId());
        QVERIFY(!s.getString("user_info"));
        QCOMPARE(s.authLevel(), 0);
        QCOMPARE(s.userNickName(), std::optional<QString>("小明"));
        QCOMPARE(s.userAvatar(), std::optional<QString>("https://cdn/a.png"));
        QCOMPARE(s.deviceId(), std::optional<QString>("dev-1"));
        QVERIFY(log.contains("🚪 [SessionKick] 账号被强制下线: reason=deviceConflict 服务端文案=您的账号在另一台设备登录 → 展示「您的账号在另一台设备登录」"));

        // On the sign-in page: nothing cleared, nothing shown.
        s.saveToken("tok-2");
        // The route is already /login, so this kick is skipped. The token saved just before is
        // still there, which proves nothing was cleared, and the log prints a missing server text
        // as "(空)".
        h.onKicked(std::nullopt, KickReason::forced);
        QVERIFY(log.contains("🚪 [SessionKick] 当前已在登录页，跳过重复提示（reason=forced，服务端文案=(空)）"));
        QVERIFY(s.isLoggedIn());

        // Within 3 seconds of the last one: skipped; at 3 seconds: handled.
        Navigator::instance().replaceAll("/");
        // After 2999 ms from the kick that was handled, the window is still open: the kick is
        // skipped once, and the route stays "/".
        clock.advance(2999);
        h.onKicked(std::nullopt, KickReason::tokenExpired);
        QCOMPARE(log.count("🚪 [SessionKick] 短时间内已处理过下线，跳过重复触发"), 1);
        QCOMPARE(Navigator::instance().route(), QString("/"));
        // At exactly 3000 ms the window has ended, so this kick navigates and clears the second
        // token.
        clock.advance(1);
        h.onKicked(std::nullopt, KickReason::tokenExpired);
        QCOMPARE(Navigator::instance().route(), QString("/login"));
        QVERIFY(!s.isLoggedIn());
        // A wall clock set back changes nothing: the rule runs on the monotonic clock.
        Navigator::instance().replaceAll("/");
        // No monotonic time has passed since the kick handled just before, so a second throttle
        // line appears even with the wall clock set to 0.
        clock.setWallUs(0);
        h.onKicked(std::nullopt, KickReason::tokenExpired);
        QCOMPARE(log.count("短时间内已处理过下线"), 2);
    }

    // No StorageService is registered here, so clearing the auth state fails. The handler logs
    // that failure and still navigates to /login.
    void kickWithoutStorageStillNavigates()
    {
        TestEnv env;
        LogCapture log;
        Navigator::instance().start("/");
        SessionKickHandler::instance().onKicked(std::nullopt, KickReason::unknown);
        QVERIFY(log.contains("🚪 [SessionKick] 清本地鉴权态失败（继续走提示 + 跳登录）: "));
        QCOMPARE(Navigator::instance().route(), QString("/login"));
    }

    // Each row gives the try at which the notice overlay appears; 0 means it never does.
    void overlayLookUpRetriesThenFallsBackToAToast_data()
    {
        QTest::addColumn<int>("mountAtTry"); // 0: never
        QTest::newRow("found at the 50th try") << 50;
        QTest::newRow("never found") << 0;
    }
    // The overlay is missing when the kick arrives, so the look-up is retried every 100 ms. The
    // loop covers tries 2 to 50, which is 49 waits of 100 ms after the first try, and after try 50
    // no retry is left in either row.
    void overlayLookUpRetriesThenFallsBackToAToast()
    {
        QFETCH(int, mountAtTry);
        TestEnv env;
        ManualClock clock;
        Clock::install(&clock);
        LogCapture log;
        registerStorage(env);
        Navigator::instance().start("/");
        ToastHost::instance().setMounted(true); // toasts can show; the notice's overlay is missing
        SessionKickHandler &h = SessionKickHandler::instance();
        // The first look-up runs inside onKicked and fails, so the notice is not visible yet and a
        // retry is scheduled.
        h.onKicked(std::nullopt, KickReason::tokenExpired);
        QVERIFY(!h.noticeVisible());
        for (int tryNo = 2; tryNo <= 50; ++tryNo) {
            QVERIFY(h.retryPending());
            QCOMPARE(clock.nextDueInMs(), 100);
            // The overlay is mounted before the advance that fires this try, so in the first row
            // try 50 finds it on the last step of the loop.
            if (tryNo == mountAtTry)
                h.setOverlayMounted(true);
            clock.advance(100);
        }
        QVERIFY(!h.retryPending());
        if (mountAtTry) {
            QVERIFY(h.noticeVisible());
            QCOMPARE(h.noticeTitle(), QString("登录已失效"));
            QCOMPARE(h.noticeMessage(), QString("登录状态已失效，请重新登录。"));
            QVERIFY(!log.contains("overlay 不可用"));
            // Unmounts the overlay so that the singleton handler does not keep it mounted into
            // later tests.
            h.setOverlayMounted(false);
        } else {
            QVERIFY(!h.noticeVisible());
            // Once every try has failed, the fallback is logged once and the reason's default
            // message is shown as a toast.
            QCOMPARE(log.count("🚪 [SessionKick] overlay 不可用，PC 下线提示降级为常驻 Toast"), 1);
            QVERIFY(ToastHost::instance().hasToast());
            QCOMPARE(ToastHost::instance().message(), QString("登录状态已失效，请重新登录。"));
        }
        ToastHost::instance().setMounted(false);
    }

    // Uses the real UI: the notice item exists but is hidden in the shell, becomes visible once
    // the kick has reached the login page, and goes away only through its button.
    void noticeStandsAboveTheSignInPage()
    {
        TestEnv env;
        ModuleHarness h(env);
        QVERIFY(h.start());
        StorageService::to().saveToken("tok-1");
        Navigator::instance().replaceAll("/");
        // Waits for the shell item, so the notice is looked up only after the UI has been built.
        QVERIFY(waitFor([&] { return h.find("appShell") != nullptr; }));
        QQuickItem *notice = h.find("kickNotice");
        QVERIFY(notice);
        QVERIFY(!notice->isVisible());
        SessionKickHandler::instance().onKicked(QString("您的账号已在另一台设备登录"), KickReason::deviceConflict);
        QVERIFY(waitFor([&] { return h.find("loginPage") != nullptr; }));
        QVERIFY(notice->isVisible());
        // The title comes from the reason. The message is the server text, which contains Chinese
        // characters and so is kept as is.
        QCOMPARE(h.find("kickNoticeTitle")->property("text").toString(), QString("账号已在其他设备登录"));
        QCOMPARE(h.find("kickNoticeMessage")->property("text").toString(), QString("您的账号已在另一台设备登录"));
        QVERIFY(h.find("kickNoticeCard")->width() <= 380);
        // The button's size is checked only after showAndWaitForFrame has shown the window.
        QVERIFY(h.showAndWaitForFrame());
        QQuickItem *button = h.find("kickNoticeButton");
        QCOMPARE(button->property("text").toString(), QString("重新登录"));
        QCOMPARE(button->height(), 42.0);
        // A click on the barrier changes nothing; the button only removes the notice.
        QTest::mouseClick(h.window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(notice->isVisible());
        h.click(button);
        QVERIFY(waitFor([&] { return !notice->isVisible(); }));
        // Dismissing the notice does not leave the sign-in page.
        QCOMPARE(Navigator::instance().route(), QString("/login"));
    }
};

QVL_TEST_MAIN(SessionKickTest)
#include "session_kick_test.moc"
