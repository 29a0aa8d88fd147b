// The one list model of the client: rows are value records, each with a unique key.
//
// ListModelBase holds what does not depend on the record type (loading, hasMore, the paging error, the
// coalescing of row changes); ListModel<Record, Key> holds the rows, the key -> row index and the paging.
// A list of the client derives from ListModel, names its roles and says how a record answers each of
// them:
//
//     class ConversationListModel : public ListModel<ImConversation, QString> {
//         Q_OBJECT
//         QML_ELEMENT
//     public:
//         enum Role { TitleRole = FirstRecordRole, UnreadRole };
//     protected:
//         QString keyOf(const ImConversation &c) const override { return c.id; }
//         QVariant roleData(const ImConversation &c, int role) const override;
//         QHash<int, QByteArray> recordRoleNames() const override;
//     };
//
// Paging: the list's owner gives it, once, the fetcher of a page (setPageFetcher: page 1 is the first);
// the list asks it for the next page when a view nears the end (fetchMore) or the owner asks (loadMore),
// never while a page is on its way, and for the first page again on reload(). The first page replaces
// the rows, a further one appends the records whose keys are new; a page that adds nothing ends the
// paging. A failed page keeps the rows and sets the error. resetPages() drops a page still on its way:
// its answer, when it comes, changes nothing. What reload() does with a page on its way is the owner's
// choice (setReloadDuringFetch): drop it and ask at once, or let a first page on its way answer.
//
// Insertions and removals are signalled at once, with the smallest insert or remove; an update changes the
// row at once but its dataChanged waits for the next turn of the event loop, so a burst of updates to one
// row (unread, pin, presence) redraws it once, with the union of the roles changed. A reset is signalled
// only by resetRows() (and resetPages(), which uses it). A list shown anew with rows it mostly had (a
// filter's keystroke, a refreshed list, a reload's first page) takes them with replaceRows(): removals
// and insertions, so a view keeps the items of the rows it shows before and after.
//
// A list may keep some keys out of the index (keptAside): the few short-lived rows it has at a time, such
// as local ids waiting for the server's. Their rows are held in a short list and searched one by one, so
// such a row costs no probe of a long list's index when it comes, takes its lasting key or goes.
#pragma once

#include "shared/models/row_index.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <concepts>
#include <iterator>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include <QCoro/QCoroTask>

namespace qvl {

// One page of a list, as its fetcher answers.
template <class Record> struct ListPage {
    QList<Record> rows;
    // A further page may exist.
    bool hasMore = false;
    // The page could not be had: the rows and hasMore stay as they are.
    bool failed = false;
    // A failure's text, for the list's error; "" leaves the error as it is (a failure only logged).
    QString error;

    static ListPage of(QList<Record> rows, bool hasMore)
    {
        ListPage page;
        page.rows = std::move(rows);
        page.hasMore = hasMore;
        return page;
    }
    static ListPage failure(QString error = {})
    {
        ListPage page;
        page.failed = true;
        page.error = std::move(error);
        return page;
    }
};

class ListModelBase : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // A page is on its way (the first or a further one).
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // A further page is on its way.
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY loadingChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY hasMoreChanged)
    // Why the last page failed; cleared when a page comes, the first page is asked for again, or the
    // rows are reset.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
