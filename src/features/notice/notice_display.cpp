#include "notice_display.h"

#include "core/time_format.h"

namespace qvl {

QList<NoticeTab> NoticeDisplay::tabs()
{
    return {NoticeTab::follow, NoticeTab::comment, NoticeTab::like, NoticeTab::collect, NoticeTab::order};
}

QString NoticeDisplay::label(NoticeTab tab)
{
    switch (tab) {
    case NoticeTab::follow:
        return QStringLiteral("关注");
    case NoticeTab::comment:
        return QStringLiteral("评论");
    case NoticeTab::like:
        return QStringLiteral("点赞");
    case NoticeTab::collect:
        return QStringLiteral("收藏");
    case NoticeTab::order:
        return QStringLiteral("订单");
    }
    return QString();
}

int NoticeDisplay::typeOf(NoticeTab tab)
{
    switch (tab) {
    case NoticeTab::follow:
        return 2;
    case NoticeTab::comment:
        return 3;
    case NoticeTab::like:
        return 7;
    case NoticeTab::collect:
        return 4;
    case NoticeTab::order:
        return 6;
    }
    return 0;
}

QString NoticeDisplay::textOf(NoticeTab tab)
{
    switch (tab) {
    case NoticeTab::follow:
        return QStringLiteral("NoticeTab.follow");
    case NoticeTab::comment:
        return QStringLiteral("NoticeTab.comment");
    case NoticeTab::like:
        return QStringLiteral("NoticeTab.like");
    case NoticeTab::collect:
        return QStringLiteral("NoticeTab.collect");
    case NoticeTab::order:
        return QStringLiteral("NoticeTab.order");
    }
    return QString();
}

std::optional<NoticeTab> NoticeDisplay::tabOfNoticeCode(const QString &code)
{
    const QString c = code.toUpper();
    if (c == QLatin1String("FOLLOW") || c == QLatin1String("FANS"))
        return NoticeTab::follow;
    if (c == QLatin1String("COMMENT"))
        return NoticeTab::comment;
    if (c == QLatin1String("LIKE"))
        return NoticeTab::like;
    if (c == QLatin1String("COLLECT"))
        return NoticeTab::collect;
    if (c == QLatin1String("ORDER"))
        return NoticeTab::order;
    return std::nullopt;
}

QString NoticeDisplay::titleOf(const UserNotice &notice)
{
    const QString title = notice.title.trimmed();
    if (!title.isEmpty())
        return title;
    const QString type = notice.messageType.toUpper();
    if (type == QLatin1String("FOLLOW") || type == QLatin1String("FANS"))
        return QStringLiteral("新粉丝");
    if (type == QLatin1String("COMMENT"))
        return QStringLiteral("新评论");
    if (type == QLatin1String("LIKE"))
        return QStringLiteral("收到点赞");
    if (type == QLatin1String("COLLECT"))
        return QStringLiteral("收到收藏");
    if (type == QLatin1String("ORDER"))
        return QStringLiteral("订单消息");
    return QStringLiteral("通知");
}

QString NoticeDisplay::contentOf(const UserNotice &notice)
{
    const QString content = notice.content.trimmed();
    return content.isEmpty() ? QStringLiteral("（无内容）") : content;
}

QString NoticeDisplay::timeOf(const UserNotice &notice, const QDateTime &now)
{
    return TimeFormat::relativeOrRaw(notice.displayTime(), now);
}

QString NoticeDisplay::readAllLabel(NoticeTab tab)
{
    return tab == NoticeTab::order ? QStringLiteral("订单通知请逐条查看") : QStringLiteral("全部标为已读");
}

bool NoticeDisplay::canReadAll(NoticeTab tab, qint64 unread) { return tab != NoticeTab::order && unread >= 1; }

} // namespace qvl
