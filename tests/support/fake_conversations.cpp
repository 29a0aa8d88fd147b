/*
 * Builds conversation, message and realtime-frame JSON in the backend's shapes and serves a
 * mutable conversation list. setConversations routes the list and, once per conversation id, read,
 * pin, mute and delete routes that all edit the same conversations list, so a later list fetch
 * reflects earlier changes. listFailure, listDelays, refused and the delay fields are read when
 * each request arrives.
 */
#include "fake_conversations.h"

#include <QUrlQuery>
#include <algorithm>

namespace qvl::test {

namespace {

// HTTP 200 carrying code 500 in the envelope.
FakeReply refusedReply() { return FakeReply::json(FakeJson{{"code", 500}, {"msg", "busy"}}); }

} // namespace

QString FakeConversations::singleId(qint64 a, qint64 b)
{
    // Order-independent: (9, 4) and (4, 9) both give "4_9".
    return QString::number(std::min(a, b)) + QLatin1Char('_') + QString::number(std::max(a, b));
}

FakeJson FakeConversations::single(qint64 self, qint64 partner, const QString &name, int unread, bool pinned, bool muted,
                                   bool online)
{
    return FakeJson{{"conversationId", singleId(self, partner).toStdString()},
                    {"type", 1},
                    {"participants", FakeJson::array({self, partner})},
                    {"unreadCount", unread},
                    {"mentionCount", 0},
                    {"isPinned", pinned},
                    {"isMuted", muted},
                    {"updatedAt", 1714550000000},
                    {"targetName", name.toStdString()},
                    {"targetAvatar", ""},
                    {"userStatus", 0},
                    {"targetIsOnline", online},
                    {"lastMessage", FakeJson{{"messageId", "m-" + name.toStdString()},
                                             {"senderId", partner},
                                             {"content", "你好"},
                                             {"type", "TEXT"}}}};
}

FakeJson FakeConversations::group(const QString &groupId, const QString &name, int unread, int mentions)
{
    // Group ids get a "g_" prefix and a fixed memberCount of 3.
    return FakeJson{{"conversationId", ("g_" + groupId).toStdString()},
                    {"type", 2},
                    {"participants", FakeJson::array()},
                    {"unreadCount", unread},
                    {"mentionCount", mentions},
                    {"isPinned", false},
                    {"isMuted", false},
                    {"groupId", groupId.toStdString()},
                    {"groupName", name.toStdString()},
                    {"memberAvatars", FakeJson::array()},
                    {"memberFrameIds", FakeJson::array()},
                    {"memberCount", 3}};
}

FakeJson FakeConversations::message(const QString &id, const QString &conversationId, qint64 senderId,
                                    const QString &content, const QString &type, qint64 createdAtMs)
{
    return FakeJson{{"messageId", id.toStdString()},
                    {"conversationId", conversationId.toStdString()},
                    {"senderId", senderId},
                    {"type", type.toStdString()},
                    {"content", content.toStdString()},
                    {"status", 2},
                    {"createdAt", createdAtMs}};
}

// The conversation id is derived with singleId, and the content appears both at top level and in
// data.
FakeJson FakeConversations::chatFrame(const QString &messageId, qint64 senderId, qint64 receiverId, const QString &content)
{
    return FakeJson{{"type", "CHAT"},
                    {"messageId", messageId.toStdString()},
                    {"senderId", senderId},
                    {"receiverId", receiverId},
                    {"conversationId", singleId(senderId, receiverId).toStdString()},
                    {"content", content.toStdString()},
                    {"data", FakeJson{{"contentType", "TEXT"}, {"content", content.toStdString()}}}};
}

FakeJson FakeConversations::frame(const QString &type, const FakeJson &data)
{
    return FakeJson{{"type", type.toStdString()}, {"data", data}};
}

FakeJson FakeConversations::groupMention(const std::optional<QString> &conversationId,
                                         const std::optional<QString> &dataConversationId)
{
    FakeJson f{{"type", "GROUP_MENTION"}};
    // Each absent optional leaves its key out; data is always an object, possibly empty.
    if (conversationId)
        f["conversationId"] = conversationId->toStdString();
    FakeJson data = FakeJson::object();
    if (dataConversationId)
        data["conversationId"] = dataConversationId->toStdString();
    f["data"] = data;
    return f;
}

FakeJson FakeConversations::presence(qint64 userId, bool online)
{
    return FakeJson{{"type", "FRIEND_PRESENCE"}, {"senderId", userId}, {"data", FakeJson{{"userId", userId}, {"online", online}}}};
}

bool FakeConversations::pushPresence(qint64 userId, bool online)
{
    // Updates the stored entries first so a later list fetch agrees, then pushes to the newest
    // open connection. Only type-1 entries with exactly two participants whose second is userId
    // change.
    for (FakeJson &c : conversations) {
        const FakeJson participants = c.value("participants", FakeJson::array());
        if (c.value("type", 0) == 1 && participants.is_array() && participants.size() == 2 && participants[1] == userId)
            c["targetIsOnline"] = online;
    }
    return _fake.push(presence(userId, online));
}

// The pointer is valid only until conversations is reassigned or erased from.
FakeJson *FakeConversations::find(const QString &conversationId)
{
    for (FakeJson &c : conversations)
        if (QString::fromStdString(c.value("conversationId", std::string())) == conversationId)
            return &c;
    return nullptr;
}

void FakeConversations::setConversations(const QList<FakeJson> &list)
{
    conversations = list;
    // Registering again replaces the route; the handler reads conversations live, not the list
    // passed here.
    _fake.route("GET", QStringLiteral("/im/conversations"), [this](const RecordedRequest &) {
        FakeReply reply;
        switch (listFailure) {
        case ListFailure::code500:
            reply = refusedReply();
            break;
        case ListFailure::http500:
            reply = FakeReply::json(FakeJson{{"code", 500}, {"msg", "down"}}, 500);
            break;
        case ListFailure::badPage:
            reply = FakeReply::ok(FakeJson{{"list", "not a list"}});
            break;
        case ListFailure::none: {
            FakeJson entries = FakeJson::array();
            for (const FakeJson &c : std::as_const(conversations))
                entries.push_back(c);
            reply = FakeReply::ok(FakeJson{{"list", entries}, {"total", entries.size()}, {"page", 0}, {"size", 50}});
            break;
        }
        }
        // listDelays are used one per request, front first, then listDelayMs: {300, 0} gives 300,
        // then 0, then listDelayMs.
        reply.delayMs = listDelays.isEmpty() ? listDelayMs : listDelays.takeFirst();
        return reply;
    });
    for (const FakeJson &c : list)
        routeConversation(QString::fromStdString(c.value("conversationId", std::string())));
}

void FakeConversations::routeConversation(const QString &id)
{
    // Routes already read live state, so registering them again is not needed.
    if (_routed.contains(id))
        return;
    _routed.insert(id);
    _fake.route("PUT", QStringLiteral("/im/messages/%1/read").arg(id), [this, id](const RecordedRequest &) {
        if (refused.contains(QStringLiteral("read")))
            return refusedReply();
        // Clears both counters; an id no longer in the list is still answered with ok.
        if (FakeJson *c = find(id)) {
            (*c)["unreadCount"] = 0;
            (*c)["mentionCount"] = 0;
        }
        return FakeReply::ok(true);
    });
    // One loop builds the pin and mute routes. The body needs a boolean "pinned" or "muted", e.g.
    // {"pinned":true} sets isPinned; otherwise code 400 comes back in an HTTP 200 envelope.
    for (const char *flag : {"pin", "mute"}) {
        const QString op = QString::fromLatin1(flag);
        _fake.route("PUT", QStringLiteral("/im/conversations/%1/%2").arg(id, op), [this, id, op](const RecordedRequest &r) {
            if (refused.contains(op))
                return refusedReply();
            const FakeJson body = r.json();
            const char *key = op == QLatin1String("pin") ? "pinned" : "muted";
            if (!body.is_object() || !body.contains(key) || !body[key].is_boolean())
                return FakeReply::json(FakeJson{{"code", 400}, {"msg", "bad body"}});
            if (FakeJson *c = find(id))
                (*c)[op == QLatin1String("pin") ? "isPinned" : "isMuted"] = body[key];
            return FakeReply::ok(true);
        });
    }
    _fake.route("DELETE", QStringLiteral("/im/conversations/%1").arg(id), [this, id](const RecordedRequest &) {
        if (refused.contains(QStringLiteral("delete")))
            return refusedReply();
        // Erases every entry with this id. The routes stay registered, so later calls on the id
        // still answer ok.
        conversations.erase(std::remove_if(conversations.begin(), conversations.end(), [&](const FakeJson &c) {
                                return QString::fromStdString(c.value("conversationId", std::string())) == id;
                            }),
                            conversations.end());
        return FakeReply::ok(true);
    });
}

void FakeConversations::setMessages(const QString &conversationId, const QList<FakeJson> &newestFirst)
{
    _messages.insert(conversationId, newestFirst);
    // Routing again replaces the same "GET /im/messages/<id>" route, so repeated calls are
    // harmless.
    routeMessages(conversationId);
}

void FakeConversations::routeMessages(const QString &id)
{
    _fake.route("GET", QStringLiteral("/im/messages/%1").arg(id), [this, id](const RecordedRequest &r) {
        if (refused.contains(QStringLiteral("messages")))
            return refusedReply();
        const QUrlQuery q(r.query);
        const int page = q.queryItemValue(QStringLiteral("page")).toInt();
        const int size = std::max(1, q.queryItemValue(QStringLiteral("size")).toInt());
        // Copied by value; an unknown id gives an empty list and total 0.
        const QList<FakeJson> all = _messages.value(id);
        FakeJson list = FakeJson::array();
        // E.g. page 2 and size 10 over 25 messages return items 20 to 24, and hasMore is 30 < 25,
        // so false.
        for (int i = page * size; i < std::min<int>(int(all.size()), (page + 1) * size); ++i)
            list.push_back(all.at(i));
        FakeReply reply = FakeReply::ok(FakeJson{{"list", list}, {"total", all.size()}, {"page", page}, {"size", size},
                                                 {"hasMore", (page + 1) * size < int(all.size())}});
        reply.delayMs = messagesDelayMs;
        return reply;
    });
}

} // namespace qvl::test
