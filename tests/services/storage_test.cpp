// Protects the key-value store: values survive restarts, a damaged file falls back to its backup, a turn's
// writes reach the file once, clearAuth keeps what it must, and the token never sits in the clear in the
// documents folder.
#include "shared/services/key_value_store.h"
#include "shared/services/storage_service.h"
#include "shared/utils/app_paths.h"
#include "shared/utils/log.h"
#include "test_env.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTest>

using namespace qvl;
using namespace qvl::test;

// Each slot builds its own TestEnv, opens a StorageService over its documents and support folders
// through open(), and checks what it reads back or what lies on disk. A restart is a service
// leaving its scope and another opened over the same folders. Changes wait for the event loop, so
// tests call processEvents() before reading files or ending a scope. read, write and mode work on
// raw files, so a test can plant damaged or older content before opening and inspect permissions
// afterwards.
class StorageTest : public QObject {
    Q_OBJECT

    static std::unique_ptr<StorageService> open(const TestEnv &env)
    {
        auto s = std::make_unique<StorageService>(env.documentsDir(), env.supportDir());
        s->init();
        return s;
    }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        // A missing file reads as empty, so any contains() check on it is false.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    static int mode(const QString &path)
    {
        struct stat st {};
        // Only the permission bits are kept, so a regular file with mode 0100600 gives 0600 and
        // compares directly; a failed stat gives -1.
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    }

private slots:
    void valuesSurviveARestart()
    {
        TestEnv env;
        {
            auto s = open(env);
            s->saveToken("tok-123");
            s->saveUserId(9007199254740993LL); // beyond a double's exact range
            s->saveUserNickName("小明");
            s->setString("win_width", "1280.0");
            s->setInt("win_maximized", 1);
            // Lets this turn's pending write reach the file before the service is destroyed.
            QCoreApplication::processEvents();
        }
        // Same folders as the closed service, which stands for a restart.
        auto s = open(env);
        QCOMPARE(s->token(), std::optional<QString>("tok-123"));
        QCOMPARE(s->userId(), std::optional<qint64>(9007199254740993LL));
        QCOMPARE(s->userNickName(), std::optional<QString>("小明"));
        QCOMPARE(s->getString("win_width"), std::optional<QString>("1280.0"));
        QCOMPARE(s->getInt("win_maximized"), std::optional<qint64>(1));
        QVERIFY(s->isLoggedIn());
    }

    void freshStoreDefaults()
    {
        TestEnv env;
        auto s = open(env);
        QCOMPARE(s->authLevel(), 0);
        QCOMPARE(s->teenagerMode(), 0);
        QCOMPARE(s->onlineStatus(), 1);
        QCOMPARE(s->onlineStatusValue(), 1);
        QVERIFY(!s->isLoggedIn());
        s->saveToken("");
        QVERIFY(!s->isLoggedIn()); // an empty token is no session
        bool threw = false;
        // open() already ran init(), so a second call must throw std::logic_error. Nothing waits
        // on the returned task, so the check below only passes if the throw reaches the catch
        // without the event loop running.
        [](StorageService *st, bool *flag) -> QCoro::Task<void> {
            try {
                co_await st->init();
            } catch (const std::logic_error &) {
                *flag = true;
            }
        }(s.get(), &threw);
        QVERIFY(threw); // the box is set once
    }

    void wrongTypesReadAsAbsentWithAWarning()
    {
        TestEnv env;
        // Three keys with the wrong JSON type: user_id as text, win_width as a number and
        // auth_level as text.
        write(env.documentsDir() + "/qvl_store.json", R"({"user_id":"12","win_width":1280,"auth_level":"x"})");
        auto s = open(env);
        LogCapture log;
        QVERIFY(!s->userId());
        QVERIFY(!s->getString("win_width"));
        QCOMPARE(s->authLevel(), 0);
        // One warning for each mistyped key read above.
        QCOMPARE(log.count("⚠️ [Storage] 键 "), 3);
        s->saveUserId(12);
        QVERIFY(!s->getString("user_id")); // integer read as text: no conversion
    }

