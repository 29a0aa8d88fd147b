// Protects the local chat cache on a real SQLite file: schema, upserts, reads, clean-up, owner, degraded mode.
#include "shared/services/registry.h"
#include "startup.h"
#include "module_harness.h"
#include "shared/services/chat_local_cache.h"
#include "shared/services/storage_service.h"
#include "shared/utils/clock.h"
#include "shared/utils/log.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include <QCoro/QCoroTask>
#include <sqlite3.h>
#include <sys/stat.h>

using namespace qvl;
using namespace qvl::test;

namespace {

// Every time in these tests is an offset from this value in microseconds; the cache stores times
// divided by 1000.
constexpr qint64 kNowUs = 1714552200000000LL; // the manual clock's start
// One day in microseconds is 86,400,000,000; the clean-up test uses it to place messages around
// the seven-day limit.
constexpr qint64 kDayUs = 24LL * 3600 * 1000000;

// A second connection to the cache's file, as the sqlite3 tool would open it.
class RawDb {
public:
    // The open result is not checked; each test scopes a RawDb so that its connection closes when
    // the test is done with it.
    explicit RawDb(const QString &path) { sqlite3_open(path.toUtf8().constData(), &_db); }
    ~RawDb() { sqlite3_close(_db); }
    // Returns the first column of every row as text, so one query can be compared with a whole
    // QStringList.
    QStringList column(const QString &sql) const
    {
        QStringList out;
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(_db, sql.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK)
            return {QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(_db))};
        while (sqlite3_step(s) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        return out;
    }
    // QList::value(0) yields an empty QString when the query returns no rows.
    QString one(const QString &sql) const { return column(sql).value(0); }
    // Reports only success or failure; the SQLite error text is not kept.
    bool exec(const QString &sql) const { return sqlite3_exec(_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK; }

private:
    sqlite3 *_db = nullptr;
};

// Every message claims conversation "5_9" and sender 9 with status 2; tests still cache some of
// them under "5_7", so the row's conversation comes from cacheMessages' argument, not from this
// field. A null createdAt makes an untimed message.
ImMessage message(const QString &id, std::optional<qint64> createdAt, const QString &content = QStringLiteral("hi"))
{
    ImMessage m;
    m.id = id;
    m.conversationId = QStringLiteral("5_9");
    m.senderId = 9;
    m.content = content;
    m.status = 2;
    m.createdAt = createdAt;
    return m;
}

// Participants are users 5 and 9 with 9 as the target; updatedAt is in microseconds like the
// clock.
ImConversation conversation(const QString &id, qint64 updatedAtUs, const QString &name = QStringLiteral("N"))
{
    ImConversation c;
    c.conversationId = id;
    c.participants = {5, 9};
    c.targetUserId = 9;
    c.updatedAt = updatedAtUs;
    c.name = name;
    return c;
}

QStringList idsOf(const QList<ImMessage> &messages)
{
    QStringList ids;
    for (const auto &m : messages)
        ids << m.id;
    return ids;
}

// The failure clearAll reports, or "" (QCoro::waitFor does not carry exceptions).
QCoro::Task<QString> clearError(ChatLocalCache *cache)
{
    try {
        co_await cache->clearAll();
    } catch (const CacheError &e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return QString();
}

} // namespace

// Each test gets its own folder and a manual clock; the cache exists only after open(), and
// cleanup destroys it through the registry.
class ChatLocalCacheTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<ManualClock> clock;
    ChatLocalCache *cache = nullptr;

    // Shorthand for the StorageService that open() registered.
    StorageService &storage() { return StorageService::to(); }

