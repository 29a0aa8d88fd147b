/*
 * Maps search scopes to backend codes and tab labels, and maps hits to groups, captions, titles,
 * subtitles and whether and how they open. Every hit helper goes through typeOf, which trims and
 * uppercases searchType, so "user " matches USER and an empty type becomes UNKNOWN. canOpen,
 * openBlockReason and dynamicOf share one rule: a DYNAMIC hit opens only when its data parses into
 * a DynamicItem.
 */
#include "search_display.h"

#include <algorithm>
#include <exception>

namespace qvl {

namespace {
const QString kUser = QStringLiteral("USER");
const QString kTopic = QStringLiteral("TOPIC");
const QString kDynamic = QStringLiteral("DYNAMIC");
const QString kRoom = QStringLiteral("ROOM");
const QString kUnknown = QStringLiteral("UNKNOWN");
} // namespace

QList<SearchType> SearchDisplay::scopes()
{
    return {SearchType::all, SearchType::user, SearchType::topic, SearchType::dynamic};
}

QString SearchDisplay::code(SearchType scope)
{
    switch (scope) {
    case SearchType::all:
        return QStringLiteral("ALL");
    case SearchType::user:
        return kUser;
    case SearchType::topic:
        return kTopic;
    case SearchType::dynamic:
        return kDynamic;
    }
    // Reached only for a value outside the four enumerators, which the backend then receives as
    // ALL.
    return QStringLiteral("ALL");
}

QString SearchDisplay::label(SearchType scope)
{
    switch (scope) {
    case SearchType::all:
        return QStringLiteral("全部");
    case SearchType::user:
        return QStringLiteral("用户");
    case SearchType::topic:
        return QStringLiteral("话题");
    case SearchType::dynamic:
        return QStringLiteral("动态");
    }
    return QString();
}

bool SearchDisplay::canSearch(const QString &text)
{
    return !text.trimmed().isEmpty();
}

QString SearchDisplay::typeOf(const SearchResultItem &hit)
{
    const QString t = hit.searchType.trimmed().toUpper();
    return t.isEmpty() ? kUnknown : t;
}

// Known types come first in the fixed order USER, TOPIC, DYNAMIC, ROOM, UNKNOWN; other types
// follow in first-seen order, and empty groups are dropped. For example, hits typed TOPIC, foo,
// user, foo give USER(1), TOPIC(1), FOO(2).
QList<SearchGroup> SearchDisplay::group(const QList<SearchResultItem> &hits)
{
    const QStringList known{kUser, kTopic, kDynamic, kRoom, kUnknown};
    QList<SearchGroup> fixed(known.size());
    for (qsizetype i = 0; i < known.size(); ++i)
        fixed[i].type = known.at(i);
    QList<SearchGroup> others;
    for (const SearchResultItem &hit : hits) {
        const QString type = typeOf(hit);
        const qsizetype k = known.indexOf(type);
        if (k >= 0) {
            fixed[k].hits.append(hit);
            continue;
        }
        auto it = std::find_if(others.begin(), others.end(), [&](const SearchGroup &g) { return g.type == type; });
        if (it == others.end()) {
            others.append(SearchGroup{type, {}});
            it = others.end() - 1;
        }
        it->hits.append(hit);
    }
    QList<SearchGroup> out;
    for (SearchGroup &g : fixed) {
        if (!g.hits.isEmpty())
            out.append(std::move(g));
    }
    out.append(others);
    return out;
}

QString SearchDisplay::captionOf(const QString &type)
{
    if (type == kUser)
        return QStringLiteral("用户");
    if (type == kTopic)
        return QStringLiteral("话题");
    if (type == kDynamic)
        return QStringLiteral("动态");
    if (type == kRoom)
        return QStringLiteral("语音房");
    return QStringLiteral("其它");
}

bool SearchDisplay::canOpen(const SearchResultItem &hit)
{
    const QString type = typeOf(hit);
    if (type == kUser)
        return hit.refId > 0 && hit.userStatus != 1;
    if (type == kDynamic)
        return dynamicOf(hit).has_value();
    if (type == kTopic)
        return !hit.name.trimmed().isEmpty();
    // ROOM and every type not listed above never open; openBlockReason gives ROOM its own message.
    return false;
}

QString SearchDisplay::openBlockReason(const SearchResultItem &hit)
{
    if (canOpen(hit))
        return QString();
    const QString type = typeOf(hit);
    // A user hit with id 0 that is not cancelled falls through to the generic message.
    if (type == kUser && hit.userStatus == 1)
        return QStringLiteral("该用户已注销");
    if (type == kRoom)
        return QStringLiteral("PC 端暂不支持语音房");
    return QStringLiteral("暂不支持打开该结果");
}

std::optional<DynamicItem> SearchDisplay::dynamicOf(const SearchResultItem &hit)
{
    // Only an object can be parsed, so an array, a scalar or missing data gives no post.
    if (typeOf(hit) != kDynamic || !hit.data || !hit.data->is_object())
        return std::nullopt;
    try {
        return DynamicItem::fromJson(*hit.data);
    } catch (const std::exception &) {
        // A post with a wrongly typed value cannot be shown: the hit stays closed.
        return std::nullopt;
    }
}

QString SearchDisplay::titleOf(const SearchResultItem &hit)
{
    const QString name = hit.name.trimmed();
    if (!name.isEmpty())
        return name;
    const QString type = typeOf(hit);
    // Fallback titles for a blank name: user 7 gives 用户7, and post 12 gives 动态 #12.
    if (type == kUser)
        return hit.refId < 1 ? QStringLiteral("未知用户") : QStringLiteral("用户") + QString::number(hit.refId);
    if (type == kDynamic)
        return QStringLiteral("动态 #") + QString::number(hit.refId);
    if (type == kTopic)
        return QStringLiteral("话题");
    return QStringLiteral("未命名");
}

QString SearchDisplay::subtitleOf(const SearchResultItem &hit)
{
    const QString type = typeOf(hit);
    if (type == kUser) {
        if (hit.userStatus == 1)
            return QStringLiteral("已注销");
        return hit.refId > 0 ? QStringLiteral("ID：") + QString::number(hit.refId) : QString();
    }
    if (type == kDynamic) {
        const QString content = dynamicContentOf(hit);
        return content.isEmpty() ? QStringLiteral("动态") : content;
    }
    if (type == kTopic)
        return QStringLiteral("点开看该话题下的动态");
    if (type == kRoom)
        return QStringLiteral("语音房（PC 端暂不支持）");
    return QString();
}

QString SearchDisplay::dynamicContentOf(const SearchResultItem &hit)
{
    if (!hit.data || !hit.data->is_object())
        return QString();
    const QString content = JsonReader(*hit.data).text("content").trimmed();
    // Content that begins with a brace or bracket is taken as structured data rather than text and
    // is replaced by a placeholder.
    if (content.startsWith(QLatin1Char('{')) || content.startsWith(QLatin1Char('[')))
        return QStringLiteral("[媒体内容]");
    // Longer content keeps kContentUnits UTF-16 units, or one fewer when the last kept unit is a
    // high surrogate, followed by an ellipsis.
    if (content.size() <= kContentUnits)
        return content;
    // Never half a surrogate pair at the cut.
    const qsizetype n = content.at(kContentUnits - 1).isHighSurrogate() ? kContentUnits - 1 : kContentUnits;
    return content.left(n) + QStringLiteral("…");
}

} // namespace qvl
