#include "im_models.h"

#include "session_user.h"
#include "shared/utils/log.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace qvl {

namespace {

const char *const kNumericTypes[] = {"TEXT", "IMAGE", "VOICE", "VIDEO", "GIFT", "SYSTEM", "CALL", "STICKER", "LOCATION"};

Json optInt(const std::optional<qint64> &v) { return v ? Json(*v) : Json(); }
Json text(const QString &s) { return Json(s.toStdString()); }
Json optText(const std::optional<QString> &s) { return s ? text(*s) : Json(); }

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
    Log::line(QStringLiteral("[IM] jsonDecode 异常，raw=") + QString::number(raw.size()));
}

bool startsWithHttpScheme(const QString &t)
{
    return t.startsWith(QLatin1String("http://")) || t.startsWith(QLatin1String("https://"));
}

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
    if (t.startsWith(QLatin1Char('{')) || t.startsWith(QLatin1Char('['))) {
        std::optional<Json> own;
        if (!predecoded)
            own = JsonValue::decode(t);
        const std::optional<Json> &decoded = predecoded ? *predecoded : own;
        if (decoded && decoded->is_object()) {
            const JsonReader r(*decoded);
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
    const QString found = keyValueSearch(t);
    if (!found.isEmpty())
        return found;
    return suffixSearch(t);
}
} // namespace

QString extractMediaUrl(const QString &content) { return extractMediaUrlFrom(content, nullptr); }

// ---- ImMessage ----

namespace {
// The type rule on the text forms of "contentType" and "type" (empty when not present).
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
} // namespace

QString ImMessage::readType(const JsonReader &r) { return typeFrom(r.text("contentType"), r.text("type")); }

namespace {

// The content as text, and decoded once when it is (or looks like) a JSON object.
struct ContentForms {
    std::optional<QString> raw;
    std::optional<Json> decoded; // set when raw begins with "{"
};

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

// given: the text form of "mediaUrl" when present.
std::optional<QString> readMediaUrl(const std::optional<QString> &given, const ContentForms &f)
{
    if (given && !given->isEmpty())
        return given;
    if (!f.raw)
        return std::nullopt;
    // Only a text that begins with "{" was decoded; the trimmed text the search decodes is the same JSON.
    const QString url = f.raw->startsWith(QLatin1Char('{')) ? extractMediaUrlFrom(*f.raw, &f.decoded) : extractMediaUrl(*f.raw);
    return url.isEmpty() ? std::nullopt : std::optional<QString>(url);
}

std::optional<qint64> durationOf(const Json &object)
{
    const JsonReader r(object);
    const Json *d = r.get("duration");
    if (d && d->is_number_integer())
        return JsonValue::integer(*d);
    return JsonValue::parseDecimal(d ? JsonValue::textForm(*d) : QString());
}

// given: "duration" when it is a JSON integer within 64 bits.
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

} // namespace

ImMessage ImMessage::fromJson(const Json &json)
{
    const JsonReader r(json);
    ImMessage m;
    m.id = r.text(r.has("messageId") ? "messageId" : "id");
    m.conversationId = r.text("conversationId");
    m.senderId = r.parsedInt("senderId").value_or(0);
    m.receiverId = r.parsedInt("receiverId");
    m.type = readType(r);
    const Json *content = r.get("content");
    const ContentForms forms = contentForms(content);
    if (content)
        m.content = forms.raw ? *forms.raw : JsonValue::textForm(*content);
    m.contentType = r.textOpt("contentType");
    m.mediaUrl = readMediaUrl(r.textOpt("mediaUrl"), forms);
    const Json *duration = r.get("duration");
    m.duration = readDuration(duration && duration->is_number_integer() ? JsonValue::integer(*duration) : std::nullopt, forms);
    m.status = r.intOr("status", 1);
    m.createdAt = r.chatTime("createdAt");
    if (!m.createdAt)
        m.createdAt = r.chatTime("timestamp");
    m.mentions = readMentions(r);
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
    j["messageId"] = text(id);
    j["conversationId"] = text(conversationId);
    j["senderId"] = senderId;
    if (receiverId)
        j["receiverId"] = *receiverId;
    j["type"] = text(type);
    j["content"] = text(content);
    if (contentType)
        j["contentType"] = text(*contentType);
    if (mediaUrl)
        j["mediaUrl"] = text(*mediaUrl);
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
        j["createdAt"] = text(IsoTime::writeLocal(*createdAt));
    if (quotedMessageId)
        j["quotedMessageId"] = text(*quotedMessageId);
    if (quotedSnapshot)
        j["quotedSnapshot"] = *quotedSnapshot;
    const std::pair<const char *, const std::optional<qint64> *> burn[] = {
        {"burnAfterRead", &burnAfterRead}, {"burnTtlSeconds", &burnTtlSeconds}, {"burnAt", &burnAt},
        {"burnedAt", &burnedAt}, {"allowSave", &allowSave}};
    for (const auto &[key, value] : burn)
        if (*value)
            j[key] = **value;
    return j;
}