    // A storage service holding user 5 as the owner, and a cache opened in the test's folder.
    void open(const QString &folder = QString(), bool ownerMatches = true)
    {
        // Storage is initialised, registered and given user 5 before the cache exists, because the
        // cache's init reads the stored user and owner; with ownerMatches false no owner is saved,
        // so init has to hand the cache over itself.
        auto *s = new StorageService(env->documentsDir(), env->supportDir());
        QCoro::waitFor(s->init());
        Registry::put<StorageService>(s);
        QCoro::waitFor(s->saveUserId(5));
        if (ownerMatches)
            QCoro::waitFor(s->setChatCacheOwner(QStringLiteral("5")));
        // An empty folder selects the environment's support directory, giving the path
        // supportDir/chat_cache.db.
        cache = new ChatLocalCache(folder.isEmpty() ? env->supportDir() : folder);
        QCoro::waitFor(cache->init());
        Registry::put<ChatLocalCache>(cache, true);
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        // A new clock per test, installed before any cache opens, so the cache's three-second
        // clean-up timer runs on this clock.
        clock = std::make_unique<ManualClock>(kNowUs);
        Clock::install(clock.get());
    }
    void cleanup()
    {
        Registry::reset(); // deletes the cache before its clock goes
        cache = nullptr;
        TestEnv::resetAppState();
        // The clock is destroyed only after Registry::reset has deleted the cache that uses it.
        clock.reset();
        env.reset();
    }