    void damagedFileFallsBackToTheBackup()
    {
        TestEnv env;
        {
            auto s = open(env);
            s->saveUserNickName("小红");
            QCoreApplication::processEvents();
        }
        const QString path = env.documentsDir() + "/qvl_store.json";
        write(path, "{\"user_id_nickName\": \"小"); // cut off mid-write by something else
        {
            auto s = open(env);
            QCOMPARE(s->userNickName(), std::optional<QString>("小红"));
            // loadedFrom() names the file the values came from, here the backup.
            QCOMPARE(s->store()->loadedFrom(), QString("backup"));
            QCoreApplication::processEvents();
        }
        QVERIFY(read(path).contains("小红")); // repaired from the backup
        // Both damaged: the damaged file is kept aside and the store starts empty.
        write(path, "garbage");
        write(path + ".bak", "garbage");
        auto s = open(env);
        QVERIFY(!s->userNickName());
        // Exactly one copy is set aside, under a name that starts with the store's name and
        // ".damaged-".
        QCOMPARE(QDir(env.documentsDir()).entryList({"qvl_store.json.damaged-*"}).size(), 1);
    }

    // The copy of a damaged store kept for a person to look at holds no session token, and only its owner
    // may read it.
    void aDamagedStoreIsKeptAsideWithoutTheToken_data()
    {
        QTest::addColumn<QByteArray>("damaged");
        QTest::addColumn<QByteArray>("kept");
        // Each row pairs planted bytes with the expected copy. The token's value becomes *** up to
        // its closing quote or the end of the file, so a value cut off inside the token still
        // loses its tail. In the third row the escaped quote in "tok\"secret" does not end the
        // value.
        QTest::newRow("token, then cut off") << QByteArray("{\"user_token\" : \"tok-secret\", \"user_id\": 5")
                                             << QByteArray("{\"user_token\" : \"***\", \"user_id\": 5");
        QTest::newRow("cut inside the token") << QByteArray("{\"a\":1,\n  \"user_token\":\"tok-sec")
                                              << QByteArray("{\"a\":1,\n  \"user_token\":\"***");
        QTest::newRow("token twice, escaped quote")
            << QByteArray("{\"user_token\":\"tok\\\"secret\",\"user_token\":\"tok-secret\"}}")
            << QByteArray("{\"user_token\":\"***\",\"user_token\":\"***\"}}");
        QTest::newRow("no token") << QByteArray("garbage") << QByteArray("garbage");
    }
    void aDamagedStoreIsKeptAsideWithoutTheToken()
    {
        QFETCH(QByteArray, damaged);
        QFETCH(QByteArray, kept);
        TestEnv env;
        const QString path = env.documentsDir() + "/qvl_store.json";
        write(path, damaged);
        write(path + ".bak", "garbage");
        auto s = open(env);
        const QStringList aside = QDir(env.documentsDir()).entryList({"qvl_store.json.damaged-*"});
        QCOMPARE(aside.size(), 1);
        const QString copy = env.documentsDir() + "/" + aside.first();
        QCOMPARE(read(copy), kept);
        // No fragment of either token value may survive anywhere in the copy.
        QVERIFY(!read(copy).contains("secret") && !read(copy).contains("tok-sec"));
        QCOMPARE(mode(copy), 0600);
        // The damaged file is moved aside, not left in place.
        QVERIFY(!QFile::exists(path));
    }

    // On Linux the store, its backup and the application-support folder are the user's alone.
    void privateFilesAreOwnerOnly()
    {
        TestEnv env;
        // In Qt's flags 0x7755 is read, write and execute for owner and user and read and execute
        // for group and others, 0755 on disk; AppPaths::supportDir() must tighten it to 0700.
        QFile::setPermissions(env.supportDir(), QFileDevice::Permissions(0x7755)); // as an older version left it
        const int documents = mode(env.documentsDir());
        const QString support = AppPaths::supportDir();
        QCOMPARE(support, env.supportDir());
        QCOMPARE(mode(support), 0700);
        // The support folder's parent is checked for 0700 as well.
        QCOMPARE(mode(QFileInfo(support).absolutePath()), 0700);
        auto s = open(env);
        s->saveUserNickName("小红");
        QCoreApplication::processEvents();
        const QString path = env.documentsDir() + "/qvl_store.json";
        QCOMPARE(mode(path), 0600);
        QCOMPARE(mode(path + ".bak"), 0600);
        QCOMPARE(mode(env.documentsDir()), documents); // the documents folder stays as the user has it
    }

