/*
 * Derives what the list shows of a conversation from its fields, and the order of conversations
 * kept on this machine. name falls back from the trimmed own name to the group id or the target
 * user id. time turns a microsecond timestamp into a calendar-day label measured against a given
 * now. preview maps message types to bracketed kinds. listedOrder sorts a copy stably by pin flag
 * and update time.
 */
#include "conversation_display.h"

#include "core/badge_text.h"
#include "core/time_format.h"
#include "shared/utils/clock.h"

#include <algorithm>
#include <limits>

namespace qvl {

QString ConversationDisplay::name(const ImConversation &c)
{
    const QString own = c.name.trimmed();
    if (!own.isEmpty())
        return own;
    if (c.type == 2) {
        const QString groupId = c.groupId.value_or(QString()).trimmed();
        return groupId.isEmpty() ? QStringLiteral("群聊") : QStringLiteral("群聊 ") + groupId;
    }
    // A missing or non-positive target id counts as unknown.
    if (!c.targetUserId || *c.targetUserId < 1)
        return QStringLiteral("未知用户");
    return QStringLiteral("用户") + QString::number(*c.targetUserId);
}

QString ConversationDisplay::time(std::optional<qint64> atUs)
{
    return time(atUs, Clock::current().nowLocal());
}

QString ConversationDisplay::time(std::optional<qint64> atUs, const QDateTime &now)
{
    if (!atUs)
        return QString();
    // The microsecond stamp is brought to milliseconds by IsoTime::floorMs, then shown in local
    // time like now.
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(IsoTime::floorMs(*atUs)).toLocalTime();
    const QDate today = now.toLocalTime().date();
    const QDate day = t.date();
    if (!day.isValid() || !today.isValid())
        return QString();
    // Calendar days, not periods of 24 hours: a day shortened by a clock change still counts as one.
    const qint64 days = day.daysTo(today);
    // days runs from the message's day to today. Example: a message at 23:59 seen at 00:01 the
    // next day gives 1, so "昨天". A future day gives a negative count and takes the weekday branch.
    if (days == 0)
        return TimeFormat::two(t.time().hour()) + QLatin1Char(':') + TimeFormat::two(t.time().minute());
    if (days == 1)
        return QStringLiteral("昨天");
    if (days < 7) {
        static const QString weekdays[] = {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                                           QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六"),
                                           QStringLiteral("日")};
        // dayOfWeek runs from 1 (Monday) to 7 (Sunday), so subtracting 1 indexes the seven names.
        return QStringLiteral("星期") + weekdays[day.dayOfWeek() - 1];
    }
    const QString monthDay = TimeFormat::two(day.month()) + QLatin1Char('-') + TimeFormat::two(day.day());
    if (day.year() == today.year())
        return monthDay;
    return QString::number(day.year()) + QLatin1Char('-') + monthDay;
}

QString ConversationDisplay::preview(const ImConversation &c)
{
    if (!c.lastMessage)
        return QString();
    const QString content = c.lastMessage->content.trimmed();
    // The type is upper-cased so its comparisons ignore case, and the content is trimmed so
    // leading spaces cannot hide a '{' or '['.
    const QString type = c.lastMessage->type.toUpper();
    if (type == QLatin1String("IMAGE"))
        return QStringLiteral("[图片]");
    if (type == QLatin1String("VOICE"))
        return QStringLiteral("[语音]");
    if (type == QLatin1String("VIDEO"))
        return QStringLiteral("[视频]");
    if (type == QLatin1String("GIFT"))
        return QStringLiteral("[礼物]");
    if (type == QLatin1String("CALL"))
        return QStringLiteral("[通话]");
    // A structured payload (a user card, say) is not shown as it is; a system line's words are, even in
    // brackets ("[消息已撤回]").
    if (content.startsWith(QLatin1Char('{')) || (content.startsWith(QLatin1Char('[')) && type != QLatin1String("SYSTEM")))
        return QStringLiteral("[消息]");
    return content;
}

QString ConversationDisplay::unreadBadge(qint64 count) { return BadgeText::of(count); }

QList<ImConversation> ConversationDisplay::listedOrder(QList<ImConversation> conversations)
{
    // The sort is stable so ties keep their input order; a pinned conversation sorts before an
    // unpinned one regardless of time.
    std::stable_sort(conversations.begin(), conversations.end(), [](const ImConversation &a, const ImConversation &b) {
        if (a.isPinned != b.isPinned)
            return a.isPinned;
        // A missing update time counts as the smallest value, so it sorts last. Example: one
        // updated at 5 and one with no time list as 5 first.
        return a.updatedAt.value_or(std::numeric_limits<qint64>::min()) >
               b.updatedAt.value_or(std::numeric_limits<qint64>::min());
    });
    return conversations;
}

} // namespace qvl
