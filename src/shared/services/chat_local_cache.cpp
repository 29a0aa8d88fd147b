#include "chat_local_cache.h"

#include "shared/services/registry.h"
#include "shared/models/session_user.h"
#include "shared/services/storage_service.h"
#include "shared/utils/app_paths.h"
#include "shared/utils/log.h"
#include "shared/utils/sqlite_worker.h"
#include "shared/utils/whole_file.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sqlite3.h>

namespace qvl {

namespace {

using Done = SqliteDone;
using Stmt = SqliteStatement;
template <class R> using OnWorker = SqliteOnWorker<R>;
using sqlite::exec;
using sqlite::fail;
using sqlite::inTransaction;

// The file is not a database, or a damaged one: moving it aside lets a new cache start.
class DamagedCache : public CacheError {
public:
    using CacheError::CacheError;
};

void openDatabase(sqlite3 *&db, const std::string &path)
{
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        db = nullptr;
        throw CacheError("open " + path + ": " + message);
    }
    try {
        sqlite3_busy_timeout(db, 5000);
        // The sync level first: switching a new file to WAL then waits for fewer disk flushes.
        exec(db, "PRAGMA synchronous=NORMAL");
        exec(db, "PRAGMA journal_mode=WAL");
        qint64 version = 0;
        {
            Stmt s(db, "PRAGMA user_version");
            if (s.step())
                version = s.intAt(0);
        }
        if (version == 0) {
            inTransaction(db, [db] {
                exec(db, "CREATE TABLE IF NOT EXISTS messages ("
                         "conversationId TEXT NOT NULL, messageId TEXT NOT NULL, createdAt INTEGER, payload TEXT NOT NULL, "
                         "PRIMARY KEY (conversationId, messageId))");
                exec(db, "CREATE TABLE IF NOT EXISTS conversations ("
                         "conversationId TEXT PRIMARY KEY, updatedAt INTEGER, payload TEXT NOT NULL)");
                exec(db, "CREATE INDEX IF NOT EXISTS idx_messages_conv ON messages(conversationId, createdAt)");
                exec(db, "PRAGMA user_version = 1");
            });
        } else if (version != ChatLocalCache::kSchemaVersion) {
            // No upgrade or downgrade step exists: the version is only set.
            exec(db, "PRAGMA user_version = 1");
        }
    } catch (const CacheError &e) {
        const int code = sqlite3_errcode(db) & 0xff;
        sqlite3_close(db);
        db = nullptr;
        if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)
            throw DamagedCache(e.what());
        throw;
    } catch (...) {
        sqlite3_close(db);
        db = nullptr;
        throw;
    }
}

const char *const kSideFiles[] = {"-wal", "-shm", "-journal"};

// The database and the files SQLite keeps beside it are the user's alone. SQLite gives its side files the
// database file's mode, so creating that one owner-only is enough for a new cache.
void makeOwnerOnly(const QString &file)
{
#ifndef Q_OS_WIN
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!QFileInfo::exists(file)) {
        QFile created(file);
        created.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly);
    }
    for (const QString &f : {file, file + QLatin1String(kSideFiles[0]), file + QLatin1String(kSideFiles[1]),
                             file + QLatin1String(kSideFiles[2])})
        if (QFileInfo(f).isFile())
            QFile::setPermissions(f, ownerOnly);
#else
    Q_UNUSED(file);
#endif
}

// Opens the database; a damaged one (or a folder in its place) is moved aside, with its side files, as
// "chat_cache.db.damaged-<ms>", and a new one is made. Gives the name it was moved to, or empty.
QString openOrRepair(sqlite3 *&db, const std::string &path)
{
    const QString file = QString::fromStdString(path);
    if (!QFileInfo(file).isDir()) {
        try {
            makeOwnerOnly(file);
            openDatabase(db, path);
            return {};
        } catch (const DamagedCache &) {
        }
    }
    const QString aside = file + QStringLiteral(".damaged-") + QString::number(QDateTime::currentMSecsSinceEpoch());
    if (!QDir().rename(file, aside))
        throw CacheError("the damaged database cannot be moved aside: " + path);
    for (const char *side : kSideFiles)
        if (QFileInfo::exists(file + QLatin1String(side)))
            QDir().rename(file + QLatin1String(side), aside + QLatin1String(side));
    makeOwnerOnly(file);
    openDatabase(db, path);
    return aside;
}

