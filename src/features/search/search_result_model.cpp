/*
 * Turns search hits into list rows. rowsOf takes the groups from SearchDisplay::group in their
 * fixed order and gives each hit a key and a section string. setHits hands those rows to the list
 * model, which then asks roleData for each role. Titles and subtitles pass through
 * TextBounds::line. The openable flag and the block reason come straight from SearchDisplay.
 */
#include "search_result_model.h"

#include "core/text_bounds.h"
#include "core/image_address.h"

namespace qvl {

SearchResultModel::SearchResultModel(QObject *parent) : ListModel(parent) {}

QList<SearchRow> SearchResultModel::rowsOf(const QList<SearchResultItem> &hits)
{
    QList<SearchRow> rows;
    for (const SearchGroup &group : SearchDisplay::group(hits)) {
        // The type and the header are joined by a line break so that headerOf can split the header
        // back out. For example, three USER hits give "USER\n用户（3）". Because the type is kept, two
        // groups of other types that are both captioned "其它" still get different sections.
        const QString section = group.type + QLatin1Char('\n') + SearchDisplay::captionOf(group.type) + QStringLiteral("（") +
                                QString::number(group.hits.size()) + QStringLiteral("）");
        for (qsizetype i = 0; i < group.hits.size(); ++i)
            rows.append(SearchRow{group.type + QLatin1Char('#') + QString::number(i), group.type, section, group.hits.at(i)});
    }
    return rows;
}

QString SearchResultModel::iconOf(const QString &type)
{
    if (type == QLatin1String("USER"))
        return QStringLiteral("person");
    if (type == QLatin1String("TOPIC"))
        return QStringLiteral("topic");
    if (type == QLatin1String("DYNAMIC"))
        return QStringLiteral("article");
    // Any type other than the three above gets the room icon, including ROOM, UNKNOWN and any
    // other type.
    return QStringLiteral("room");
}

QVariant SearchResultModel::roleData(const SearchRow &row, int role) const
{
    switch (role) {
    case TypeRole:
        return row.type;
    case SectionRole:
        return row.section;
    case TitleRole:
        return TextBounds::line(SearchDisplay::titleOf(row.hit));
    case SubtitleRole:
        return TextBounds::line(SearchDisplay::subtitleOf(row.hit));
    case AvatarRole:
        // Only user rows carry an avatar address; every other row shows its icon instead.
        return row.type == QLatin1String("USER") ? ImageAddress::loadable(row.hit.avatar) : QString();
    case IconRole:
        return iconOf(row.type);
    case OpenableRole:
        return SearchDisplay::canOpen(row.hit);
    case BlockReasonRole:
        return SearchDisplay::openBlockReason(row.hit);
    default:
        return {};
    }
}

QHash<int, QByteArray> SearchResultModel::recordRoleNames() const
{
    return {{TypeRole, QByteArrayLiteral("type")},
            {SectionRole, QByteArrayLiteral("section")},
            {TitleRole, QByteArrayLiteral("title")},
            {SubtitleRole, QByteArrayLiteral("subtitle")},
            {AvatarRole, QByteArrayLiteral("avatar")},
            {IconRole, QByteArrayLiteral("iconName")},
            {OpenableRole, QByteArrayLiteral("openable")},
            {BlockReasonRole, QByteArrayLiteral("blockReason")}};
}

} // namespace qvl
