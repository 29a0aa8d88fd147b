// The rows of the contacts tab: the shown category's contacts after the filter, in letter sections, each
// row with its display name, avatar letter, online dot and whether it is the selected contact.
#pragma once

#include "features/contacts/contact_display.h"
#include "features/contacts/contact_search_index.h"
#include "shared/models/list_model.h"

#include <qqmlintegration.h>

namespace qvl {

struct ContactRow {
    ImContact contact;
    QString name;         // ContactDisplay::name with the remarks
    bool hasRemark = false;
    QString section;      // "A" to "Z", or "#"
    bool selected = false;
    bool operator==(const ContactRow &) const = default;
};

class ContactListModel : public ListModel<ContactRow, qint64> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the contacts controller")
public:
    enum Role {
        UserKeyRole = FirstRecordRole, // the user's id as its key (IdKey)
        NameRole,
        NicknameRole,
        NicknameLineRole,
        AvatarRole,
        AvatarLetterRole,
        OnlineDotRole,
        CancelledRole,
        SectionRole,
        SelectedRole,
    };
    Q_ENUM(Role)

    explicit ContactListModel(QObject *parent = nullptr) : ListModel(parent) {}

    // The rows of the grouped contacts: sections in order, each section's contacts in order.
    static QList<ContactRow> rowsOf(const QList<ContactGroup> &groups, const QMap<qint64, QString> &remarks,
                                    qint64 selectedId);
    // The same rows from sections of an indexed list, names taken from the index.
    static QList<ContactRow> rowsOf(const QList<ImContact> &contacts, const ContactSearchIndex &index,
                                    const QList<ContactSearchIndex::Group> &groups, qint64 selectedId);
    // "昵称：<nickname>" under a remark, else empty.
    static QString nicknameLine(const ContactRow &row);

protected:
    qint64 keyOf(const ContactRow &row) const override { return row.contact.userId; }
    QVariant roleData(const ContactRow &row, int role) const override;
    QHash<int, QByteArray> recordRoleNames() const override;
};

// The category column: the six categories in order, the current one selected.
struct ContactTabRow {
    int index = 0;
    QString label;
    QString iconName; // a name of Theme's icons
    bool selected = false;
    bool operator==(const ContactTabRow &) const = default;
};

class ContactTabListModel : public ListModel<ContactTabRow, int> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the contacts controller")
public:
    enum Role { IndexRole = FirstRecordRole, LabelRole, IconNameRole, SelectedRole };
    Q_ENUM(Role)

    explicit ContactTabListModel(QObject *parent = nullptr);
    void setCurrent(int index);

protected:
    int keyOf(const ContactTabRow &row) const override { return row.index; }
    QVariant roleData(const ContactTabRow &row, int role) const override;
    QHash<int, QByteArray> recordRoleNames() const override;

private:
    int _current = -1;
};

} // namespace qvl