public:
    // The role that answers each row's key (an integer key as its decimal text); a list's own roles start
    // at FirstRecordRole.
    static constexpr int KeyRole = Qt::UserRole;
    static constexpr int FirstRecordRole = Qt::UserRole + 1;

    explicit ListModelBase(QObject *parent = nullptr);

    int count() const { return rowCount(); }
    bool loading() const { return _fetching != Fetching::None; }
    bool loadingMore() const { return _fetching == Fetching::Further; }
    bool loadingFirstPage() const { return _fetching == Fetching::First; }
    bool hasMore() const { return _hasMore; }
    QString error() const { return _error; }
    // The pages the rows hold: the next further page is this plus one.
    int pagesLoaded() const { return _pages; }

    // Paging: a view asks for more when it nears the end; the next page is fetched unless one is already
    // on its way or there is nothing more.
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    // The same, for views and controllers that page by hand.
    // The owner's ask for the next page; after a failed page only this (or reload) asks again.
    Q_INVOKABLE void loadMore();
    // Fetches the first page again: the rows stay until it comes, then replace them; hasMore keeps what their
    // pages said meanwhile and after a failure (true over no rows). A page on its way: setReloadDuringFetch.
    Q_INVOKABLE void reload();

    // What reload() does while a page is on its way.
    enum class ReloadDuringFetch {
        // The page on its way is dropped and the first page is asked for at once: the newest ask wins.
        Restart,
        // A first page on its way is the one asked for: nothing more is asked, its answer is shown. When
        // the list was reset while a first page was on its way (another list shown, a new session), the
        // first page is asked for once that one's answer is in (and dropped); loading shows meanwhile. A
        // further page on its way is dropped and the first page asked for at once.
        AwaitFirstPage,
    };
    void setReloadDuringFetch(ReloadDuringFetch mode) { _reloadDuringFetch = mode; }
    // Completes once no page is on its way (at once when none is).
    QCoro::Task<void> untilSettled();

    QHash<int, QByteArray> roleNames() const final;

    // Emits the row changes still waiting for the next turn now (tests, and before a structural change
    // that needs them out first). The turn's own flush, already queued, then finds nothing; changes made
    // before it runs join it rather than queueing another.
    void flushChanges();

signals:
    void countChanged();
    void loadingChanged();
    void hasMoreChanged();
    void errorChanged();
    // A page joined the rows (page 1: it replaced them); emitted before loading goes off.
    void pageLoaded(int page);

protected:
    // Fetches the page and hands it to finishPage() unless the page was dropped meanwhile.
    virtual void startPage(int page, quint64 ticket) = 0;
    // Whether the page of that ticket is still the one awaited.
    bool awaited(quint64 ticket) const { return ticket == _ticket; }
    // Ends the awaited page: a failure sets the error (when it names one); a page that came clears it, and
    // a first page sets hasMore; a further page that added no row ends the paging, else it counts and
    // sets hasMore.
    void finishPage(int page, bool failed, int added, bool hasMore, const QString &error);
    // Drops a page on its way; loading goes off, the error is cleared (unless keepError), and paging goes
    // on after `pages`.
    void restartPaging(int pages, bool hasMore, bool keepError = false);
    // A fetch ended, whether its page was awaited or dropped (called after finishPage for an awaited one).
    void fetchEnded(int page);
    // While held, canFetchMore() is false.
    void holdFetches(bool hold) { _fetchesHeld = hold; }
    virtual QHash<int, QByteArray> recordRoleNames() const = 0;

    // A row changed in these roles (empty: every role); its dataChanged goes out in the next turn.
    void markChanged(int row, const QList<int> &roles);
    // Rows from `from` on moved by `by` (an insertion or removal): their pending changes move with them.
    void shiftPending(int from, int by);
    // The row is gone: its pending change with it.
    void dropPending(int row);
    void clearPending();

private:
    enum class Fetching { None, First, Further };
    void askPage(int page);
    void setFetching(Fetching fetching);
    void setHasMore(bool hasMore);
    void setError(const QString &error);
    void scheduleFlush();
    void flushQueued();

    Fetching _fetching = Fetching::None;
    ReloadDuringFetch _reloadDuringFetch = ReloadDuringFetch::Restart;
    // First pages asked for whose fetch has not ended, dropped ones included.
    int _firstPagesOut = 0;
    // A first page to ask for once no first page is out (AwaitFirstPage after a reset).
    bool _firstPageQueued = false;
    bool _hasMore = false;
    QString _error;
    int _pages = 0;
    bool _fetchesHeld = false;
    // The last page failed: a view nearing the end does not ask again by itself (it would ask a failing
    // server over and over); the owner's loadMore() or reload() does.
    bool _failed = false;
    // Grows with every page asked for and every reset: only the newest page is taken.
    quint64 _ticket = 0;
    bool _flushQueued = false;
    // The rows changed since the last flush, in no order, each once: with the roles changed, or all of them.
    struct PendingChange {
        int row;
        bool allRoles;
        QList<int> roles;
    };
    qsizetype pendingAt(int row);
    void reindexPending();
    std::vector<PendingChange> _changes;
    // Row -> place in _changes, kept only once there are more than a few (a short list is searched).
    QHash<int, qsizetype> _changeAt;
};

