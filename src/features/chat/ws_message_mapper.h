// Realtime envelopes as chat messages: the mapping of a CHAT-like envelope onto an ImMessage, the raise of
// the user's own messages on a read receipt, and the placeholder of a recalled message.
#pragma once

#include "shared/models/im_models.h"
#include "shared/services/ws_message.h"

#include <QList>
#include <QString>
#include <optional>

namespace qvl {

class WsMessageMapper {
public:
    // A new message from the envelope. fallbackConversationId stands in when the envelope names none;
    // the current user is the sender when the envelope names none. A time that is missing or unusable is
    // the current clock's.
    static ImMessage toImMessage(const WsMessage &envelope, const QString &fallbackConversationId,
                                 qint64 currentUserId);

    // Whether a read receipt raises this message: the user's own, below status 3.
    static bool isRaisedByReceipt(qint64 currentUserId, const ImMessage &message);
    // The list with the user's own messages below status 3 raised to 3. Nothing to raise (or no user)
    // gives back the given list itself, sharing its data (QList::isSharedWith tells).
    static QList<ImMessage> applyReadReceipt(qint64 currentUserId, const QList<ImMessage> &messages);

    // The placeholder of a recalled message: same id, conversation, parties and time; SYSTEM
    // "[消息已撤回]" with status 4; nothing else.
    static ImMessage recalled(const ImMessage &message);

    static QString _parseContent(const WsMessage &envelope);
    static QString _parseType(const WsMessage &envelope);
    static qint64 _parseTime(std::optional<qint64> timestamp);
    static std::optional<qint64> _parseDuration(const WsMessage &envelope);
    static std::optional<QList<qint64>> _parseMentions(const WsMessage &envelope);
    static std::optional<Json> _parseQuotedSnapshot(const WsMessage &envelope);
};

} // namespace qvl