    // A second connection checks what lands on disk: schema version 1, WAL journaling, exactly two
    // tables with their column order, and the (conversationId, createdAt) index used for reads.
    void schemaOnDisk()
    {
        open();
        QVERIFY(cache->isOpen());
        QCOMPARE(cache->databasePath(), env->supportDir() + "/chat_cache.db");
        QCoro::waitFor(cache->cacheConversations({conversation("5_9", kNowUs)}));
        QCoro::waitFor(cache->cacheMessages("5_9", {message("m1", kNowUs + 123456)}));
        RawDb db(cache->databasePath());
        QCOMPARE(db.one("PRAGMA user_version"), QString("1"));
        QCOMPARE(db.one("PRAGMA journal_mode"), QString("wal"));
        QCOMPARE(db.column("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
                 QStringList({"conversations", "messages"}));
        QCOMPARE(db.column("SELECT name FROM pragma_table_info('messages')"),
                 QStringList({"conversationId", "messageId", "createdAt", "payload"}));
        QCOMPARE(db.column("SELECT name FROM pragma_table_info('conversations')"),
                 QStringList({"conversationId", "updatedAt", "payload"}));
        QCOMPARE(db.column("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = 'idx_messages_conv'"),
                 QStringList({"CREATE INDEX idx_messages_conv ON messages(conversationId, createdAt)"}));
        // Keys, times in milliseconds, and the records' own JSON as payload.
        QCOMPARE(db.one("SELECT createdAt FROM messages"), QString::number((kNowUs + 123456) / 1000));
        // The payload must be the record's compact toJson().dump() text, byte for byte.
        QCOMPARE(db.one("SELECT payload FROM messages").toStdString(), message("m1", kNowUs + 123456).toJson().dump());
        QCOMPARE(db.one("SELECT updatedAt FROM conversations"), QString::number(kNowUs / 1000));
        QCOMPARE(db.one("SELECT payload FROM conversations").toStdString(), conversation("5_9", kNowUs).toJson().dump());
    }

    // The cache only rewrites a foreign user_version to 1 and creates no tables here, so every
    // later call fails inside; the test checks that the failure is logged and that callers just
    // get empty results.
    void anotherStoredVersionIsOnlySetTo1()
    {
        {
            RawDb db(env->supportDir() + "/chat_cache.db");
            // The inner scope closes the raw connection before the cache opens the same file.
            QVERIFY(db.exec("PRAGMA user_version = 7"));
        }
        LogCapture log;
        open();
        QVERIFY(cache->isOpen());
        RawDb db(cache->databasePath());
        QCOMPARE(db.one("PRAGMA user_version"), QString("1"));
        QCOMPARE(db.column("SELECT name FROM sqlite_master WHERE type = 'table'"), QStringList());
        // Without tables every call fails inside and nothing reaches the caller.
        QCoro::waitFor(cache->cacheMessages("5_9", {message("m1", kNowUs)}));
        QCOMPARE(QCoro::waitFor(cache->getCachedMessages("5_9")).size(), 0);
        QVERIFY(log.contains("⚠️ [ChatLocalCache] cacheMessages 失败"));
    }

    // The round trip covers the optional fields: voice media and duration, mentions, a quoted
    // snapshot and burnAt on the message; a group with no target, avatars, frame ids and a last
    // message; and a one-to-one chat with no participants. List equality fails if any field is
    // lost.
    void recordsRoundTrip()
    {
        open();
        ImMessage m = message("m1", kNowUs + 7, "{\"fileUrl\":\"https://h/v.amr\",\"duration\":15}");
        m.type = "VOICE";
        m.mediaUrl = "https://h/v.amr";
        m.duration = 15;
        m.mentions = QList<qint64>{7};
        m.quotedSnapshot = Json{{"senderId", 9}, {"content", "q"}};
        m.burnAt = 12;
        ImConversation group = conversation("g_12", kNowUs - 1, "群");
        group.type = 2;
        group.targetUserId.reset();
        group.groupId = "12";
        group.memberAvatars = {"a"};
        group.memberFrameIds = {"f"};
        group.lastMessage = ImLastMessage{"m1", 9, "hi", "TEXT", kNowUs};
        // A one-to-one chat started locally: no participants, partner kept.
        ImConversation started = conversation("5_11", kNowUs + 5);
        started.participants.clear();
        started.targetUserId = 11;
        QCoro::waitFor(cache->cacheMessages("5_9", {m}));
        QCoro::waitFor(cache->cacheConversations({group, started}));
        QCOMPARE(QCoro::waitFor(cache->getCachedMessages("5_9")), QList<ImMessage>{m});
        // started (kNowUs + 5) comes before group (kNowUs - 1) because conversations are read
        // newest update first.
        QCOMPARE(QCoro::waitFor(cache->getCachedConversations()), (QList<ImConversation>{started, group}));
    }

    void upsertKeepsOneRowWithTheLaterPayload()
    {
        open();
        QCoro::waitFor(cache->cacheConversations({conversation("5_9", kNowUs, "old")}));
        // The second write for 5_9 carries an older time yet still replaces the row, so the later
        // write wins whatever its updatedAt.
        QCoro::waitFor(cache->cacheConversations({conversation("5_9", kNowUs - 5, "new"), conversation("5_7", kNowUs)}));
        const auto list = QCoro::waitFor(cache->getCachedConversations());
        QCOMPARE(list.size(), 2);
        // 5_7 at kNowUs is newer than 5_9, which is now at kNowUs - 5.
        QCOMPARE(list[0].conversationId, QString("5_7")); // newest update first
        QCOMPARE(list[1].name, QString("new"));
        QCoro::waitFor(cache->cacheMessages("5_9", {message("m1", kNowUs, "a")}));
        QCoro::waitFor(cache->cacheMessages("5_9", {message("m1", kNowUs, "b")}));
        // The same message id in another conversation is another row.
        QCoro::waitFor(cache->cacheMessages("5_7", {message("m1", kNowUs, "c")}));
        const auto messages = QCoro::waitFor(cache->getCachedMessages("5_9"));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].content, QString("b"));
    }

    // 601 messages go in: one untimed, then m0 to m599, where m_i is 600 - i seconds before
    // kNowUs.
    void readsGiveTheNewest500OldestFirst()
    {
        open();
        QList<ImMessage> batch;
        batch << message("untimed", std::nullopt);
        for (int i = 0; i < 600; ++i)
            batch << message(QString("m%1").arg(i), kNowUs - (600 - i) * 1000000LL);
        QCoro::waitFor(cache->cacheMessages("5_9", batch));
        const auto read = QCoro::waitFor(cache->getCachedMessages("5_9"));
        // The newest 500 are m100 to m599, returned oldest first; the untimed one is stored as 0,
        // so it is among the oldest and falls outside the window.
        QCOMPARE(read.size(), 500);
        QCOMPARE(read.first().id, QString("m100"));
        QCOMPARE(read.last().id, QString("m599"));
        // A message without a time is stored with 0 and sorts first when it is among the newest 500.
        QCoro::waitFor(cache->cacheMessages("5_7", {message("b", kNowUs), message("a", std::nullopt)}));
        // With only two rows, the untimed "a" is within the newest 500, and its 0 puts it before
        // "b".
        QCOMPARE(idsOf(QCoro::waitFor(cache->getCachedMessages("5_7"))), QStringList({"a", "b"}));
        RawDb db(cache->databasePath());
        QCOMPARE(db.one("SELECT createdAt FROM messages WHERE messageId = 'a'"), QString("0"));
    }

