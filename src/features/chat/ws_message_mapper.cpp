#include "ws_message_mapper.h"

#include "shared/utils/clock.h"

namespace qvl {

namespace {

// A data value when present and not null.
const Json *dataValue(const WsMessage &m, const char *key)
{
    if (!m.data || !m.data->is_object())
        return nullptr;
    const auto it = m.data->find(key);
    if (it == m.data->end() || it->is_null())
        return nullptr;
    return &*it;
}

std::optional<QString> dataText(const WsMessage &m, const char *key)
{
    const Json *v = dataValue(m, key);
    if (!v)
        return std::nullopt;
    return JsonValue::textForm(*v);
}

// An optional sign, then decimal digits or "0x" and hexadecimal digits; within 64 bits.
std::optional<qint64> integerText(const QString &raw)
{
    const QString text = raw.trimmed();
    if (auto n = JsonValue::parseDecimal(text))
        return n;
    QStringView rest(text);
    bool negative = false;
    if (rest.startsWith(QLatin1Char('+')) || rest.startsWith(QLatin1Char('-'))) {
        negative = rest.front() == QLatin1Char('-');
        rest = rest.mid(1);
    }
    if (!rest.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) || rest.size() < 3)
        return std::nullopt;
    rest = rest.mid(2);
    for (QChar c : rest) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = rest.toLongLong(&ok, 16);
    if (!ok)
        return std::nullopt;
    return negative ? -value : value;
}

} // namespace

ImMessage WsMessageMapper::toImMessage(const WsMessage &e, const QString &fallbackConversationId,
                                       qint64 currentUserId)
{
    ImMessage m;
    m.id = e.messageId.value_or(QString());
    m.conversationId = e.conversationId ? *e.conversationId : fallbackConversationId;
    m.senderId = e.senderId.value_or(currentUserId);
    m.receiverId = e.receiverId;
    m.type = _parseType(e);
    m.content = _parseContent(e);
    m.contentType = dataText(e, "contentType");
    m.duration = _parseDuration(e);
    m.createdAt = _parseTime(e.timestamp);
    m.status = e.senderId && *e.senderId == currentUserId ? 2 : 1;
    m.quotedMessageId = dataText(e, "quotedMessageId");
    m.quotedSnapshot = _parseQuotedSnapshot(e);
    m.mentions = _parseMentions(e);
    return m;
}

QString WsMessageMapper::_parseContent(const WsMessage &e)
{
    if (e.content && !e.content->isEmpty())
        return *e.content;
    // A map arrives as its text form ("{fileUrl: https://…}"); the media readers find the address in it.
    return dataText(e, "content").value_or(QString());
}

QString WsMessageMapper::_parseType(const WsMessage &e)
{
    const QString type = dataText(e, "contentType").value_or(QString()).toUpper();
    return type.isEmpty() ? QStringLiteral("TEXT") : type;
}

qint64 WsMessageMapper::_parseTime(std::optional<qint64> timestamp)
{
    if (timestamp && *timestamp > 0) {
        const qint64 ms = *timestamp > 999999999999LL ? *timestamp : *timestamp * 1000;
        // Beyond the representable instants the time is as unusable as a missing one.
        if (ms <= IsoTime::kMaxMs)
            return ms * 1000;
    }
    return Clock::current().nowUs();
}

std::optional<qint64> WsMessageMapper::_parseDuration(const WsMessage &e)
{
    const Json *v = dataValue(e, "duration");
    if (!v)
        return std::nullopt;
    if (v->is_number_integer())
        return JsonValue::integer(*v);
    if (v->is_number_float())
        return JsonValue::truncate(v->get<double>());
    if (v->is_structured())
        return std::nullopt;
    return JsonValue::parseDecimal(JsonValue::textForm(*v).trimmed());
}

std::optional<QList<qint64>> WsMessageMapper::_parseMentions(const WsMessage &e)
{
    const Json *v = dataValue(e, "mentions");
    if (!v || !v->is_array())
        return std::nullopt;
    QList<qint64> ids;
    for (const Json &item : *v) {
        if (item.is_number_integer()) {
            if (auto n = JsonValue::integer(item))
                ids << *n;
        } else if (item.is_string()) {
            if (auto n = integerText(QString::fromStdString(item.get_ref<const std::string &>())))
                ids << *n;
        }
    }
    if (ids.isEmpty())
        return std::nullopt;
    return ids;
}

std::optional<Json> WsMessageMapper::_parseQuotedSnapshot(const WsMessage &e)
{
    const Json *v = dataValue(e, "quotedSnapshot");
    if (!v || !v->is_object())
        return std::nullopt;
    return *v;
}

bool WsMessageMapper::isRaisedByReceipt(qint64 currentUserId, const ImMessage &m)
{
    return currentUserId >= 1 && m.senderId == currentUserId && m.status < 3;
}

QList<ImMessage> WsMessageMapper::applyReadReceipt(qint64 currentUserId, const QList<ImMessage> &messages)
{
    if (currentUserId < 1)
        return messages;
    qsizetype first = -1;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (isRaisedByReceipt(currentUserId, messages[i])) {
            first = i;
            break;
        }
    }
    if (first < 0)
        return messages;
    QList<ImMessage> raised;
    raised.reserve(messages.size());
    for (qsizetype i = 0; i < messages.size(); ++i) {
        raised << messages[i];
        if (i >= first && isRaisedByReceipt(currentUserId, messages[i]))
            raised.back().status = 3;
    }
    return raised;
}

ImMessage WsMessageMapper::recalled(const ImMessage &message)
{
    ImMessage r;
    r.id = message.id;
    r.conversationId = message.conversationId;
    r.senderId = message.senderId;
    r.receiverId = message.receiverId;
    r.createdAt = message.createdAt;
    r.type = QStringLiteral("SYSTEM");
    r.content = QStringLiteral("[消息已撤回]");
    r.status = 4;
    return r;
}

} // namespace qvl
