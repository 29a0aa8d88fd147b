// Protects the start-up order, the first route by the stored token, and the window set-up.
#include "features/notice/notice_controller.h"
#include "app/shell_tabs.h"
#include "shared/values/app_config.h"
#include "core/app_env.h"
#include "core/asset_image_provider.h"
#include "core/navigator.h"
#include "core/qml_network_access.h"
#include "shared/services/netty_web_socket_service.h"
#include "shared/services/realtime_router.h"
#include "shared/services/registry.h"
#include "startup.h"
#include "core/update_service.h"
#include "module_harness.h"
#include "shared/services/storage_service.h"
#include "shared/utils/log.h"

#include <QFile>
#include <QFileInfo>
#include <QQmlComponent>
#include <QGuiApplication>
#include <QTest>

using namespace qvl;
using namespace qvl::test;

// Tests that start the module each build a fresh TestEnv and ModuleHarness. The environment and
// asset-path checks only call static functions and start nothing.
class StartupTest : public QObject {
    Q_OBJECT

private:
    // A store file as an earlier run left it.
    static void writeStore(const TestEnv &env, const QByteArray &json)
    {
        // The store sits in the documents directory, apart from the support directory that holds
        // the token and the log. It must be written before the harness starts.
        QFile f(env.documentsDir() + "/qvl_store.json");
        QVERIFY(f.open(QIODevice::WriteOnly));
        // f is closed as it leaves scope, so the bytes are on disk before the caller builds the
        // harness.
        f.write(json);
    }

private slots:
    void stepsRunInOrderAndRegisterServices()
    {
        TestEnv env;
        ModuleHarness h(env);
        QVERIFY(h.start());
        // The whole trace is compared, so adding, dropping or reordering any step fails here.
        // Storage comes before the window, and the root view comes last.
        QCOMPARE(Startup::trace(), QStringList({"binding", "errorReporting", "storage", "chatCache", "window", "pcEnv", "update", "notices",
                                                "sessionEvents", "shellTabs", "rootView"}));
        QVERIFY(Registry::isRegistered<NoticeController>());
        QVERIFY(Registry::isRegistered<StorageService>());
        QVERIFY(Registry::isRegistered<UpdateService>());
        // The realtime service, and beside it the router of its frames.
        QVERIFY(Registry::isRegistered<NettyWebSocketService>());
        QVERIFY(Registry::isRegistered<RealtimeRouter>());
        // Pointers are compared: the router reads the very socket service instance that the
        // registry holds.
        QCOMPARE(Registry::find<RealtimeRouter>()->source(), Registry::find<NettyWebSocketService>());
        QCOMPARE(RealtimeRouter::find(), Registry::find<RealtimeRouter>());
        QCOMPARE(ShellTabs::to().index(), 0);
        // The window options, in order, before the follow-up shows it.
        QVERIFY(waitFor([&] { return h.messenger.calls.contains("qvl/window_control/focus"); }));
        // Only the first two calls are pinned: initialising and then waiting until ready must come
        // before any other window call.
        QCOMPARE(h.messenger.calls.mid(0, 2),
                 QStringList({"qvl/window_control/ensureInitialized", "qvl/window_control/waitUntilReadyToShow"}));
        QCOMPARE(h.messenger.window.title, QString("Quorvel PC"));
        QCOMPARE(h.messenger.window.bounds.size(), QSizeF(1280, 820));
        QCOMPARE(h.messenger.window.minimum, QSizeF(1024, 680));
        // Compared as an unsigned 32-bit value, hence the u suffix.
        QCOMPARE(h.messenger.window.background, 0xFF0B1622u);
        QVERIFY(h.messenger.window.visible);
    }

