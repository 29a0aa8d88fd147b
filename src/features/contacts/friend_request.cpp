/*
 * FriendRequest::fromMap reads one request from JSON, accepting several key names and value types.
 * Missing or unreadable fields become 0 or empty, and a missing status becomes "pending". The
 * other functions turn a request into display text or into accept and reject bodies.
 */
#include "features/contacts/friend_request.h"

namespace qvl {

namespace {

// Accepts an integer, a float through JsonValue::truncate, or a decimal string trimmed before
// parsing. A missing value, another type or an unparsable string gives 0.
qint64 intOf(const Json *v)
{
    if (!v)
        return 0;
    std::optional<qint64> n;
    if (v->is_number_integer())
        n = JsonValue::integer(*v);
    else if (v->is_number_float())
        n = JsonValue::truncate(v->get<double>());
    else if (v->is_string())
        n = JsonValue::parseDecimal(QString::fromStdString(v->get_ref<const std::string &>()).trimmed());
    return n.value_or(0);
}

// The first key whose trimmed text is non-empty wins. For example, a senderName of "  " with a
// senderNickName of "Amy" gives "Amy".
QString firstName(const JsonReader &r, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const Json *v = r.get(key);
        if (!v || v->is_null())
            continue;
        const QString text = JsonValue::textForm(*v).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return {};
}

QString textOf(const Json *v) { return v && !v->is_null() ? JsonValue::textForm(*v) : QString(); }

} // namespace

FriendRequest FriendRequest::fromMap(const Json &map, FriendRequestDirection direction)
{
    FriendRequest r;
    r.direction = direction;
    // A non-object keeps every field but direction at its default.
    if (!map.is_object())
        return r;
    const JsonReader m(map);
    r.id = intOf(m.first({"id", "requestId"}));
    r.senderId = intOf(m.get("senderId"));
    r.receiverId = intOf(m.get("receiverId"));
    r.senderName = firstName(m, {"senderName", "senderNickName", "nickName"});
    r.senderAvatar = textOf(m.first({"senderAvatar", "avatar"}));
    r.receiverName = firstName(m, {"receiverName", "receiverNickName", "userName"});
    r.receiverAvatar = textOf(m.get("receiverAvatar"));
    const QString status = textOf(m.get("status"));
    r.status = status.isEmpty() ? QStringLiteral("pending") : status;
    return r;
}

QString FriendRequest::statusLabelOf(const QString &status)
{
    // Matching is trimmed and case-insensitive; any other value, including an empty one, shows as
    // pending.
    const QString s = status.trimmed().toLower();
    if (s == QStringLiteral("accepted"))
        return QStringLiteral("已通过");
    if (s == QStringLiteral("rejected"))
        return QStringLiteral("已拒绝");
    return QStringLiteral("待通过");
}

QString FriendRequest::otherName() const
{
    const bool received = direction == FriendRequestDirection::received;
    // The other side is the sender for a received request and the receiver for a sent one.
    const QString name = (received ? senderName : receiverName).trimmed();
    if (!name.isEmpty())
        return name;
    const qint64 id = received ? senderId : receiverId;
    // Falls back to "用户" followed by the id, or to "未知用户" when the id is below 1.
    return id < 1 ? QStringLiteral("未知用户") : QStringLiteral("用户") + QString::number(id);
}

Json FriendRequest::acceptPayload(qint64 requestId)
{
    // The accept and reject bodies differ only in their action.
    return Json::object({{"requestId", requestId}, {"action", "accept"}});
}

Json FriendRequest::rejectPayload(qint64 requestId)
{
    return Json::object({{"requestId", requestId}, {"action", "reject"}});
}

} // namespace qvl