    // Rows written behind the cache's back: non-JSON text, a JSON array, an object holding only a
    // very large createdAt, a blob, and a conversation whose participants is a string. Each is
    // dropped while the good rows are still returned.
    void unreadableRowsAreSkipped()
    {
        open();
        QCoro::waitFor(cache->cacheMessages("5_9", {message("good", kNowUs)}));
        QCoro::waitFor(cache->cacheConversations({conversation("5_9", kNowUs)}));
        {
            RawDb db(cache->databasePath());
            QVERIFY(db.exec("INSERT INTO messages VALUES ('5_9', 'bad1', 1, 'not json')"));
            QVERIFY(db.exec("INSERT INTO messages VALUES ('5_9', 'bad2', 2, '[1, 2]')"));
            QVERIFY(db.exec("INSERT INTO messages VALUES ('5_9', 'bad3', 3, '{\"createdAt\": 9000000000000000}')"));
            QVERIFY(db.exec("INSERT INTO messages VALUES ('5_9', 'bad4', 4, x'7b7d')")); // a blob, not a text
            QVERIFY(db.exec("INSERT INTO conversations VALUES ('bad', 1, '{\"participants\": \"x\"}')"));
        }
        QCOMPARE(idsOf(QCoro::waitFor(cache->getCachedMessages("5_9"))), QStringList({"good"}));
        QCOMPARE(QCoro::waitFor(cache->getCachedConversations()).size(), 1);
    }

    void rowsOfOtherShapesReadInTheirPlaces()
    {
        // Rows that are not in the cache's own written form (another writer's spacing, a content that only
        // looks like JSON) are read as before, in their places; unreadable rows among the newest 500 are left
        // out without taking another's place.
        open();
        QList<ImMessage> batch;
        for (int i = 0; i < 600; ++i)
            batch << message(QString("m%1").arg(i), kNowUs - (600 - i) * 1000000LL, QString("第 %1 条 https://h/%1.jpg").arg(i));
        // The last message's content looks like broken JSON, and m598 mentions user 5; both must
        // come back unchanged.
        batch[599].content = "{broken";
        batch[598].mentions = QList<qint64>{5};
        QCoro::waitFor(cache->cacheMessages("5_9", batch));
        QList<ImMessage> expected;
        {
            RawDb db(cache->databasePath());
            for (int i = 100; i < 600; ++i) {
                const QString id = batch[i].id;
                // m100 becomes a blob and every i with i % 11 == 3 (m102, m113, …) becomes an
                // array; they are left out of expected, and nothing older than m100 is pulled in
                // to take their places.
                if (i % 11 == 3 || i == 100) {
                    QVERIFY(db.exec(QString("UPDATE messages SET payload = %1 WHERE messageId = '%2'").arg(i == 100 ? "x'7b7d'" : "'[1]'", id)));
                    continue;
                }
                if (i % 7 == 0) {
                    // Every seventh remaining row is rewritten with indented JSON, with single
                    // quotes doubled for the SQL literal, and must still read back the same.
                    const QString spaced = QString::fromStdString(batch[i].toJson().dump(1)).replace("'", "''");
                    QVERIFY(db.exec(QString("UPDATE messages SET payload = '%1' WHERE messageId = '%2'").arg(spaced, id)));
                }
                expected << batch[i];
            }
        }
        {
            LogCapture quiet; // what the records read back as (the address comes from the content)
            // expected goes through the same fromJson(toJson()) pass that reading applies, so the
            // comparison is between equal forms; the quiet capture keeps those decode logs out of
            // log.
            for (ImMessage &m : expected)
                m = ImMessage::fromJson(m.toJson());
        }
        LogCapture log;
        const auto read = QCoro::waitFor(cache->getCachedMessages("5_9"));
        QCOMPARE(read.size(), expected.size());
        QCOMPARE(idsOf(read), idsOf(expected));
        QCOMPARE(read, expected);
        QCOMPARE(log.count("[IM] jsonDecode 异常，raw=7"), 1); // read on the UI thread, which reports it
    }

