#include "ws_message.h"

#include "shared/utils/json_reader.h"

#include <QStringList>
#include <array>
#include <cmath>
#include <cstring>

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

// The frame read as a tree, then its fields taken out: decides every frame the direct reading leaves to it
// (repeated named keys, a field of the wrong type, a text that is not an object or not JSON at all).
WsMessage fromTree(std::string_view utf8)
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

// Reads a frame's envelope straight from the parser's events: the named fields go into the message as they
// come, and only data (or the other keys, collected for it) is built as a tree, so no tree of the whole
// frame is built and taken apart for each frame. Any frame this cannot read exactly as the tree would
// (a named key twice, a field of the wrong type, nesting beyond the limit, not an object, not JSON) stops
// the reading, and fromTree decides it.
class EnvelopeReader {
public:
    using string_t = Json::string_t;
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using binary_t = Json::binary_t;

    explicit EnvelopeReader(WsMessage &m) : _m(m) {}

    // After a whole frame was read: data, or the other keys.
    void finish()
    {
        if (_dataObject)
            _m.data = std::move(_data);
        else if (!_rest.is_null())
            _m.data = std::move(_rest);
    }

    bool null() { return scalar(Json()); }
    bool boolean(bool b) { return scalar(Json(b)); }
    bool number_integer(number_integer_t n) { return scalar(Json(n)); }
    bool number_unsigned(number_unsigned_t n) { return scalar(Json(n)); }
    bool number_float(number_float_t d, const string_t &) { return scalar(Json(d)); }
    bool binary(binary_t &) { return false; }
    bool string(string_t &s)
    {
        if (!_stack.empty())
            return value(Json(s));
        if (_depth != 1)
            return false;
        if (std::optional<QString> *text = textField()) {
            *text = QString::fromStdString(s);
            return true;
        }
        if (_field == Field::type) {
            _m.type = QString::fromStdString(s);
            return true;
        }
        return _field == Field::other || _field == Field::data ? (*otherSlot() = Json(s), true) : false;
    }

    bool start_object(std::size_t) { return open(Json::value_t::object); }
    bool start_array(std::size_t) { return open(Json::value_t::array); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(string_t &k)
    {
        if (!_stack.empty()) {
            _slot = &(*_stack.back())[k];
            return true;
        }
        _field = fieldOf(k);
        if (_field == Field::other) {
            if (_rest.is_null())
                _rest = Json::object();
            _slot = &_rest[k];
            return true;
        }
        const unsigned bit = 1u << unsigned(_field);
        if (_seen & bit)
            return false; // the last of them counts, and errors follow the tree's order: the tree decides
        _seen |= bit;
        return true;
    }

    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) { return false; }

private:
    enum class Field { type, messageId, senderId, receiverId, conversationId, content, timestamp, code, errorMsg, reason,
                       data, other };

    static Field fieldOf(const string_t &k)
    {
        switch (k.size()) {
        case 4:
            return k == "type" ? Field::type : k == "code" ? Field::code : k == "data" ? Field::data : Field::other;
        case 6:
            return k == "reason" ? Field::reason : Field::other;
        case 7:
            return k == "content" ? Field::content : Field::other;
        case 8:
            return k == "senderId" ? Field::senderId : k == "errorMsg" ? Field::errorMsg : Field::other;
        case 9:
            return k == "messageId" ? Field::messageId : k == "timestamp" ? Field::timestamp : Field::other;
        case 10:
            return k == "receiverId" ? Field::receiverId : Field::other;
        case 14:
            return k == "conversationId" ? Field::conversationId : Field::other;
        default:
            return Field::other;
        }
    }

    std::optional<QString> *textField()
    {
        switch (_field) {
        case Field::messageId: return &_m.messageId;
        case Field::conversationId: return &_m.conversationId;
        case Field::content: return &_m.content;
        case Field::errorMsg: return &_m.errorMsg;
        case Field::reason: return &_m.reason;
        default: return nullptr;
        }
    }

    std::optional<qint64> *intField()
    {
        switch (_field) {
        case Field::senderId: return &_m.senderId;
        case Field::receiverId: return &_m.receiverId;
        case Field::timestamp: return &_m.timestamp;
        case Field::code: return &_m.code;
        default: return nullptr;
        }
    }

    // Where a top-level value that is not a named field goes: its key's place among the other keys (data
    // that is no object is one of them).
    Json *otherSlot()
    {
        if (_field == Field::data) {
            if (_rest.is_null())
                _rest = Json::object();
            _slot = &_rest["data"];
        }
        return _slot;
    }

    // A value that is no text and no container: a top-level key's, or one inside a tree being built (a bare
    // value as the whole frame is the tree's to refuse).
    bool scalar(Json v) { return _stack.empty() ? _depth == 1 && named(std::move(v)) : value(std::move(v)); }

    // A top-level value that is no text and no container.
    bool named(Json v)
    {
        if (_field == Field::other || _field == Field::data) {
            *otherSlot() = std::move(v);
            return true;
        }
        if (v.is_null())
            return true; // absent, as the field already is (a null type reads as no type)
        if (std::optional<qint64> *n = intField()) {
            const std::optional<qint64> i = v.is_number_integer() ? JsonValue::integer(v) : std::nullopt;
            if (!i)
                return false; // refused: the tree says why
            *n = i;
            return true;
        }
        return false; // a text field that holds no text
    }

    // A value inside data or another key's value.
    bool value(Json v)
    {
        Json *top = _stack.back();
        if (top->is_array())
            top->emplace_back(std::move(v));
        else
            *_slot = std::move(v);
        return true;
    }

    bool open(Json::value_t kind)
    {
        if (++_depth > JsonValue::kMaxDepth)
            return false;
        if (_depth == 1)
            return kind == Json::value_t::object; // the frame itself
        Json *target;
        if (!_stack.empty()) {
            Json *top = _stack.back();
            if (top->is_array()) {
                top->emplace_back(kind);
                target = &top->back();
            } else {
                *_slot = Json(kind);
                target = _slot;
            }
        } else if (_field == Field::data && kind == Json::value_t::object) {
            _dataObject = true;
            _data = Json(kind);
            target = &_data;
        } else if (_field == Field::other || _field == Field::data) {
            target = otherSlot();
            *target = Json(kind);
        } else {
            return false; // a named field holding an object or an array: refused, the tree says why
        }
        _stack.push_back(target);
        return true;
    }

    bool close()
    {
        --_depth;
        if (!_stack.empty())
            _stack.pop_back();
        return true;
    }

    WsMessage &_m;
    int _depth = 0;                     // containers open, the frame itself included
    Field _field = Field::other;        // the top-level key whose value comes next
    unsigned _seen = 0;                 // the named keys met
    Json *_slot = nullptr;              // where the next value of an object goes
    std::vector<Json *> _stack;         // the containers open below the frame
    Json _data;                         // data, when it is an object
    bool _dataObject = false;
    Json _rest;                         // the other keys, in their order
};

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
    // The parser takes a NUL byte for the end of the text, while the nesting check reads past it: such a
    // text is the tree's to decide.
    if (!utf8.empty() && std::memchr(utf8.data(), 0, utf8.size()))
        return fromTree(utf8);
    WsMessage m;
    EnvelopeReader reader(m);
    if (Json::sax_parse(utf8.begin(), utf8.end(), &reader)) {
        reader.finish();
        return m;
    }
    return fromTree(utf8);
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