struct Row {
    std::string key;
    qint64 time = 0;
    std::string payload;
};

std::string utf8(const QString &s) { return s.toStdString(); }

// The payload texts of a read, one after another in one buffer (newest first, as the statement gives them).
struct PayloadTexts {
    std::string bytes;
    std::vector<size_t> ends; // where each text ends in bytes

    std::string_view at(size_t i) const
    {
        const size_t start = i ? ends[i - 1] : 0;
        return std::string_view(bytes).substr(start, ends[i] - start);
    }
};

qint64 msOf(const std::optional<qint64> &us) { return us ? IsoTime::floorMs(*us) : 0; }

// The owner is also kept beside the database ("chat_cache.db.owner"): a store that lost its values does not
// make the next sign-in of the same user empty the cache.
QString readOwnerRecord(const QString &database)
{
    QFile f(database + QStringLiteral(".owner"));
    if (database.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(f.read(32)).trimmed();
    bool number = false;
    return text.toLongLong(&number) > 0 && number ? text : QString();
}

void writeOwnerRecord(const QString &database, const QString &user)
{
    const QString error = WholeFile::write(database + QStringLiteral(".owner"), user.toUtf8(), WholeFile::kOwnerOnly);
    if (!error.isEmpty())
        Log::line(QString::fromUtf8("⚠️ [ChatLocalCache] 写入缓存所有者失败: ") + error);
}

} // namespace

// ---- ChatLocalCache ----

ChatLocalCache::ChatLocalCache(const QString &folder, QObject *parent) : QObject(parent), _folder(folder) {}

ChatLocalCache::~ChatLocalCache() = default;

ChatLocalCache &ChatLocalCache::to() { return Registry::to<ChatLocalCache>(); }

void ChatLocalCache::warn(const QString &op, const std::exception &e) const
{
    Log::line(QStringLiteral("⚠️ [ChatLocalCache] ") + op + QStringLiteral(" 失败: ") + QString::fromUtf8(e.what()));
}

QCoro::Task<ChatLocalCache *> ChatLocalCache::init()
{
    QPointer<ChatLocalCache> self(this);
    try {
        const QString folder = _folder.isEmpty() ? AppPaths::supportDir() : _folder;
        if (folder.isEmpty() || !QDir().mkpath(folder))
            throw CacheError("the application-support folder cannot be created: " + folder.toStdString());
        _path = QDir(folder).filePath(QString::fromUtf8("chat_cache.db"));
        auto worker = std::make_unique<SqliteWorker>();
        const std::string path = utf8(_path);
        OnWorker<QString> op(*worker, [path](sqlite3 *&db) { return openOrRepair(db, path); });
        const QString aside = co_await op;
        if (!self)
            co_return nullptr;
        if (!aside.isEmpty())
            Log::line(QString::fromUtf8("⚠️ [ChatLocalCache] 本地缓存已损坏，已另存为: ") + aside + QString::fromUtf8("，已新建缓存"));
        _worker = std::move(worker);
        _cleanupTimer.setCallback([this] { runCleanup(); });
        _cleanupTimer.start(kCleanupDelayMs);
        co_await syncOwner();
    } catch (const std::exception &e) {
        if (!self)
            co_return nullptr;
        _worker.reset();
        Log::line(QString::fromUtf8("⚠️ [ChatLocalCache] 桌面端本地缓存初始化失败，已降级为无缓存: ") + QString::fromUtf8(e.what()));
    }
    co_return this;
}

bool ChatLocalCache::servesReads() const
{
    const StorageService *storage = Registry::find<StorageService>();
    if (!_worker || !storage)
        return false;
    const auto user = storage->userId();
    const auto owner = storage->chatCacheOwner();
    return user && owner && QString::number(*user) == *owner;
}