    // Each removal reaches only its own target: one message, all messages of one conversation, or
    // one conversation row; the other conversation is left intact.
    void removals()
    {
        open();
        QCoro::waitFor(cache->cacheMessages("5_9", {message("a", kNowUs), message("b", kNowUs)}));
        QCoro::waitFor(cache->cacheMessages("5_7", {message("c", kNowUs)}));
        QCoro::waitFor(cache->cacheConversations({conversation("5_9", kNowUs), conversation("5_7", kNowUs)}));
        QCoro::waitFor(cache->removeMessage("5_9", "a"));
        QCOMPARE(idsOf(QCoro::waitFor(cache->getCachedMessages("5_9"))), QStringList({"b"}));
        QCoro::waitFor(cache->removeMessagesByConversation("5_7"));
        QCOMPARE(QCoro::waitFor(cache->getCachedMessages("5_7")).size(), 0);
        QCoro::waitFor(cache->removeConversationRow("5_9"));
        const auto left = QCoro::waitFor(cache->getCachedConversations());
        QCOMPARE(left.size(), 1);
        QCOMPARE(left[0].conversationId, QString("5_7"));
        // An id that holds SQL is only a value.
        QCoro::waitFor(cache->removeConversationRow("x' OR '1'='1"));
        QCOMPARE(QCoro::waitFor(cache->getCachedConversations()).size(), 1);
    }

    // The clean-up is scheduled on the manual clock 3000 ms after open: at 2999 ms nothing has
    // run, and at 3000 ms it runs once.
    void cleanupRunsOnce3SecondsAfterOpening()
    {
        open();
        QList<ImMessage> crowd;
        for (int i = 0; i < 600; ++i)
            crowd << message(QString("m%1").arg(i), kNowUs - (600 - i) * 1000000LL);
        QCoro::waitFor(cache->cacheMessages("5_9", crowd));
        // "old" is 1 ms beyond seven days and "week" is 10 s inside them; together with the
        // untimed message this shows which ages the clean-up keeps.
        QCoro::waitFor(cache->cacheMessages("5_7", {message("old", kNowUs - 7 * kDayUs - 1000), message("untimed", std::nullopt),
                                                    message("week", kNowUs - 7 * kDayUs + 10000000)}));
        QSignalSpy done(cache, &ChatLocalCache::cleanupFinished);
        clock->advance(2999);
        QCOMPARE(done.count(), 0);
        // Until the clean-up the conversation holds 600 rows.
        RawDb db(cache->databasePath());
        QCOMPARE(db.one("SELECT COUNT(*) FROM messages WHERE conversationId = '5_9'"), QString("600"));
        clock->advance(1);
        QVERIFY(waitFor([&] { return done.count() == 1; }));
        QCOMPARE(db.one("SELECT COUNT(*) FROM messages WHERE conversationId = '5_9'"), QString("500"));
        // Among the kept m100 to m599, only m100 to m199 sort below "m2", so a minimum of m100
        // shows that m0 to m99 were trimmed.
        QCOMPARE(db.one("SELECT MIN(messageId) FROM messages WHERE conversationId = '5_9' AND messageId < 'm2'"), QString("m100"));
        // Only "week" survives in 5_7; the one past seven days and the untimed one, stored as 0,
        // are both removed.
        QCOMPARE(idsOf(QCoro::waitFor(cache->getCachedMessages("5_7"))), QStringList({"week"}));
        // The clean-up leaves no timer behind, and an hour later it still has not fired a second
        // time.
        QCOMPARE(clock->pendingTimers(), 0);
        clock->advance(60 * 60 * 1000);
        QCOMPARE(done.count(), 1);
    }

