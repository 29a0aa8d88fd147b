// The local chat cache: writing a conversation's messages in one batch (10k by default), and reading the
// newest 500 of them, each as a ratio against raw sqlite3 doing the same rows with the same pragmas in this
// run, and the read against the plain way of reading on a worker thread (a prepared statement, the payloads
// decoded there, the list handed over through the event loop). The cache runs on a manual clock that never
// moves, so none of its timers (the clean-up 3 s after opening) runs during a round, and the messages are
// dated just before now all the same.
//   cache_bench [size...] [folder]   sizes 1k / 10k / 100k or a number; a folder keeps the cache's database
//   for a look with the sqlite3 tool
#include "bench_timing.h"
#include "shared/services/registry.h"
#include "shared/services/chat_local_cache.h"
#include "shared/services/storage_service.h"
#include "shared/utils/clock.h"
#include "shared/utils/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QThread>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>
#include <sqlite3.h>

using namespace qvl;

namespace {

// One message a second, the newest a minute before the clock's now: well inside the clean-up's 7 days.
QList<ImMessage> messages(const QString &conversationId, int count, qint64 nowUs)
{
    const qint64 startUs = nowUs - 60000000LL - qint64(count) * 1000000;
    QList<ImMessage> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        ImMessage m;
        m.id = QStringLiteral("m%1").arg(i);
        m.conversationId = conversationId;
        m.senderId = i % 2 ? 10001 : 20002;
        m.receiverId = i % 2 ? 20002 : 10001;
        m.content = QStringLiteral("你好，今天下午三点开会，记得带上资料 %1").arg(i);
        m.status = 2;
        m.createdAt = startUs + qint64(i) * 1000000;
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

// The plain way to read the newest 500 off the UI thread: a worker thread with its own connection to the
// cache's file and a statement prepared once steps the rows and decodes each payload into a message; the
// list, oldest first, is handed to the UI thread through its event loop, which waits for it.
class PlainReader {
public:
    explicit PlainReader(const QString &path)
    {
        worker.moveToThread(&thread);
        thread.start();
        onWorker([&] {
            sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
            sqlite3_prepare_v3(db, "SELECT payload FROM messages WHERE conversationId = ? ORDER BY createdAt DESC, rowid DESC LIMIT 500",
                               -1, SQLITE_PREPARE_PERSISTENT, &newest, nullptr);
        });
    }
    ~PlainReader()
    {
        onWorker([&] {
            sqlite3_finalize(newest);
            sqlite3_close(db);
        });
        thread.quit();
        thread.wait();
    }
    QList<ImMessage> read(const QString &conversationId)
    {
        QEventLoop loop;
        QList<ImMessage> result;
        QObject home;
        QMetaObject::invokeMethod(&worker, [&, conv = conversationId.toStdString(), cid = conversationId, home = &home] {
            std::vector<ImMessage> rows;
            rows.reserve(500);
            sqlite3_bind_text(newest, 1, conv.data(), int(conv.size()), SQLITE_STATIC);
            while (sqlite3_step(newest) == SQLITE_ROW) {
                const std::string_view payload(reinterpret_cast<const char *>(sqlite3_column_text(newest, 0)),
                                               size_t(sqlite3_column_bytes(newest, 0)));
                rows.emplace_back();
                if (!ImMessage::fromJsonText(payload, rows.back(), cid))
                    rows.back() = ImMessage::fromJson(Json::parse(std::string(payload)));
            }
            sqlite3_reset(newest);
            QList<ImMessage> out(rows.size());
            for (size_t i = 0; i < rows.size(); ++i)
                out[qsizetype(rows.size() - 1 - i)] = std::move(rows[i]);
            QMetaObject::invokeMethod(home, [&result, &loop, out = std::move(out)]() mutable {
                result = std::move(out);
                loop.quit();
            }, Qt::QueuedConnection);
        }, Qt::QueuedConnection);
        loop.exec();
        return result;
    }

private:
    template <class F> void onWorker(F f) { QMetaObject::invokeMethod(&worker, f, Qt::BlockingQueuedConnection); }
    QThread thread;
    QObject worker;
    sqlite3 *db = nullptr;
    sqlite3_stmt *newest = nullptr;
};

double ms(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}


qint64 rowCount(sqlite3 *db, const std::string &conv)
{
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM messages WHERE conversationId = ?", -1, &s, nullptr);
    sqlite3_bind_text(s, 1, conv.data(), int(conv.size()), SQLITE_TRANSIENT);
    const qint64 n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    sqlite3_finalize(s);
    return n;
}

int parseSize(const char *arg)
{
    const QByteArray a = QByteArray(arg).toLower();
    bool ok = false;
    const int n = a.endsWith('k') ? a.chopped(1).toInt(&ok) * 1000 : a.toInt(&ok);
    return ok && n > 0 ? n : 0;
}

struct Best {
    double cacheWrite = 1e100, rawWrite = 1e100, cacheRead = 1e100, rawRead = 1e100, rawReadParse = 1e100;
};

// Rounds of one size, each on a conversation of its own; false (with a message) when a round's rows are not
// all there.
bool measure(int size, int sizeIndex, ChatLocalCache *cache, sqlite3 *raw, sqlite3 *cacheFile, Best &best)
{
    // Single reads are short and noisy: the best of many rounds counts (fewer for the largest batches).
    const int rounds = size > 20000 ? 4 : 12;
    const int expectRead = std::min(size, 500);
    constexpr int kReadsPerRound = 5;
    for (int r = 0; r < rounds; ++r) {
        const QString conv = QStringLiteral("10001_%1%2").arg(20000 + sizeIndex).arg(r, 2, 10, QLatin1Char('0'));
        const std::string convUtf8 = conv.toStdString();
        const QList<ImMessage> batch = messages(conv, size, Clock::current().nowUs());
        std::vector<RawRow> rows;
        for (const ImMessage &m : batch)
            rows.push_back({m.id.toStdString(), *m.createdAt / 1000, m.toJson().dump()});

        auto t0 = std::chrono::steady_clock::now();
        QCoro::waitFor(cache->cacheMessages(conv, batch));
        auto t1 = std::chrono::steady_clock::now();
        rawWrite(raw, convUtf8, rows);
        auto t2 = std::chrono::steady_clock::now();
        const qint64 cached = rowCount(cacheFile, convUtf8), rawCount = rowCount(raw, convUtf8);
        if (cached != size || rawCount != size) {
            std::fprintf(stderr, "round %d of %d: unexpected row counts after the write: cache %lld, raw %lld, not %d\n", r + 1,
                         rounds, cached, rawCount, size);
            return false;
        }
        best.cacheWrite = std::min(best.cacheWrite, ms(t0, t1));
        best.rawWrite = std::min(best.rawWrite, ms(t1, t2));

        // A read is short: each round reads several times, alternating, and the best of all counts.
        for (int k = 0; k < kReadsPerRound; ++k) {
            t0 = std::chrono::steady_clock::now();
            const auto read = QCoro::waitFor(cache->getCachedMessages(conv));
            t1 = std::chrono::steady_clock::now();
            const auto rawRows = rawRead(raw, convUtf8);
            t2 = std::chrono::steady_clock::now();
            size_t parsed = 0;
            for (const auto &p : rawRead(raw, convUtf8))
                parsed += Json::parse(p).size();
            const auto t3 = std::chrono::steady_clock::now();
            // The cache gives the newest rows oldest first.
            const bool newest =
                !read.isEmpty() && read.first().id == batch[size - expectRead].id && read.last().id == batch.last().id;
            if (read.size() != expectRead || rawRows.size() != size_t(expectRead) || parsed == 0 || !newest) {
                std::fprintf(stderr, "round %d of %d: unexpected row counts: %lld %zu (newest rows: %s)\n", r + 1, rounds,
                             qlonglong(read.size()), rawRows.size(), newest ? "yes" : "no");
                return false;
            }
            best.cacheRead = std::min(best.cacheRead, ms(t0, t1));
            best.rawRead = std::min(best.rawRead, ms(t1, t2));
            best.rawReadParse = std::min(best.rawReadParse, ms(t2, t3));
        }
    }
    return true;
}

QString sizeText(int n) { return n % 1000 == 0 ? QStringLiteral("%1k").arg(n / 1000) : QString::number(n); }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Log::setSink([](const QString &) {});
    // The manual clock is never advanced: no timer of the cache fires while the rounds run.
    ManualClock clock(QDateTime::currentMSecsSinceEpoch() * 1000);
    Clock::install(&clock);

    std::vector<int> sizes;
    QString cacheFolder;
    for (int i = 1; i < argc; ++i) {
        if (const int n = parseSize(argv[i]))
            sizes.push_back(n);
        else
            cacheFolder = QString::fromLocal8Bit(argv[i]);
    }
    if (sizes.empty())
        sizes.push_back(10000);

    QTemporaryDir dir;
    auto *storage = new StorageService(dir.path() + "/docs", dir.path() + "/support");
    QDir().mkpath(dir.path() + "/docs");
    QCoro::waitFor(storage->init());
    Registry::put<StorageService>(storage);
    QCoro::waitFor(storage->saveUserId(10001));
    QCoro::waitFor(storage->setChatCacheOwner("10001"));
    if (cacheFolder.isEmpty())
        cacheFolder = dir.path() + "/cache";
    auto *cache = new ChatLocalCache(cacheFolder);
    QCoro::waitFor(cache->init());
    Registry::put<ChatLocalCache>(cache, true);
    sqlite3 *raw = rawOpen(dir.path() + "/raw.db");
    sqlite3 *cacheFile = nullptr; // counts the cache's rows after each write
    sqlite3_open_v2(QDir(cacheFolder).filePath("chat_cache.db").toUtf8().constData(), &cacheFile, SQLITE_OPEN_READONLY, nullptr);
    PlainReader reader(QDir(cacheFolder).filePath("chat_cache.db"));

    int rc = 0;
    for (size_t i = 0; i < sizes.size() && rc == 0; ++i) {
        const int n = sizes[i];
        Best best;
        if (!measure(n, int(i), cache, raw, cacheFile, best)) {
            rc = 1;
            break;
        }
        const QByteArray k = sizeText(n).toUtf8(), read = sizeText(std::min(n, 500)).toUtf8();
        std::printf("cache write %s messages, one batch: %.2f ms; raw sqlite3 same rows: %.2f ms; ratio %.2f (target <= 2)\n",
                    k.constData(), best.cacheWrite, best.rawWrite, best.cacheWrite / best.rawWrite);
        std::printf("cache read newest %s of %s: %.2f ms; raw sqlite3 same rows: %.2f ms; ratio %.2f (target <= 2)\n",
                    read.constData(), k.constData(), best.cacheRead, best.rawRead, best.cacheRead / best.rawRead);
        std::printf("  the same read against raw sqlite3 plus decoding each payload with the JSON library: %.2f ms; ratio %.2f\n",
                    best.rawReadParse, best.cacheRead / best.rawReadParse);
        // Against the plain worker-thread read of the same 500 decoded messages: each run the best of many
        // reads on both sides, alternating; the runs' ratios are printed.
        const QString conv = QStringLiteral("10001_%1%2").arg(20000 + int(i)).arg(0, 2, 10, QLatin1Char('0'));
        std::vector<double> ratios;
        for (int run = 0; run < 5 && rc == 0; ++run) {
            double ours = 1e100, plain = 1e100;
            for (int k = 0; k < 20; ++k) {
                const auto t0 = std::chrono::steady_clock::now();
                const QList<ImMessage> a = QCoro::waitFor(cache->getCachedMessages(conv));
                const auto t1 = std::chrono::steady_clock::now();
                const QList<ImMessage> b = reader.read(conv);
                const auto t2 = std::chrono::steady_clock::now();
                if (a != b || a.size() != std::min(n, 500)) {
                    std::fprintf(stderr, "the cache and the plain read differ (%lld, %lld messages)\n",
                                 qlonglong(a.size()), qlonglong(b.size()));
                    rc = 1;
                    break;
                }
                ours = std::min(ours, ms(t0, t1));
                plain = std::min(plain, ms(t1, t2));
            }
            ratios.push_back(ours / plain);
            std::printf("  run %d: cache read newest %s: %.3f ms; plain worker-thread read, prepared statement, "
                        "decoded: %.3f ms; ratio %.2f\n",
                        run + 1, read.constData(), ours, plain, ours / plain);
        }
        if (rc == 0)
            std::printf("cache read newest %s against the plain worker-thread read: ratio min %.2f median %.2f max %.2f "
                        "over %d runs (target <= 1.3)\n",
                        read.constData(), *std::min_element(ratios.begin(), ratios.end()), bench::median(ratios),
                        *std::max_element(ratios.begin(), ratios.end()), int(ratios.size()));
    }
    if (clock.pendingTimers() == 0) {
        std::fprintf(stderr, "the cache's clean-up was not scheduled on the benchmark's clock\n");
        rc = 1;
    }
    sqlite3_close(cacheFile);
    sqlite3_close(raw);
    Clock::install(nullptr);
    return rc;
}
