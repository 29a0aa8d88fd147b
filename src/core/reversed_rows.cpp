/*
 * Presents a flat source model with its rows in reverse order, so row r here is source row count -
 * 1 - r. setSource rewires the source's change signals into matching signals here, translating
 * each row range through that formula; moves and layout changes become full resets. The
 * connections are kept in _connections, so switching to a new source, or to none, drops them
 * before the base class changes models. A source that is destroyed resets this model to empty.
 */
#include "core/reversed_rows.h"

namespace qvl {

void ReversedRows::setSource(QAbstractItemModel *source)
{
    if (source == sourceModel())
        return;
    // The whole switch happens inside one reset, so views see the old rows go and the new ones
    // appear in a single step.
    beginResetModel();
    for (const auto &c : std::as_const(_connections))
        disconnect(c);
    _connections.clear();
    // Before the base's own: a source that goes away is announced as a reset to an empty list.
    if (source)
        _connections << connect(source, &QObject::destroyed, this, [this] { setSource(nullptr); });
    QAbstractProxyModel::setSourceModel(source);
    if (source) {
        const auto count = [source] { return source->rowCount(); };
        _connections << connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
                                [this, count](const QModelIndex &parent, int first, int last) {
                                    if (parent.isValid())
                                        return;
                                    // Before the source's first row lands: the rows from first on are the
                                    // count - first rows at the top here, and the new ones come after them.
                                    const int at = count() - first;
                                    // With five source rows, appending two (first 5, last 6) gives
                                    // at 0, so they arrive as rows 0 and 1 here. Prepending two
                                    // (first 0, last 1) puts them at rows 5 and 6.
                                    beginInsertRows({}, at, at + (last - first));
                                });
        _connections << connect(source, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &parent) {
            if (!parent.isValid())
                endInsertRows();
        });
        _connections << connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                                [this, count](const QModelIndex &parent, int first, int last) {
                                    if (parent.isValid())
                                        return;
                                    const int n = count();
                                    // The count is read before the removal, so the range still
                                    // matches the current rows. With five rows, removing source
                                    // rows 3 to 4 removes rows 0 to 1 here.
                                    beginRemoveRows({}, n - 1 - last, n - 1 - first);
                                });
        _connections << connect(source, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &parent) {
            if (!parent.isValid())
                endRemoveRows();
        });
        _connections << connect(source, &QAbstractItemModel::dataChanged, this,
                                [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
                                    if (topLeft.parent().isValid())
                                        return;
                                    // Reversal swaps the ends of the range: the source's
                                    // bottom-right row is the smaller row here, so it becomes the
                                    // top-left.
                                    emit dataChanged(index(rowOf(bottomRight.row()), 0), index(rowOf(topLeft.row()), 0), roles);
                                });
        _connections << connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        _connections << connect(source, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
        // A moved or re-laid-out source is shown afresh: the flat lists here never move rows.
        _connections << connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { beginResetModel(); });
        _connections << connect(source, &QAbstractItemModel::layoutChanged, this, [this] { endResetModel(); });
        _connections << connect(source, &QAbstractItemModel::rowsAboutToBeMoved, this, [this] { beginResetModel(); });
        _connections << connect(source, &QAbstractItemModel::rowsMoved, this, [this] { endResetModel(); });
    }
    endResetModel();
    emit sourceChanged();
}

// Reversal is its own inverse, so this and rowOf share one formula. With five rows, 0 maps to 4
// and 4 maps to 0.
int ReversedRows::sourceRow(int row) const
{
    const int n = rowCount();
    return row >= 0 && row < n ? n - 1 - row : -1;
}

int ReversedRows::rowOf(int sourceRow) const
{
    const int n = rowCount();
    return sourceRow >= 0 && sourceRow < n ? n - 1 - sourceRow : -1;
}

QModelIndex ReversedRows::index(int row, int column, const QModelIndex &parent) const
{
    // Only top-level indexes in column 0 exist, so children or extra columns of the source are
    // never exposed.
    if (parent.isValid() || column != 0 || row < 0 || row >= rowCount())
        return {};
    return createIndex(row, 0);
}

QModelIndex ReversedRows::parent(const QModelIndex &) const { return {}; }

int ReversedRows::rowCount(const QModelIndex &parent) const
{
    // The row count is read straight from the source's top level, so there is no copy to keep in
    // step.
    return parent.isValid() || !sourceModel() ? 0 : sourceModel()->rowCount();
}

int ReversedRows::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 1; }

QModelIndex ReversedRows::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid() || !sourceModel())
        return {};
    return sourceModel()->index(sourceRow(proxyIndex.row()), 0);
}

QModelIndex ReversedRows::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.parent().isValid())
        return {};
    return index(rowOf(sourceIndex.row()), 0);
}

} // namespace qvl