    void ownerChange()
    {
        open();
        QCoro::waitFor(cache->cacheMessages("5_9", {message("a", kNowUs)}));
        QCoro::waitFor(cache->cacheConversations({conversation("5_9", kNowUs)}));
        // The same user again keeps the cache.
        QCoro::waitFor(cache->syncOwner());
        QCOMPARE(QCoro::waitFor(cache->getCachedConversations()).size(), 1);
        // Another user: nothing is served until the cache is handed over, which empties both tables.
        QCoro::waitFor(storage().saveUserId(6));
        QCOMPARE(QCoro::waitFor(cache->getCachedConversations()).size(), 0);
        // syncOwner hands the cache to "6" and empties both tables on disk.
        QCoro::waitFor(cache->syncOwner());
        QCOMPARE(storage().chatCacheOwner(), std::optional<QString>("6"));
        RawDb db(cache->databasePath());
        QCOMPARE(db.one("SELECT COUNT(*) FROM messages"), QString("0"));
        QCOMPARE(db.one("SELECT COUNT(*) FROM conversations"), QString("0"));
        // Without a stored user nothing changes and nothing is served.
        QCoro::waitFor(cache->cacheConversations({conversation("6_9", kNowUs)}));
        // With the stored user cleared, syncOwner keeps owner "6" and its row, but reads return
        // nothing because there is no user.
        QCoro::waitFor(storage().clearAuth());
        QCoro::waitFor(cache->syncOwner());
        QCOMPARE(storage().chatCacheOwner(), std::optional<QString>("6"));
        QCOMPARE(db.one("SELECT COUNT(*) FROM conversations"), QString("1"));
        QCOMPARE(QCoro::waitFor(cache->getCachedConversations()).size(), 0);
    }

    // A full disk once emptied the store: with its user and the cache's owner gone, the next sign-in of the
    // same user emptied the cache too. The owner kept beside the database decides: the same user keeps the
    // rows, another user gets an empty cache.
    void aStoreThatLostTheOwnerKeepsTheCacheForTheSameUser_data()
    {
        // messages is the row count expected on disk after the sign-in, as text to match
        // RawDb::one.
        QTest::addColumn<qint64>("signsIn");
        QTest::addColumn<QString>("messages");
        QTest::newRow("the same user") << qint64(5) << "1";
        QTest::newRow("another user") << qint64(6) << "0";
    }
    void aStoreThatLostTheOwnerKeepsTheCacheForTheSameUser()
    {
        QFETCH(qint64, signsIn);
        QFETCH(QString, messages);
        open();
        QCoro::waitFor(cache->cacheMessages("5_9", {message("a", kNowUs)}));
        // The store starts empty: no user, no owner.
        QCoro::waitFor(storage().clearAuth());
        QCoro::waitFor(storage().remove("chat_cache_owner"));
        QCoro::waitFor(cache->syncOwner());
        RawDb db(cache->databasePath());
        QCOMPARE(db.one("SELECT COUNT(*) FROM messages"), QString("1"));
        // The next sign-in.
        QCoro::waitFor(storage().saveUserId(signsIn));
        QCoro::waitFor(cache->syncOwner());
        QCOMPARE(storage().chatCacheOwner(), std::optional<QString>(QString::number(signsIn)));
        QCOMPARE(db.one("SELECT COUNT(*) FROM messages"), messages);
        QCOMPARE(QCoro::waitFor(cache->getCachedMessages("5_9")).size(), messages.toInt());
    }

