/*
 * Reads and writes chat messages and finds a media address in a message's content. fromJson
 * resolves the type from "contentType" and "type", keeps the content as text, and fills mediaUrl
 * and duration from the content when they are not given. A content beginning with "{" is decoded
 * once by contentForms, and that decoded form is reused by both the media search and the duration
 * read. The address search tries, in order: the whole text as an address, the known keys of a
 * decoded object, a key-colon scan, and finally a scan for an address that ends in a media suffix.
 * The im_message_reading helpers are also used by ImMessage::fromJsonText. toJson writes optional
 * fields only when they are set.
 */
#include "im_models.h"

#include "im_message_reading.h"
#include "shared/utils/json_writer.h"
#include "shared/utils/log.h"

namespace qvl {

using namespace im_message_reading;

namespace {

// Numeric type codes 1 to 9 map to these names by position; typeFrom reads index n - 1.
const char *const kNumericTypes[] = {"TEXT", "IMAGE", "VOICE", "VIDEO", "GIFT", "SYSTEM", "CALL", "STICKER", "LOCATION"};

// The raw content as text: a text unchanged, an object as compact JSON; anything else none.
std::optional<QString> rawContentText(const Json *content)
{
    if (!content)
        return std::nullopt;
    if (content->is_string())
        return QString::fromStdString(content->get<std::string>());
    if (content->is_object())
        return JsonValue::compact(*content);
    return std::nullopt;
}

void logDecodeFailure(const QString &raw)
{
    // Only the length of the raw text is logged, not the text itself.
    Log::line(QStringLiteral("[IM] jsonDecode 异常，raw=") + QString::number(raw.size()));
}

bool startsWithHttpScheme(const QString &t)
{
    return t.startsWith(QLatin1String("http://")) || t.startsWith(QLatin1String("https://"));
}

// An address runs until whitespace, a comma or a closing brace.
bool isAddressChar(QChar c) { return !c.isSpace() && c != QLatin1Char(',') && c != QLatin1Char('}'); }

// "http" or "https" then "://" at position i, ignoring case; gives the length of the scheme part.
int schemeAt(const QString &s, qsizetype i)
{
    if (s.size() - i < 7 || QStringView(s).mid(i, 4).compare(QLatin1String("http"), Qt::CaseInsensitive) != 0)
        return 0;
    qsizetype j = i + 4;
    if (j < s.size() && (s[j] == QLatin1Char('s') || s[j] == QLatin1Char('S')))
        ++j;
    if (QStringView(s).mid(j, 3) != QLatin1String("://"))
        return 0;
    return int(j + 3 - i);
}

// Key-value search: an address written after "fileUrl", "url" or "mediaUrl" and a colon.
QString keyValueSearch(const QString &input)
{
    const QString t = input.trimmed();
    if (startsWithHttpScheme(t))
        return t;
    for (const char *key : {"fileUrl", "url", "mediaUrl"}) {
        const QLatin1String k(key);
        qsizetype from = 0;
        while (true) {
            const qsizetype at = t.indexOf(k, from, Qt::CaseInsensitive);
            if (at < 0)
                break;
            // Moving one past the match lets a later occurrence of the same key be tried when this
            // one does not lead to an address.
            from = at + 1;
            qsizetype i = at + k.size();
            while (i < t.size() && t[i].isSpace())
                ++i;
            if (i >= t.size() || t[i] != QLatin1Char(':'))
                continue;
            ++i;
            while (i < t.size() && t[i].isSpace())
                ++i;
            const int scheme = schemeAt(t, i);
            if (!scheme)
                continue;
            qsizetype end = i + scheme;
            while (end < t.size() && isAddressChar(t[end]))
                ++end;
            // A scheme with no address characters after it is skipped.
            if (end > i + scheme)
                return t.mid(i, end - i);
        }
    }
    return QString();
}

// An http(s) address anywhere in the text that ends in a media suffix (the last one reachable).
QString suffixSearch(const QString &t)
{
    static const char *const kSuffixes[] = {"jpg", "jpeg", "png", "gif", "webp", "mp4", "mov", "avi", "m3u8", "amr", "m4a", "mp3"};
    // Unlike the key search, a double quote also ends an address here, so an address inside JSON
    // text stops at its closing quote.
    const auto allowed = [](QChar c) { return isAddressChar(c) && c != QLatin1Char('"'); };
    qsizetype from = 0;
    while (true) {
        const qsizetype at = t.indexOf(QLatin1String("http"), from, Qt::CaseInsensitive);
        if (at < 0)
            return QString();
        const int scheme = schemeAt(t, at);
        if (!scheme) {
            from = at + 1;
            continue;
        }
        const qsizetype bodyStart = at + scheme;
        qsizetype end = bodyStart;
        while (end < t.size() && allowed(t[end]))
            ++end;
        // The "." needs at least one address character before it; the suffix lies inside the run.
        for (qsizetype dot = end - 1; dot > bodyStart; --dot) {
            if (t[dot] != QLatin1Char('.'))
                continue;
            for (const char *suffix : kSuffixes) {
                const QLatin1String sx(suffix);
                if (dot + 1 + sx.size() <= end &&
                    QStringView(t).mid(dot + 1, sx.size()).compare(sx, Qt::CaseInsensitive) == 0)
                    return t.mid(at, dot + 1 + sx.size() - at);
            }
        }
        // Every later start inside this run ends at the same place and finds nothing either.
        from = end > at ? end : at + 1;
    }
}

} // namespace

namespace {
// The search, with the text's JSON decoding done by the caller when it had it already.
QString extractMediaUrlFrom(const QString &content, const std::optional<Json> *predecoded)
{
    if (content.isEmpty())
        return QString();
    const QString t = content.trimmed();
    if (startsWithHttpScheme(t))
        return t;
    // Only text beginning with "{" or "[" is decoded, and only an object is searched; an array
    // falls through to the text scans.
    if (t.startsWith(QLatin1Char('{')) || t.startsWith(QLatin1Char('['))) {
        std::optional<Json> own;
        if (!predecoded)
            own = JsonValue::decode(t);
        // A given predecoded form is used even when it holds no value, so a text that failed to
        // decode is not decoded a second time.
        const std::optional<Json> &decoded = predecoded ? *predecoded : own;
        if (decoded && decoded->is_object()) {
            const JsonReader r(*decoded);
            // The first non-empty text value that begins with a lowercase "http" is returned
            // unchanged; this check is case-sensitive, unlike schemeAt. Otherwise the key-value
            // search runs inside that value before the next key is tried.
            for (const char *key : {"fileUrl", "url", "mediaUrl", "content", "src", "imageUrl", "thumbnailUrl"}) {
                const Json *v = r.get(key);
                if (!v || !v->is_string() || v->get_ref<const std::string &>().empty())
                    continue;
                const QString value = QString::fromStdString(v->get<std::string>());
                if (value.startsWith(QLatin1String("http")))
                    return value;
                const QString found = keyValueSearch(value);
                if (!found.isEmpty())
                    return found;
            }
        }
    }
    // These scans are reached when the text is not JSON or the object's keys gave nothing.
    const QString found = keyValueSearch(t);
    if (!found.isEmpty())
        return found;
    return suffixSearch(t);
}
} // namespace

QString extractMediaUrl(const QString &content) { return extractMediaUrlFrom(content, nullptr); }

// ---- ImMessage ----

namespace im_message_reading {
// A type that parses as a number wins: "3" gives VIDEO, and "0" or "12" gives TEXT. Otherwise a
// contentType other than TEXT wins, then the type, then "TEXT". Both inputs are upper-cased first,
// so contentType "image" with type "text" gives "IMAGE".
QString typeFrom(const QString &contentTypeText, const QString &typeText)
{
    const QString c = contentTypeText.toUpper();
    const QString t = typeText.toUpper();
    if (const auto n = JsonValue::parseDecimal(t))
        return *n >= 1 && *n <= 9 ? QString::fromLatin1(kNumericTypes[*n - 1]) : QStringLiteral("TEXT");
    if (!c.isEmpty() && c != QLatin1String("TEXT"))
        return c;
    return t.isEmpty() ? QStringLiteral("TEXT") : t;
}
} // namespace im_message_reading

QString ImMessage::readType(const JsonReader &r) { return typeFrom(r.text("contentType"), r.text("type")); }

namespace im_message_reading {

// Only an object, or a text that begins exactly with "{" (not trimmed), gets a decoded form; that
// form is empty when decoding fails.
ContentForms contentForms(const Json *content)
{
    ContentForms f;
    f.raw = rawContentText(content);
    if (content && content->is_object())
        f.decoded = *content;
    else if (f.raw && f.raw->startsWith(QLatin1Char('{')))
        f.decoded = JsonValue::decode(*f.raw);
    return f;
}

std::optional<QString> readMediaUrl(const std::optional<QString> &given, const ContentForms &f)
{
    // An empty given mediaUrl counts as absent, so the content is searched.
    if (given && !given->isEmpty())
        return given;
    if (!f.raw)
        return std::nullopt;
    // Only a text that begins with "{" was decoded; the trimmed text the search decodes is the same JSON.
    const QString url = f.raw->startsWith(QLatin1Char('{')) ? extractMediaUrlFrom(*f.raw, &f.decoded) : extractMediaUrl(*f.raw);
    return url.isEmpty() ? std::nullopt : std::optional<QString>(url);
}

// An integer duration is used directly; anything else is parsed from its text form, so the string
// "15" gives 15, and an absent key parses an empty text.
std::optional<qint64> durationOf(const Json &object)
{
    const JsonReader r(object);
    const Json *d = r.get("duration");
    if (d && d->is_number_integer())
        return JsonValue::integer(*d);
    return JsonValue::parseDecimal(d ? JsonValue::textForm(*d) : QString());
}

// A given duration wins. Otherwise only a content beginning with "{" is consulted, and one that
// does not decode to an object is logged and gives none.
std::optional<qint64> readDuration(const std::optional<qint64> &given, const ContentForms &f)
{
    if (given)
        return given;
    if (!f.raw || !f.raw->startsWith(QLatin1Char('{')))
        return std::nullopt;
    if (!f.decoded || !f.decoded->is_object()) {
        logDecodeFailure(*f.raw);
        return std::nullopt;
    }
    return durationOf(*f.decoded);
}

// Integers are kept; other items are parsed from their text form, and null or unparsable items are
// skipped. Example: [1, "2", null, "x"] gives [1, 2]. A result with no ids gives none, so mentions
// read here is never an empty list.
std::optional<QList<qint64>> readMentions(const JsonReader &r)
{
    const Json *m = r.get("mentions");
    if (!m || !m->is_array())
        return std::nullopt;
    QList<qint64> ids;
    for (const auto &item : *m) {
        if (item.is_number_integer()) {
            if (const auto n = JsonValue::integer(item))
                ids.append(*n);
            continue;
        }
        const auto n = JsonValue::parseDecimal(item.is_null() ? QString() : JsonValue::textForm(item));
        if (n)
            ids.append(*n);
    }
    if (ids.isEmpty())
        return std::nullopt;
    return ids;
}

std::optional<Json> copyObject(const Json &object)
{
    // Copies recurse: refuse what the compact writer would refuse.
    try {
        (void)JsonValue::compact(object);
    } catch (const JsonError &) {
        return std::nullopt;
    }
    return object;
}

std::optional<Json> readSnapshot(const JsonReader &r)
{
    // A snapshot object is copied; a text snapshot is decoded only when it begins with "{" and is
    // kept only when it decodes to an object. Any other shape gives none.
    const Json *v = r.first({"quotedSnapshot", "quoteInfo", "replyInfo"});
    if (!v)
        return std::nullopt;
    if (v->is_object())
        return copyObject(*v);
    if (v->is_string()) {
        const QString s = QString::fromStdString(v->get<std::string>());
        if (!s.startsWith(QLatin1Char('{')))
            return std::nullopt;
        auto decoded = JsonValue::decode(s);
        if (!decoded) {
            logDecodeFailure(s);
            return std::nullopt;
        }
        if (!decoded->is_object())
            return std::nullopt;
        return copyObject(*decoded);
    }
    return std::nullopt;
}

} // namespace im_message_reading

ImMessage ImMessage::fromJson(const Json &json)
{
    const JsonReader r(json);
    ImMessage m;
    // The id comes from "messageId" when present and from "id" otherwise; toJson writes
    // "messageId".
    m.id = r.text(r.has("messageId") ? "messageId" : "id");
    m.conversationId = r.text("conversationId");
    m.senderId = r.parsedInt("senderId").value_or(0);
    m.receiverId = r.parsedInt("receiverId");
    m.type = readType(r);
    const Json *content = r.get("content");
    const ContentForms forms = contentForms(content);
    // A content that is neither text nor object, such as a number, is kept in its text form, but
    // it has no raw form, so it yields no media address or duration.
    if (content)
        m.content = forms.raw ? *forms.raw : JsonValue::textForm(*content);
    m.contentType = r.textOpt("contentType");
    m.mediaUrl = readMediaUrl(r.textOpt("mediaUrl"), forms);
    const Json *duration = r.get("duration");
    // Only an integer "duration" counts as given; any other shape leaves the duration to be read
    // from the content.
    m.duration = readDuration(duration && duration->is_number_integer() ? JsonValue::integer(*duration) : std::nullopt, forms);
    m.status = r.intOr("status", 1);
    m.createdAt = r.chatTime("createdAt");
    // "timestamp" is consulted only when "createdAt" gives no time.
    if (!m.createdAt)
        m.createdAt = r.chatTime("timestamp");
    m.mentions = readMentions(r);
    // The quoted id is taken from the first of these keys that is present, whatever its JSON type,
    // in its text form.
    if (const Json *q = r.first({"quotedMessageId", "replyTo", "quoteMessageId"}))
        m.quotedMessageId = JsonValue::textForm(*q);
    m.quotedSnapshot = readSnapshot(r);
    m.burnAfterRead = r.looseInt("burnAfterRead");
    m.burnTtlSeconds = r.looseInt("burnTtlSeconds");
    m.burnAt = r.looseInt("burnAt");
    m.burnedAt = r.looseInt("burnedAt");
    m.allowSave = r.looseInt("allowSave");
    return m;
}

Json ImMessage::toJson() const
{
    Json j = Json::object();
    j["messageId"] = jsonText(id);
    j["conversationId"] = jsonText(conversationId);
    j["senderId"] = senderId;
    // Each optional field is written only when set, so an absent value stays absent when read
    // back.
    if (receiverId)
        j["receiverId"] = *receiverId;
    j["type"] = jsonText(type);
    j["content"] = jsonText(content);
    if (contentType)
        j["contentType"] = jsonText(*contentType);
    if (mediaUrl)
        j["mediaUrl"] = jsonText(*mediaUrl);
    if (duration)
        j["duration"] = *duration;
    j["status"] = status;
    if (mentions) {
        Json arr = Json::array();
        for (qint64 id : *mentions)
            arr.push_back(id);
        j["mentions"] = std::move(arr);
    }
    if (createdAt)
        j["createdAt"] = jsonText(IsoTime::writeLocal(*createdAt));
    if (quotedMessageId)
        j["quotedMessageId"] = jsonText(*quotedMessageId);
    if (quotedSnapshot)
        j["quotedSnapshot"] = *quotedSnapshot;
    // The burn fields are written in the same order that toJsonText writes them, each only when
    // set.
    const std::pair<const char *, const std::optional<qint64> *> burn[] = {
        {"burnAfterRead", &burnAfterRead}, {"burnTtlSeconds", &burnTtlSeconds}, {"burnAt", &burnAt},
        {"burnedAt", &burnedAt}, {"allowSave", &allowSave}};
    for (const auto &[key, value] : burn)
        if (*value)
            j[key] = **value;
    return j;
}

} // namespace qvl
