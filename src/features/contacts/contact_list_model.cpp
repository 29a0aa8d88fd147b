#include "features/contacts/contact_list_model.h"

#include "core/text_bounds.h"
#include "shared/utils/id_key.h"

namespace qvl {

QList<ContactRow> ContactListModel::rowsOf(const QList<ContactGroup> &groups, const QMap<qint64, QString> &remarks,
                                          qint64 selectedId)
{
    QList<ContactRow> rows;
    for (const ContactGroup &g : groups)
        for (const ImContact &c : g.contacts) {
            ContactRow row;
            row.contact = c;
            row.name = ContactDisplay::name(c, remarks);
            row.hasRemark = ContactDisplay::hasRemark(c, remarks);
            row.section = g.key;
            row.selected = selectedId != 0 && c.userId == selectedId;
            rows.append(std::move(row));
        }
    return rows;
}

QList<ContactRow> ContactListModel::rowsOf(const QList<ImContact> &contacts, const ContactSearchIndex &index,
                                          const QList<ContactSearchIndex::Group> &groups, qint64 selectedId)
{
    QList<ContactRow> rows;
    qsizetype count = 0;
    for (const ContactSearchIndex::Group &g : groups)
        count += g.members.size();
    rows.reserve(count);
    for (const ContactSearchIndex::Group &g : groups)
        for (int p : g.members) {
            ContactRow row;
            row.contact = contacts.at(p);
            row.name = index.name(p);
            row.hasRemark = index.hasRemark(p);
            row.section = g.key;
            row.selected = selectedId != 0 && row.contact.userId == selectedId;
            rows.append(std::move(row));
        }
    return rows;
}

QString ContactListModel::nicknameLine(const ContactRow &row)
{
    if (!row.hasRemark || row.contact.nickname.isEmpty())
        return {};
    return QStringLiteral("昵称：") + row.contact.nickname;
}

QVariant ContactListModel::roleData(const ContactRow &row, int role) const
{
    switch (role) {
    case UserKeyRole:
        return IdKey::of(row.contact.userId);
    case NameRole:
        return TextBounds::line(row.name);
    case NicknameRole:
        return row.contact.nickname;
    case NicknameLineRole:
        return TextBounds::line(nicknameLine(row));
    case AvatarRole:
        return row.contact.avatar;
    case AvatarLetterRole:
        return ContactDisplay::avatarLetter(row.name);
    case OnlineDotRole:
        return ContactDisplay::showsOnlineDot(row.contact);
    case CancelledRole:
        return row.contact.userStatus == 1;
    case SectionRole:
        return row.section;
    case SelectedRole:
        return row.selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> ContactListModel::recordRoleNames() const
{
    return {{UserKeyRole, "userKey"},       {NameRole, "name"},         {NicknameRole, "nickname"},
            {NicknameLineRole, "nicknameLine"}, {AvatarRole, "avatar"}, {AvatarLetterRole, "avatarLetter"},
            {OnlineDotRole, "onlineDot"},   {CancelledRole, "cancelled"}, {SectionRole, "section"},
            {SelectedRole, "selected"}};
}

namespace {

QString iconOf(ContactTab tab)
{
    switch (tab) {
    case ContactTab::friends:
        return QStringLiteral("people");
    // Each entry its own glyph: the add-person icon is "新的朋友"'s, and "group" draws as "people" does.
    case ContactTab::following:
        return QStringLiteral("personCheck");
    case ContactTab::followers:
        return QStringLiteral("groups");
    case ContactTab::ai:
        return QStringLiteral("robot");
    case ContactTab::official:
        return QStringLiteral("verified");
    case ContactTab::blocked:
        return QStringLiteral("block");
    }
    return {};
}

} // namespace

ContactTabListModel::ContactTabListModel(QObject *parent) : ListModel(parent)
{
    QList<ContactTabRow> rows;
    for (ContactTab tab : ContactDisplay::tabs())
        rows.append({int(tab), ContactDisplay::label(tab), iconOf(tab), false});
    resetRows(rows);
}

void ContactTabListModel::setCurrent(int index)
{
    if (index == _current)
        return;
    updateRow(_current, [](ContactTabRow &r) { r.selected = false; }, {SelectedRole});
    updateRow(index, [](ContactTabRow &r) { r.selected = true; }, {SelectedRole});
    _current = index;
}

QVariant ContactTabListModel::roleData(const ContactTabRow &row, int role) const
{
    switch (role) {
    case IndexRole:
        return row.index;
    case LabelRole:
        return row.label;
    case IconNameRole:
        return row.iconName;
    case SelectedRole:
        return row.selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> ContactTabListModel::recordRoleNames() const
{
    return {{IndexRole, "tabIndex"}, {LabelRole, "label"}, {IconNameRole, "iconName"}, {SelectedRole, "selected"}};
}

} // namespace qvl
