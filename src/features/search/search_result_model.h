// The hits of the global search as the dialog lists them: grouped by type in the fixed group order, each
// row with its group's header, its title and subtitle, and whether it opens. The search answers at once
// and has no further pages.
#pragma once

#include "features/search/search_display.h"
#include "shared/models/list_model.h"

#include <qqmlintegration.h>

namespace qvl {

struct SearchRow {
    QString key;     // the group's type and the position in the group: unique even for repeated hits
    QString type;    // SearchDisplay::typeOf
    QString section; // the group's type, a line break and its header (caption and count, "用户（3）"): two
                     // groups of other types may share a header but never a section
    SearchResultItem hit;
};

class SearchResultModel : public ListModel<SearchRow, QString> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the search controller")
public:
    enum Role {
        TypeRole = FirstRecordRole,
        SectionRole,
        TitleRole,
        SubtitleRole,
        AvatarRole,
        IconRole,
        OpenableRole,
        BlockReasonRole,
    };
    Q_ENUM(Role)

    explicit SearchResultModel(QObject *parent = nullptr);

    // The rows of the hits, in the order of SearchDisplay::group.
    static QList<SearchRow> rowsOf(const QList<SearchResultItem> &hits);
    // The leading icon of a hit that is not a user: "topic", "article", "room".
    static QString iconOf(const QString &type);
    void setHits(const QList<SearchResultItem> &hits) { replaceRows(rowsOf(hits)); }
    // The header text of a section value.
    Q_INVOKABLE static QString headerOf(const QString &section) { return section.section(QLatin1Char('\n'), 1); }

protected:
    QString keyOf(const SearchRow &row) const override { return row.key; }
    QVariant roleData(const SearchRow &row, int role) const override;
    QHash<int, QByteArray> recordRoleNames() const override;
};

} // namespace qvl
