#include "notice_controller.h"

#include "core/navigator.h"
#include "core/session_bootstrap.h"
#include "features/notice/notice_dispatcher.h"
#include "features/notice/notice_unread.h"
#include "shared/api/notice_api.h"
#include "shared/services/badge_service.h"
#include "shared/services/netty_web_socket_service.h"
#include "shared/services/realtime_router.h"
#include "shared/services/registry.h"
#include "shared/services/storage_service.h"
#include "shared/services/toast.h"
#include "shared/utils/log.h"

#include <QPointer>
#include <algorithm>
#include <exception>
#include <vector>


namespace qvl {

namespace {
QString what(const std::exception &e) { return QString::fromUtf8(e.what()); }

int positionOf(const QList<UserNotice> &list, qint64 id)
{
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i).id == id)
            return i;
    return -1;
}
} // namespace

NoticeController::NoticeController(QObject *parent) : QObject(parent)
{
    connect(&_notices, &ListModelBase::loadingChanged, this, &NoticeController::loadingChanged);
    connect(&_notices, &ListModelBase::hasMoreChanged, this, &NoticeController::hasMoreChanged);
    connect(this, &NoticeController::countsChanged, this, &NoticeController::readAllChanged);
    connect(this, &NoticeController::tabChanged, this, &NoticeController::readAllChanged);
    connect(&_notices, &ListModelBase::loadingChanged, this, &NoticeController::bodyChanged);
    connect(&_notices, &ListModelBase::countChanged, this, &NoticeController::bodyChanged);
    connect(&_notices, &ListModelBase::errorChanged, this, &NoticeController::errorChanged);
    connect(this, &NoticeController::errorChanged, this, &NoticeController::bodyChanged);
    _notices.setPageFetcher([this](int page) { return fetchPage(page); });
    // The list as it stands, with the page paging goes on from, for the category's next showing.
    connect(&_notices, &ListModelBase::pageLoaded, this,
            [this] { _cache.insert(_tab, CacheEntry{_notices.records(), _notices.pagesLoaded() + 1}); });
}

NoticeController::Body NoticeController::body() const
{
    const bool empty = _notices.count() == 0;
    if (empty && loading())
        return SpinnerBody;
    if (empty && !error().isEmpty())
        return ErrorBody;
    return empty ? EmptyBody : ListBody;
}

NoticeController::~NoticeController()
{
    disconnect(_wsSub);
    disconnect(_stateSub);
    disconnect(_sessionWorker);
    disconnect(_routeSub);
}

void NoticeController::onInit()
{
    for (NoticeTab tab : NoticeDisplay::tabs())
        _unread.insert(tab, 0);
    BadgeService::findOrCreate().setCount(BadgeService::Kind::NoticeUnread, 0);

    if (auto *ws = Registry::find<NettyWebSocketService>()) {
        if (RealtimeRouter *router = RealtimeRouter::find())
            _wsSub = connect(router, &RealtimeRouter::noticeUnread, this, &NoticeController::onNoticeUnread);
        _stateSub = connect(ws, &NettyWebSocketService::stateChanges, this, [this](WsConnectionState state) {
            if (state == WsConnectionState::authenticated)
                loadUnreadCounts();
        });
    }
    _sessionWorker = connect(&SessionEvents::instance(), &SessionEvents::generationChanged, this, [this] {
        dropList();
        loadUnreadCounts();
        load();
    });
    _routeSub = connect(&Navigator::instance(), &Navigator::routeChanged, this, &NoticeController::onRouteChanged);

    if (isLoggedIn()) {
        loadUnreadCounts();
        load();
    } else {
        Log::line(QString::fromUtf8("🔔 [NoticeController] 未登录，跳过未读数与列表的初始加载"));
    }
}

bool NoticeController::isLoggedIn() const
{
    try {
        auto *storage = Registry::find<StorageService>();
        return storage && storage->isLoggedIn();
    } catch (...) {
        return false;
    }
}

