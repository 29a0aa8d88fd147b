// Quoting: which messages can be quoted, the one-line preview in the quote bar, the snapshot that travels
// with a text, and the text of the quote card under a message.
#pragma once

#include "shared/models/im_models.h"

#include <QString>
#include <optional>

namespace qvl {

// What the quote card shows.
struct QuotedView {
    bool present = false;
    QString senderName;
    QString preview;
    // "" when no quote; else "<name>：<preview>" (without the name when it is empty), "（无内容）" for an
    // empty preview.
    QString text() const;
    bool operator==(const QuotedView &) const = default;
};

class QuoteRules {
public:
    // Only messages the server knows: not system, not recalled, and not local ("temp_", "tip_", "gift_").
    static bool canQuote(const ImMessage &message);
    // The plain text on one line, at most 40 code units and "…".
    static QString previewOf(const ImMessage &message);
    // {"senderId", "senderNickName", "content", "type"}, in this order.
    static Json snapshotOf(const ImMessage &message, const QString &senderName);
    // Writes "quotedMessageId" and "quotedSnapshot" into the envelope's data; false when it has no data map.
    static bool inject(std::optional<Json> &data, const ImMessage &message, const QString &senderName);
    // The card of a received or cached message's quote.
    static QuotedView viewOf(const std::optional<QString> &quotedMessageId, const std::optional<Json> &snapshot);

    static QString _previewByType(const QString &type, const QString &content);
    // At most 40 code units (never half a surrogate pair) and "…".
    static QString _cut(const QString &text);
};

} // namespace qvl
