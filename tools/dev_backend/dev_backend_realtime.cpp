/*
 * Handles frames from the fake realtime connections and sends the simulated server pushes. An AUTH
 * frame maps a connection to a user through `_d["tokens"]`, and `_authenticated` then gates chat,
 * gifts and friend responses. Replies to a single connection go through `_fake.pushTo`.
 * `pushToUser` sends to every authenticated connection. Chat and gift messages are stored per
 * conversation through `storeMessage`. Timers then play the partner's side: read receipts, canned
 * replies, unread and mention badges. `periodicPush` takes turns between flipping a friend's
 * presence and adding a like notice. All of this shares `_d`, `_authenticated` and the random
 * source `_rng`.
 */
#include "dev_backend.h"

#include "dev_backend_support.h"

#include "demo_images.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>
#include <algorithm>
#include <cstdio>

namespace qvl::dev {

using test::FakeReply;
using test::RecordedRequest;

// ---------------------------------------------------------------- realtime

bool DevBackend::onFrame(int connection, const Json &frame)
{
    // Every branch below returns true, so no frame type is refused.
    const std::string type = jText(frame, "type");
    if (type == "AUTH") {
        const std::string token = jText(frame.value("data", Json::object()), "token");
        Json &tokens = _d["tokens"];
        // The token must be non-empty and be a key of `_d["tokens"]`, whose value is the user id.
        // A second AUTH on the same connection replaces the earlier user.
        if (!token.empty() && tokens.contains(token)) {
            _authenticated.insert(connection, idOf(tokens[token]));
            _fake.pushTo(connection, QStringLiteral(R"({"type":"AUTH_SUCCESS"})"));
            // The online count is random, from 1000 to 1499.
            _fake.pushTo(connection, Json::object({{"type", "ONLINE_COUNT"}, {"data", Json::object({{"count", 1000 + int(_rng() % 500)}})}}));
            if (_options.log)
                std::printf("[dev-backend] realtime #%d authenticated\n", connection);
        } else {
            // A failed AUTH also drops any earlier authentication of this connection, so its later
            // chat frames are ignored.
            _authenticated.remove(connection);
            _fake.pushTo(connection, Json::object({{"type", "AUTH_FAIL"}, {"errorMsg", "登录已过期，请重新登录"}, {"reason", "token_expired"}}));
            if (_options.log)
                std::printf("[dev-backend] realtime #%d AUTH_FAIL (unknown token)\n", connection);
        }
        std::fflush(stdout);
        return true;
    }
    // Heartbeats are acknowledged before the authentication check, so they work on connections
    // that are not signed in.
    if (type == "HEARTBEAT") {
        _fake.pushTo(connection, QStringLiteral(R"({"type":"HEARTBEAT_ACK"})"));
        return true;
    }
    // Any other frame from a connection that is not authenticated is ignored without a reply.
    if (!_authenticated.contains(connection))
        return true; // nothing else before AUTH
    if (_options.log) {
        std::printf("[dev-backend] realtime #%d %s\n", connection, type.c_str());
        std::fflush(stdout);
    }
    // Unknown types from authenticated connections are logged when logging is on and otherwise
    // ignored.
    if (type == "CHAT")
        onChat(connection, frame);
    else if (type == "GIFT")
        onGift(connection, frame);
    else if (type == "FRIEND_RESPONSE")
        onFriendResponse(frame);
    return true;
}

void DevBackend::pushToUser(const Json &frame)
{
    // The frame is serialized and passed through `expand` once, then the same text goes to every
    // authenticated connection, whatever user each one belongs to.
    const QString text = QString::fromUtf8(expand(QByteArray::fromStdString(frame.dump())));
    for (auto it = _authenticated.cbegin(); it != _authenticated.cend(); ++it)
        _fake.pushTo(it.key(), text);
}

// Appends a message to the conversation's list in `_d["messages"]` and returns a copy. The id is
// `m` plus a new numeric id. `receiverId` is written only when positive, so group messages carry
// none. `type` and `contentType` hold the same value.
Json DevBackend::storeMessage(const std::string &cid, std::int64_t sender, std::int64_t receiver, const std::string &type,
                              const std::string &content, int status)
{
    Json m = Json::object();
    m["messageId"] = "m" + std::to_string(newId());
    m["conversationId"] = cid;
    m["senderId"] = sender;
    if (receiver > 0)
        m["receiverId"] = receiver;
    m["type"] = type;
    m["contentType"] = type;
    m["content"] = content;
    m["status"] = status;
    m["createdAt"] = nowMs();
    Json &list = _d["messages"][cid];
    // A conversation without messages, or with a non-array entry, gets a fresh array before the
    // append.
    if (!list.is_array())
        list = Json::array();
    list.push_back(m);
    changed();
    return m;
}

// The content comes from `data.content`, falling back to a top-level `content`. The content type
// is upper-cased and defaults to TEXT.
void DevBackend::onChat(int connection, const Json &frame)
{
    const std::int64_t me = _authenticated.value(connection);
    const Json data = frame.value("data", Json::object());
    std::string content = jText(data, "content");
    if (content.empty())
        content = jText(frame, "content");
    std::string type = QString::fromStdString(jText(data, "contentType")).toUpper().toStdString();
    if (type.empty())
        type = "TEXT";
    std::string cid = jText(frame, "conversationId");
    // The receiver comes from `receiverId`, or else `data.toUserId`, or else 0.
    std::int64_t receiver = jInt(frame, "receiverId", jInt(data, "toUserId"));
    // An id without the `g_` prefix is a direct chat. It is dropped silently when the receiver is
    // unknown or is the sender, and gets CHAT_BLOCKED when the receiver is in `blockedMe`.
    // Otherwise the conversation id is replaced by the one `ensureOneToOne` gives, so the client's
    // id is not used. A group id must name an existing conversation, and its receiver is cleared
    // to 0.
    if (cid.rfind("g_", 0) != 0) {
        if (!hasUser(receiver) || receiver == me)
            return;
        if (inList("blockedMe", receiver)) {
            _fake.pushTo(connection, Json::object({{"type", "CHAT_BLOCKED"}, {"receiverId", receiver}}));
            return;
        }
        cid = ensureOneToOne(receiver)["conversationId"].get<std::string>();
    } else if (!conversation(cid)) {
        return;
    } else {
        receiver = 0;
    }
    // Sent messages are stored with status 2. Simulated replies use 1, and the read receipt raises
    // the sender's messages to 3.
    const Json m = storeMessage(cid, me, receiver, type, content, 2);
    Json sent = Json::object({{"type", "CHAT_SENT"}, {"messageId", m["messageId"]}, {"senderId", me}});
    if (receiver > 0)
        sent["receiverId"] = receiver;
    sent["conversationId"] = cid;
    sent["content"] = content;
    sent["timestamp"] = m["createdAt"];
    sent["data"] = Json::object({{"contentType", type}, {"content", content}});
    _fake.pushTo(connection, sent);

    if (receiver > 0) {
        // The partner reads it, and a friend or the assistant answers now and then.
        const std::string mid = m["messageId"].get<std::string>();
        // After `readReceiptAfterMs`, every message from this sender in the conversation that is
        // below status 3 is marked 3, not just the new one. READ_RECEIPT then goes out with the
        // partner as sender.
        QTimer::singleShot(_options.readReceiptAfterMs, this, [this, cid, receiver, me] {
            for (Json &x : _d["messages"][cid])
                if (idOf(x["senderId"]) == me && idOf(x["status"]) < 3)
                    x["status"] = 3;
            changed();
            pushToUser(Json::object({{"type", "READ_RECEIPT"}, {"senderId", receiver}, {"receiverId", me}, {"conversationId", cid}}));
        });
        // The assistant always answers, and a friend answers about half the time. A non-TEXT
        // message gets a fixed acknowledgement. The assistant quotes the content back, and a
        // friend picks one of five canned lines.
        const bool assistant = inList("ai", receiver);
        const bool friendly = inList("friends", receiver) && _rng() % 2 == 0;
        if (assistant || friendly) {
            const std::string text = type != "TEXT" ? std::string("收到啦 👍")
                                     : assistant ? "小Q助手：关于「" + content + "」，我的建议是先休息一下，再慢慢来。"
                                                 : std::vector<std::string>{"哈哈，好的", "收到～", "嗯嗯，我也这么想", "稍等，我一会儿回你", "👍"}[_rng() % 5];
            replyLater(cid, receiver, text);
        }
    } else {
        // The group record is found by the id without its `g_` prefix, so `g_12` looks up `12`.
        // With more than one member, there is a one-in-three chance that a random member other
        // than the sender replies.
        Json &members = _d["groups"][cid.substr(2)]["members"];
        if (members.size() > 1 && _rng() % 3 == 0) {
            std::int64_t from = me;
            while (from == me)
                from = idOf(members[_rng() % members.size()]);
            replyLater(cid, from, _rng() % 2 ? "收到！" : "@你 收到，马上看");
        }
    }
}

// After `replyAfterMs`, stores `text` from `from` with status 1. It then bumps the conversation's
// unread count and unhides it, pushes the CHAT frame, and pushes the new unread badge total. If
// the conversation no longer exists by then, nothing happens.
void DevBackend::replyLater(const std::string &cid, std::int64_t from, const std::string &text)
{
    QTimer::singleShot(_options.replyAfterMs, this, [this, cid, from, text] {
        Json *conv = conversation(cid);
        if (!conv)
            return;
        const bool group = cid.rfind("g_", 0) == 0;
        const std::int64_t me = idOf(_d["me"]);
        const Json m = storeMessage(cid, from, group ? 0 : me, "TEXT", text, 1);
        (*conv)["unreadCount"] = idOf((*conv)["unreadCount"]) + 1;
        (*conv)["hidden"] = false;
        Json chat = Json::object({{"type", "CHAT"}, {"messageId", m["messageId"]}, {"senderId", from}});
        if (!group)
            chat["receiverId"] = me;
        chat["conversationId"] = cid;
        chat["content"] = text;
        chat["timestamp"] = m["createdAt"];
        chat["data"] = Json::object({{"contentType", "TEXT"}, {"content", text}});
        pushToUser(chat);
        // A group message that names the user counts as a mention; then the badge total as the server counts it.
        if (group && text.find('@') != std::string::npos) {
            (*conv)["mentionCount"] = idOf((*conv)["mentionCount"]) + 1;
            // Only group replies containing `@` count as a mention. For example, `@你 收到，马上看`
            // counts and `收到！` does not.
            pushToUser(Json::object({{"type", "GROUP_MENTION"}, {"conversationId", cid}, {"senderId", from}}));
        }
        // Hidden conversations are left out of the badge. Visible unread counts of 2 and 3, plus a
        // hidden 5, give 5.
        std::int64_t total = 0;
        for (Json &c : _d["conversations"])
            if (!c.value("hidden", false))
                total += idOf(c["unreadCount"]);
        pushToUser(Json::object({{"type", "MESSAGE_COUNT"}, {"data", Json::object({{"count", total}})}}));
    });
}

// Gift sending checks the gift and the receiver, then the balance. It deducts the cost, stores a
// GIFT message whose content is the gift details serialized as JSON, and confirms to the sender
// only. An unknown gift and an unknown receiver get the same GIFT_ERROR.
void DevBackend::onGift(int connection, const Json &frame)
{
    const std::int64_t me = _authenticated.value(connection);
    const Json data = frame.value("data", Json::object());
    const std::int64_t receiver = jInt(frame, "receiverId", jInt(data, "toUserId"));
    const std::int64_t giftId = jInt(data, "giftId");
    // A missing, zero or negative count becomes 1.
    const std::int64_t count = std::max<std::int64_t>(1, jInt(data, "count", 1));
    Json *gift = nullptr;
    for (Json &g : _d["gifts"])
        if (idOf(g["id"]) == giftId)
            gift = &g;
    if (!gift || !hasUser(receiver)) {
        _fake.pushTo(connection, Json::object({{"type", "GIFT_ERROR"}, {"errorMsg", "礼物不存在"}}));
        return;
    }
    // The cost is the unit price times the count, so price 50 × 3 = 150. The gift is refused when
    // this is more than the current points.
    const std::int64_t cost = idOf((*gift)["price"]) * count;
    if (cost > idOf(_d["points"])) {
        _fake.pushTo(connection, Json::object({{"type", "GIFT_ERROR"}, {"errorMsg", "积分不足，赠送失败"}}));
        return;
    }
    _d["points"] = idOf(_d["points"]) - cost;
    const std::string cid = ensureOneToOne(receiver)["conversationId"].get<std::string>();
    std::string message = jText(data, "message");
    if (message.empty())
        message = "送给你";
    Json content = Json::object({{"giftId", giftId}, {"name", (*gift)["name"]}, {"picUrl", (*gift)["icon"]},
                                 {"animation", (*gift)["animation"]}, {"count", count}, {"remark", message}});
    const Json m = storeMessage(cid, me, receiver, "GIFT", content.dump(), 2);
    _fake.pushTo(connection, Json::object({{"type", "GIFT_SENT"}, {"messageId", m["messageId"]}, {"senderId", me},
                                           {"receiverId", receiver}, {"conversationId", cid}, {"timestamp", m["createdAt"]},
                                           {"data", Json::object({{"giftId", giftId}, {"count", count}, {"message", message},
                                                                  {"giftName", (*gift)["name"]}, {"picUrl", (*gift)["icon"]},
                                                                  {"animation", (*gift)["animation"]}})}}));
}

// Only a pending request with this id is handled, and any action other than `accept` rejects it.
// Accepting adds the sender to `friends` and makes sure a direct conversation exists. An unknown
// or already-answered request changes nothing and pushes nothing.
void DevBackend::onFriendResponse(const Json &frame)
{
    const Json data = frame.value("data", Json::object());
    const std::int64_t id = jInt(data, "requestId");
    const std::string action = jText(data, "action");
    for (Json &r : _d["friendRequests"]) {
        if (idOf(r["id"]) != id || r["status"] != "pending")
            continue;
        r["status"] = action == "accept" ? "accepted" : "rejected";
        if (action == "accept") {
            setInList("friends", idOf(r["senderId"]), true);
            ensureOneToOne(idOf(r["senderId"]));
        }
        changed();
        pushToUser(Json::object({{"type", "FRIEND_RESPONSE_NOTIFY"}, {"data", Json::object({{"requestId", id}, {"action", action}})}}));
        return;
    }
}

// Going offline also stamps `lastSeenMillis` with the current time. The presence frame goes to
// every authenticated connection.
void DevBackend::pushPresence(std::int64_t userId, bool online)
{
    user(userId)["online"] = online;
    if (!online)
        user(userId)["lastSeenMillis"] = nowMs();
    changed();
    Json frame = Json::object({{"type", "FRIEND_PRESENCE"}, {"senderId", userId}, {"data", Json::object({{"userId", userId}, {"online", online}})}});
    pushToUser(frame);
}

// Counts the unread notices that have this code and its category. FOLLOW and FANS share category 2
// and a single counter, so either code reports both. For example, 2 unread FOLLOW and 1 unread
// FANS report 3.
void DevBackend::pushNoticeCount(const std::string &code)
{
    const int category = categoryOfCode(code);
    std::int64_t unread = 0;
    for (Json &n : _d["notices"])
        if (idOf(n["category"]) == category && idOf(n["isRead"]) == 0 && n["messageType"] == code)
            ++unread;
    if (code == "FOLLOW" || code == "FANS") // one category, one counter
        for (Json &n : _d["notices"])
            if (idOf(n["category"]) == category && idOf(n["isRead"]) == 0 && n["messageType"] != code)
                ++unread;
    pushToUser(Json::object({{"type", "NOTICE_UNREAD"}, {"data", Json::object({{"noticeCode", code}, {"count", unread}})}}));
}

// Does nothing while no connection is authenticated. Otherwise the turns cycle 0, 1, 2. Turns 0
// and 1 flip a random friend's presence, and turn 2 adds a LIKE notice. The turn counter advances
// even when there are no friends and the presence turn returns early.
void DevBackend::periodicPush()
{
    if (_authenticated.isEmpty())
        return;
    Json &friends = _d["friends"];
    switch (_pushTurn++ % 3) {
    case 0:
    case 1: {
        if (friends.empty())
            return;
        const std::int64_t id = idOf(friends[_rng() % friends.size()]);
        pushPresence(id, !user(id)["online"].get<bool>());
        break;
    }
    default: {
        // With no friends, the like notice comes from the user's own id.
        const std::int64_t from = idOf(friends.empty() ? _d["me"] : friends[_rng() % friends.size()]);
        addNotice(7, "LIKE", from, "收到点赞", user(from)["nickname"].get<std::string>() + " 赞了你的动态", "2003");
        break;
    }
    }
}

// Stores an unread notice from a demo user to the user and pushes its category's new count; gives its id.
std::int64_t DevBackend::addNotice(int category, const std::string &code, std::int64_t from, const std::string &title,
                                   const std::string &content, const std::string &refId)
{
    // The notice is addressed to `_d["me"]`. It is appended before `pushNoticeCount`, so the
    // pushed count includes it.
    Json n = noticeRecord(newId(), category, code, idOf(_d["me"]), from, title, content, refId, false, nowMs());
    _d["notices"].push_back(n);
    changed();
    pushNoticeCount(code);
    return idOf(n["id"]);
}

} // namespace qvl::dev
