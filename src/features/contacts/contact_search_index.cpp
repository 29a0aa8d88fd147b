#include "features/contacts/contact_search_index.h"

#include <algorithm>

namespace qvl {

ContactSearchIndex::ContactSearchIndex(const QList<ImContact> &contacts, const QMap<qint64, QString> &remarks)
{
    _entries.reserve(size_t(contacts.size()));
    _all.reserve(contacts.size());
    std::vector<std::vector<int>> buckets(27);
    for (int i = 0; i < int(contacts.size()); ++i) {
        const ImContact &c = contacts.at(i);
        Entry e;
        e.userId = c.userId;
        e.name = ContactDisplay::name(c, remarks);
        e.hasRemark = ContactDisplay::hasRemark(c, remarks);
        e.lowerName = e.name.toLower();
        e.lowerNickname = c.nickname.toLower();
        if (e.lowerNickname == e.lowerName)
            e.lowerNickname.clear();
        buckets[size_t(ContactDisplay::sectionOf(e.name))].push_back(i);
        _entries.push_back(std::move(e));
        _all.append(i);
    }
    for (int b = 0; b < 27; ++b) {
        std::vector<int> &members = buckets[size_t(b)];
        if (members.empty())
            continue;
        std::stable_sort(members.begin(), members.end(), [this](int x, int y) {
            return _entries[size_t(x)].name < _entries[size_t(y)].name;
        });
        Group g;
        g.key = b < 26 ? QString(QChar(u'A' + b)) : QStringLiteral("#");
        g.members = QList<int>(members.begin(), members.end());
        _groups.append(std::move(g));
    }
}

ContactSearchIndex::Match ContactSearchIndex::match(const QString &query) const
{
    Match m;
    const QString q = query.trimmed().toLower();
    if (q.isEmpty()) {
        m.visible = _all;
        m.groups = _groups;
        return m;
    }
    // The id matches only when the query is the id written the way QString::number writes it ("+12" and
    // "012" are not).
    bool numeric = false;
    const qint64 queryId = q.toLongLong(&numeric);
    numeric = numeric && QString::number(queryId) == q;
    std::vector<char> kept(_entries.size(), 0);
    for (size_t i = 0; i < _entries.size(); ++i) {
        const Entry &e = _entries[i];
        if ((numeric && e.userId == queryId) || e.lowerName.contains(q) ||
            (!e.lowerNickname.isEmpty() && e.lowerNickname.contains(q))) {
            kept[i] = 1;
            m.visible.append(int(i));
        }
    }
    if (m.visible.size() == qsizetype(_entries.size())) {
        m.groups = _groups;
        return m;
    }
    for (const Group &g : _groups) {
        Group out;
        for (int p : g.members)
            if (kept[size_t(p)])
                out.members.append(p);
        if (out.members.isEmpty())
            continue;
        out.key = g.key;
        m.groups.append(std::move(out));
    }
    return m;
}

QList<ImContact> ContactSearchIndex::contactsAt(const QList<ImContact> &contacts, const QList<int> &positions)
{
    QList<ImContact> out;
    out.reserve(positions.size());
    for (int p : positions)
        out.append(contacts.at(p));
    return out;
}

QList<ContactGroup> ContactSearchIndex::groupsOf(const QList<ImContact> &contacts, const QList<Group> &groups)
{
    QList<ContactGroup> out;
    out.reserve(groups.size());
    for (const Group &g : groups)
        out.append({g.key, contactsAt(contacts, g.members)});
    return out;
}

} // namespace qvl