QCoro::Task<void> ChatLocalCache::syncOwner()
{
    if (!_worker)
        co_return;
    QPointer<ChatLocalCache> self(this);
    try {
        StorageService *storage = Registry::find<StorageService>();
        if (!storage)
            co_return;
        const auto id = storage->userId();
        const QString user = id ? QString::number(*id) : QString();
        if (user.isEmpty())
            co_return;
        // The store may have lost its owner (a damaged store starts empty): the record kept beside the
        // database tells who the rows belong to, so the same user signing in again keeps them.
        const std::optional<QString> stored = storage->chatCacheOwner();
        const QString recorded = readOwnerRecord(_path);
        const QString owner = stored ? *stored : recorded;
        if (user == owner) {
            if (recorded != user)
                writeOwnerRecord(_path, user);
            if (!stored)
                co_await storage->setChatCacheOwner(user);
            co_return;
        }
        co_await clearAll();
        if (!self)
            co_return;
        // Only once the clear succeeded does the cache belong to the new user.
        writeOwnerRecord(_path, user);
        if (StorageService *s = Registry::find<StorageService>())
            co_await s->setChatCacheOwner(user);
    } catch (const std::exception &e) {
        if (self)
            warn(QString::fromUtf8("syncOwner"), e);
    }
}

QCoro::Task<void> ChatLocalCache::cacheConversations(QList<ImConversation> conversations)
{
    if (!_worker || conversations.isEmpty())
        co_return;
    QPointer<ChatLocalCache> self(this);
    try {
        // The payloads are written on the worker: the JSON of a long list (or of one long last message)
        // takes longer than a turn of the UI thread. The records are values the worker only reads.
        OnWorker<Done> op(*_worker, [conversations = std::move(conversations)](sqlite3 *&db) {
            std::vector<Row> rows;
            rows.reserve(size_t(conversations.size()));
            for (const ImConversation &c : conversations)
                rows.push_back({utf8(c.conversationId), msOf(c.updatedAt), c.toJson().dump(-1, ' ', false, Json::error_handler_t::replace)});
            inTransaction(db, [&] {
                Stmt s(db, "INSERT OR REPLACE INTO conversations (conversationId, updatedAt, payload) VALUES (?, ?, ?)");
                for (const Row &r : rows)
                    s.bind(1, r.key).bind(2, r.time).bind(3, r.payload).run();
            });
            return Done{};
        });
        co_await op;
    } catch (const std::exception &e) {
        if (self)
            warn(QString::fromUtf8("cacheConversations"), e);
    }
}

QCoro::Task<QList<ImConversation>> ChatLocalCache::getCachedConversations()
{
    QList<ImConversation> out;
    if (!servesReads())
        co_return out;
    QPointer<ChatLocalCache> self(this);
    try {
        const qint64 selfId = SessionUser::id();
        OnWorker<std::vector<std::optional<std::string>>> op(*_worker, [](sqlite3 *&db) {
            std::vector<std::optional<std::string>> rows;
            Stmt s(db, "SELECT payload FROM conversations ORDER BY updatedAt DESC");
            while (s.step())
                rows.push_back(s.textAt(0));
            return rows;
        });
        auto payloads = co_await op;
        if (!self)
            co_return out;
        for (const auto &p : payloads) {
            if (!p)
                continue;
            const auto json = JsonValue::decode(*p);
            if (!json || !json->is_object())
                continue;
            try {
                out.append(ImConversation::fromJson(*json, selfId));
            } catch (const JsonError &) {
                // an unreadable row is left out
            }
        }
    } catch (const std::exception &e) {
        if (self)
            warn(QString::fromUtf8("getCachedConversations"), e);
        out.clear();
    }
    co_return out;
}

QCoro::Task<void> ChatLocalCache::cacheMessages(QString conversationId, QList<ImMessage> messages)
{
    if (!_worker || messages.isEmpty())
        co_return;
    QPointer<ChatLocalCache> self(this);
    try {
        // The payloads are written on the worker: a 15 MiB message's JSON takes longer than a turn of the
        // UI thread. The records are values the worker only reads.
        OnWorker<Done> op(*_worker, [conv = utf8(conversationId), messages = std::move(messages)](sqlite3 *&db) {
            std::vector<Row> rows;
            rows.reserve(size_t(messages.size()));
            for (const ImMessage &m : messages)
                rows.push_back({utf8(m.id), msOf(m.createdAt), m.toJsonText()});
            inTransaction(db, [&] {
                Stmt s(db, "INSERT OR REPLACE INTO messages (conversationId, messageId, createdAt, payload) VALUES (?, ?, ?, ?)");
                for (const Row &r : rows)
                    s.bind(1, conv).bind(2, r.key).bind(3, r.time).bind(4, r.payload).run();
            });
            return Done{};
        });
        co_await op;
    } catch (const std::exception &e) {
        if (self)
            warn(QString::fromUtf8("cacheMessages"), e);
    }
}

