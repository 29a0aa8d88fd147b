// The category column of the notices tab: the five categories in column order, each with its label, its
// icon, its unread badge and whether it is the category on screen. The notices controller keeps the rows
// current.
#pragma once

#include "features/notice/notice_display.h"
#include "shared/models/list_model.h"

#include <qqmlintegration.h>

namespace qvl {

struct NoticeTabRow {
    int index = 0; // position in column order
    QString label;
    QString icon; // a name of Theme's notice glyphs
    QString badge; // "" below 1, the number up to 99, "99+" from 100
    bool selected = false;
};

class NoticeTabModel : public ListModel<NoticeTabRow, int> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the notices controller")
public:
    enum Role { LabelRole = FirstRecordRole, IconRole, BadgeRole, SelectedRole };
    Q_ENUM(Role)

    explicit NoticeTabModel(QObject *parent = nullptr);

    // The icon of a category: "personAdd", "comment", "like", "star", "receipt".
    static QString iconOf(NoticeTab tab);

    void setCount(NoticeTab tab, qint64 count);
    void setSelected(NoticeTab tab);

protected:
    int keyOf(const NoticeTabRow &row) const override { return row.index; }
    QVariant roleData(const NoticeTabRow &row, int role) const override;
    QHash<int, QByteArray> recordRoleNames() const override;
};

} // namespace qvl
