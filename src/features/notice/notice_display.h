// What the notices tab shows: the five categories with their labels and request types, a notice's title,
// content and time label, and the category a notice code names.
#pragma once

#include "shared/models/notice_models.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace qvl {

// The categories in column order; the request types are not in this order.
enum class NoticeTab { follow, comment, like, collect, order };

class NoticeDisplay {
public:
    // The five categories in column order.
    static QList<NoticeTab> tabs();
    // "关注", "评论", "点赞", "收藏", "订单".
    static QString label(NoticeTab tab);
    // The "type" of the list and read-all requests: 2, 3, 7, 4, 6.
    static int typeOf(NoticeTab tab);
    // "NoticeTab." and the value's name, as log lines write it.
    static QString textOf(NoticeTab tab);

    // The code upper-cased: FOLLOW and FANS name follow, then COMMENT, LIKE, COLLECT, ORDER; else none.
    static std::optional<NoticeTab> tabOfNoticeCode(const QString &code);

    // The trimmed title; else by the message type upper-cased (not trimmed): "新粉丝", "新评论", "收到点赞",
    // "收到收藏", "订单消息", else "通知".
    static QString titleOf(const UserNotice &notice);
    // The trimmed content, "（无内容）" when empty.
    static QString contentOf(const UserNotice &notice);
    // The relative label of the send time (else the create time), or the text as sent when it does not
    // read as a date. now defaults to the current clock.
    static QString timeOf(const UserNotice &notice, const QDateTime &now = QDateTime());

    // The read-all button: "订单通知请逐条查看" on the order category, else "全部标为已读".
    static QString readAllLabel(NoticeTab tab);
    // Never on the order category (its notices are read one by one); else while the counter is 1 or more.
    static bool canReadAll(NoticeTab tab, qint64 unread);
};

} // namespace qvl
