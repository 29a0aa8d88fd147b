// Protects the settings tab: the version text (and "未知" when it cannot be read), clearing the chat cache
// with its success and failure toasts, and the nine shortcut rows.
#include "app/shell_tabs.h"
#include "shared/utils/app_version.h"
#include "shared/services/registry.h"
#include "features/settings/about_panel_state.h"
#include "module_harness.h"
#include "shared/services/chat_local_cache.h"
#include "shared/services/storage_service.h"
#include "shared/services/toast.h"

#include <QFile>
#include <sqlite3.h>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>

using namespace qvl;
using namespace qvl::test;

// The slots that need files build their own TestEnv on the stack, so each environment ends with
// its slot and nothing carries over to the next one.
class SettingsPanelsTest : public QObject {
    Q_OBJECT

    static void signedIn(const TestEnv &env)
    {
        // The support directory must exist before the token file is opened for writing; the stored
        // token is what the later isLoggedIn check rests on.
        QDir().mkpath(env.supportDir());
        QFile token(env.supportDir() + "/session.token");
        token.open(QIODevice::WriteOnly);
        token.write("tok");
    }

private slots:
    void versionText_data()
    {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<QString>("shown");
        QTest::newRow("shipped") << "0.1.0+1" << "0.1.0+1";
        // An empty version resource cannot be read, so the panel shows "未知" instead of an empty
        // text.
        QTest::newRow("unreadable") << "" << "未知";
    }
    void versionText()
    {
        QFETCH(QString, resource);
        QFETCH(QString, shown);
        TestEnv env;
        AppVersion::overrideForTests(resource);
        AboutPanelState state;
        // The version is read asynchronously: the text starts as the loading text, the wait ends
        // on its first change, and the compare checks that the change landed on the expected
        // value.
        QCOMPARE(state.versionText(), QString("读取中…"));
        QVERIFY(waitFor([&] { return state.versionText() != "读取中…"; }));
        QCOMPARE(state.versionText(), shown);
    }

    void versionSplitsAtPlus()
    {
        // The split happens at '+': "0.1.0+1" gives version "0.1.0" and build "1", and a version
        // without '+' such as "2.0" has an empty build.
        const AppVersionInfo v = AppVersion::split("0.1.0+1");
        QCOMPARE(v.version, QString("0.1.0"));
        QCOMPARE(v.build, QString("1"));
        QCOMPARE(AppVersion::split("2.0").build, QString());
    }

    void theSettingsTabClearsTheCacheAndListsShortcuts()
    {
        TestEnv env;
        signedIn(env);
        ModuleHarness h(env);
        QVERIFY(h.start());
        // Index 5 opens the tab that holds the about and shortcuts panels.
        ShellTabs::to().go(5);
        QVERIFY(waitFor([&] { return h.find("aboutPanel") && h.find("shortcutsPanel"); }));
        QVERIFY(waitFor([&] { return h.find("versionText")->property("text").toString() == "0.1.0+1"; }));
        // Nine rows: six tabs and three fixed ones; no Ctrl+F.
        QQuickItem *rows = h.find("shortcutRows");
        QVERIFY(rows);
        QCOMPARE(rows->property("count").toInt(), 9);

        ChatLocalCache::to().cacheConversations({});
        QQuickItem *button = h.find("clearCacheButton");
        QVERIFY(button);
        // Invoking "clicked" emits the button's signal as a press would, without synthesizing
        // input events.
        QMetaObject::invokeMethod(button, "clicked");
        QVERIFY(!button->isEnabled()); // disabled while clearing: a second press clears nothing more
        QVERIFY(waitFor([&] { return ToastHost::instance().hasToast(); }));
        QCOMPARE(ToastHost::instance().message(), QString("聊天缓存已清除（不影响登录状态）"));
        QVERIFY(waitFor([&] { return button->isEnabled(); }));
        // Only the chat cache is cleared, as the toast says, so the stored token and the signed-in
        // state remain.
        QVERIFY(StorageService::to().isLoggedIn());
    }

    void aFailedClearShowsTheError()
    {
        TestEnv env;
        Registry::putAsync<ChatLocalCache>(true, env.supportDir());
        // The cache is registered asynchronously, so the test waits for it before calling to().
        QVERIFY(waitFor([] { return Registry::isRegistered<ChatLocalCache>(); }));
        QVERIFY(ChatLocalCache::to().isOpen());
        {
            // Something else broke the file: the clear fails inside SQLite.
            sqlite3 *db = nullptr;
            // A second SQLite connection drops the table underneath the open cache, so the panel's
            // clear fails with an SQLite error.
            QCOMPARE(sqlite3_open(ChatLocalCache::to().databasePath().toUtf8().constData(), &db), SQLITE_OK);
            QCOMPARE(sqlite3_exec(db, "DROP TABLE conversations", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        ToastHost::instance().setMounted(true);
        AboutPanelState state;
        state.clearCache();
        QVERIFY(waitFor([&] { return ToastHost::instance().hasToast(); }));
        // On failure, QVERIFY2 prints the actual toast text, which starts with the failure prefix
        // followed by the error.
        QVERIFY2(ToastHost::instance().message().startsWith("清除失败："), qPrintable(ToastHost::instance().message()));
        // clearing() also returns to false after a failed clear, so the button is enabled again.
        QVERIFY(waitFor([&] { return !state.clearing(); }));
    }
};

QVL_TEST_MAIN(SettingsPanelsTest)
#include "settings_panels_test.moc"
