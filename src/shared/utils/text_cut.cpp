/*
 * Cuts a QString by UTF-16 units without splitting a surrogate pair.
 */
#include "text_cut.h"

#include <algorithm>

namespace qvl {

qsizetype TextCut::safeEnd(const QString &text, qsizetype units)
{
    const qsizetype end = std::clamp<qsizetype>(units, 0, text.size());
    // For example, units 2 with a pair at indexes 1 and 2 gives 1.
    if (end > 0 && end < text.size() && text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate())
        return end - 1;
    return end;
}

QString TextCut::left(const QString &text, qsizetype units) { return text.left(safeEnd(text, units)); }

} // namespace qvl
