#include "notice_tab_model.h"

#include "core/badge_text.h"

namespace qvl {

NoticeTabModel::NoticeTabModel(QObject *parent) : ListModel(parent)
{
    QList<NoticeTabRow> rows;
    for (NoticeTab tab : NoticeDisplay::tabs())
        rows.append(NoticeTabRow{int(tab), NoticeDisplay::label(tab), iconOf(tab), QString(), tab == NoticeTab::follow});
    resetRows(rows);
}

QString NoticeTabModel::iconOf(NoticeTab tab)
{
    switch (tab) {
    case NoticeTab::follow:
        return QStringLiteral("personAdd");
    case NoticeTab::comment:
        return QStringLiteral("comment");
    case NoticeTab::like:
        return QStringLiteral("like");
    case NoticeTab::collect:
        return QStringLiteral("star");
    case NoticeTab::order:
        return QStringLiteral("receipt");
    }
    return QString();
}

void NoticeTabModel::setCount(NoticeTab tab, qint64 count)
{
    const QString badge = count >= 1 ? BadgeText::of(count) : QString();
    const NoticeTabRow *row = find(int(tab));
    if (row && row->badge != badge)
        updateRow(int(tab), [&](NoticeTabRow &r) { r.badge = badge; }, {BadgeRole});
}

void NoticeTabModel::setSelected(NoticeTab tab)
{
    for (const NoticeTabRow &row : rows()) {
        const bool selected = row.index == int(tab);
        if (row.selected != selected)
            updateRow(row.index, [&](NoticeTabRow &r) { r.selected = selected; }, {SelectedRole});
    }
}

QVariant NoticeTabModel::roleData(const NoticeTabRow &row, int role) const
{
    switch (role) {
    case LabelRole:
        return row.label;
    case IconRole:
        return row.icon;
    case BadgeRole:
        return row.badge;
    case SelectedRole:
        return row.selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> NoticeTabModel::recordRoleNames() const
{
    return {{LabelRole, QByteArrayLiteral("label")},
            {IconRole, QByteArrayLiteral("iconName")},
            {BadgeRole, QByteArrayLiteral("badge")},
            {SelectedRole, QByteArrayLiteral("selected")}};
}

} // namespace qvl