namespace {

// A read of the newest messages, decoded on the UI thread while the worker still steps through the rows:
// the worker hands the payloads over a chunk at a time, newest first, and each lands in its place from
// the end of a list of blank messages, so the list comes out oldest first without moving a message.
struct NewestRead {
    explicit NewestRead(QString conversationId) : conversationId(std::move(conversationId))
    {
        messages.resize(ChatLocalCache::kMaxMessagesPerConversation);
    }

    // Payloads from the newest: `first` is the place (counted from the newest) of the chunk's first.
    void decode(const PayloadTexts &texts, qsizetype first)
    {
        ImMessage *data = messages.data();
        for (size_t i = 0; i < texts.ends.size(); ++i) {
            const qsizetype at = messages.size() - 1 - (first + qsizetype(i));
            if (at < 0)
                return;
            // A text in the cache's own written form is read directly; any other is decoded as JSON, and
            // one that is no JSON object or does not read is left out.
            const std::string_view payload = texts.at(i);
            ImMessage &m = data[at];
            if (ImMessage::fromJsonText(payload, m, conversationId))
                continue;
            const auto json = JsonValue::decode(std::string(payload));
            std::optional<ImMessage> read;
            if (json && json->is_object()) {
                try {
                    read = ImMessage::fromJson(*json);
                } catch (const JsonError &) {
                }
            }
            if (read) {
                m = std::move(*read);
            } else {
                m = ImMessage();
                unread.push_back(at);
            }
        }
    }

    // The `count` rows read, oldest first, without those that did not read.
    QList<ImMessage> take(qsizetype count)
    {
        count = std::min(count, messages.size());
        messages.remove(0, messages.size() - count); // the blank places before the oldest
        std::sort(unread.begin(), unread.end(), std::greater<qsizetype>());
        const qsizetype offset = ChatLocalCache::kMaxMessagesPerConversation - count;
        for (const qsizetype at : unread)
            messages.removeAt(at - offset);
        return std::move(messages);
    }

    QString conversationId;
    QList<ImMessage> messages;
    std::vector<qsizetype> unread;
};

} // namespace

QCoro::Task<QList<ImMessage>> ChatLocalCache::getCachedMessages(QString conversationId)
{
    QList<ImMessage> out;
    if (!servesReads())
        co_return out;
    QPointer<ChatLocalCache> self(this);
    try {
        auto read = std::make_shared<NewestRead>(conversationId);
        QObject *home = _worker->home();
        // Rows are handed over in chunks; the UI thread's decode of one overlaps the stepping of the next.
        // The chunks reach the UI thread before the job's end does: events to one receiver keep their order.
        OnWorker<qsizetype> op(*_worker, [worker = _worker.get(), conv = utf8(conversationId), read, home](sqlite3 *&db) {
            constexpr size_t kChunk = 64;
            // The newest 500 (the index serves the order); a payload that is not a TEXT is left out.
            Stmt s(db, worker->kept(db, "SELECT payload FROM messages WHERE conversationId = ? ORDER BY createdAt DESC, rowid DESC LIMIT ?"));
            s.bind(1, conv).bind(2, qint64(kMaxMessagesPerConversation));
            qsizetype handed = 0;
            auto texts = std::make_shared<PayloadTexts>();
            const auto handOver = [&] {
                QMetaObject::invokeMethod(
                    home, [read, texts, first = handed] { read->decode(*texts, first); }, Qt::QueuedConnection);
                handed += qsizetype(texts->ends.size());
                texts = std::make_shared<PayloadTexts>();
            };
            while (s.step()) {
                if (const auto payload = s.textView(0)) {
                    if (texts->ends.empty())
                        texts->bytes.reserve(kChunk * 256);
                    texts->bytes += *payload;
                    texts->ends.push_back(texts->bytes.size());
                    if (texts->ends.size() == kChunk)
                        handOver();
                }
            }
            if (!texts->ends.empty())
                handOver();
            return handed;
        });
        const qsizetype count = co_await op;
        if (!self)
            co_return out;
        out = read->take(count);
    } catch (const std::exception &e) {
        if (self)
            warn(QString::fromUtf8("getCachedMessages"), e);
        out.clear();
    }
    co_return out;
}

