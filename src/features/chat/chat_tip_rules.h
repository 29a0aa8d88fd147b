// Whether a realtime chat tip belongs to the open one-to-one conversation.
#pragma once

#include <QString>
#include <optional>

namespace qvl {

class ChatTipRules {
public:
    // Never in a group. True when the partner is the tip's receiver or sender, or when the tip's trimmed
    // conversation id equals the open one (both non-empty).
    static bool belongsTo(const QString &openId, bool isGroup, const std::optional<QString> &eventConversationId,
                          std::optional<qint64> receiverId, std::optional<qint64> senderId,
                          std::optional<qint64> partnerId);
};

} // namespace qvl
