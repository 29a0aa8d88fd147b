// What the conversation list shows of a conversation: its name, the time label, the last-message preview
// and the unread badge. The open conversation labels its messages and search hits with the same time label,
// and the notices tab uses the badge for its categories.
#pragma once

#include "shared/models/im_models.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace qvl {

class ConversationDisplay {
public:
    // The trimmed name; else "群聊 <groupId>" / "群聊" for a group, "用户<id>" / "未知用户" otherwise.
    static QString name(const ImConversation &conversation);

    // A label by calendar days: "HH:mm" today, "昨天", "星期X" within the week (and for later days), then
    // "MM-dd" in this year or "yyyy-MM-dd". Empty for no time. now defaults to the current clock.
    static QString time(std::optional<qint64> atUs);
    static QString time(std::optional<qint64> atUs, const QDateTime &now);

    // One line for the last message: a bracketed kind for media, gifts and calls, "[消息]" for a structured
    // payload, else the trimmed content. Empty without a last message.
    static QString preview(const ImConversation &conversation);

    // "" below 1, the count up to 99, "99+" above.
    static QString unreadBadge(qint64 count);

    // The order in which conversations kept on this machine are listed before the backend answers, as the
    // backend lists them: the pinned ones first, then each part by its update time, newest first (none
    // last); equal ones keep their order.
    static QList<ImConversation> listedOrder(QList<ImConversation> conversations);
};

} // namespace qvl
