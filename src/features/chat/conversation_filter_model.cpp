/*
 * Filters the conversation list by a case-insensitive substring of each row's name role, and maps
 * navigation keys to the conversation to select. Roles are looked up by name in the source model's
 * roleNames on each use, so the source must name its roles "name", "conversationId" and
 * "selected". conversationForKey finds the selected row among the filtered rows, lets
 * ConversationListKeys::target choose the new row and returns that row's id. countChanged follows
 * every row insertion, removal, reset and layout change.
 */
#include "features/chat/conversation_filter_model.h"

#include <algorithm>

namespace qvl {

std::optional<int> ConversationListKeys::target(int key, std::optional<int> current, int count)
{
    // An empty list has no target for any key.
    if (count <= 0)
        return std::nullopt;
    const int last = count - 1;
    int step = 0;
    switch (key) {
    case Qt::Key_Home:
        return 0;
    case Qt::Key_End:
        return last;
    case Qt::Key_Down:
        step = 1;
        break;
    case Qt::Key_Up:
        step = -1;
        break;
    case Qt::Key_PageDown:
        step = 10;
        break;
    case Qt::Key_PageUp:
        step = -10;
        break;
    default:
        return std::nullopt;
    }
    // With no current row, the downward keys start at the top and the upward keys at the bottom.
    // Example: with 25 rows and current row 20, PageDown clamps 30 to 24.
    if (!current)
        return step > 0 ? 0 : last;
    return std::clamp(*current + step, 0, last);
}

ConversationFilterModel::ConversationFilterModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    connect(this, &QAbstractItemModel::rowsInserted, this, &ConversationFilterModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &ConversationFilterModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &ConversationFilterModel::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &ConversationFilterModel::countChanged);
    // A renamed conversation may come into or go out of the filter.
    setDynamicSortFilter(true);
}

void ConversationFilterModel::setQuery(const QString &text)
{
    const QString trimmed = text.trimmed();
    // The trimmed text is compared, so a change in surrounding spaces alone does not refilter or
    // emit.
    if (trimmed == _query)
        return;
    _query = trimmed;
    _needle = trimmed.toLower();
    invalidateFilter();
    emit queryChanged();
    emit countChanged();
}

int ConversationFilterModel::roleOf(const QByteArray &name) const
{
    if (!sourceModel())
        return -1;
    // Gives -1 without a source model or when the role name is not among its roles.
    return sourceModel()->roleNames().key(name, -1);
}

bool ConversationFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // An empty needle lets every row through.
    if (_needle.isEmpty())
        return true;
    const int role = roleOf("name");
    const QString name = sourceModel()->index(sourceRow, 0, sourceParent).data(role).toString();
    return name.toLower().contains(_needle);
}

QString ConversationFilterModel::idAt(int row) const
{
    // The row is checked against the filtered rows, not the source rows.
    if (row < 0 || row >= rowCount())
        return {};
    return index(row, 0).data(roleOf("conversationId")).toString();
}

int ConversationFilterModel::rowOf(const QString &conversationId) const
{
    if (conversationId.isEmpty())
        return -1;
    const int role = roleOf("conversationId");
    // This is a linear scan of the filtered rows; an id that is filtered out, or empty, gives -1.
    for (int row = 0; row < rowCount(); ++row)
        if (index(row, 0).data(role).toString() == conversationId)
            return row;
    return -1;
}

int ConversationFilterModel::selectedRow() const
{
    const int role = roleOf("selected");
    for (int row = 0; row < rowCount(); ++row)
        if (index(row, 0).data(role).toBool())
            return row;
    return -1;
}

QString ConversationFilterModel::conversationForKey(int key, bool autoRepeat) const
{
    // An auto-repeated key gives no id, so holding a key moves the selection one step only.
    if (autoRepeat)
        return {};
    const int current = selectedRow();
    const std::optional<int> row =
        ConversationListKeys::target(key, current < 0 ? std::nullopt : std::optional<int>(current), rowCount());
    return row ? idAt(*row) : QString();
}

} // namespace qvl
