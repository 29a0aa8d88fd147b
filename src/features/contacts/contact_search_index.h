// What the search field of the contacts tab needs of one list, worked out once per list and remarks: each
// contact's display name with its lower-cased form and lower-cased nickname, and the letter sections of the
// whole list. A keystroke then only runs the match over the lowered strings and keeps, of each section, the
// contacts that match: the rows of a sorted section filtered keep their order, so this is the filter's
// result grouped by letter, without sorting again.
//
// The index refers to contacts by their position in the list it was built from; it reads nothing of a
// contact that an online change touches, so the list's online flags may change without a rebuild.
#pragma once

#include "features/contacts/contact_display.h"

#include <QList>
#include <QMap>
#include <QString>
#include <vector>

namespace qvl {

class ContactSearchIndex {
public:
    // One section: its key ("A" to "Z", or "#") and its contacts as positions in the list, sorted.
    struct Group {
        QString key;
        QList<int> members;
        bool operator==(const Group &) const = default;
    };
    // The contacts one query keeps: in list order, and in sections.
    struct Match {
        QList<int> visible;
        QList<Group> groups;
    };

    ContactSearchIndex() = default;
    ContactSearchIndex(const QList<ImContact> &contacts, const QMap<qint64, QString> &remarks);

    // How many contacts the list had.
    qsizetype size() const { return qsizetype(_entries.size()); }
    // ContactDisplay::name and ContactDisplay::hasRemark of the contact at a position.
    const QString &name(int position) const { return _entries[size_t(position)].name; }
    bool hasRemark(int position) const { return _entries[size_t(position)].hasRemark; }
    // The sections of the whole list.
    const QList<Group> &groups() const { return _groups; }

    // The contacts ContactDisplay::filter keeps for the query, and their sections as
    // ContactDisplay::groupByLetter gives them; an empty query keeps everyone.
    Match match(const QString &query) const;

    // The contacts at the positions, and the sections with their contacts, out of the indexed list.
    static QList<ImContact> contactsAt(const QList<ImContact> &contacts, const QList<int> &positions);
    static QList<ContactGroup> groupsOf(const QList<ImContact> &contacts, const QList<Group> &groups);

private:
    struct Entry {
        qint64 userId = 0;
        QString name;
        QString lowerName;
        // Empty when the lower-cased nickname is the lower-cased name: one search covers both.
        QString lowerNickname;
        bool hasRemark = false;
    };
    std::vector<Entry> _entries;
    QList<Group> _groups;
    QList<int> _all;
};

} // namespace qvl
