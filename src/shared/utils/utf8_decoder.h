// UTF-8 to UTF-16, checked as strictly as the JSON library checks texts, for the readers that decode
// UTF-8 themselves (the chat cache's payloads), and UTF-16 to UTF-8 for the writers that encode it
// themselves (the cache's payloads, the console log). The small parts are inline: they run per byte.
#pragma once

#include <QChar>
#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace qvl::utf8 {


// Eight bytes at a time.
inline std::uint64_t load8(const char *p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
// Whether one of the eight bytes is c.
inline bool hasByte(std::uint64_t v, unsigned char c)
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

// The unit at u[i] that is not ASCII (with the next one, for a surrogate pair) as UTF-8 at p, which has room
// for four bytes; i and p move past what was read and written. False for a lone surrogate, with nothing
// written: the caller then takes Qt's longer way for the text, whose replacement it keeps.
Q_ALWAYS_INLINE bool encodeUnit(const char16_t *u, qsizetype n, qsizetype &i, char *&p)
{
    const char32_t c = u[i];
    if (c < 0x800) {
        p[0] = char(0xC0 | (c >> 6));
        p[1] = char(0x80 | (c & 0x3F));
        p += 2;
    } else if (c < 0xD800 || c > 0xDFFF) {
        p[0] = char(0xE0 | (c >> 12));
        p[1] = char(0x80 | ((c >> 6) & 0x3F));
        p[2] = char(0x80 | (c & 0x3F));
        p += 3;
    } else if (c <= 0xDBFF && i + 1 < n && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
        const char32_t cp = 0x10000 + ((c - 0xD800) << 10) + (char32_t(u[i + 1]) - 0xDC00);
        p[0] = char(0xF0 | (cp >> 18));
        p[1] = char(0x80 | ((cp >> 12) & 0x3F));
        p[2] = char(0x80 | ((cp >> 6) & 0x3F));
        p[3] = char(0x80 | (cp & 0x3F));
        p += 4;
        ++i;
    } else {
        return false;
    }
    ++i;
    return true;
}

// UTF-8 to UTF-16 exactly as QString::fromUtf8 converts well-formed text (it drops a byte-order mark at the
// very start). False for anything the JSON library refuses inside a text: a sequence that is not well-formed
// (RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF), or a raw control character unless
// allowed (those an escape gave).
bool utf8ToQString(std::string_view in, bool controlsAllowed, QString &out);

} // namespace qvl::utf8