    // sqlite3_open creates an empty database file; the cache then opens with user 5 stored and no
    // owner, and its init must record "5".
    void initHandsTheCacheToTheStoredUser()
    {
        {
            RawDb db(env->supportDir() + "/chat_cache.db");
        }
        open(QString(), false); // user 5 stored, no owner yet
        QCOMPARE(storage().chatCacheOwner(), std::optional<QString>("5"));
    }

    // Once the conversations table is dropped, clearAll throws a CacheError that names it; the
    // handover to user 6 then fails, the owner stays "5", and the failure is logged.
    void failedClearKeepsTheOwnerAndIsReported()
    {
        open();
        {
            RawDb db(cache->databasePath());
            QVERIFY(db.exec("DROP TABLE conversations"));
        }
        const QString error = QCoro::waitFor(clearError(cache));
        QVERIFY2(error.contains("conversations"), qPrintable(error));
        QCoro::waitFor(storage().saveUserId(6));
        LogCapture log;
        QCoro::waitFor(cache->syncOwner());
        QCOMPARE(storage().chatCacheOwner(), std::optional<QString>("5"));
        QVERIFY(log.contains("⚠️ [ChatLocalCache] syncOwner 失败"));
    }

    void degradedWhenTheFileCannotBeOpened_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("folder cannot be created") << "folder";
    }
    void degradedWhenTheFileCannotBeOpened()
    {
        QFETCH(QString, obstacle);
        QString folder = env->home() + "/support";
        QDir().mkpath(folder);
        if (obstacle == "folder") {
            // A regular file named blocker makes blocker/sub impossible to create, so the cache
            // cannot open its database there.
            QFile f(env->home() + "/blocker");
            QVERIFY(f.open(QIODevice::WriteOnly));
            folder = env->home() + "/blocker/sub";
        } else if (obstacle == "dbfolder") {
            QVERIFY(QDir().mkpath(folder + "/chat_cache.db"));
        } else {
            QFile f(folder + "/chat_cache.db");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        }
        LogCapture log;
        open(folder);
        // The cache stays unopened and logs the fallback exactly once; every call after that
        // returns empty or does nothing, and no error reaches the test.
        QVERIFY(!cache->isOpen());
        QCOMPARE(log.count("⚠️ [ChatLocalCache] 桌面端本地缓存初始化失败，已降级为无缓存: "), 1);
        QCoro::waitFor(cache->cacheMessages("5_9", {message("a", kNowUs)}));
        QCoro::waitFor(cache->cacheConversations({conversation("5_9", kNowUs)}));
        QCOMPARE(QCoro::waitFor(cache->getCachedMessages("5_9")).size(), 0);
        QCOMPARE(QCoro::waitFor(cache->getCachedConversations()).size(), 0);
        QCoro::waitFor(cache->clearAll());
        QCoro::waitFor(cache->removeMessage("5_9", "a"));
        QCoro::waitFor(cache->syncOwner());
        // No clean-up timer is armed for a cache that never opened.
        QCOMPARE(clock->pendingTimers(), 0);
    }

    // A damaged database, or a folder in its place, is moved aside with its side files and a new cache
    // starts; the next start keeps the new one.
    void aDamagedFileIsMovedAsideAndANewCacheStarts_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("database path is a folder") << "dbfolder";
        QTest::newRow("file is not a database") << "garbage";
        QTest::newRow("not a database, with a write-ahead log") << "garbage+wal";
    }
    // The three cases are a folder holding a file at the database path, 4096 'x' bytes in place of
    // a database, and the same with a stale -wal beside it.
    void aDamagedFileIsMovedAsideAndANewCacheStarts()
    {
        QFETCH(QString, obstacle);
        const QString folder = env->home() + "/support";
        const QString db = folder + "/chat_cache.db";
        QDir().mkpath(folder);
        if (obstacle == "dbfolder") {
            QVERIFY(QDir().mkpath(db));
            QFile inside(db + "/note.txt");
            QVERIFY(inside.open(QIODevice::WriteOnly));
        } else {
            QFile f(db);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        }
        if (obstacle.endsWith("+wal")) {
            QFile wal(db + "-wal");
            QVERIFY(wal.open(QIODevice::WriteOnly));
            wal.write("stale");
        }
        LogCapture log;
        open(folder);
        QVERIFY(cache->isOpen());
        // Exactly one entry named damaged-<digits> must appear, and it keeps the old folder's
        // contents or the old bytes unchanged.
        const QStringList aside = QDir(folder).entryList({"chat_cache.db.damaged-*"}, QDir::AllEntries | QDir::Hidden);
        QCOMPARE(aside.filter(QRegularExpression("^chat_cache\\.db\\.damaged-\\d+$")).size(), 1);
        const QString kept = folder + "/" + aside.filter(QRegularExpression("^chat_cache\\.db\\.damaged-\\d+$")).first();
        QVERIFY(log.contains("⚠️ [ChatLocalCache] 本地缓存已损坏，已另存为: " + kept + "，已新建缓存"));
        QVERIFY(!log.contains("已降级为无缓存"));
        if (obstacle == "dbfolder") {
            QVERIFY(QFile::exists(kept + "/note.txt"));
        } else {
            QFile f(kept);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray(4096, 'x'));
        }
        if (obstacle.endsWith("+wal")) { // the old log never meets the new database
            QFile wal(db + "-wal");
            QVERIFY(!wal.open(QIODevice::ReadOnly) || wal.readAll() != "stale");
        }
        QCoro::waitFor(cache->cacheMessages("5_9", {message("a", kNowUs)}));
        QCOMPARE(idsOf(QCoro::waitFor(cache->getCachedMessages("5_9"))), QStringList({"a"}));
        // The next start opens the new cache as it is.
        Registry::reset();
        open(folder);
        QVERIFY(cache->isOpen());
        QCOMPARE(QDir(folder).entryList({"chat_cache.db.damaged-*"}, QDir::AllEntries | QDir::Hidden).size(), aside.size());
        QCOMPARE(idsOf(QCoro::waitFor(cache->getCachedMessages("5_9"))), QStringList({"a"}));
    }

    // On Linux the database and its side files are the user's alone, a new one as well as an older one.
    void theDatabaseIsOwnerOnly()
    {
        const QString folder = env->home() + "/support";
        QDir().mkpath(folder);
        // Only -wal and -shm are pre-created, empty and with whatever mode QFile gives them; the
        // database itself is created by the cache.
        for (const char *side : {"", "-wal", "-shm"}) {
            if (*side) // an older version's side files
                QFile(folder + "/chat_cache.db" + side).open(QIODevice::WriteOnly);
        }
        open(folder);
        QVERIFY(cache->isOpen());
        QCoro::waitFor(cache->cacheMessages("5_9", {message("a", kNowUs)}));
        for (const char *side : {"", "-wal", "-shm"}) {
            const QString path = folder + "/chat_cache.db" + side;
            QVERIFY2(QFile::exists(path), side);
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
            // After open and one write, the database and both side files must have mode 0600.
            QCOMPARE(int(st.st_mode & 0777), 0600);
        }
    }

    // Running the full startup must register the cache opened at supportDir, with the trace
    // putting the chatCache step after storage and before the window.
    void startupRegistersTheCachePermanently()
    {
        ModuleHarness h(*env);
        QVERIFY(h.start());
        QVERIFY(Registry::isRegistered<ChatLocalCache>());
        QVERIFY(ChatLocalCache::to().isOpen());
        QCOMPARE(ChatLocalCache::to().databasePath(), env->supportDir() + "/chat_cache.db");
        QVERIFY(QFile::exists(env->supportDir() + "/chat_cache.db"));
        const int at = Startup::trace().indexOf("chatCache");
        QVERIFY(at > Startup::trace().indexOf("storage"));
        QVERIFY(at < Startup::trace().indexOf("window"));
    }
};

QVL_TEST_MAIN(ChatLocalCacheTest)
#include "chat_local_cache_test.moc"
