#include "notice_list_model.h"

#include "core/text_bounds.h"
#include "features/notice/notice_display.h"

namespace qvl {

NoticeListModel::NoticeListModel(QObject *parent) : ListModel(parent) {}

QList<UserNotice> NoticeListModel::records() const { return QList<UserNotice>(rows().begin(), rows().end()); }

QVariant NoticeListModel::roleData(const UserNotice &notice, int role) const
{
    switch (role) {
    case TitleRole:
        return TextBounds::line(NoticeDisplay::titleOf(notice));
    case ContentRole:
        return NoticeDisplay::contentOf(notice);
    case TimeRole:
        return NoticeDisplay::timeOf(notice);
    case UnreadRole:
        return notice.isRead == 0;
    default:
        return {};
    }
}

QHash<int, QByteArray> NoticeListModel::recordRoleNames() const
{
    return {{TitleRole, QByteArrayLiteral("title")},
            {ContentRole, QByteArrayLiteral("content")},
            {TimeRole, QByteArrayLiteral("time")},
            {UnreadRole, QByteArrayLiteral("unread")}};
}

} // namespace qvl
