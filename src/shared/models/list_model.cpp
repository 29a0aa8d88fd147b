#include "list_model.h"

#include <QMetaObject>

#include <algorithm>

namespace qvl {

ListModelBase::ListModelBase(QObject *parent) : QAbstractListModel(parent) {}

void ListModelBase::setLoading(bool loading)
{
    if (loading == _loading)
        return;
    _loading = loading;
    emit loadingChanged();
}

void ListModelBase::setHasMore(bool hasMore)
{
    if (hasMore == _hasMore)
        return;
    _hasMore = hasMore;
    emit hasMoreChanged();
}

bool ListModelBase::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && _hasMore && !_loading;
}

void ListModelBase::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    setLoading(true);
    startFetch();
}

void ListModelBase::finishFetch(bool hasMore)
{
    setHasMore(hasMore);
    setLoading(false);
}

QHash<int, QByteArray> ListModelBase::roleNames() const
{
    QHash<int, QByteArray> names = recordRoleNames();
    names.insert(KeyRole, QByteArrayLiteral("key"));
    return names;
}

void ListModelBase::markChanged(int row, const QList<int> &roles)
{
    if (roles.isEmpty()) {
        _allRoles.insert(row);
        _pending.remove(row);
    } else if (!_allRoles.contains(row)) {
        QSet<int> &set = _pending[row];
        for (int role : roles)
            set.insert(role);
    }
    scheduleFlush();
}

void ListModelBase::shiftPending(int from, int by)
{
    if (_pending.isEmpty() && _allRoles.isEmpty())
        return;
    QHash<int, QSet<int>> pending;
    for (auto it = _pending.cbegin(); it != _pending.cend(); ++it)
        pending.insert(it.key() >= from ? it.key() + by : it.key(), it.value());
    QSet<int> all;
    for (int row : std::as_const(_allRoles))
        all.insert(row >= from ? row + by : row);
    _pending = std::move(pending);
    _allRoles = std::move(all);
}

void ListModelBase::dropPending(int row)
{
    _pending.remove(row);
    _allRoles.remove(row);
}

void ListModelBase::clearPending()
{
    _pending.clear();
    _allRoles.clear();
}

void ListModelBase::scheduleFlush()
{
    if (_flushQueued)
        return;
    _flushQueued = true;
    QMetaObject::invokeMethod(this, &ListModelBase::flushQueued, Qt::QueuedConnection);
}

void ListModelBase::flushQueued()
{
    _flushQueued = false;
    flushChanges();
}

void ListModelBase::flushChanges()
{
    if (_pending.isEmpty() && _allRoles.isEmpty())
        return;
    const QHash<int, QSet<int>> pending = std::exchange(_pending, {});
    const QSet<int> all = std::exchange(_allRoles, {});
    QList<int> changed(all.cbegin(), all.cend());
    for (auto it = pending.cbegin(); it != pending.cend(); ++it)
        changed.append(it.key());
    std::sort(changed.begin(), changed.end());
    const int rows = rowCount();
    for (int row : std::as_const(changed)) {
        if (row >= rows)
            continue;
        if (all.contains(row)) {
            emit dataChanged(index(row), index(row));
            continue;
        }
        const QSet<int> &set = pending[row];
        QList<int> roles(set.cbegin(), set.cend());
        std::sort(roles.begin(), roles.end());
        emit dataChanged(index(row), index(row), roles);
    }
}

} // namespace qvl
