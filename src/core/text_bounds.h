// How much of a text from the server a view lays out. Text layout grows with the text: one message of a few
// megabytes, or of a hundred thousand lines, held the window for minutes. A view lays out the beginning of such
// a text, ending in "…"; the record, the cache, the history search and 复制 keep the whole text.
#pragma once

#include <QString>

namespace qvl {

class TextBounds {
public:
    // A block of text (a message, a post, a comment, a notice, a signature): at most this many UTF-16 units,
    // the "…" included ...
    static constexpr qsizetype kBlockUnits = 10000;
    // ... and at most this many lines.
    static constexpr qsizetype kBlockLines = 200;
    // A single line that the view elides (a preview, a name, a title): at most this many units.
    static constexpr qsizetype kLineUnits = 300;

    // The text when it is within the block's bounds, else its beginning: the first kBlockLines lines and at most
    // kBlockUnits - 1 units of them, followed by "…". A line ends at "\n", "\r\n", a lone "\r", U+2028 or
    // U+2029. A surrogate pair is never parted. Reads at most the first kBlockUnits + 1 units of the text.
    static QString block(const QString &text);
    // The text when it has at most kLineUnits units, else its first kLineUnits - 1 units (never half a pair)
    // followed by "…". Line breaks are left to the view.
    static QString line(const QString &text);
    // The end of a text that leads up to something shown after it (the text before a search match): the text
    // when it has at most kLineUnits units, else "…" followed by its last kLineUnits - 1 units.
    static QString lineTail(const QString &text);
    // The part of the whole text that a selection in the shown text stands for: the shown text is a beginning
    // of the whole one, and a selection that takes in the "…" of a cut reaches the whole text's end.
    static QString selected(const QString &text, qsizetype start, qsizetype end);
};

} // namespace qvl
