// The notices of the category on screen, one row per notice in the backend's order, keyed by the notice id.
// The notices controller gives the page fetcher.
#pragma once

#include "shared/models/list_model.h"
#include "shared/models/notice_models.h"

#include <qqmlintegration.h>

namespace qvl {

class NoticeListModel : public ListModel<UserNotice, qint64> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the notices controller")
public:
    enum Role { TitleRole = FirstRecordRole, ContentRole, TimeRole, UnreadRole };
    Q_ENUM(Role)

    explicit NoticeListModel(QObject *parent = nullptr);

    QList<UserNotice> records() const;

protected:
    qint64 keyOf(const UserNotice &notice) const override { return notice.id; }
    QVariant roleData(const UserNotice &notice, int role) const override;
    QHash<int, QByteArray> recordRoleNames() const override;
};

} // namespace qvl