namespace {
// One bound delete; failures are the caller's to swallow.
std::function<Done(sqlite3 *&)> deleteJob(const char *sql, std::vector<std::string> args)
{
    return [sql, args = std::move(args)](sqlite3 *&db) {
        Stmt s(db, sql);
        for (size_t i = 0; i < args.size(); ++i)
            s.bind(int(i + 1), args[i]);
        s.run();
        return Done{};
    };
}
} // namespace

QCoro::Task<void> ChatLocalCache::deleteRows(QString op, const char *sql, std::vector<std::string> args)
{
    if (!_worker)
        co_return;
    QPointer<ChatLocalCache> self(this);
    try {
        auto job = deleteJob(sql, std::move(args));
        OnWorker<Done> work(*_worker, std::move(job));
        co_await work;
    } catch (const std::exception &e) {
        if (self)
            warn(op, e);
    }
}

QCoro::Task<void> ChatLocalCache::removeMessage(QString conversationId, QString messageId)
{
    std::vector<std::string> args{utf8(conversationId), utf8(messageId)};
    QCoro::Task<void> work = deleteRows(QString::fromUtf8("removeMessage"), "DELETE FROM messages WHERE conversationId = ? AND messageId = ?", std::move(args));
    co_await work;
}

QCoro::Task<void> ChatLocalCache::removeConversationRow(QString conversationId)
{
    std::vector<std::string> args{utf8(conversationId)};
    QCoro::Task<void> work = deleteRows(QString::fromUtf8("removeConversationRow"), "DELETE FROM conversations WHERE conversationId = ?", std::move(args));
    co_await work;
}

QCoro::Task<void> ChatLocalCache::removeMessagesByConversation(QString conversationId)
{
    std::vector<std::string> args{utf8(conversationId)};
    QCoro::Task<void> work = deleteRows(QString::fromUtf8("removeMessagesByConversation"), "DELETE FROM messages WHERE conversationId = ?", std::move(args));
    co_await work;
}

QCoro::Task<void> ChatLocalCache::clearAll()
{
    if (!_worker)
        co_return;
    OnWorker<Done> op(*_worker, [](sqlite3 *&db) {
        if (!db)
            throw CacheError("the database is not open");
        inTransaction(db, [db] {
            exec(db, "DELETE FROM messages");
            exec(db, "DELETE FROM conversations");
        });
        return Done{};
    });
    co_await op;
}

QCoro::Task<void> ChatLocalCache::runCleanup()
{
    if (!_worker)
        co_return;
    QPointer<ChatLocalCache> self(this);
    const qint64 cutoffMs = IsoTime::floorMs(Clock::current().nowUs()) - kMaxAgeMs;
    try {
        OnWorker<Done> op(*_worker, [cutoffMs](sqlite3 *&db) {
            Stmt(db, "DELETE FROM messages WHERE createdAt < ?").bind(1, cutoffMs).run();
            std::vector<std::string> crowded;
            {
                Stmt count(db, "SELECT conversationId, COUNT(*) AS c FROM messages GROUP BY conversationId");
                while (count.step())
                    if (count.intAt(1) > kMaxMessagesPerConversation)
                        if (auto id = count.textAt(0))
                            crowded.push_back(*id);
            }
            for (const std::string &id : crowded) {
                Stmt trim(db, "DELETE FROM messages WHERE conversationId = ? AND messageId NOT IN "
                              "(SELECT messageId FROM messages WHERE conversationId = ? ORDER BY createdAt DESC, rowid DESC LIMIT ?)");
                trim.bind(1, id).bind(2, id).bind(3, qint64(kMaxMessagesPerConversation)).run();
            }
            return Done{};
        });
        co_await op;
    } catch (const std::exception &) {
        // the clean-up ends silently; the next start tries again
    }
    if (self)
        emit cleanupFinished();
}

} // namespace qvl