    void writesOfOneTurnHitTheFileOnce()
    {
        TestEnv env;
        auto s = open(env);
        // Counter taken after open, so only the writes below are measured.
        const int before = s->store()->fileWrites();
        for (int i = 0; i < 50; ++i)
            s->setString("win_x", QString::number(i));
        s->saveUserAvatar("https://img/a.png");
        QCOMPARE(s->store()->fileWrites(), before); // nothing written inside the turn
        QCOMPARE(s->getString("win_x"), std::optional<QString>("49")); // but read back at once
        QCoreApplication::processEvents();
        // Fifty setString calls and one avatar change made in one turn end as a single file write.
        QCOMPARE(s->store()->fileWrites(), before + 1);
        QVERIFY(read(s->storePath()).contains("\"49\""));
    }

    void clearAuthKeepsProfileDeviceOwnerAndWindow()
    {
        TestEnv env;
        auto s = open(env);
        s->saveToken("t");
        s->saveUserId(5);
        s->saveUserPhone("13800000000");
        s->saveUserAvatar("a");
        s->saveUserNickName("n");
        s->setDeviceId("d");
        s->setChatCacheOwner("5");
        s->setString("win_width", "1100.0");
        s->setInt("auth_level", 2);
        s->setString("user_info", "{}");
        // Token, user id, user_info and auth_level must go; phone, avatar, nickname, device id,
        // cache owner and window values must stay.
        s->clearAuth();
        QVERIFY(!s->isLoggedIn());
        QVERIFY(!s->token());
        QVERIFY(!s->userId());
        QVERIFY(!s->getString("user_info"));
        QCOMPARE(s->authLevel(), 0);
        QCOMPARE(s->userPhone(), std::optional<QString>("13800000000"));
        QCOMPARE(s->userAvatar(), std::optional<QString>("a"));
        QCOMPARE(s->userNickName(), std::optional<QString>("n"));
        QCOMPARE(s->deviceId(), std::optional<QString>("d"));
        QCOMPARE(s->chatCacheOwner(), std::optional<QString>("5"));
        QCOMPARE(s->getString("win_width"), std::optional<QString>("1100.0"));
        // The token file is removed, not only emptied.
        QVERIFY(!QFile::exists(s->tokenPath()));
    }

    void tokenIsNotInTheClearInTheDocumentsFolder()
    {
        TestEnv env;
        auto s = open(env);
        s->saveToken("secret-token-value");
        s->saveUserId(1);
        QCoreApplication::processEvents();
        QVERIFY(!read(s->storePath()).contains("secret-token-value"));
        QVERIFY(!read(s->storePath() + ".bak").contains("secret-token-value"));
        // The token lives under tokenPath(), outside the documents folder.
        QVERIFY(!s->tokenPath().startsWith(env.documentsDir()));
        const auto perms = QFile::permissions(s->tokenPath());
        QVERIFY(perms & QFileDevice::ReadOwner);
        // 0x00FF covers Qt's group bits (0x00F0) and others bits (0x000F).
        QCOMPARE(int(perms & 0x00FF), 0); // nothing for group or others
    }

    void aClearTokenFromAnOlderVersionIsMigrated()
    {
        TestEnv env;
        // A store in the older layout, with the token in the clear inside the JSON.
        write(env.documentsDir() + "/qvl_store.json", R"({"user_token":"old-token","user_id":7})");
        {
            auto s = open(env);
            QCOMPARE(s->token(), std::optional<QString>("old-token"));
            // Read without a turn passing, so the token must already be out of the store file once
            // open() returns.
            QVERIFY(!read(s->storePath()).contains("old-token"));
            QCOMPARE(s->userId(), std::optional<qint64>(7));
        }
        auto s = open(env);
        // The second open finds the token in its new place, so the session survives the migration.
        QVERIFY(s->isLoggedIn());
    }
};

QVL_TEST_MAIN(StorageTest)
#include "storage_test.moc"
