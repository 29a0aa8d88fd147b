// The local chat cache: writing 10k messages in one batch, and reading the newest 500 of a 10k-message
// conversation, each as a ratio against raw sqlite3 doing the same rows with the same pragmas in this run.
#include "shared/services/registry.h"
#include "shared/services/chat_local_cache.h"
#include "shared/services/storage_service.h"
#include "shared/utils/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>
#include <sqlite3.h>

using namespace qvl;

namespace {

constexpr int kMessages = 10000;
constexpr qint64 kStartUs = 1714552200000000LL;

QList<ImMessage> messages(const QString &conversationId)
{
    QList<ImMessage> out;
    out.reserve(kMessages);
    for (int i = 0; i < kMessages; ++i) {
        ImMessage m;
        m.id = QStringLiteral("m%1").arg(i);
        m.conversationId = conversationId;
        m.senderId = i % 2 ? 10001 : 20002;
        m.receiverId = i % 2 ? 20002 : 10001;
        m.content = QStringLiteral("你好，今天下午三点开会，记得带上资料 %1").arg(i);
        m.status = 2;
        m.createdAt = kStartUs + qint64(i) * 1000000;
        out.append(m);
    }
    return out;
}

void exec(sqlite3 *db, const char *sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

sqlite3 *rawOpen(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    exec(db, "PRAGMA journal_mode=WAL");
    exec(db, "PRAGMA synchronous=NORMAL");
    exec(db, "CREATE TABLE IF NOT EXISTS messages (conversationId TEXT NOT NULL, messageId TEXT NOT NULL, createdAt INTEGER, "
             "payload TEXT NOT NULL, PRIMARY KEY (conversationId, messageId))");
    exec(db, "CREATE INDEX IF NOT EXISTS idx_messages_conv ON messages(conversationId, createdAt)");
    return db;
}

// The same rows, payload texts ready.
struct RawRow {
    std::string id;
    qint64 ms;
    std::string payload;
};

void rawWrite(sqlite3 *db, const std::string &conv, const std::vector<RawRow> &rows)
{
    exec(db, "BEGIN IMMEDIATE");
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO messages (conversationId, messageId, createdAt, payload) VALUES (?, ?, ?, ?)", -1, &s,
                       nullptr);
    for (const RawRow &r : rows) {
        sqlite3_bind_text(s, 1, conv.data(), int(conv.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, r.id.data(), int(r.id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 3, r.ms);
        sqlite3_bind_text(s, 4, r.payload.data(), int(r.payload.size()), SQLITE_TRANSIENT);
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    exec(db, "COMMIT");
}

std::vector<std::string> rawRead(sqlite3 *db, const std::string &conv)
{
    std::vector<std::string> out;
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, "SELECT payload FROM messages WHERE conversationId = ? ORDER BY createdAt DESC LIMIT 500", -1, &s, nullptr);
    sqlite3_bind_text(s, 1, conv.data(), int(conv.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(s) == SQLITE_ROW)
        out.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)), size_t(sqlite3_column_bytes(s, 0)));
    sqlite3_finalize(s);
    return out;
}

double ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Log::setSink([](const QString &) {});
    QTemporaryDir dir;
    auto *storage = new StorageService(dir.path() + "/docs", dir.path() + "/support");
    QDir().mkpath(dir.path() + "/docs");
    QCoro::waitFor(storage->init());
    Registry::put<StorageService>(storage);
    QCoro::waitFor(storage->saveUserId(10001));
    QCoro::waitFor(storage->setChatCacheOwner("10001"));
    // An argument names a folder that keeps the cache's database for a look with the sqlite3 tool.
    const QString cacheFolder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.path() + "/cache";
    auto *cache = new ChatLocalCache(cacheFolder);
    QCoro::waitFor(cache->init());
    Registry::put<ChatLocalCache>(cache, true);
    sqlite3 *raw = rawOpen(dir.path() + "/raw.db");

    const int rounds = 12; // single reads are short and noisy: the best of many rounds counts
    double bestCacheWrite = 1e100, bestRawWrite = 1e100, bestCacheRead = 1e100, bestRawRead = 1e100, bestRawReadParse = 1e100;
    for (int r = 0; r < rounds; ++r) {
        const QString conv = QStringLiteral("10001_2000%1").arg(r);
        const QList<ImMessage> batch = messages(conv);
        std::vector<RawRow> rows;
        for (const ImMessage &m : batch)
            rows.push_back({m.id.toStdString(), *m.createdAt / 1000, m.toJson().dump()});

        auto t0 = std::chrono::steady_clock::now();
        QCoro::waitFor(cache->cacheMessages(conv, batch));
        auto t1 = std::chrono::steady_clock::now();
        rawWrite(raw, conv.toStdString(), rows);
        auto t2 = std::chrono::steady_clock::now();
        bestCacheWrite = std::min(bestCacheWrite, ms(t0, t1));
        bestRawWrite = std::min(bestRawWrite, ms(t1, t2));

        t0 = std::chrono::steady_clock::now();
        const auto read = QCoro::waitFor(cache->getCachedMessages(conv));
        t1 = std::chrono::steady_clock::now();
        const auto rawRows = rawRead(raw, conv.toStdString());
        t2 = std::chrono::steady_clock::now();
        size_t parsed = 0;
        for (const auto &p : rawRead(raw, conv.toStdString()))
            parsed += Json::parse(p).size();
        const auto t3 = std::chrono::steady_clock::now();
        if (read.size() != 500 || rawRows.size() != 500 || parsed == 0) {
            std::fprintf(stderr, "unexpected row counts: %lld %zu\n", qlonglong(read.size()), rawRows.size());
            return 1;
        }
        bestCacheRead = std::min(bestCacheRead, ms(t0, t1));
        bestRawRead = std::min(bestRawRead, ms(t1, t2));
        bestRawReadParse = std::min(bestRawReadParse, ms(t2, t3));
    }
    sqlite3_close(raw);
    std::printf("cache write 10k messages, one batch: %.2f ms; raw sqlite3 same rows: %.2f ms; ratio %.2f (target <= 2)\n",
                bestCacheWrite, bestRawWrite, bestCacheWrite / bestRawWrite);
    std::printf("cache read newest 500 of 10k: %.2f ms; raw sqlite3 same rows: %.2f ms; ratio %.2f (target <= 2)\n", bestCacheRead,
                bestRawRead, bestCacheRead / bestRawRead);
    std::printf("  the same read against raw sqlite3 plus decoding each payload with the JSON library: %.2f ms; ratio %.2f\n",
                bestRawReadParse, bestCacheRead / bestRawReadParse);
    return 0;
}
