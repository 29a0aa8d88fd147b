#include "text_bounds.h"

#include "shared/utils/text_cut.h"

#include <algorithm>

namespace qvl {

namespace {
const QChar kEllipsis(0x2026);

// The position of the line break that ends line number `lines` (counted from 1) within the first `limit` units,
// or -1 when the text has fewer line breaks there.
qsizetype endOfLine(const QString &text, qsizetype lines, qsizetype limit)
{
    const QChar *u = text.constData();
    const qsizetype n = std::min(limit, text.size());
    qsizetype seen = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = u[i].unicode();
        if (c != u'\n' && c != u'\r' && c != 0x2028 && c != 0x2029)
            continue;
        if (++seen == lines)
            return i;
        if (c == u'\r' && i + 1 < text.size() && u[i + 1] == u'\n')
            ++i; // "\r\n" ends one line
    }
    return -1;
}
} // namespace

QString TextBounds::block(const QString &text)
{
    const qsizetype breakAt = endOfLine(text, kBlockLines, kBlockUnits);
    if (breakAt < 0 && text.size() <= kBlockUnits)
        return text;
    qsizetype keep = kBlockUnits - 1;
    if (breakAt >= 0)
        keep = std::min(keep, breakAt);
    return text.left(TextCut::safeEnd(text, keep)) + kEllipsis;
}

QString TextBounds::line(const QString &text)
{
    if (text.size() <= kLineUnits)
        return text;
    return TextCut::left(text, kLineUnits - 1) + kEllipsis;
}

QString TextBounds::lineTail(const QString &text)
{
    if (text.size() <= kLineUnits)
        return text;
    qsizetype from = text.size() - (kLineUnits - 1);
    // Never the low half of a pair without its high half.
    if (text.at(from).isLowSurrogate() && text.at(from - 1).isHighSurrogate())
        ++from;
    return kEllipsis + text.mid(from);
}

QString TextBounds::selected(const QString &text, qsizetype start, qsizetype end)
{
    const QString shown = block(text);
    start = std::clamp<qsizetype>(start, 0, shown.size());
    end = std::clamp<qsizetype>(end, start, shown.size());
    if (shown != text) {
        // The "…" is the last unit of the shown text; the units before it are the whole text's own.
        if (end == shown.size())
            return text.mid(std::min(start, shown.size() - 1));
    }
    return text.mid(start, end - start);
}

} // namespace qvl