    // The token file and the error log that an older version left readable to all are the user's alone
    // once the module has started; QML's own requests go through the bounded manager.
    void privateFilesAreTightenedAtStart()
    {
        TestEnv env;
        const QString token = env.supportDir() + "/session.token";
        const QString errors = env.supportDir() + "/errors.log";
        for (const QString &path : {token, errors}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The token must still be read back after start. The log gets one entry header in the
            // error log's own format.
            f.write(path == token ? "tok-old" : "===== old entry =====\n");
            f.close();
            // Group and others get read access here so that start has something to take away.
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                                    QFileDevice::ReadOther | QFileDevice::ReadUser | QFileDevice::WriteUser));
        }
        ModuleHarness h(env);
        QVERIFY(h.start());
        // After start, the permissions ANDed with every group and other bit must be empty.
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
        for (const QString &path : {token, errors}) {
            // The path is the failure message, so a failure names the file that went missing.
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
            QCOMPARE(QFileInfo(path).permissions() & others, QFileDevice::Permissions());
        }
        // The token written before start is still returned, so tightening the permissions keeps
        // the content.
        QCOMPARE(StorageService::to().token(), std::optional<QString>("tok-old"));
        // The cast gives both sides of QCOMPARE the same pointer type.
        QCOMPARE(h.engine->networkAccessManagerFactory(), static_cast<QQmlNetworkAccessManagerFactory *>(QmlNetworkAccess::instance()));
    }

    // Only dev, in any letter case, means development. A longer word or a leading blank falls to
    // production, so the setting is neither trimmed nor matched by prefix.
    void theEnvironmentFollowsTheBuildSetting_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("dev");
        QTest::newRow("dev") << "dev" << true;
        QTest::newRow("DEV") << "DEV" << true;
        QTest::newRow("Dev") << "Dev" << true;
        QTest::newRow("prod") << "prod" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("development") << "development" << false;
        QTest::newRow("dev with a blank") << " dev" << false;
    }
    void theEnvironmentFollowsTheBuildSetting()
    {
        QFETCH(QString, setting);
        QFETCH(bool, dev);
        const EnvType env = AppEnv::envFromSetting(setting);
        QCOMPARE(env == EnvType::dev, dev);
        // Values are read into locals and the override is cleared before comparing. A failing
        // QCOMPARE returns from the test and would otherwise leave the override in place for later
        // tests.
        AppEnv::overrideForTests(env);
        const bool isDev = AppEnv::isDev();
        const QString label = AppEnv::envLabel(), base = AppEnv::baseUrl(), ws = AppEnv::wsBaseUrl();
        AppEnv::clearOverride();
        QCOMPARE(isDev, dev);
        QCOMPARE(label, dev ? QString("开发版") : QString("正式版"));
        // Both expected addresses come from build-time macros, so the test follows whatever the
        // build defines.
        QCOMPARE(base, QString(dev ? QVL_DEV_BASE_URL_SETTING : QVL_PROD_BASE_URL_SETTING));
        QCOMPARE(ws, QString(dev ? QVL_DEV_WS_URL_SETTING : QVL_PROD_WS_URL_SETTING));
        // If both macros held the same address, the comparisons above would pass for either
        // environment.
        QVERIFY(QString(QVL_DEV_BASE_URL_SETTING) != QString(QVL_PROD_BASE_URL_SETTING));
        // Without a pretence the build's own setting decides.
        QCOMPARE(AppEnv::compileTime(), AppEnv::envFromSetting(QVL_ENV_SETTING));
    }

    // Only a non-empty string token opens the shell at "/". No file, an empty string and a number
    // all lead to sign-in.
    void firstRouteFollowsTheStoredToken_data()
    {
        QTest::addColumn<QByteArray>("store");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("page");
        QTest::newRow("no store") << QByteArray() << "/login" << "loginPage";
        QTest::newRow("empty token") << QByteArray(R"({"user_token":""})") << "/login" << "loginPage";
        QTest::newRow("token") << QByteArray(R"({"user_token":"t-1"})") << "/" << "appShell";
        QTest::newRow("token of the wrong type") << QByteArray(R"({"user_token":5})") << "/login" << "loginPage";
    }
    void firstRouteFollowsTheStoredToken()
    {
        QFETCH(QByteArray, store);
        QFETCH(QString, route);
        QFETCH(QString, page);
        TestEnv env;
        // An empty row means no store file at all, which is not the same as a file holding an
        // empty token.
        if (!store.isEmpty())
            writeStore(env, store);
        ModuleHarness h(env);
        QVERIFY(h.start());
        // The route is settled by the time start returns. The page is built later, hence the wait.
        QCOMPARE(Navigator::instance().route(), route);
        QVERIFY(waitFor([&] { return h.find(page) != nullptr; }));
    }

    // The window is shown once, after the follow-up has set the saved place and state and the root view is
    // in the window: it never appears at the start-up place first, nor empty, nor normal when it was
    // closed maximised.
    void theWindowIsShownOnceRestored_data()
    {
        // Geometry is stored as decimal text and the maximised flag as a number, so restoring has
        // to parse both.
        QTest::addColumn<QByteArray>("store");
        QTest::addColumn<QRectF>("bounds");
        QTest::addColumn<bool>("maximized");
        QTest::newRow("fresh store: centred") << QByteArray() << QRectF(320, 130, 1280, 820) << false;
        QTest::newRow("saved place")
            << QByteArray(R"({"win_width":"1100.0","win_height":"700.0","win_x":"100.0","win_y":"80.0","win_maximized":0})")
            << QRectF(100, 80, 1100, 700) << false;
        QTest::newRow("closed maximised")
            << QByteArray(R"({"win_width":"1100.0","win_height":"700.0","win_x":"100.0","win_y":"80.0","win_maximized":1})")
            << QRectF(100, 80, 1100, 700) << true;
    }
    void theWindowIsShownOnceRestored()
    {
        QFETCH(QByteArray, store);
        QFETCH(QRectF, bounds);
        QFETCH(bool, maximized);
        TestEnv env;
        if (!store.isEmpty())
            writeStore(env, store);
        ModuleHarness h(env);
        int shows = 0;
        bool rootAtShow = false;
        QRectF boundsAtShow;
        bool maximizedAtShow = false;
        // The hook records the window at the moment of each show, so a later move or maximise
        // cannot hide a show at the wrong place.
        h.messenger.onShow = [&] {
            ++shows;
            rootAtShow = Startup::rootItem() != nullptr;
            boundsAtShow = h.messenger.window.bounds;
            maximizedAtShow = h.messenger.window.maximized;
        };
        QVERIFY(h.start());
        QVERIFY(waitFor([&] { return h.messenger.calls.contains("qvl/window_control/focus"); }));
        // Exactly one show, with the root item present and the expected place and state already
        // set at that moment.
        QCOMPARE(shows, 1);
        QVERIFY(rootAtShow);
        QCOMPARE(boundsAtShow, bounds);
        QCOMPARE(maximizedAtShow, maximized);
    }

    void windowPluginFailureStillStarts()
    {
        TestEnv env;
        ModuleHarness h(env);
        // Every call on the window channel fails. Start must still succeed, log the warning
        // prefix, build the sign-in page and draw a frame.
        h.messenger.failChannel("qvl/window_control");
        // Made before start so that it sees what start logs.
        LogCapture log;
        QVERIFY(h.start());
        QVERIFY(log.contains("⚠️ [main] 窗口初始化失败: "));
        QVERIFY(h.find("loginPage"));
        QVERIFY(h.showAndWaitForFrame());
    }

    // The sign-in logo comes through the assets provider, decoded at the size it is drawn.
    void theSignInLogoIsDrawn()
    {
        TestEnv env;
        ModuleHarness h(env);
        QVERIFY(h.start());
        QQuickItem *logo = h.find("signInLogo");
        QVERIFY(logo);
        QVERIFY(waitFor([&] { return logo->property("status").toInt() == 1; })); // Image.Ready
        QCOMPARE(logo->width(), 64.0);
        QCOMPARE(logo->height(), 64.0);
    }

    void assetImagesStayInTheAssetsFolder_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("path");
        // Ids map under the assets folder of the resources, and any query after ? is dropped.
        QTest::newRow("image") << "images/logo.png" << ":/qt/qml/Quorvel/assets/images/logo.png";
        QTest::newRow("query dropped") << "images/logo.png?v=2" << ":/qt/qml/Quorvel/assets/images/logo.png";
        // A parent step, a leading slash, a backslash, an empty part or an empty id each give an
        // empty path.
        QTest::newRow("parent folder") << "../qml/app/QvlPcApp.qml" << "";
        QTest::newRow("inner parent") << "images/../../x.png" << "";
        QTest::newRow("absolute") << "/etc/passwd" << "";
        QTest::newRow("backslash") << "images\\logo.png" << "";
        QTest::newRow("empty part") << "images//logo.png" << "";
        QTest::newRow("empty") << "" << "";
    }
    void assetImagesStayInTheAssetsFolder()
    {
        QFETCH(QString, id);
        QFETCH(QString, path);
        QCOMPARE(AssetImageProvider::resourcePath(id), path);
        AssetImageProvider provider;
        QSize size;
        // A rejected id gives a null image. An accepted one comes back at exactly the requested 32
        // by 32.
        const QImage image = provider.requestImage(id, &size, QSize(32, 32));
        QCOMPARE(image.isNull(), path.isEmpty());
        if (!path.isEmpty())
            QCOMPARE(image.size(), QSize(32, 32));
    }

    void aViewThatFailsToBuildShowsTheCardAndIsLogged()
    {
        TestEnv env;
        ModuleHarness h(env);
        QVERIFY(h.start());
        QQmlComponent c(h.engine.get());
        // The source names a file absent from the resources, so building the view fails on
        // purpose.
        c.setData("import Quorvel\nSafeLoader { width: 400; height: 300; source: \"qrc:/missing/Broken.qml\" }",
                  QUrl("qrc:/test/Holder.qml"));
        // The holder is owned here and deleted when the test ends. If it is null, the check prints
        // the component's errors.
        std::unique_ptr<QObject> holder(c.create());
        QVERIFY2(holder, qPrintable(c.errorString()));
        auto *item = qobject_cast<QQuickItem *>(holder.get());
        item->setParentItem(h.window->contentItem());
        QVERIFY(!holder->property("failure").toString().isEmpty());
        QQuickItem *card = item->findChild<QQuickItem *>("errorCard");
        QVERIFY(card && card->isVisible());
        QCOMPARE(card->property("logPath").toString(), env.supportDir() + "/errors.log");
        QFile log(env.supportDir() + "/errors.log");
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        // The entry opens with the header marker, names the file and has a context line holding
        // the loader's source.
        QVERIFY(text.startsWith("===== "));
        QVERIFY(text.contains("Broken.qml"));
        QVERIFY(text.contains("context: qrc:/missing/Broken.qml\n"));
    }

    void legacyEnvironmentKeyIsRemovedOnce()
    {
        TestEnv env;
        writeStore(env, R"({"pc_env_mode":"dev"})");
        {
            // Scoped so that the first harness is gone before the second one starts on the same
            // env.
            ModuleHarness h(env);
            LogCapture log;
            QVERIFY(h.start());
            QCOMPARE(log.count("[PcEnv] 已清除历史环境选择（正式版固定为正式环境）"), 1);
            QVERIFY(!StorageService::to().getString("pc_env_mode"));
            // Writes the removal to disk before the harness goes, so the second start reads a
            // store without the key.
            StorageService::to().flushNow();
        }
        ModuleHarness again(env);
        LogCapture log;
        QVERIFY(again.start());
        // No tagged line at all the second time: the key is removed only once.
        QCOMPARE(log.count("[PcEnv]"), 0);
    }
};

QVL_TEST_MAIN(StartupTest)
#include "startup_test.moc"
