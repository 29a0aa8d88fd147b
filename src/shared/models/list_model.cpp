#include "list_model.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <coroutine>
#include <memory>

namespace qvl {

namespace {
// Resumes the awaiting coroutine in a later turn, after the model's next change of loading or its end.
// Both connections go at the first call, so a second change in the same turn resumes nothing twice (a
// queued signal awaiter would be woken again after its frame has moved on).
struct NextLoadingChange {
    ListModelBase *model;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting) const
    {
        struct Wait {
            QMetaObject::Connection changed;
            QMetaObject::Connection gone;
            bool woken = false;
        };
        auto wait = std::make_shared<Wait>();
        const auto wake = [wait, awaiting] {
            if (wait->woken)
                return;
            wait->woken = true;
            QObject::disconnect(wait->changed);
            QObject::disconnect(wait->gone);
            QMetaObject::invokeMethod(QCoreApplication::instance(), [awaiting] { awaiting.resume(); },
                                      Qt::QueuedConnection);
        };
        wait->changed = QObject::connect(model, &ListModelBase::loadingChanged, wake);
        wait->gone = QObject::connect(model, &QObject::destroyed, wake);
    }
    void await_resume() const noexcept {}
};
} // namespace

ListModelBase::ListModelBase(QObject *parent) : QAbstractListModel(parent) {}

void ListModelBase::setFetching(Fetching fetching)
{
    if (fetching == _fetching)
        return;
    _fetching = fetching;
    emit loadingChanged();
}

void ListModelBase::setHasMore(bool hasMore)
{
    if (hasMore == _hasMore)
        return;
    _hasMore = hasMore;
    emit hasMoreChanged();
}

void ListModelBase::setError(const QString &error)
{
    if (error == _error)
        return;
    _error = error;
    emit errorChanged();
}

bool ListModelBase::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && _hasMore && !loading() && !_fetchesHeld && !_failed;
}

void ListModelBase::loadMore()
{
    _failed = false;
    fetchMore({});
}

void ListModelBase::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        askPage(_pages + 1);
}

void ListModelBase::reload()
{
    if (_reloadDuringFetch == ReloadDuringFetch::AwaitFirstPage) {
        if (_fetching == Fetching::First)
            return; // a first page is on its way, or follows one: it answers this ask too
        if (_firstPagesOut > 0) {
            // A dropped first page is still out: this one is asked for once its answer is in; a further
            // page on its way is dropped meanwhile.
            ++_ticket;
            _failed = false;
            _firstPageQueued = true;
            setFetching(Fetching::First);
            return;
        }
    }
    askPage(1);
}

QCoro::Task<void> ListModelBase::untilSettled()
{
    QPointer<ListModelBase> self(this);
    while (self && loading())
        co_await NextLoadingChange{this};
}

void ListModelBase::askPage(int page)
{
    const quint64 ticket = ++_ticket;
    _failed = false;
    _firstPageQueued = false;
    if (page == 1) {
        ++_firstPagesOut;
        setError(QString());
        // A first page asked for over no rows: more may come. Over pages already shown (a refresh), what
        // they said holds until the answer: a refresh that fails shows no "加载更多" that was not there.
        if (rowCount() == 0)
            setHasMore(true);
    }
    setFetching(page == 1 ? Fetching::First : Fetching::Further);
    startPage(page, ticket);
}

void ListModelBase::finishPage(int page, bool failed, int added, bool hasMore, const QString &error)
{
    ++_ticket; // the page is in: nothing else is awaited
    if (failed) {
        _failed = true;
        if (!error.isEmpty())
            setError(error);
        setFetching(Fetching::None);
        return;
    }
    setError(QString());
    if (page == 1) {
        _pages = 1;
        setHasMore(hasMore);
    } else if (added == 0) {
        setHasMore(false); // nothing new: the pages went round
    } else {
        _pages = page;
        setHasMore(hasMore);
    }
    emit pageLoaded(page);
    setFetching(Fetching::None);
}