template <class Record, class Key> class ListModel : public ListModelBase {
public:
    using ListModelBase::ListModelBase;
    using Page = ListPage<Record>;
    using PageFetcher = std::function<QCoro::Task<Page>(int page)>;

    // Given once by the list's owner: fetches a page (1 is the first). A list has nothing to fetch until
    // its owner asks for the first page (reload) or resets it with more to come (resetPages).
    void setPageFetcher(PageFetcher fetcher) { _fetcher = std::move(fetcher); }

    // Replaces the rows by ones held elsewhere (a list seen before), or by none, without a fetch: a page
    // on its way is dropped, loading goes off, the error is cleared, and paging goes on after `pages`
    // pages while hasMore.
    void resetPages(QList<Record> records = {}, int pages = 0, bool hasMore = true)
    {
        restartPaging(pages, hasMore);
        resetHeld(std::move(records));
    }
    // resetPages() for rows kept from an earlier showing (a cached list brought back), where the error
    // stays as it is: it names the owner's last failed load, whichever list that was.
    void restorePages(QList<Record> records, int pages, bool hasMore)
    {
        restartPaging(pages, hasMore, true);
        resetHeld(std::move(records));
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(_rows.size() - _gap);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const Record &record = rowRecord(index.row());
        if (role == KeyRole) {
            // An integer key goes out as its decimal text: QML would read a 64-bit one as a JS number,
            // exact only up to 2^53.
            if constexpr (std::is_integral_v<Key>)
                return QString::number(keyOf(record));
            else
                return QVariant::fromValue(keyOf(record));
        }
        return roleData(record, role);
    }

    // The rows (not while replaceRows() signals its changes: read them through at() there).
    const std::vector<Record> &rows() const { return _rows; }
    // Room for that many rows without another allocation (a list about to grow by a known amount).
    void reserveRows(int count)
    {
        _rows.reserve(size_t(std::max(count, 0)));
        _index.reserve(count);
    }
    const Record &at(int row) const { return rowRecord(row); }
    // The row of the key, or -1.
    int rowOf(const Key &key) const { return keptAside(key) ? asideRowOf(key) : _index.find(key, holding(key)); }
    bool contains(const Key &key) const { return rowOf(key) >= 0; }
    const Record *find(const Key &key) const
    {
        const int row = rowOf(key);
        return row < 0 ? nullptr : &_rows[size_t(row)];
    }

    // Replaces every row (the one reset). A key given twice keeps the first position and the last record.
    void resetRows(QList<Record> records)
    {
        beginResetModel();
        dropAllRows();
        _rows.reserve(size_t(records.size()));
        for (Record &r : records) {
            const int row = int(_rows.size());
            _rows.push_back(std::move(r));
            if (const int known = withKeyOf(_rows.back(), [&](const Key &key) { return claim(key, row); }); known >= 0) {
                _rows[size_t(known)] = std::move(_rows.back());
                _rows.pop_back();
            }
        }
        endResetModel();
        emit countChanged();
    }

    // Replaces every row by these through removals and insertions, not a reset: the rows whose keys are in
    // both stay rows (updated when their records changed), so a view keeps their items and makes items
    // only for the rows that come. Rows that keep their order stay; of rows put in another order, the
    // fewest move (a removal and an insertion each). Neighbouring rows go and come in one signal. A key
    // given twice keeps the first position and the last record. The count is signalled once, at the end.
    void replaceRows(QList<Record> records)
    {
        flushChanges(); // pending changes name rows as they are now
        const int before = int(_rows.size());
        // Each wanted record, once per key, with the row it has now (-1: it comes).
        std::vector<int> oldRow;
        oldRow.reserve(size_t(records.size()));
        std::vector<qsizetype> wantedOf(size_t(before), -1); // old row -> its place among the wanted
        QHash<Key, qsizetype> fresh;                         // the wanted keys that come
        qsizetype n = 0;
        Record *data = records.data();
        for (qsizetype i = 0; i < records.size(); ++i) {
            const int known = withKeyOf(data[i], [&](const Key &key) { return rowOf(key); });
            qsizetype place = -1;
            if (known >= 0) {
                place = wantedOf[size_t(known)];
                if (place < 0)
                    wantedOf[size_t(known)] = n;
            } else {
                const Key key = keyOf(data[i]);
                if (auto it = fresh.constFind(key); it != fresh.constEnd())
                    place = *it;
                else
                    fresh.insert(key, n);
            }
            if (place >= 0) {
                data[place] = std::move(data[i]);
                continue;
            }
            if (i != n)
                data[n] = std::move(data[i]);
            oldRow.push_back(known);
            ++n;
        }
        records.resize(n);
        // The rows that stay: the longest run of them in their old order (all of them, for a filter).
        std::vector<bool> stays(size_t(before), false);
        for (const int row : keptInOrder(oldRow))
            stays[size_t(row)] = true;

        // Removals, top down: the rows that stay move up over a gap of the removed ones, which the view
        // sees closed at every signal (rowRecord() reads across it).
        _gapAt = 0;
        _gap = 0;
        for (int r = 0; r < before;) {
            if (stays[size_t(r)]) {
                if (_gap > 0)
                    _rows[size_t(_gapAt)] = std::move(_rows[size_t(r)]);
                ++_gapAt;
                ++r;
                continue;
            }
            int end = r;
            while (end < before && !stays[size_t(end)])
                ++end;
            const int m = end - r;
            beginRemoveRows({}, _gapAt, _gapAt + m - 1);
            for (int k = r; k < end; ++k)
                _rows[size_t(k)] = Record{};
            _gap += m;
            for (int k = 0; k < m; ++k)
                afterRowRemoved(_gapAt);
            endRemoveRows();
            r = end;
        }
        _rows.resize(size_t(_gapAt));
        _gapAt = 0;
        _gap = 0;

        // Insertions, top down: the rows that stay wait at the end behind a gap as wide as the rows that
        // come, which fill it where they belong.
        const int kept = int(_rows.size());
        _rows.resize(size_t(n));
        std::move_backward(_rows.begin(), _rows.begin() + kept, _rows.end());
        _gap = int(n) - kept;
        std::vector<int> updated;
        for (qsizetype i = 0; i < n;) {
            const int old = oldRow[size_t(i)];
            if (old >= 0 && stays[size_t(old)]) {
                Record &row = _rows[size_t(_gapAt)];
                if (_gap > 0)
                    row = std::move(_rows[size_t(_gapAt + _gap)]);
                if (!sameRecord(row, data[i])) {
                    row = std::move(data[i]);
                    updated.push_back(_gapAt);
                }
                ++_gapAt;
                ++i;
                continue;
            }
            qsizetype end = i;
            while (end < n && !(oldRow[size_t(end)] >= 0 && stays[size_t(oldRow[size_t(end)])]))
                ++end;
            const int m = int(end - i);
            const int at = _gapAt;
            beginInsertRows({}, at, at + m - 1);
            for (qsizetype k = i; k < end; ++k)
                _rows[size_t(_gapAt++)] = std::move(data[k]);
            _gap -= m;
            afterRowsInserted(at, m);
            endInsertRows();
            i = end;
        }
        _gapAt = 0;
        _gap = 0;

        // The index, anew over the final rows; then the rows that stayed with other records redraw.
        _index.clear();
        _aside.clear();
        _index.reserve(int(n));
        for (int row = 0; row < int(n); ++row)
            withKeyOf(_rows[size_t(row)], [&](const Key &key) { return claim(key, row); });
        for (const int row : updated)
            markChanged(row, {});
        if (int(n) != before)
            emit countChanged();
    }

    // Removes every row as one removal, not a reset: a view lets go of its rows' items as removed rows, so
    // a view that reuses items keeps them for the rows that come next.
    void removeAllRows()
    {
        if (_rows.empty())
            return;
        beginRemoveRows({}, 0, int(_rows.size()) - 1);
        dropAllRows();
        endRemoveRows();
        emit countChanged();
    }

    // Adds rows at the end; a record whose key is already a row updates that row instead.
    void appendRows(QList<Record> records) { insertRows(int(_rows.size()), std::move(records)); }
    // Adds rows at the start (older history above), in the given order; known keys update their rows.
    void prependRows(QList<Record> records) { insertRows(0, std::move(records)); }

    // Inserts rows before `row` (0 to count()); known keys update their rows.
    void insertRows(int row, QList<Record> records)
    {
        row = std::clamp(row, 0, int(_rows.size()));
        // The new records are gathered at the front of the list itself (no second buffer); a key given
        // twice keeps its first place and its last record.
        qsizetype n = 0;
        QHash<Key, qsizetype> freshIndex;
        const bool several = records.size() > 1;
        Record *data = records.data();
        for (qsizetype i = 0; i < records.size(); ++i) {
            Record &r = data[i];
            const Key key = keyOf(r);
            if (const int known = rowOf(key); known >= 0) {
                replace(known, std::move(r), {});
                continue;
            }
            if (several) {
                if (auto it = freshIndex.constFind(key); it != freshIndex.constEnd()) {
                    data[*it] = std::move(r);
                    continue;
                }
                freshIndex.insert(key, n);
            }
            if (i != n)
                data[n] = std::move(r);
            ++n;
        }
        if (n == 0)
            return;
        beginInsertRows({}, row, row + int(n) - 1);
        _rows.insert(_rows.begin() + row, std::make_move_iterator(data), std::make_move_iterator(data + n));
        shiftPending(row, int(n));
        indexInserted(row, int(n));
        endInsertRows();
        emit countChanged();
    }
    // One record before `row`; a known key updates its row instead.
    void insertRow(int row, Record record)
    {
        const Key key = keyOf(record);
        if (const int known = rowOf(key); known >= 0) {
            replace(known, std::move(record), {});
            return;
        }
        row = std::clamp(row, 0, int(_rows.size()));
        beginInsertRows({}, row, row);
        _rows.insert(_rows.begin() + row, std::move(record));
        shiftPending(row, 1);
        indexInserted(row, 1);
        endInsertRows();
        emit countChanged();
    }
    void appendRow(Record record) { insertRow(int(_rows.size()), std::move(record)); }
    // Adds the record at the end unless its key is a row already: then nothing changes and it is false.
    bool appendNewRow(Record record) { return appendNew(std::move(record)); }

    // Replaces the record of the key; roles names what changed (empty: every role). False for an unknown
    // key, or when the record would change its key.
    bool updateRow(const Key &key, Record record, const QList<int> &roles = {})
    {
        const int row = rowOf(key);
        if (row < 0 || !(keyOf(record) == key))
            return false;
        replace(row, std::move(record), roles);
        return true;
    }
    // Changes the record of the key in place; the key must stay as it is.
    template <class F>
        requires std::invocable<F, Record &>
    bool updateRow(const Key &key, F &&change, const QList<int> &roles = {})
    {
        const int row = rowOf(key);
        if (row < 0)
            return false;
        Record copy = _rows[size_t(row)];
        std::forward<F>(change)(copy);
        if (!(keyOf(copy) == key))
            return false;
        replace(row, std::move(copy), roles);
        return true;
    }

    // Replaces the record of the key by one with another key, in the same row (a local id confirmed by the
    // server's). False for an unknown key, or when the new key is already another row's.
    bool rekeyRow(const Key &key, Record record, const QList<int> &roles = {})
    {
        const int row = rowOf(key);
        return row >= 0 && rekeyAt(row, std::move(record), roles);
    }

    // Removes the row of the key; false when there is none.
    bool removeRow(const Key &key)
    {
        const int row = rowOf(key);
        if (row < 0)
            return false;
        beginRemoveRows({}, row, row);
        if (keptAside(key))
            dropAside(asidePlaceOf(row));
        else
            _index.remove(key, holding(key));
        _rows.erase(_rows.begin() + row); // key may be the removed record's own: not used from here on
        if (row < int(_rows.size())) {
            _index.shift(row + 1, -1);
            shiftAside(row + 1, -1);
        }
        dropPending(row);
        shiftPending(row + 1, -1);
        afterRowRemoved(row);
        endRemoveRows();
        emit countChanged();
        return true;
    }

protected:
    // How a fetched page joins the rows; the number of rows it added. The first page replaces them (rows
    // it shares with what is shown stay rows, so a reload does not make the view build every row anew),
    // a further one appends the records whose keys are not rows yet.
    virtual int takePage(int page, QList<Record> records)
    {
        if (page == 1) {
            replaceRows(std::move(records));
            return count();
        }
        records.removeIf([this](const Record &r) { return contains(keyOf(r)); });
        const int before = count();
        appendRows(std::move(records));
        return count() - before;
    }

    void startPage(int page, quint64 ticket) override { fetchPage(page, ticket); }

    virtual Key keyOf(const Record &record) const = 0;
    // The key as the record holds it, when it holds it as is: the index then reads it without a copy.
    virtual const Key *heldKey(const Record &record) const
    {
        Q_UNUSED(record);
        return nullptr;
    }
    virtual QVariant roleData(const Record &record, int role) const = 0;
    // Keys kept out of the index, in the short list of rows (see above); none by default.
    virtual bool keptAside(const Key &key) const
    {
        Q_UNUSED(key);
        return false;
    }
    // The rows of the keys kept aside, in no order.
    const std::vector<int> &asideRows() const { return _aside; }
    // A list that keeps rows of its own follows the rows here; both are called before the change is
    // signalled. Rows [row, row + count) were inserted and the rows after them moved down by count:
    virtual void afterRowsInserted(int row, int count)
    {
        Q_UNUSED(row);
        Q_UNUSED(count);
    }
    // The row was removed and the rows after it moved up by one.
    virtual void afterRowRemoved(int row) { Q_UNUSED(row); }
    // The record of a row, to change in place; the key must stay as it is, and the caller marks the row
    // changed (markChanged) with the roles it touched.
    Record &recordAt(int row) { return _rows[size_t(row)]; }
    // Puts a record, which may have another key, in the row (a local id confirmed by the server's). False,
    // changing nothing, when that key is another row's.
    bool rekeyAt(int row, Record &&record, const QList<int> &roles = {})
    {
        const bool claimed = withKeyOf(record, [&](const Key &fresh) {
            if (hasKey(_rows[size_t(row)], fresh))
                return true;
            // The new key is claimed first: the one probe that also says whether another row has it.
            const qsizetype asideAt = asidePlaceOf(row); // the place stays valid when the claim adds one
            if (claim(fresh, row) >= 0)
                return false;
            if (asideAt >= 0) {
                dropAside(asideAt);
            } else {
                // While the row still holds the old key. Should the new key's entry share the old one's
                // hash, the two entries are alike (that hash, this row): which of them goes is all one.
                withKeyOf(_rows[size_t(row)], [&](const Key &old) { _index.remove(old, holding(old)); });
            }
            return true;
        });
        if (!claimed)
            return false;
        replace(row, std::move(record), roles);
        return true;
    }
    // appendNewRow() for a record the caller gives up.
    bool appendNew(Record &&record)
    {
        const int row = int(_rows.size());
        if (withKeyOf(record, [&](const Key &key) { return claim(key, row); }) >= 0)
            return false;
        beginInsertRows({}, row, row);
        _rows.push_back(std::move(record));
        afterRowsInserted(row, 1);
        endInsertRows();
        emit countChanged();
        return true;
    }

private:
    // A row's record; while replaceRows() signals, the rows after the gap are read across it.
    const Record &rowRecord(int row) const { return _rows[size_t(row < _gapAt ? row : row + _gap)]; }
    static bool sameRecord(const Record &a, const Record &b)
    {
        if constexpr (std::equality_comparable<Record>)
            return a == b;
        else
            return false;
    }
    // Of the old rows in the wanted order (-1: a row that comes), the longest increasing run: the rows
    // that stay in place while the others go and come. In order already (a filter): all of them.
    static std::vector<int> keptInOrder(const std::vector<int> &oldRows)
    {
        std::vector<int> known;
        known.reserve(oldRows.size());
        for (const int r : oldRows)
            if (r >= 0)
                known.push_back(r);
        if (std::is_sorted(known.begin(), known.end()))
            return known;
        // Patience sorting: tails[k] is the place in known of the smallest end of a run of k + 1.
        std::vector<size_t> tails;
        std::vector<qsizetype> prev(known.size(), -1);
        for (size_t i = 0; i < known.size(); ++i) {
            const auto it = std::lower_bound(tails.begin(), tails.end(), known[i],
                                             [&](size_t t, int v) { return known[t] < v; });
            if (it != tails.begin())
                prev[i] = qsizetype(*(it - 1));
            if (it == tails.end())
                tails.push_back(i);
            else
                *it = i;
        }
        std::vector<int> run(tails.size());
        qsizetype at = tails.empty() ? -1 : qsizetype(tails.back());
        for (size_t k = run.size(); k-- > 0; at = prev[size_t(at)])
            run[k] = known[size_t(at)];
        return run;
    }

    // The rows, their index and their pending changes go, inside the caller's reset or removal.
    void dropAllRows()
    {
        clearPending();
        _rows.clear();
        _index.clear();
        _aside.clear();
    }
    QCoro::Task<void> fetchPage(int page, quint64 ticket)
    {
        QPointer<ListModelBase> self(this);
        Page answer;
        try {
            if (_fetcher) {
                QCoro::Task<Page> task = _fetcher(page);
                answer = co_await task;
            }
        } catch (const std::exception &e) {
            answer = Page::failure(QString::fromUtf8(e.what()));
        }
        if (!self)
            co_return;
        if (awaited(ticket)) { // else dropped meanwhile: a newer page or a reset owns the list
            const int added = answer.failed ? 0 : takePage(page, std::move(answer.rows));
            finishPage(page, answer.failed, added, answer.hasMore, answer.error);
        }
        fetchEnded(page);
    }

    void resetHeld(QList<Record> records)
    {
        // A view (or a model checker) asks for more as the reset ends; the owner that shows another list
        // asks for its first page itself, right after.
        holdFetches(true);
        resetRows(std::move(records));
        holdFetches(false);
    }

    // f(the record's key), with the key the record holds, else a copy.
    template <class F> decltype(auto) withKeyOf(const Record &record, F &&f) const
    {
        if (const Key *held = heldKey(record))
            return f(*held);
        return f(keyOf(record));
    }
    bool hasKey(const Record &record, const Key &key) const
    {
        const Key *held = heldKey(record);
        return held ? *held == key : keyOf(record) == key;
    }
    void replace(int row, Record &&record, const QList<int> &roles)
    {
        _rows[size_t(row)] = std::move(record);
        markChanged(row, roles);
    }
    // Whether a row holds the key (what the index asks).
    auto holding(const Key &key) const
    {
        return [this, &key](int row) { return hasKey(_rows[size_t(row)], key); };
    }
    // Gives the row the key, in the index or the short list; a key that is already a row's stays there
    // and its row is returned, else -1.
    int claim(const Key &key, int row)
    {
        if (!keptAside(key))
            return _index.insert(key, row, holding(key));
        if (const int known = asideRowOf(key); known >= 0)
            return known;
        _aside.push_back(row);
        return -1;
    }
    int asideRowOf(const Key &key) const
    {
        for (auto it = _aside.crbegin(); it != _aside.crend(); ++it)
            if (hasKey(_rows[size_t(*it)], key))
                return *it;
        return -1;
    }
    // Where the row is in the short list, or -1.
    qsizetype asidePlaceOf(int row) const
    {
        const auto it = std::find(_aside.cbegin(), _aside.cend(), row);
        return it == _aside.cend() ? -1 : qsizetype(it - _aside.cbegin());
    }
    void dropAside(qsizetype place)
    {
        _aside[size_t(place)] = _aside.back();
        _aside.pop_back();
    }
    void shiftAside(int from, int by)
    {
        for (int &row : _aside)
            if (row >= from)
                row += by;
    }
    // n rows were inserted before `row`: the rows after them move, and the new ones join the index.
    void indexInserted(int row, int n)
    {
        if (row + n < int(_rows.size())) {
            _index.shift(row, n);
            shiftAside(row, n);
        }
        for (int i = row; i < row + n; ++i)
            withKeyOf(_rows[size_t(i)], [&](const Key &key) { return claim(key, i); });
        afterRowsInserted(row, n);
    }

    PageFetcher _fetcher;
    std::vector<Record> _rows;
    RowIndex<Key> _index;
    std::vector<int> _aside; // the rows of the keys kept aside
    // While replaceRows() signals: rows [_gapAt, _gapAt + _gap) of _rows are no rows of the list.
    int _gapAt = 0;
    int _gap = 0;
};

} // namespace qvl
