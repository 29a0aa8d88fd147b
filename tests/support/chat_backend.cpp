/*
 * Scripts messaging on top of BackendFake. The constructor installs the fake's single
 * frameHandler, replacing any earlier one, and claims only CHAT frames. The serve methods register
 * REST routes whose handlers read histories, delayMs and failStatus at request time, so tests may
 * change them after registering. The handlers capture this, so the object must outlive the
 * requests and frames the fake handles.
 */
#include "chat_backend.h"

#include <QTimer>
#include <QUrlQuery>

namespace qvl::test {

ChatBackend::ChatBackend(BackendFake &fake, qint64 selfId) : _fake(fake), _self(selfId)
{
    _fake.frameHandler = [this](int connection, const FakeJson &frame) {
        // Returning false lets BackendFake answer AUTH and HEARTBEAT itself.
        if (frame.value("type", std::string()) != "CHAT")
            return false;
        const FakeJson data = frame.value("data", FakeJson::object());
        // A missing conversationId stays empty, which selects the derived id below.
        const std::string cid = frame.contains("conversationId") ? frame["conversationId"].get<std::string>() : std::string();
        const qint64 receiver = frame.value("receiverId", qint64(0));
        if (blocked) {
            _fake.pushTo(connection, FakeJson{{"type", "CHAT_BLOCKED"}, {"receiverId", receiver}});
            return true;
        }
        // Claimed without any answer, so the client never gets CHAT_SENT.
        if (!acknowledge)
            return true;
        // Ids run "s1", "s2", and acknowledged holds the count so far.
        const std::string id = "s" + std::to_string(++acknowledged);
        FakeJson sent{{"type", "CHAT_SENT"}, {"messageId", id}, {"senderId", _self}};
        if (receiver > 0)
            sent["receiverId"] = receiver;
        const std::string conversation =
            !cid.empty() ? cid : std::to_string(std::min(_self, receiver)) + "_" + std::to_string(std::max(_self, receiver));
        sent["conversationId"] = conversation;
        sent["content"] = data.value("content", std::string());
        sent["data"] = FakeJson{{"contentType", data.value("contentType", std::string("TEXT"))}};
        _fake.pushTo(connection, sent);
        if (receiptAfterMs >= 0)
            QTimer::singleShot(receiptAfterMs, &_fake, [this, connection, conversation, receiver] {
                _fake.pushTo(connection, FakeJson{{"type", "READ_RECEIPT"}, {"senderId", receiver}, {"receiverId", _self},
                                                  {"conversationId", conversation}});
            });
        return true;
    };
}

FakeJson ChatBackend::message(const QString &id, const QString &conversationId, qint64 sender, qint64 receiver,
                              const QString &content, qint64 ms, int status, const QString &type)
{
    FakeJson m{{"messageId", id.toStdString()}, {"conversationId", conversationId.toStdString()}, {"senderId", sender}};
    // receiverId is left out when it is not positive.
    if (receiver > 0)
        m["receiverId"] = receiver;
    m["type"] = type.toStdString();
    m["content"] = content.toStdString();
    m["status"] = status;
    m["createdAt"] = ms;
    return m;
}

void ChatBackend::serveHistory(const QString &conversationId, QList<FakeJson> newestFirst)
{
    histories.insert(conversationId, std::move(newestFirst));
    _fake.route("GET", QStringLiteral("/im/messages/") + conversationId, [this, conversationId](const RecordedRequest &r) {
        // A positive status answers with that HTTP status and the same code in the body; the delay
        // still applies.
        if (const int status = failStatus.value(conversationId); status > 0) {
            FakeReply reply = FakeReply::json(FakeJson{{"code", status}, {"msg", "服务繁忙"}}, status);
            reply.delayMs = delayMs.value(conversationId);
            return reply;
        }
        const QUrlQuery q(r.query);
        const int page = q.queryItemValue(QStringLiteral("page")).toInt();
        // Page defaults to 0, and size is at least 1, so a missing or zero size gives 1.
        const int size = std::max(1, q.queryItemValue(QStringLiteral("size")).toInt());
        // operator[] recreates an empty entry if a test removed it, so that page comes back empty.
        const QList<FakeJson> &all = histories[conversationId];
        FakeJson list = FakeJson::array();
        // E.g. page 1 and size 20 over 45 messages return items 20 to 39, and hasMore is 40 < 45,
        // so true.
        for (qsizetype i = qsizetype(page) * size; i < all.size() && i < qsizetype(page + 1) * size; ++i)
            list.push_back(all[i]);
        FakeReply reply = FakeReply::ok(FakeJson{{"list", list}, {"total", all.size()}, {"page", page}, {"size", size},
                                                 {"hasMore", qsizetype(page + 1) * size < all.size()}});
        reply.delayMs = delayMs.value(conversationId);
        return reply;
    });
}

void ChatBackend::serveReadMarks(const QString &conversationId)
{
    _fake.route("PUT", QStringLiteral("/im/messages/") + conversationId + QStringLiteral("/read"), FakeReply::ok(true));
}

void ChatBackend::serveRecall(const QString &messageId, bool accept)
{
    // A refusal is HTTP 200 with code 400 in the envelope, not an HTTP error.
    _fake.route("POST", QStringLiteral("/im/messages/") + messageId + QStringLiteral("/recall"),
                accept ? FakeReply::ok(true) : FakeReply::json(FakeJson{{"code", 400}, {"msg", "超过可撤回时间"}}));
}

void ChatBackend::serveGifts(const FakeJson &catalogue, qint64 balance)
{
    _fake.route("GET", QStringLiteral("/im/gifts"), FakeReply::ok(catalogue));
    // A negative balance fails with HTTP 500 as well as code 500.
    if (balance < 0)
        _fake.route("GET", QStringLiteral("/app/user/getUserBalance"), FakeReply::json(FakeJson{{"code", 500}}, 500));
    else
        _fake.route("GET", QStringLiteral("/app/user/getUserBalance"),
                    FakeReply::ok(FakeJson{{"availablePoints", balance}, {"frozenPoints", 0}}));
}

QStringList ChatBackend::chatFrames() const
{
    QStringList out;
    for (const BackendFake::Frame &f : _fake.frames)
        if (f.text.startsWith(QLatin1String(R"({"type":"CHAT")")) || f.text.startsWith(QLatin1String(R"({"type":"GIFT")")))
            out << f.text;
    return out;
}

} // namespace qvl::test
