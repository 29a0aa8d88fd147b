// The notices tab: five categories with an unread counter each, the list of the category on screen with
// paging, a cache of the lists already shown, and read marks one by one or for a whole category. Created at
// start-up and registered permanently, so the rail badge (its unread total) is live before the tab is
// opened. The counters follow the realtime NOTICE_UNREAD push and are recounted at every authentication;
// a new session user, a sign-out or a forced logout drops the list, the cache and the counters.
#pragma once

#include "features/notice/notice_display.h"
#include "features/notice/notice_list_model.h"
#include "features/notice/notice_tab_model.h"
#include "shared/services/connection_return.h"
#include "shared/services/ws_message.h"
#include "shared/utils/id_key.h"

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

namespace qvl {

class NoticeController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered at start-up")
    Q_PROPERTY(int tab READ tabIndex NOTIFY tabChanged)
    Q_PROPERTY(QString tabLabel READ tabLabel NOTIFY tabChanged)
    Q_PROPERTY(qvl::NoticeListModel *notices READ notices CONSTANT)
    Q_PROPERTY(qvl::NoticeTabModel *tabs READ tabs CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY hasMoreChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(int totalUnread READ totalUnreadInt NOTIFY countsChanged)
    Q_PROPERTY(QString readAllText READ readAllText NOTIFY readAllChanged)
    Q_PROPERTY(bool readAllEnabled READ readAllEnabled NOTIFY readAllChanged)
    Q_PROPERTY(Body body READ body NOTIFY bodyChanged)
public:
    // What the list area shows, the first that applies: a spinner while the empty list loads, the error of
    // an empty list, the empty hint, else the notices.
    enum Body { SpinnerBody, ErrorBody, EmptyBody, ListBody };
    Q_ENUM(Body)

    static constexpr int kPageSize = 20;
    static constexpr int kCountPageSize = 50;

    explicit NoticeController(QObject *parent = nullptr);
    ~NoticeController() override;

    // Counters, the realtime binding, the session watcher and, when signed in, the first loads.
    void onInit();

    NoticeTab tab() const { return _tab; }
    int tabIndex() const { return int(_tab); }
    QString tabLabel() const { return NoticeDisplay::label(_tab); }
    NoticeListModel *notices() { return &_notices; }
    NoticeTabModel *tabs() { return &_tabs; }
    bool loading() const { return _notices.loading(); }
    bool hasMore() const { return _notices.hasMore(); }
    QString error() const { return _notices.error(); }
    qint64 countOf(NoticeTab tab) const { return _unread.value(tab, 0); }
    Q_INVOKABLE int countOf(int tab) const { return int(countOf(NoticeTab(tab))); }
    qint64 totalUnread() const;
    int totalUnreadInt() const { return int(totalUnread()); }
    QString readAllText() const { return NoticeDisplay::readAllLabel(_tab); }
    bool readAllEnabled() const { return NoticeDisplay::canReadAll(_tab, countOf(_tab)); }
    Body body() const;

    QCoro::Task<void> load();
    QCoro::Task<void> loadNextPage();
    QCoro::Task<void> loadUnreadCounts();
    QCoro::Task<void> switchTab(NoticeTab tab);
    QCoro::Task<void> markRead(UserNotice notice);
    QCoro::Task<void> readAll();

    // The same for the page, not awaited.
    // The counts and the list again (the page's refresh button).
    Q_INVOKABLE void reload()
    {
        loadUnreadCounts();
        load();
    }
    // The list again, after a failed load.
    Q_INVOKABLE void retry() { load(); }
    Q_INVOKABLE void loadMore() { loadNextPage(); }
    Q_INVOKABLE void showTab(int tab);
    Q_INVOKABLE void markAllRead() { readAll(); }
    // A click on a row: marks the notice read, then opens its target.
    void openNotice(qint64 id);
    // The same for a view, which has the notice's id as its key (IdKey).
    Q_INVOKABLE void openNoticeByKey(const QString &key) { openNotice(IdKey::idOf(key)); }

signals:
    void tabChanged();
    void loadingChanged();
    void hasMoreChanged();
    void errorChanged();
    void countsChanged();
    void readAllChanged();
    void bodyChanged();

private:
    struct CacheEntry {
        QList<UserNotice> list;
        int nextPage = 2;
    };

    // A category's unread count pushed over the realtime connection.
    void onNoticeUnread(const WsMessage &message);
    void onRouteChanged();
    // Empties the list and the cache and drops every answer still on its way.
    void dropList();
    QCoro::Task<NoticeListModel::Page> fetchPage(int page);
    QCoro::Task<void> loadCount(NoticeTab tab);
    void setCount(NoticeTab tab, qint64 count);
    void setTab(NoticeTab tab);
    bool isLoggedIn() const;

    NoticeTab _tab = NoticeTab::follow;
    NoticeListModel _notices;
    bool _reloadPending = false; // a load was asked for while a page was on its way
    NoticeTabModel _tabs;
    QHash<NoticeTab, qint64> _unread;
    QHash<NoticeTab, CacheEntry> _cache;
    // Grows whenever the list or the counters are dropped: an answer asked for before is not applied (the
    // list drops its own pages).
    quint64 _epoch = 0;
    QMetaObject::Connection _wsSub;
    QMetaObject::Connection _stateSub;
    QMetaObject::Connection _sessionWorker;
    QMetaObject::Connection _routeSub;
    // The list's first page failed for a network fault: it loads again when the connection returns.
    ReloadOnReturn _heal{this, [this] { load(); }};
};

} // namespace qvl
