// Cutting a text to a number of UTF-16 units without leaving half a character outside the basic plane.
#pragma once

#include <QString>

namespace qvl {

class TextCut {
public:
    // Where a cut after at most `units` units of the text ends: `units` itself (or the text's size when it is
    // shorter), one less when that would part a surrogate pair. Never negative.
    static qsizetype safeEnd(const QString &text, qsizetype units);
    // The text's first units up to safeEnd.
    static QString left(const QString &text, qsizetype units);
};

} // namespace qvl