qint64 NoticeController::totalUnread() const
{
    qint64 sum = 0;
    for (NoticeTab tab : NoticeDisplay::tabs())
        sum += countOf(tab);
    return sum;
}

void NoticeController::setCount(NoticeTab tab, qint64 count)
{
    count = std::max<qint64>(0, count);
    if (_unread.value(tab, 0) == count && _unread.contains(tab))
        return;
    _unread.insert(tab, count);
    _tabs.setCount(tab, count);
    BadgeService::findOrCreate().setCount(BadgeService::Kind::NoticeUnread, totalUnread());
    emit countsChanged();
}

void NoticeController::setTab(NoticeTab tab)
{
    _tab = tab;
    _tabs.setSelected(tab);
    emit tabChanged();
}

void NoticeController::dropList()
{
    ++_epoch;
    _cache.clear();
    _notices.resetPages();
}

void NoticeController::onRouteChanged()
{
    if (Navigator::instance().route() != QLatin1String("/login"))
        return;
    // Signed out (or forced out): the next user sees nothing of this one.
    dropList();
    for (NoticeTab tab : NoticeDisplay::tabs())
        setCount(tab, 0);
}

QCoro::Task<void> NoticeController::load()
{
    // Loads asked for while a page is on its way fold into one, which follows it.
    if (_notices.loading()) {
        _reloadPending = true;
        co_return;
    }
    QPointer<NoticeController> self(this);
    do {
        _reloadPending = false;
        _notices.reload();
        co_await _notices.untilSettled();
    } while (self && _reloadPending);
}

QCoro::Task<void> NoticeController::loadNextPage()
{
    _notices.loadMore();
    co_await _notices.untilSettled();
}

QCoro::Task<NoticeListModel::Page> NoticeController::fetchPage(int page)
{
    QPointer<NoticeController> self(this);
    try {
        // The failing form: a failure says why, and one on the way to the server heals on the return.
        const UserNoticePage answer = co_await NoticeApi::require(NoticeApi::noticeList(page, kPageSize, NoticeDisplay::typeOf(_tab)));
        if (self && page == 1)
            _heal.succeeded();
        co_return NoticeListModel::Page::of(answer.records, answer.records.size() >= kPageSize);
    } catch (const std::exception &e) {
        if (page > 1) {
            Log::line(QString::fromUtf8("⚠️ [NoticeController] loadMore: ") + what(e));
            co_return NoticeListModel::Page::failure();
        }
        if (self)
            _heal.failed(e);
        Log::line(QString::fromUtf8("⚠️ [NoticeController] ") + what(e));
        co_return NoticeListModel::Page::failure(QStringLiteral("加载通知失败：") + what(e));
    }
}

QCoro::Task<void> NoticeController::loadUnreadCounts()
{
    std::vector<QCoro::Task<void>> runs;
    for (NoticeTab tab : NoticeDisplay::tabs())
        runs.push_back(loadCount(tab)); // the five requests go out at once
    for (QCoro::Task<void> &run : runs)
        co_await run;
}

QCoro::Task<void> NoticeController::loadCount(NoticeTab tab)
{
    QPointer<NoticeController> self(this);
    const quint64 epoch = _epoch;
    try {
        const std::optional<UserNoticePage> page = co_await NoticeApi::getNoticeList(1, kCountPageSize, NoticeDisplay::typeOf(tab));
        if (!self || epoch != _epoch || !page)
            co_return;
        qint64 unread = 0;
        for (const UserNotice &n : page->records)
            if (n.isRead == 0)
                ++unread;
        setCount(tab, unread);
    } catch (const std::exception &e) {
        if (self)
            Log::line(QString::fromUtf8("⚠️ [NoticeController] 未读数加载失败(") + NoticeDisplay::label(tab) +
                      QString::fromUtf8("): ") + what(e));
    }
}

