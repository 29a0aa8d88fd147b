// The messaging side of the backend fake, scripted for the open conversation's tests: message history in
// pages, read marks, recalls, the gift catalogue and the points balance over REST; on the realtime
// channel, CHAT answered with CHAT_SENT (or CHAT_BLOCKED) and, a moment later, READ_RECEIPT.
#pragma once

#include "backend_fake.h"

#include <QHash>
#include <QList>
#include <QString>

namespace qvl::test {

class ChatBackend {
public:
    explicit ChatBackend(BackendFake &fake, qint64 selfId);

    // A stored message as the backend lists it (ms: creation time in milliseconds).
    static FakeJson message(const QString &id, const QString &conversationId, qint64 sender, qint64 receiver,
                            const QString &content, qint64 ms, int status = 2, const QString &type = QStringLiteral("TEXT"));

    // GET /im/messages/<cid>: pages (from 0) of `size` over the history, newest first. delayMs holds every
    // answer back; failStatus > 0 answers that HTTP status instead (until cleared).
    void serveHistory(const QString &conversationId, QList<FakeJson> newestFirst);
    QHash<QString, QList<FakeJson>> histories;
    QHash<QString, int> delayMs;
    QHash<QString, int> failStatus;

    // PUT /im/messages/<cid>/read, always accepted.
    void serveReadMarks(const QString &conversationId);
    // POST /im/messages/<id>/recall: accepted or refused.
    void serveRecall(const QString &messageId, bool accept);
    // GET /im/gifts and GET /app/user/getUserBalance (a negative balance: the call fails with HTTP 500).
    void serveGifts(const FakeJson &catalogue, qint64 balance);

    // The realtime side: every CHAT is acknowledged with the next server id ("s1", "s2", ...) unless
    // blocked; receiptAfterMs >= 0 sends READ_RECEIPT that long (real time) after the acknowledgement.
    bool acknowledge = true;
    bool blocked = false;
    int receiptAfterMs = -1;
    int acknowledged = 0;
    QStringList chatFrames() const; // the CHAT and GIFT frames received, exactly

private:
    BackendFake &_fake;
    qint64 _self;
};

} // namespace qvl::test
