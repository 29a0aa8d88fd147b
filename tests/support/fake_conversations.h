// The conversation side of the backend fake: a list of conversations that GET /im/conversations answers in
// its order, the read, pin, mute and delete calls that change it, the message pages of each conversation,
// and the realtime frames of the list (CHAT, MESSAGE_COUNT, GROUP_MENTION, FRIEND_PRESENCE). Each call can
// be made to fail or to answer late.
#pragma once

#include "backend_fake.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace qvl::test {

class FakeConversations {
public:
    explicit FakeConversations(BackendFake &fake) : _fake(fake) {}

    // Conversation entries as the backend writes them. self: the signed-in user (a participant).
    static FakeJson single(qint64 self, qint64 partner, const QString &name, int unread = 0, bool pinned = false,
                           bool muted = false, bool online = false);
    static FakeJson group(const QString &groupId, const QString &name, int unread = 0, int mentions = 0);
    static QString singleId(qint64 a, qint64 b);
    static FakeJson message(const QString &id, const QString &conversationId, qint64 senderId, const QString &content,
                            const QString &type = QStringLiteral("TEXT"), qint64 createdAtMs = 1714550000000);

    // The realtime frames.
    static FakeJson chatFrame(const QString &messageId, qint64 senderId, qint64 receiverId, const QString &content);
    static FakeJson frame(const QString &type, const FakeJson &data = FakeJson::object());
    static FakeJson groupMention(const std::optional<QString> &conversationId,
                                 const std::optional<QString> &dataConversationId = std::nullopt);
    static FakeJson presence(qint64 userId, bool online);

    // Pushes a presence change and keeps it, as the server does: later list answers show it too.
    bool pushPresence(qint64 userId, bool online);

    // The list the backend answers (replaces the earlier one and routes each conversation's calls).
    void setConversations(const QList<FakeJson> &conversations);
    QList<FakeJson> conversations;
    // The message pages of a conversation, newest first, 20 a page.
    void setMessages(const QString &conversationId, const QList<FakeJson> &newestFirst);

    // GET /im/conversations: answers code 500 / HTTP 500 / a malformed page; answers late.
    enum class ListFailure { none, code500, http500, badPage };
    ListFailure listFailure = ListFailure::none;
    int listDelayMs = 0;
    // Each list answer takes the next delay of this queue when it holds one (for overlapping loads).
    QList<int> listDelays;
    // Read, pin, mute, delete and message pages refused with code 500.
    QSet<QString> refused; // "read", "pin", "mute", "delete", "messages"
    // Message pages answer this late.
    int messagesDelayMs = 0;

    int listRequests() const { return _fake.requestsTo(QStringLiteral("/im/conversations")).size(); }

private:
    FakeJson *find(const QString &conversationId);
    void routeConversation(const QString &conversationId);
    void routeMessages(const QString &conversationId);

    BackendFake &_fake;
    QHash<QString, QList<FakeJson>> _messages;
    QSet<QString> _routed;
};

} // namespace qvl::test
