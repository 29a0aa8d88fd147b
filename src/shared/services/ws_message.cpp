#include "ws_message.h"

#include "shared/utils/json_reader.h"

#include <QStringList>
#include <array>
#include <cmath>

namespace qvl {

namespace {

QString str(const Json &v) { return QString::fromStdString(v.get_ref<const std::string &>()); }

std::optional<QString> textValue(const Json &v, const char *key)
{
    if (v.is_null())
        return std::nullopt;
    if (!v.is_string())
        throw WsParseError(std::string("字段 ") + key + " 不是文本");
    return str(v);
}

std::optional<qint64> intValue(const Json &v, const char *key)
{
    if (v.is_null())
        return std::nullopt;
    if (!v.is_number_integer())
        throw WsParseError(std::string("字段 ") + key + " 不是整数");
    const auto n = JsonValue::integer(v);
    if (!n)
        throw WsParseError(std::string("字段 ") + key + " 超出整数范围");
    return n;
}

void putText(Json &out, const char *key, const std::optional<QString> &v)
{
    if (v)
        out[key] = v->toStdString();
}

void putInt(Json &out, const char *key, const std::optional<qint64> &v)
{
    if (v)
        out[key] = *v;
}

QString idText(const std::optional<qint64> &v) { return v ? QString::number(*v) : QStringLiteral("null"); }

} // namespace

WsMessage WsMessage::fromJson(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return fromJson(utf8);
}

WsMessage WsMessage::fromJson(const QByteArray &utf8)
{
    return fromJson(std::string_view(utf8.constData(), size_t(utf8.size())));
}

WsMessage WsMessage::fromJson(std::string_view utf8)
{
    if (JsonValue::tooDeep(utf8))
        throw WsParseError("JSON 嵌套过深");
    Json frame = Json::parse(utf8.begin(), utf8.end(), nullptr, /*allow_exceptions=*/false);
    if (frame.is_discarded())
        throw WsParseError("不是合法的 JSON");
    if (!frame.is_object())
        throw WsParseError(std::string("帧不是 JSON 对象，而是 ") + frame.type_name());

    // One pass over the keys: the ten named fields, and everything else collected for data.
    WsMessage m;
    Json *dataObject = nullptr;
    Json rest;
    for (auto it = frame.begin(); it != frame.end(); ++it) {
        const std::string &k = it.key();
        Json &v = it.value();
        switch (k.size()) {
        case 4:
            if (k == "type") {
                m.type = textValue(v, "type").value_or(QString());
                continue;
            }
            if (k == "code") {
                m.code = intValue(v, "code");
                continue;
            }
            if (k == "data" && v.is_object()) {
                dataObject = &v;
                continue;
            }
            break;
        case 6:
            if (k == "reason") {
                m.reason = textValue(v, "reason");
                continue;
            }
            break;
        case 7:
            if (k == "content") {
                m.content = textValue(v, "content");
                continue;
            }
            break;
        case 8:
            if (k == "senderId") {
                m.senderId = intValue(v, "senderId");
                continue;
            }
            if (k == "errorMsg") {
                m.errorMsg = textValue(v, "errorMsg");
                continue;
            }
            break;
        case 9:
            if (k == "messageId") {
                m.messageId = textValue(v, "messageId");
                continue;
            }
            if (k == "timestamp") {
                m.timestamp = intValue(v, "timestamp");
                continue;
            }
            break;
        case 10:
            if (k == "receiverId") {
                m.receiverId = intValue(v, "receiverId");
                continue;
            }
            break;
        case 14:
            if (k == "conversationId") {
                m.conversationId = textValue(v, "conversationId");
                continue;
            }
            break;
        default:
            break;
        }
        if (rest.is_null())
            rest = Json::object();
        rest[k] = std::move(v);
    }
    if (dataObject)
        m.data = std::move(*dataObject);
    else if (!rest.is_null())
        m.data = std::move(rest);
    return m;
}

std::string WsMessage::toJsonUtf8() const
{
    Json out = Json::object();
    out["type"] = type.toStdString();
    putText(out, "messageId", messageId);
    putInt(out, "senderId", senderId);
    putInt(out, "receiverId", receiverId);
    putText(out, "conversationId", conversationId);
    putText(out, "content", content);
    putInt(out, "timestamp", timestamp);
    putInt(out, "code", code);
    putText(out, "errorMsg", errorMsg);
    putText(out, "reason", reason);
    if (data)
        out["data"] = data->is_object() ? *data : Json::object();
    return out.dump();
}

QString WsMessage::toJson() const { return QString::fromStdString(toJsonUtf8()); }

QString WsMessage::toString() const
{
    return QStringLiteral("WsMessage(type: ") + type + QStringLiteral(", senderId: ") + idText(senderId) +
           QStringLiteral(", receiverId: ") + idText(receiverId) + QStringLiteral(")");
}

WsMessage WsMessage::heartbeat() { return WsMessage(QStringLiteral("HEARTBEAT")); }

WsMessage WsMessage::auth(const QString &token)
{
    Json d = Json::object();
    d["token"] = token.toStdString();
    return WsMessage(QStringLiteral("AUTH"), std::move(d));
}

WsMessage WsMessage::chat(const QString &content, const QString &contentType, qint64 toUserId)
{
    Json d = Json::object();
    d["toUserId"] = toUserId;
    d["content"] = content.toStdString();
    d["contentType"] = contentType.toStdString();
    WsMessage m(QStringLiteral("CHAT"), std::move(d));
    m.receiverId = toUserId;
    return m;
}

WsMessage WsMessage::groupChat(const QString &content, const QString &contentType, const QString &groupId)
{
    Json d = Json::object();
    d["groupId"] = groupId.toStdString();
    d["content"] = content.toStdString();
    d["contentType"] = contentType.toStdString();
    WsMessage m(QStringLiteral("CHAT"), std::move(d));
    m.conversationId = QStringLiteral("g_") + groupId;
    return m;
}

WsMessage WsMessage::gift(qint64 count, qint64 giftId, const QString &message, qint64 toUserId)
{
    Json d = Json::object();
    d["giftId"] = giftId;
    d["count"] = count;
    d["scene"] = "single_chat";
    d["toUserId"] = toUserId;
    d["message"] = message.toStdString();
    WsMessage m(QStringLiteral("GIFT"), std::move(d));
    m.receiverId = toUserId;
    return m;
}

std::optional<QString> WsMessage::dataText(const char *key) const
{
    if (!data)
        return std::nullopt;
    auto it = data->find(key);
    if (it == data->end() || it->is_null())
        return std::nullopt;
    return jsonTextForm(*it);
}

std::optional<QString> WsMessage::dataString(const char *key) const
{
    if (!data)
        return std::nullopt;
    auto it = data->find(key);
    if (it == data->end() || !it->is_string())
        return std::nullopt;
    return str(*it);
}

QString jsonTextForm(const Json &value) { return JsonValue::textForm(value); }

WsFrameAction WsFrameAction::of(const WsMessage &m, qint64 currentOnlineCount)
{
    WsFrameAction a;
    const QString &t = m.type;
    if (t == QLatin1String("ONLINE_COUNT")) {
        a.kind = onlineCountKind;
        a.onlineCount = currentOnlineCount;
        if (m.data) {
            auto it = m.data->find("count");
            if (it != m.data->end()) {
                // A real is range-checked before truncation toward zero.
                const std::optional<qint64> count = it->is_number_float() ? JsonValue::truncate(it->get<double>())
                                                                          : JsonValue::integer(*it);
                if (count)
                    a.onlineCount = *count;
            }
        }
        return a;
    }
    a.alsoPublish = false;
    if (t == QLatin1String("HEARTBEAT_ACK")) {
        a.kind = heartbeatAckKind;
    } else if (t == QLatin1String("CONTENT_BLOCKED") || t == QLatin1String("CONTENT_WARN")) {
        a.kind = contentToastKind;
        a.toastText = m.dataString("reason").value_or(t == QLatin1String("CONTENT_BLOCKED")
                                                          ? QStringLiteral("涉及违规内容")
                                                          : QStringLiteral("涉及敏感词，消息已发送"));
    } else if (t == QLatin1String("FORCE_LOGOUT")) {
        a.kind = forceLogoutKind;
        const QString own = m.reason.value_or(QString()).trimmed();
        if (!own.isEmpty()) {
            a.reasonCode = own;
        } else if (auto r = m.dataString("reason"); r && !r->trimmed().isEmpty()) {
            a.reasonCode = r->trimmed();
        }
        a.noticeText = m.errorMsg ? m.errorMsg : m.dataText("reason");
    } else {
        a.kind = publishKind;
        a.alsoPublish = true;
    }
    return a;
}

} // namespace qvl
