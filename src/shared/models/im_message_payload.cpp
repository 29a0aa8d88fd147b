// The chat cache's payload of a message: the compact text toJsonText writes, and the reader of exactly
// that text (anything else goes the long way, through the JSON library and fromJson).
#include "im_models.h"

#include "im_message_reading.h"
#include "shared/utils/utf8_decoder.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

namespace qvl {

using namespace im_message_reading;

namespace {

// Texts are appended as JSON strings, escaped the way the JSON library writes them.
// The longer way, through QString::toUtf8 (whose replacement of a lone surrogate the text keeps).
void appendStringViaUtf8(std::string &out, const QString &value)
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

// A text in quotes, UTF-8 with the JSON library's escapes, encoded straight from UTF-16 into out: the
// cache writes every message's texts this way.
void appendString(std::string &out, const QString &value)
{
    const qsizetype n = value.size();
    const size_t start = out.size();
    out.resize(start + size_t(n) * 6 + 2); // \u00XX is the longest a unit becomes
    char *p = out.data() + start;
    *p++ = '"';
    const char16_t *u = reinterpret_cast<const char16_t *>(value.constData());
    for (qsizetype i = 0; i < n;) {
        const char16_t c = u[i];
        if (c >= 0x80) {
            if (!utf8::encodeUnit(u, n, i, p)) {
                out.resize(start);
                appendStringViaUtf8(out, value);
                return;
            }
            continue;
        }
        ++i;
        if (c >= 0x20 && c != '"' && c != '\\') {
            *p++ = char(c);
            continue;
        }
        *p++ = '\\';
        switch (c) {
        case '"': *p++ = '"'; break;
        case '\\': *p++ = '\\'; break;
        case '\b': *p++ = 'b'; break;
        case '\f': *p++ = 'f'; break;
        case '\n': *p++ = 'n'; break;
        case '\r': *p++ = 'r'; break;
        case '\t': *p++ = 't'; break;
        default:
            static constexpr char kHex[] = "0123456789abcdef";
            *p++ = 'u';
            *p++ = '0';
            *p++ = '0';
            *p++ = kHex[c >> 4];
            *p++ = kHex[c & 15];
        }
    }
    *p++ = '"';
    out.resize(size_t(p - out.data()));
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
    if (createdAt) {
        char time[IsoTime::kLocalTextMax];
        const int length = IsoTime::writeLocal(*createdAt, time);
        appendKey(out, "createdAt");
        out += '"';
        out.append(time, size_t(length));
        out += '"';
    }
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

using namespace utf8;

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

} // namespace qvl
