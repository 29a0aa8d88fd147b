// The local chat cache: the signed-in user's conversations and recent messages in "chat_cache.db", so the
// chat tab can show the last known list and history at once. One SQLite connection on a worker thread runs
// every statement in the order issued; records are written and read as JSON on the UI thread (messages in
// the cache's own written form by ImMessage::fromJsonText, which reads that form directly).
//
// The cache belongs to one user (the stored "chat_cache_owner") and serves reads only while the stored user
// id equals that owner. When the database cannot be opened every call returns at once and reads are empty.
#pragma once

#include "shared/models/im_models.h"
#include "shared/utils/clock.h"
#include "shared/utils/sqlite_worker.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <stdexcept>

#include <QCoro/QCoroTask>

namespace qvl {


// A statement of the cache failed (only clearAll reports it).
using CacheError = SqliteError;

class ChatLocalCache : public QObject {
    Q_OBJECT
public:
    static constexpr int kSchemaVersion = 1;
    static constexpr int kMaxMessagesPerConversation = 500;
    static constexpr qint64 kCleanupDelayMs = 3000;            // after opening: start-up settles first
    static constexpr qint64 kMaxAgeMs = 7LL * 24 * 3600 * 1000; // messages older than a week go

    // folder: where "chat_cache.db" lives; empty means the application-support folder.
    explicit ChatLocalCache(const QString &folder = QString(), QObject *parent = nullptr);
    ~ChatLocalCache() override;

    static ChatLocalCache &to();

    // Opens the database (or degrades), schedules the clean-up, synchronises the owner.
    QCoro::Task<ChatLocalCache *> init();
    bool isOpen() const { return _worker != nullptr; }
    QString databasePath() const { return _path; }

    // Empties the cache when the stored user differs from its owner, then records the new owner.
    QCoro::Task<void> syncOwner();

    QCoro::Task<void> cacheConversations(QList<ImConversation> conversations);
    // Newest update first.
    QCoro::Task<QList<ImConversation>> getCachedConversations();
    QCoro::Task<void> cacheMessages(QString conversationId, QList<ImMessage> messages);
    // The newest 500 messages of the conversation, oldest first.
    QCoro::Task<QList<ImMessage>> getCachedMessages(QString conversationId);
    QCoro::Task<void> removeMessage(QString conversationId, QString messageId);
    QCoro::Task<void> removeConversationRow(QString conversationId);
    QCoro::Task<void> removeMessagesByConversation(QString conversationId);
    // Deletes every row of both tables; a failure is thrown as CacheError (the settings panel shows it).
    QCoro::Task<void> clearAll();

    // The once-per-run trim: older than 7 days, and more than 500 per conversation (newest stay).
    QCoro::Task<void> runCleanup();
    // One DELETE on the worker; a failure is logged under op.
    QCoro::Task<void> deleteRows(QString op, const char *sql, std::vector<std::string> args);

signals:
    void cleanupFinished();

private:
    bool servesReads() const;
    void warn(const QString &op, const std::exception &e) const;

    QString _folder;
    QString _path;
    std::unique_ptr<SqliteWorker> _worker;
    Timer _cleanupTimer;
};

} // namespace qvl
