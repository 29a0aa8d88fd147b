#include "contact_display.h"

#include <algorithm>
#include <vector>

namespace qvl {

QList<ContactTab> ContactDisplay::tabs()
{
    return {ContactTab::friends, ContactTab::following, ContactTab::followers,
            ContactTab::ai,      ContactTab::official,  ContactTab::blocked};
}

QString ContactDisplay::label(ContactTab tab)
{
    switch (tab) {
    case ContactTab::friends:
        return QStringLiteral("好友");
    case ContactTab::following:
        return QStringLiteral("关注");
    case ContactTab::followers:
        return QStringLiteral("粉丝");
    case ContactTab::ai:
        return QStringLiteral("AI 伴侣");
    case ContactTab::official:
        return QStringLiteral("官方号");
    case ContactTab::blocked:
        return QStringLiteral("黑名单");
    }
    return QString();
}

QString ContactDisplay::name(const ImContact &contact, const QMap<qint64, QString> &remarks)
{
    const auto it = remarks.constFind(contact.userId);
    if (it != remarks.constEnd()) {
        const QString remark = it->trimmed();
        if (!remark.isEmpty())
            return remark;
    }
    const QString nickname = contact.nickname.trimmed();
    if (!nickname.isEmpty())
        return nickname;
    if (contact.userId < 1)
        return QStringLiteral("未知用户");
    return QStringLiteral("用户") + QString::number(contact.userId);
}

bool ContactDisplay::hasRemark(const ImContact &contact, const QMap<qint64, QString> &remarks)
{
    const auto it = remarks.constFind(contact.userId);
    return it != remarks.constEnd() && !it->trimmed().isEmpty();
}

QList<ImContact> ContactDisplay::filter(const QList<ImContact> &contacts, const QString &query,
                                        const QMap<qint64, QString> &remarks)
{
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return contacts;
    // A query that is not a plain decimal number can never equal an id: skip the conversion then.
    bool numeric = false;
    q.toLongLong(&numeric);
    QList<ImContact> out;
    for (const ImContact &c : contacts) {
        if (name(c, remarks).toLower().contains(q) || c.nickname.toLower().contains(q) ||
            (numeric && QString::number(c.userId) == q))
            out.append(c);
    }
    return out;
}

QList<ContactGroup> ContactDisplay::groupByLetter(const QList<ImContact> &contacts,
                                                  const QMap<qint64, QString> &remarks)
{
    struct Entry {
        QString name;
        const ImContact *contact;
    };
    // 26 letters, then "#".
    std::vector<std::vector<Entry>> buckets(27);
    for (const ImContact &c : contacts) {
        const QString n = name(c, remarks).trimmed();
        int bucket = 26;
        if (!n.isEmpty()) {
            // Only the first unit of the upper-cased text decides: "ß" upper-cases to "SS" and goes under "S".
            const QString upper = QString(n.at(0)).toUpper();
            const QChar first = upper.isEmpty() ? QChar() : upper.at(0);
            if (first >= QLatin1Char('A') && first <= QLatin1Char('Z'))
                bucket = first.unicode() - 'A';
        }
        buckets[bucket].push_back({n, &c});
    }
    QList<ContactGroup> out;
    for (int b = 0; b < 27; ++b) {
        auto &entries = buckets[b];
        if (entries.empty())
            continue;
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry &x, const Entry &y) { return x.name < y.name; });
        ContactGroup g;
        g.key = b < 26 ? QString(QChar(u'A' + b)) : QStringLiteral("#");
        g.contacts.reserve(qsizetype(entries.size()));
        for (const Entry &e : entries)
            g.contacts.append(*e.contact);
        out.append(std::move(g));
    }
    return out;
}

QString ContactDisplay::avatarLetter(const QString &displayName)
{
    if (displayName.isEmpty())
        return QString();
    const qsizetype n = displayName.size() > 1 && displayName.at(0).isHighSurrogate() &&
                                displayName.at(1).isLowSurrogate()
                            ? 2
                            : 1;
    return displayName.left(n);
}

QString ContactDisplay::statusText(const ImContact &contact)
{
    if (contact.userStatus == 1)
        return QStringLiteral("已注销");
    return contact.isOnline ? QStringLiteral("在线") : QStringLiteral("离线");
}

bool ContactDisplay::showsOnlineDot(const ImContact &contact)
{
    return contact.isOnline && contact.userStatus != 1;
}

} // namespace qvl