void ListModelBase::restartPaging(int pages, bool hasMore, bool keepError)
{
    ++_ticket;
    _failed = false;
    _firstPageQueued = false;
    _pages = std::max(pages, 0);
    if (!keepError)
        setError(QString());
    setHasMore(hasMore);
    setFetching(Fetching::None);
}

void ListModelBase::fetchEnded(int page)
{
    if (page == 1 && _firstPagesOut > 0)
        --_firstPagesOut;
    if (_firstPageQueued && _firstPagesOut == 0)
        askPage(1);
}

QHash<int, QByteArray> ListModelBase::roleNames() const
{
    QHash<int, QByteArray> names = recordRoleNames();
    names.insert(KeyRole, QByteArrayLiteral("key"));
    return names;
}

namespace {
// Up to this many pending rows are searched one by one; past it they are looked up by row.
constexpr size_t kSearchedChanges = 8;
} // namespace

qsizetype ListModelBase::pendingAt(int row)
{
    if (_changes.size() > kSearchedChanges)
        return _changeAt.value(row, -1);
    for (size_t i = _changes.size(); i-- > 0;)
        if (_changes[i].row == row)
            return qsizetype(i);
    return -1;
}

void ListModelBase::reindexPending()
{
    _changeAt.clear();
    if (_changes.size() <= kSearchedChanges)
        return;
    _changeAt.reserve(qsizetype(_changes.size()));
    for (size_t i = 0; i < _changes.size(); ++i)
        _changeAt.insert(_changes[i].row, qsizetype(i));
}

void ListModelBase::markChanged(int row, const QList<int> &roles)
{
    // A burst on one row (a message acknowledged, then read) finds the row's change last, already of
    // every role and its flush queued: nothing to add.
    if (!_changes.empty() && _changes.back().row == row && _changes.back().allRoles && _flushQueued)
        return;
    const qsizetype at = pendingAt(row);
    if (at < 0) {
        _changes.push_back({row, roles.isEmpty(), roles});
        if (_changes.size() == kSearchedChanges + 1)
            reindexPending();
        else if (_changes.size() > kSearchedChanges + 1)
            _changeAt.insert(row, qsizetype(_changes.size() - 1));
    } else {
        PendingChange &change = _changes[size_t(at)];
        if (change.allRoles) {
            // every role already
        } else if (roles.isEmpty()) {
            change.allRoles = true;
            change.roles.clear();
        } else {
            for (int role : roles)
                if (!change.roles.contains(role))
                    change.roles.append(role);
        }
    }
    scheduleFlush();
}

void ListModelBase::shiftPending(int from, int by)
{
    if (_changes.empty())
        return;
    for (PendingChange &change : _changes)
        if (change.row >= from)
            change.row += by;
    reindexPending();
}

void ListModelBase::dropPending(int row)
{
    const qsizetype at = pendingAt(row);
    if (at < 0)
        return;
    if (size_t(at) + 1 != _changes.size())
        _changes[size_t(at)] = std::move(_changes.back());
    _changes.pop_back();
    reindexPending();
}

void ListModelBase::clearPending()
{
    _changes.clear();
    _changeAt.clear();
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
    if (_changes.empty())
        return;
    // Taken out first: a receiver of dataChanged may change rows again, for the next flush.
    std::vector<PendingChange> changes;
    changes.swap(_changes);
    if (!_changeAt.isEmpty())
        _changeAt.clear();
    if (changes.size() > 1)
        std::sort(changes.begin(), changes.end(),
                  [](const PendingChange &a, const PendingChange &b) { return a.row < b.row; });
    const int rows = rowCount();
    for (PendingChange &change : changes) {
        if (change.row >= rows)
            continue;
        const QModelIndex at = createIndex(change.row, 0); // a row of this list: what index() gives
        if (change.allRoles) {
            emit dataChanged(at, at);
            continue;
        }
        if (!std::is_sorted(change.roles.cbegin(), change.roles.cend()))
            std::sort(change.roles.begin(), change.roles.end());
        emit dataChanged(at, at, change.roles);
    }
    // The room stays for the next turn's changes.
    changes.clear();
    if (_changes.empty())
        _changes.swap(changes);
}

} // namespace qvl
