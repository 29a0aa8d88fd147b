/*
 * Decides from a tip's ids whether it belongs to the open one-to-one conversation, matching by
 * partner first and by conversation id second.
 */
#include "chat_tip_rules.h"

namespace qvl {

bool ChatTipRules::belongsTo(const QString &openId, bool isGroup, const std::optional<QString> &eventConversationId,
                             std::optional<qint64> receiverId, std::optional<qint64> senderId,
                             std::optional<qint64> partnerId)
{
    if (isGroup)
        return false;
    const qint64 partner = partnerId.value_or(0);
    // A missing or non-positive partner id never matches, so receiver and sender are then ignored.
    if (partner > 0 && (receiverId == partner || senderId == partner))
        return true;
    const QString eventId = eventConversationId.value_or(QString()).trimmed();
    return !openId.isEmpty() && !eventId.isEmpty() && openId == eventId;
}

} // namespace qvl
