#include "utf8_decoder.h"

#include <iterator>

namespace qvl::utf8 {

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

} // namespace qvl::utf8
