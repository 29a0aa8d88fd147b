// The plain text of a message, its search category, the filter of the local history search, and the split
// of a hit around the searched text.
#pragma once

#include "shared/models/im_models.h"

#include <QList>
#include <QString>

namespace qvl {

// A search hit split around the searched text; match keeps the hit's own letter case.
struct HighlightParts {
    QString before;
    QString match;
    QString after;
    bool operator==(const HighlightParts &) const = default;
};

class MessageSearch {
public:
    // "[图片]", "[语音] 12秒" and the like for media; the trimmed content of a system message; the readable
    // text inside the content of any other.
    static QString plainTextOf(const ImMessage &message);
    // The trimmed content, or the first non-blank "text", "content" or "message" value of a structured one,
    // or "[媒体内容]" when it has none.
    static QString extractPlainText(const QString &content);
    // "media", "voice", "gift", "call", "system", "file" or "text".
    static QString categoryOf(const ImMessage &message);
    // The messages whose plain text holds the trimmed query (ignoring case) in the category ("all" for
    // every one), in the given order.
    static QList<ImMessage> filter(const QList<ImMessage> &messages, const QString &category, const QString &query);
    static bool matches(const ImMessage &message, const QString &category, const QString &query);
    // The text around the first occurrence of the trimmed query, ignoring case.
    static HighlightParts split(const QString &text, const QString &query);
};

} // namespace qvl