void NoticeController::onNoticeUnread(const WsMessage &message)
{
    const std::optional<NoticeUnread> unread = NoticeUnread::parse(message.data);
    if (!unread)
        return;
    setCount(unread->tab, unread->count);
    if (unread->tab == _tab)
        load();
}

void NoticeController::showTab(int tab)
{
    if (tab >= 0 && tab < NoticeDisplay::tabs().size())
        switchTab(NoticeTab(tab));
}

QCoro::Task<void> NoticeController::switchTab(NoticeTab tab)
{
    if (tab == _tab)
        co_return;
    setTab(tab);
    const auto cached = _cache.constFind(tab);
    if (cached == _cache.constEnd()) {
        _notices.resetPages();
        co_await load();
        co_return;
    }
    // A cached list holds page 1 and every page appended since: paging goes on after the last of them.
    _notices.resetPages(cached->list, cached->nextPage - 1, cached->list.size() >= kPageSize);
}

QCoro::Task<void> NoticeController::markRead(UserNotice notice)
{
    if (notice.isRead != 0)
        co_return;
    QPointer<NoticeController> self(this);
    const quint64 epoch = _epoch;
    const NoticeTab tab = _tab;
    const UserNotice read = notice.copyWith();
    const int row = _notices.rowOf(notice.id);
    std::optional<UserNotice> listed;
    if (row >= 0) {
        listed = _notices.at(row);
        _notices.updateRow(notice.id, read, {NoticeListModel::UnreadRole});
    }
    setCount(tab, countOf(tab) - 1);
    std::optional<UserNotice> cachedBefore;
    if (auto it = _cache.find(tab); it != _cache.end()) {
        const int at = positionOf(it->list, notice.id);
        if (at >= 0) {
            cachedBefore = it->list.at(at);
            it->list[at] = read;
        }
    }
    const bool ok = co_await NoticeApi::readNotice(notice.id);
    if (!self || ok || epoch != _epoch)
        co_return;
    // Refused: the notice is unread again.
    if (cachedBefore)
        if (auto it = _cache.find(tab); it != _cache.end()) {
            const int at = positionOf(it->list, notice.id);
            if (at >= 0)
                it->list[at] = *cachedBefore;
        }
    if (listed && _tab == tab && _notices.contains(notice.id))
        _notices.updateRow(notice.id, *listed, {NoticeListModel::UnreadRole});
    setCount(tab, countOf(tab) + 1);
}

QCoro::Task<void> NoticeController::readAll()
{
    const NoticeTab tab = _tab;
    if (tab == NoticeTab::order) {
        Toast::error(QStringLiteral("订单通知请逐条查看（不支持批量已读）"));
        co_return;
    }
    QPointer<NoticeController> self(this);
    const quint64 epoch = _epoch;
    try {
        const bool ok = co_await NoticeApi::readAllNotice(NoticeDisplay::typeOf(tab));
        if (!self)
            co_return;
        if (!ok) {
            Toast::error(QStringLiteral("操作失败，请稍后重试"));
            co_return;
        }
        if (epoch != _epoch)
            co_return;
        if (_tab == tab) {
            for (const UserNotice &n : _notices.records())
                if (n.isRead == 0)
                    _notices.updateRow(n.id, n.copyWith(), {NoticeListModel::UnreadRole});
            _cache.insert(tab, CacheEntry{_notices.records(), _notices.pagesLoaded() + 1});
        } else if (auto it = _cache.find(tab); it != _cache.end()) {
            for (UserNotice &n : it->list)
                n = n.copyWith();
        }
        setCount(tab, 0);
        Toast::success(QStringLiteral("已全部标为已读"));
    } catch (const std::exception &e) {
        Toast::error(QStringLiteral("操作失败：") + what(e));
    }
}

void NoticeController::openNotice(qint64 id)
{
    const UserNotice *found = _notices.find(id);
    if (!found)
        return;
    const UserNotice notice = *found;
    markRead(notice); // not awaited: a notice is read whether or not its target opens
    NoticeDispatcher::open(notice);
}

} // namespace qvl