namespace {

// Appends a text as a JSON string, escaped the way the JSON library writes it.
void appendString(std::string &out, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    out += '"';
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(c));
                out += buf;
            } else {
                out += char(c);
            }
        }
    }
    out += '"';
}

void appendKey(std::string &out, const char *key)
{
    if (out.size() > 1)
        out += ',';
    out += '"';
    out += key;
    out += "\":";
}

void appendIntField(std::string &out, const char *key, qint64 v)
{
    appendKey(out, key);
    out += std::to_string(v);
}

void appendTextField(std::string &out, const char *key, const QString &v)
{
    appendKey(out, key);
    appendString(out, v);
}

} // namespace

std::string ImMessage::toJsonText() const
{
    std::string out;
    out.reserve(size_t(content.size()) * 2 + 256);
    out += '{';
    appendTextField(out, "messageId", id);
    appendTextField(out, "conversationId", conversationId);
    appendIntField(out, "senderId", senderId);
    if (receiverId)
        appendIntField(out, "receiverId", *receiverId);
    appendTextField(out, "type", type);
    appendTextField(out, "content", content);
    if (contentType)
        appendTextField(out, "contentType", *contentType);
    if (mediaUrl)
        appendTextField(out, "mediaUrl", *mediaUrl);
    if (duration)
        appendIntField(out, "duration", *duration);
    appendIntField(out, "status", status);
    if (mentions) {
        appendKey(out, "mentions");
        out += '[';
        for (qsizetype i = 0; i < mentions->size(); ++i) {
            if (i)
                out += ',';
            out += std::to_string((*mentions)[i]);
        }
        out += ']';
    }
    if (createdAt)
        appendTextField(out, "createdAt", IsoTime::writeLocal(*createdAt));
    if (quotedMessageId)
        appendTextField(out, "quotedMessageId", *quotedMessageId);
    if (quotedSnapshot) {
        appendKey(out, "quotedSnapshot");
        out += quotedSnapshot->dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    const std::pair<const char *, const std::optional<qint64> *> burn[] = {
        {"burnAfterRead", &burnAfterRead}, {"burnTtlSeconds", &burnTtlSeconds}, {"burnAt", &burnAt},
        {"burnedAt", &burnedAt}, {"allowSave", &allowSave}};
    for (const auto &[key, value] : burn)
        if (*value)
            appendIntField(out, key, **value);
    out += '}';
    return out;
}

namespace {

// Eight bytes at a time.
std::uint64_t load8(const char *p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
// Whether one of the eight bytes is c.
bool hasByte(std::uint64_t v, unsigned char c)
{
    const std::uint64_t x = v ^ (kOnes * c);
    return ((x - kOnes) & ~x & kHighBits) != 0;
}

// One sequence of two to four bytes at p, decoded to d; each is decoded, then checked by its value: that
// refuses overlong forms and surrogates. False for a sequence that is not well-formed (RFC 3629).
Q_ALWAYS_INLINE bool decodeSequence(const unsigned char *&p, const unsigned char *end, char16_t *&d)
{
    const auto tail = [](unsigned b) { return (b & 0xC0) == 0x80; };
    const unsigned c = *p;
    const ptrdiff_t left = end - p;
    if ((c & 0xF0) == 0xE0) {
        if (left < 3 || !tail(p[1]) || !tail(p[2]))
            return false;
        const unsigned u = ((c & 0x0F) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
        if (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF))
            return false;
        *d++ = char16_t(u);
        p += 3;
    } else if ((c & 0xE0) == 0xC0) {
        if (c < 0xC2 || left < 2 || !tail(p[1]))
            return false;
        *d++ = char16_t(((c & 0x1F) << 6) | (p[1] & 0x3Fu));
        p += 2;
    } else if ((c & 0xF8) == 0xF0) {
        if (left < 4 || !tail(p[1]) || !tail(p[2]) || !tail(p[3]))
            return false;
        const char32_t u = ((c & 0x07) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
        if (u < 0x10000 || u > 0x10FFFF)
            return false;
        *d++ = QChar::highSurrogate(u);
        *d++ = QChar::lowSurrogate(u);
        p += 4;
    } else {
        return false; // a continuation byte, or a lead byte no sequence has
    }
    return true;
}

// UTF-8 to UTF-16 exactly as QString::fromUtf8 converts well-formed text (it drops a byte-order mark at the
// very start). False for anything the JSON library refuses inside a text: a sequence that is not well-formed
// (RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF), or a raw control character unless
// allowed (those an escape gave).
bool utf8ToQString(std::string_view in, bool controlsAllowed, QString &out)
{
    if (in.empty()) {
        out = QString::fromUtf8("", 0); // empty, not null, as fromUtf8 gives for an empty std::string
        return true;
    }
    // A short text is decoded on the stack and then copied, so that the QString holds no more than it needs
    // (UTF-8 takes up to three bytes a unit).
    char16_t local[256];
    QString s;
    const bool onStack = in.size() <= std::size(local);
    if (!onStack)
        s = QString(qsizetype(in.size()), Qt::Uninitialized);
    char16_t *const begin = onStack ? local : reinterpret_cast<char16_t *>(s.data());
    char16_t *d = begin;
    const auto *p = reinterpret_cast<const unsigned char *>(in.data());
    const auto *const end = p + in.size();
    if (end - p >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        p += 3;
    while (p < end) {
        const unsigned c = *p;
        if (c < 0x80) {
            // A run of ASCII, eight bytes at a time where it can.
            while (end - p >= 8) {
                const std::uint64_t v = load8(reinterpret_cast<const char *>(p));
                if ((v & kHighBits) || (!controlsAllowed && ((v - kOnes * 0x20) & ~v & kHighBits)))
                    break;
                for (int i = 0; i < 8; ++i)
                    d[i] = char16_t(p[i]);
                d += 8;
                p += 8;
            }
            for (; p < end && *p < 0x80; ++p) {
                if (*p < 0x20 && !controlsAllowed)
                    return false;
                *d++ = char16_t(*p);
            }
            continue;
        }
        if (!decodeSequence(p, end, d))
            return false;
    }
    if (onStack) {
        out = QString(reinterpret_cast<const QChar *>(local), qsizetype(d - begin));
        return true;
    }
    s.truncate(d - begin);
    out = std::move(s);
    return true;
}

// A text with no escape read straight from the payload to its closing quote, decoded as utf8ToQString
// decodes it (one pass instead of finding the end first). Read: out holds it, *stop is the quote. Refused:
// the JSON library would refuse it. Other: a backslash, or too long for the stack; take the longer way.
enum class Plain { Read, Refused, Other };

Plain readPlain(const char *from, const char *to, QString &out, const char *&stop)
{
    char16_t local[256];
    char16_t *d = local;
    const auto *p = reinterpret_cast<const unsigned char *>(from);
    // A byte gives at most one unit; the last sequence begun before the limit at most two more.
    constexpr ptrdiff_t kRoom = ptrdiff_t(std::size(local)) - 4;
    const auto *const end = to - from > kRoom ? p + kRoom : reinterpret_cast<const unsigned char *>(to);
    if (end - p >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        p += 3;
    while (p < end) {
        const unsigned c = *p;
        if (c >= 0x80) {
            if (!decodeSequence(p, reinterpret_cast<const unsigned char *>(to), d))
                return Plain::Refused;
            continue;
        }
        // A run of ASCII, eight bytes at a time while none ends the text or needs a look.
        while (end - p >= 8) {
            const std::uint64_t v = load8(reinterpret_cast<const char *>(p));
            if ((v & kHighBits) || ((v - kOnes * 0x20) & ~v & kHighBits) || hasByte(v, '"') || hasByte(v, '\\'))
                break;
            for (int i = 0; i < 8; ++i)
                d[i] = char16_t(p[i]);
            d += 8;
            p += 8;
        }
        for (; p < end && *p < 0x80; ++p) {
            const unsigned b = *p;
            if (b == '"') {
                stop = reinterpret_cast<const char *>(p);
                const qsizetype n = qsizetype(d - local);
                out = n ? QString(reinterpret_cast<const QChar *>(local), n) : QString::fromUtf8("", 0);
                return Plain::Read;
            }
            if (b == '\\')
                return Plain::Other;
            if (b < 0x20)
                return Plain::Refused;
            *d++ = char16_t(b);
        }
    }
    // Out of payload (not closed: refused) or out of room on the stack.
    return end == reinterpret_cast<const unsigned char *>(to) ? Plain::Refused : Plain::Other;
}

// A key as it stands before its value, "key": (the comma before it is checked apart), compared eight bytes at
// a time.
template <size_t N> struct Key {
    char text[N + 2] = {};
    size_t size = N + 2;

    constexpr Key(const char (&key)[N])
    {
        text[0] = '"';
        for (size_t i = 0; i + 1 < N; ++i)
            text[i + 1] = key[i];
        text[N] = '"';
        text[N + 1] = ':';
    }
    // The count bytes from k on as a load of that many bytes reads them.
    constexpr std::uint64_t word(size_t k, size_t count) const
    {
        std::uint64_t w = 0;
        for (size_t i = 0; i < count; ++i) {
            const size_t shift = std::endian::native == std::endian::little ? 8 * i : 8 * (count - 1 - i);
            w |= std::uint64_t(static_cast<unsigned char>(text[k + i])) << shift;
        }
        return w;
    }
};

// Whether the K.size bytes at p are K's, compared as two to three overlapping words.
template <Key K> bool keyAt(const char *p)
{
    constexpr size_t n = K.size;
    static_assert(n >= 7 && n <= 24, "keys run from \"type\": to 24 bytes");
    if constexpr (n < 8) {
        constexpr std::uint64_t head = K.word(0, 4), last = K.word(n - 4, 4);
        std::uint32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        return a == head && b == last;
    } else {
        constexpr std::uint64_t head = K.word(0, 8), middle = K.word(n > 16 ? 8 : 0, 8), last = K.word(n - 8, 8);
        return load8(p) == head && (n <= 16 || load8(p + 8) == middle) && load8(p + n - 8) == last;
    }
}

// Reads the text toJsonText writes, and nothing else: its keys in its order without blanks, texts with the
// escapes it writes, integers within 64 bits. Any other shape, however valid as JSON, is refused, and so is
// anything the JSON library would refuse.
class PayloadScanner {
public:
    // A text as written between its quotes. Not yet checked: decode() checks it, and so does finding it
    // equal to an ASCII text.
    struct Text {
        std::string_view raw;
        bool escaped = false; // holds a backslash
    };

    explicit PayloadScanner(std::string_view s) : _s(s) {}

    bool begin() { return take('{'); }
    bool end() { return take('}') && _i == _s.size(); }

    // The next key when it is this one ("," before it unless it is the first).
    template <Key K> bool field()
    {
        constexpr size_t n = K.size;
        const size_t j = _first ? _i : _i + 1;
        if (_s.size() < j + n || (!_first && _s[_i] != ',') || !keyAt<K>(_s.data() + j))
            return false;
        _i = j + n;
        _first = false;
        return true;
    }

    // The span of a text: up to the first quote that no backslash escapes (decode() checks the escapes).
    bool text(Text &out)
    {
        if (!take('"'))
            return false;
        const char *const base = _s.data();
        size_t j = _i;
        bool escaped = false;
        while (true) {
            while (j + 8 <= _s.size() && !hasByte(load8(base + j), '"') && !hasByte(load8(base + j), '\\'))
                j += 8;
            if (j >= _s.size())
                return false;
            if (base[j] == '"')
                break;
            if (base[j] == '\\') {
                escaped = true;
                j += 2;
            } else {
                ++j;
            }
        }
        out.raw = _s.substr(_i, j - _i);
        out.escaped = escaped;
        _i = j + 1;
        return true;
    }

    // A text read and decoded into out; span (when given) is where it stands.
    bool text(QString &out, Text *span = nullptr)
    {
        const size_t open = _i;
        if (!take('"'))
            return false;
        const char *stop = nullptr;
        switch (readPlain(_s.data() + _i, _s.data() + _s.size(), out, stop)) {
        case Plain::Read: {
            const size_t close = size_t(stop - _s.data());
            if (span)
                *span = Text{_s.substr(_i, close - _i), false};
            _i = close + 1;
            return true;
        }
        case Plain::Refused:
            return false;
        case Plain::Other:
            break;
        }
        _i = open;
        Text t;
        if (!text(t) || !decode(t, out))
            return false;
        if (span)
            *span = t;
        return true;
    }

    // As the JSON library unescapes a text and QString::fromStdString converts it; false where the library
    // would refuse it, or for an escape the writer does not use (\u is written for control characters alone).
    static bool decode(const Text &t, QString &out)
    {
        if (!t.escaped)
            return utf8ToQString(t.raw, false, out);
        std::string buf;
        buf.reserve(t.raw.size());
        for (size_t j = 0; j < t.raw.size(); ++j) {
            const char c = t.raw[j];
            if (c != '\\') {
                if (static_cast<unsigned char>(c) < 0x20)
                    return false;
                buf += c;
                continue;
            }
            if (++j >= t.raw.size())
                return false;
            switch (t.raw[j]) {
            case '"': buf += '"'; break;
            case '\\': buf += '\\'; break;
            case 'b': buf += '\b'; break;
            case 'f': buf += '\f'; break;
            case 'n': buf += '\n'; break;
            case 'r': buf += '\r'; break;
            case 't': buf += '\t'; break;
            case 'u':
                if (t.raw.size() - j < 5 || t.raw[j + 1] != '0' || t.raw[j + 2] != '0' || (t.raw[j + 3] != '0' && t.raw[j + 3] != '1') ||
                    !isHex(t.raw[j + 4]))
                    return false;
                buf += char((t.raw[j + 3] - '0') * 16 + hexValue(t.raw[j + 4]));
                j += 4;
                break;
            default:
                return false;
            }
        }
        return utf8ToQString(buf, true, out);
    }

    // A decimal integer as std::to_string writes it: no leading zeros, no "-0", within 64 bits.
    bool integer(qint64 &out)
    {
        const char *p = _s.data() + _i;
        const char *const end = _s.data() + _s.size();
        const bool negative = p < end && *p == '-';
        p += negative;
        const char *const first = p;
        // Up to 19 digits, which a 64-bit unsigned number holds.
        std::uint64_t v = 0;
        for (; p < end && isDigit(*p) && p - first < 19; ++p)
            v = v * 10 + std::uint64_t(*p - '0');
        const ptrdiff_t n = p - first;
        if (n == 0 || (*first == '0' && (n > 1 || negative)) || (p < end && isDigit(*p)))
            return false;
        constexpr std::uint64_t kMax = std::uint64_t(std::numeric_limits<qint64>::max());
        if (v > kMax + (negative ? 1 : 0))
            return false;
        out = negative ? qint64(0 - v) : qint64(v);
        _i = size_t(p - _s.data());
        return true;
    }

    // [n,n,...], possibly empty.
    bool integers(QList<qint64> &out)
    {
        if (!take('['))
            return false;
        if (take(']'))
            return true;
        do {
            qint64 n = 0;
            if (!integer(n))
                return false;
            out.append(n);
        } while (take(','));
        return take(']');
    }

    // The span of an object, brackets matched outside texts; the JSON library checks what is inside.
    bool objectSpan(std::string_view &out)
    {
        if (_i >= _s.size() || _s[_i] != '{')
            return false;
        int depth = 0;
        bool inText = false;
        for (size_t j = _i; j < _s.size(); ++j) {
            const char c = _s[j];
            if (inText) {
                if (c == '\\')
                    ++j;
                else if (c == '"')
                    inText = false;
                continue;
            }
            if (c == '"') {
                inText = true;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth == 0) {
                    out = _s.substr(_i, j + 1 - _i);
                    _i = j + 1;
                    return true;
                }
            }
        }
        return false;
    }

private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
    static int hexValue(char c) { return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

    bool take(char c)
    {
        if (_i < _s.size() && _s[_i] == c) {
            ++_i;
            return true;
        }
        return false;
    }

    std::string_view _s;
    size_t _i = 0;
    bool _first = true;
};

// Whether a text is this ASCII text (so, well-formed too).
bool sameAscii(const PayloadScanner::Text &t, QStringView ascii)
{
    if (t.escaped || qsizetype(t.raw.size()) != ascii.size())
        return false;
    for (size_t i = 0; i < t.raw.size(); ++i)
        if (static_cast<unsigned char>(t.raw[i]) >= 0x80 || char16_t(t.raw[i]) != ascii[qsizetype(i)].unicode())
            return false;
    return true;
}

// Whether the media search could find anything in a content: every address it finds starts with "http" in
// any case (no character but H folds to h, and so for t and p), and only an escape, which needs a
// backslash, could make one that the raw text does not show.
bool mayHoldAddress(const PayloadScanner::Text &content)
{
    if (content.escaped)
        return true;
    const std::string_view raw = content.raw;
    const auto httpAt = [&](size_t i) {
        return raw.size() - i >= 4 && (raw[i] | 0x20) == 'h' && (raw[i + 1] | 0x20) == 't' && (raw[i + 2] | 0x20) == 't' &&
               (raw[i + 3] | 0x20) == 'p';
    };
    size_t i = 0;
    for (; i + 8 <= raw.size(); i += 8)
        if (hasByte(load8(raw.data() + i) | (kOnes * 0x20), 'h'))
            for (size_t k = i; k < i + 8; ++k)
                if (httpAt(k))
                    return true;
    for (; i < raw.size(); ++i)
        if (httpAt(i))
            return true;
    return false;
}

// A chat time written as a text (none when it does not parse); false where the text itself is refused.
bool readTime(const PayloadScanner::Text &t, std::optional<qint64> &out)
{
    // The written form is printable ASCII, well-formed as it stands.
    bool printable = !t.escaped;
    for (size_t i = 0; printable && i < t.raw.size(); ++i)
        printable = static_cast<unsigned char>(t.raw[i]) >= 0x20 && static_cast<unsigned char>(t.raw[i]) < 0x80;
    std::optional<IsoInstant> instant;
    if (printable) {
        instant = IsoTime::parseUtf8(t.raw);
    } else {
        QString text;
        if (!PayloadScanner::decode(t, text))
            return false;
        instant = IsoTime::parse(text);
    }
    if (instant)
        out = instant->us;
    return true;
}

} // namespace

std::optional<ImMessage> ImMessage::fromJsonText(std::string_view text, const QString &conversationId)
{
    std::optional<ImMessage> out(std::in_place);
    if (!fromJsonText(text, *out, conversationId))
        out.reset();
    return out;
}

bool ImMessage::fromJsonText(std::string_view text, ImMessage &m, const QString &conversationId)
{
    PayloadScanner s(text);
    PayloadScanner::Text conversation, type, content;
    if (!s.begin() || !s.field<"messageId">() || !s.text(m.id) || !s.field<"conversationId">() || !s.text(conversation) ||
        !s.field<"senderId">() || !s.integer(m.senderId))
        return false;
    if (s.field<"receiverId">() && !s.integer(m.receiverId.emplace()))
        return false;
    if (!s.field<"type">() || !s.text(type) || !s.field<"content">() || !s.text(m.content, &content))
        return false;
    if (s.field<"contentType">() && !s.text(m.contentType.emplace()))
        return false;
    std::optional<QString> givenMediaUrl;
    if (s.field<"mediaUrl">() && !s.text(givenMediaUrl.emplace()))
        return false;
    std::optional<qint64> givenDuration;
    if (s.field<"duration">() && !s.integer(givenDuration.emplace()))
        return false;
    if (!s.field<"status">() || !s.integer(m.status))
        return false;
    if (s.field<"mentions">()) {
        QList<qint64> ids;
        if (!s.integers(ids))
            return false;
        if (!ids.isEmpty())
            m.mentions = std::move(ids);
    }
    if (s.field<"createdAt">()) {
        PayloadScanner::Text t;
        if (!s.text(t) || !readTime(t, m.createdAt))
            return false;
    }
    if (s.field<"quotedMessageId">() && !s.text(m.quotedMessageId.emplace()))
        return false;
    if (s.field<"quotedSnapshot">()) {
        std::string_view span;
        if (!s.objectSpan(span))
            return false;
        const auto snapshot = JsonValue::decode(std::string(span));
        if (!snapshot || !snapshot->is_object())
            return false;
        m.quotedSnapshot = copyObject(*snapshot);
    }
    if ((s.field<"burnAfterRead">() && !s.integer(m.burnAfterRead.emplace())) ||
        (s.field<"burnTtlSeconds">() && !s.integer(m.burnTtlSeconds.emplace())) ||
        (s.field<"burnAt">() && !s.integer(m.burnAt.emplace())) || (s.field<"burnedAt">() && !s.integer(m.burnedAt.emplace())) ||
        (s.field<"allowSave">() && !s.integer(m.allowSave.emplace())) || !s.end())
        return false;

    // The rows of one conversation share its id.
    if (!conversationId.isEmpty() && sameAscii(conversation, conversationId))
        m.conversationId = conversationId;
    else if (!PayloadScanner::decode(conversation, m.conversationId))
        return false;
    // The usual "TEXT" is not built again.
    if (!sameAscii(type, u"TEXT") || m.contentType) {
        QString typeText;
        if (!PayloadScanner::decode(type, typeText))
            return false;
        m.type = typeFrom(m.contentType.value_or(QString()), typeText);
    } else {
        m.type = QStringLiteral("TEXT");
    }
    // The fields found in the content, as fromJson finds them. A content that begins with "{" but is no
    // JSON is left to fromJson, which reports it.
    if (m.content.startsWith(QLatin1Char('{'))) {
        ContentForms forms;
        forms.raw = m.content;
        forms.decoded = JsonValue::decode(m.content);
        if (!forms.decoded)
            return false;
        m.mediaUrl = readMediaUrl(givenMediaUrl, forms);
        m.duration = readDuration(givenDuration, forms);
    } else {
        if (givenMediaUrl && !givenMediaUrl->isEmpty()) {
            m.mediaUrl = std::move(givenMediaUrl);
        } else if (mayHoldAddress(content)) {
            ContentForms forms;
            forms.raw = m.content;
            m.mediaUrl = readMediaUrl(givenMediaUrl, forms);
        }
        m.duration = givenDuration;
    }
    return true;
}

// ---- ImLastMessage ----

ImLastMessage ImLastMessage::fromJson(const Json &json)
{
    const JsonReader r(json);
    ImLastMessage m;
    m.messageId = r.text("messageId");
    m.senderId = r.intOr("senderId", 0);
    m.content = r.text("content");
    m.type = r.text("type", QStringLiteral("TEXT"));
    m.createdAt = r.chatTime("createdAt");
    return m;
}

Json ImLastMessage::toJson() const
{
    Json j = Json::object();
    j["messageId"] = text(messageId);
    j["senderId"] = senderId;
    j["content"] = text(content);
    j["type"] = text(type);
    if (createdAt)
        j["createdAt"] = text(IsoTime::writeLocal(*createdAt));
    return j;
}

// ---- ImConversation ----

ImConversation ImConversation::fromJson(const Json &json) { return fromJson(json, SessionUser::id()); }

ImConversation ImConversation::fromJson(const Json &json, qint64 selfId)
{
    const JsonReader r(json);
    ImConversation c;
    c.conversationId = r.text("conversationId");
    c.type = r.intOr("type", 1);
    if (const Json *p = r.strictArray("participants"))
        for (const auto &item : *p)
            c.participants.append(JsonValue::parsedInt(item).value_or(0));
    if (const Json *last = r.objectOpt("lastMessage"))
        c.lastMessage = ImLastMessage::fromJson(*last);
    c.unreadCount = r.intOr("unreadCount", 0);
    c.isPinned = r.oneFlag("isPinned");
    c.isMuted = r.oneFlag("isMuted");
    c.updatedAt = r.chatTime("updatedAt");
    c.mentionCount = r.intOr("mentionCount", 0);
    c.equippedFrameId = r.text("equippedFrameId");
    c.equippedTitleId = r.text("equippedTitleId");

    if (c.type == 1) {
        // The partner: the first participant other than the user and 0, else the first participant.
        for (qint64 id : std::as_const(c.participants)) {
            if (id != selfId && id != 0) {
                c.targetUserId = id;
                break;
            }
        }
        if (!c.targetUserId && !c.participants.isEmpty())
            c.targetUserId = c.participants.first();
        // A chat started locally has no participants; its written partner is kept.
        if (!c.targetUserId)
            c.targetUserId = r.parsedInt("targetUserId");
        c.name = r.text("targetName");
        c.avatar = r.text("targetAvatar");
        c.userStatus = r.strictInt("userStatus", 0);
        c.targetIsOnline = r.isTrue("targetIsOnline");
    } else if (c.type == 2) {
        c.name = r.text("groupName", QStringLiteral("群聊"));
        c.avatar = r.text("groupAvatar");
        c.groupId = r.textOpt("groupId");
        const Json *avatars = r.strictArray("memberAvatars");
        const Json *frames = r.strictArray("memberFrameIds");
        if (avatars) {
            for (size_t i = 0; i < avatars->size(); ++i) {
                const Json &a = (*avatars)[i];
                const QString avatar = a.is_null() ? QString() : JsonValue::textForm(a);
                if (avatar.isEmpty())
                    continue;
                QString frame;
                if (frames && i < frames->size() && !(*frames)[i].is_null())
                    frame = JsonValue::textForm((*frames)[i]);
                c.memberAvatars.append(avatar);
                c.memberFrameIds.append(frame);
            }
        }
        c.memberCount = r.intOr("memberCount", 0);
    }
    return c;
}

Json ImConversation::toJson() const
{
    Json j = Json::object();
    j["conversationId"] = text(conversationId);
    j["type"] = type;
    Json parts = Json::array();
    for (qint64 id : participants)
        parts.push_back(id);
    j["participants"] = std::move(parts);
    if (lastMessage)
        j["lastMessage"] = lastMessage->toJson();
    j["unreadCount"] = unreadCount;
    j["mentionCount"] = mentionCount;
    j["isPinned"] = isPinned;
    j["isMuted"] = isMuted;
    if (updatedAt)
        j["updatedAt"] = text(IsoTime::writeLocal(*updatedAt));
    j["equippedFrameId"] = text(equippedFrameId);
    j["equippedTitleId"] = text(equippedTitleId);
    if (type == 2) {
        j["groupId"] = optText(groupId);
        j["groupName"] = text(name);
        j["groupAvatar"] = text(avatar);
        Json avatars = Json::array();
        for (const QString &a : memberAvatars)
            avatars.push_back(a.toStdString());
        j["memberAvatars"] = std::move(avatars);
        Json frames = Json::array();
        for (const QString &f : memberFrameIds)
            frames.push_back(f.toStdString());
        j["memberFrameIds"] = std::move(frames);
        j["memberCount"] = memberCount;
    } else if (type == 1) {
        j["targetUserId"] = optInt(targetUserId);
        j["targetName"] = text(name);
        j["targetAvatar"] = text(avatar);
        j["userStatus"] = userStatus;
        j["targetIsOnline"] = targetIsOnline;
    }
    return j;
}

// ---- ImContact ----

ImContact ImContact::fromJson(const Json &json)
{
    const JsonReader r(json);
    ImContact c;
    c.userId = r.intOr("userId", 0);
    c.nickname = r.text(r.has("nickName") ? "nickName" : "nickname");
    c.avatar = r.text("avatar");
    c.slogan = r.textOpt("slogan");
    if (const Json *o = r.get("isOnline")) {
        if (o->is_boolean())
            c.isOnline = o->get<bool>();
        else if (o->is_number_unsigned())
            c.isOnline = o->get<quint64>() > 0;
        else if (o->is_number_integer())
            c.isOnline = o->get<qint64>() > 0;
    }
    c.unreadCount = r.intOpt("unreadCount");
    c.userStatus = r.strictInt("userStatus", 0);
    c.equippedFrameId = r.text("equippedFrameId");
    c.equippedTitleId = r.text("equippedTitleId");
    return c;
}

Json ImContact::toJson() const
{
    Json j = Json::object();
    j["userId"] = userId;
    j["nickname"] = text(nickname);
    j["avatar"] = text(avatar);
    j["slogan"] = optText(slogan);
    j["isOnline"] = isOnline;
    j["unreadCount"] = optInt(unreadCount);
    j["userStatus"] = userStatus;
    j["equippedFrameId"] = text(equippedFrameId);
    j["equippedTitleId"] = text(equippedTitleId);
    return j;
}

// ---- ImGift ----

ImGift ImGift::fromJson(const Json &json)
{
    const JsonReader r(json);
    ImGift g;
    g.id = r.intOr("id", 0);
    g.name = r.text("name");
    g.icon = r.text(r.has("icon") ? "icon" : "iconUrl");
    if (const Json *p = r.get("price")) {
        if (p->is_number_integer())
            g.price = JsonValue::integer(*p).value_or(0);
        else if (p->is_number_float())
            g.price = JsonValue::truncate(p->get<double>()).value_or(0);
    }
    g.animation = r.textOpt("animation");
    g.level = r.intOr("level", 1);
    g.currencyType = r.intOr("currencyType", 1);
    return g;
}

// ---- UserCardData ----

std::optional<UserCardData> UserCardData::fromContent(const QString &content)
{
    if (content.isEmpty() || !content.startsWith(QLatin1Char('{')))
        return std::nullopt;
    const auto decoded = JsonValue::decode(content);
    if (!decoded || !decoded->is_object())
        return std::nullopt;
    try {
        UserCardData card = fromJson(*decoded);
        if (card.userId <= 0)
            return std::nullopt;
        return card;
    } catch (const JsonError &) {
        return std::nullopt; // a value nested too deeply to turn into text
    }
}

UserCardData UserCardData::fromJson(const Json &json)
{
    const JsonReader r(json);
    UserCardData c;
    c.userId = r.parsedInt("userId").value_or(0);
    c.nickname = r.text("nickname");
    c.avatar = r.text("avatar");
    c.sex = r.textOpt("sex");
    c.slogan = r.textOpt("slogan");
    return c;
}

Json UserCardData::toJson() const
{
    Json j = Json::object();
    j["userId"] = userId;
    j["nickname"] = text(nickname);
    j["avatar"] = text(avatar);
    if (sex)
        j["sex"] = text(*sex);
    if (slogan)
        j["slogan"] = text(*slogan);
    return j;
}

} // namespace qvl
