#include "contact_display.h"

#include <algorithm>
#include <vector>

namespace qvl {

namespace {
// Letters without case besides ASCII: CJK punctuation, kana, the unified ideographs, Hangul and the
// compatibility ideographs (most names here are written in them).
bool caseless(char16_t c)
{
    return (c >= 0x3000 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF);
}

// Whether every unit is ASCII or a letter without case: there lower-casing and case folding agree.
bool isSimple(QStringView text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80 && !caseless(u))
            return false;
    }
    return true;
}

// Whether the text lower-cased contains the (lower-case) query. Where lower-casing and case folding agree
// on both sides, the search runs without building the lower-cased copy.
bool lowerContains(const QString &text, const QString &query, bool simpleQuery)
{
    if (simpleQuery && isSimple(text))
        return text.contains(query, Qt::CaseInsensitive);
    return text.toLower().contains(query);
}

// The remarks by user id for one pass over a list: a hash when the list is long, so each contact costs one
// probe instead of a walk down the map.
class RemarkLookup {
public:
    RemarkLookup(const QMap<qint64, QString> &remarks, qsizetype contacts) : _map(remarks)
    {
        _hashed = !remarks.isEmpty() && contacts > 64;
        if (!_hashed)
            return;
        _hash.reserve(remarks.size());
        for (auto it = remarks.cbegin(); it != remarks.cend(); ++it)
            _hash.insert(it.key(), &it.value());
    }
    // The remark of the user, untrimmed; null when there is none.
    const QString *find(qint64 userId) const
    {
        if (_map.isEmpty())
            return nullptr;
        if (_hashed)
            return _hash.value(userId, nullptr);
        const auto it = _map.constFind(userId);
        return it != _map.constEnd() ? &it.value() : nullptr;
    }

private:
    const QMap<qint64, QString> &_map;
    bool _hashed = false;
    QHash<qint64, const QString *> _hash;
};
} // namespace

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
    // The id matches only when the query is an id written the way QString::number writes it ("+12" and "012"
    // are not): compare numbers, without writing every id out.
    bool numeric = false;
    const qint64 queryId = q.toLongLong(&numeric);
    numeric = numeric && QString::number(queryId) == q;
    const bool asciiQuery = isSimple(q);
    QList<ImContact> out;
    const RemarkLookup lookup(remarks, contacts.size());
    for (const ImContact &c : contacts) {
        if (numeric && c.userId == queryId) {
            out.append(c);
            continue;
        }
        const QString *found = lookup.find(c.userId);
        const QString remark = found ? found->trimmed() : QString();
        if (remark.isEmpty()) {
            // The display name is the trimmed nickname (or "用户<id>"), and a trimmed query found in the
            // untrimmed nickname lies inside its trimmed part: one search covers both.
            if (lowerContains(name(c, {}), q, asciiQuery))
                out.append(c);
        } else if (lowerContains(remark, q, asciiQuery) || lowerContains(c.nickname, q, asciiQuery)) {
            out.append(c);
        }
    }
    return out;
}

int ContactDisplay::sectionOf(const QString &name)
{
    if (name.isEmpty())
        return 26;
    const char16_t c = name.at(0).unicode();
    if (c < 0x80) {
        if (c >= u'a' && c <= u'z')
            return c - u'a';
        if (c >= u'A' && c <= u'Z')
            return c - u'A';
        return 26;
    }
    // Only the first unit of the upper-cased text decides: "ß" upper-cases to "SS" and goes under "S".
    const QString upper = QString(name.at(0)).toUpper();
    const char16_t first = upper.isEmpty() ? 0 : upper.at(0).unicode();
    return first >= u'A' && first <= u'Z' ? first - u'A' : 26;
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
    const RemarkLookup lookup(remarks, contacts.size());
    for (const ImContact &c : contacts) {
        const QString *remark = lookup.find(c.userId);
        QString n = remark ? remark->trimmed() : QString();
        if (n.isEmpty())
            n = name(c, {});
        const int bucket = sectionOf(n);
        buckets[bucket].push_back({std::move(n), &c});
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
