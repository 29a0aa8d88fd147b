#include "features/chat/chat_controller.h"

#include "core/session_bootstrap.h"
#include "features/chat/conversation_display.h"
#include "features/chat/unread_count.h"
#include "shared/api/im_api.h"
#include "shared/models/presence_update.h"
#include "shared/models/session_user.h"
#include "shared/services/badge_service.h"
#include "shared/services/chat_local_cache.h"
#include "shared/services/netty_web_socket_service.h"
#include "shared/services/realtime_router.h"
#include "shared/services/registry.h"
#include "shared/services/storage_service.h"
#include "shared/services/toast.h"
#include "shared/utils/log.h"

#include <algorithm>

namespace qvl {

namespace {

QString warnPrefix() { return QString::fromUtf8("⚠️ [ChatController] "); }

} // namespace

ChatController::ChatController(QObject *parent) : QObject(parent)
{
    _list.setSelfId(SessionUser::id());
    _debounce.setCallback([this] { loadNow(); }); // not awaited
    bindWs();
    _sessionWorker = connect(&SessionEvents::instance(), &SessionEvents::generationChanged, this,
                             &ChatController::onSessionChanged);
    recalcUnread();
    // The first load starts with the cache read: the spinner shows from the start, not the empty hint.
    setLoading(true);
    loadFromCacheThenNetwork(); // not awaited
}

ChatController::~ChatController()
{
    // The close hook: the session watcher and both subscriptions go; the timer is cancelled with _debounce.
    disconnect(_sessionWorker);
    for (const QMetaObject::Connection &sub : std::as_const(_frameSubs))
        disconnect(sub);
    disconnect(_stateSub);
    disconnect(_pendingSub);
    _debounce.stop();
    // The unread total was this session's: the rail shows none until the next conversation list counts.
    // A controller of the next route, already counting, keeps its number.
    if (auto *badges = Registry::find<BadgeService>(); badges && !Registry::find<ChatController>())
        badges->setCount(BadgeService::Kind::ChatUnread, 0);
}

// ---- State

ChatController::ListState ChatController::listState() const { return _listState; }

void ChatController::updateListState()
{
    ListState state = ListState::Filled;
    if (_list.count() == 0)
        state = _loading ? ListState::Loading : !_error.isEmpty() ? ListState::Error : ListState::Empty;
    if (state == _listState)
        return;
    _listState = state;
    emit listStateChanged();
}

void ChatController::setLoading(bool loading)
{
    if (loading == _loading)
        return;
    _loading = loading;
    emit loadingChanged();
    updateListState();
}

void ChatController::setError(const QString &error)
{
    if (error == _error)
        return;
    _error = error;
    emit errorChanged();
    updateListState();
}

void ChatController::setWsReady(bool ready)
{
    if (ready == _wsReady)
        return;
    _wsReady = ready;
    emit wsReadyChanged();
}

void ChatController::setUnreadTotal(qint64 total)
{
    BadgeService::findOrCreate().setCount(BadgeService::Kind::ChatUnread, total);
    if (total == _unreadTotal)
        return;
    _unreadTotal = total;
    emit unreadTotalChanged();
}

void ChatController::recalcUnread()
{
    // The plain sum: the badge itself shows "99+" above 99.
    qint64 sum = 0;
    for (const ImConversation &c : _list.rows())
        sum += c.unreadCount;
    setUnreadTotal(std::max<qint64>(sum, 0));
}

void ChatController::setSelected(std::optional<ImConversation> conversation)
{
    const bool same = conversation.has_value() == _selected.has_value() &&
                      (!conversation || conversation->conversationId == _selected->conversationId);
    // The same conversation again keeps the record it was selected with (the header shows that one).
    if (same)
        return;
    _selected = std::move(conversation);
    _list.setSelectedId(selectedId());
    emit selectedChanged();
}

void ChatController::replaceList(const QList<ImConversation> &records)
{
    _list.replaceAll(records);
    updateListState();
}

QString ChatController::selectedName() const
{
    return _selected ? ConversationDisplay::name(*_selected) : QString();
}

QString ChatController::selectedAvatarLetter() const
{
    return _selected ? ConversationListModel::avatarLetter(ConversationDisplay::name(*_selected)) : QString();
}

qint64 ChatController::selectedPartnerId() const
{
    if (!_selected || _selected->type == 2 || !_selected->targetUserId || *_selected->targetUserId < 1)
        return 0;
    return *_selected->targetUserId;
}

std::optional<ImConversation> ChatController::listed(const QString &conversationId) const
{
    if (const ImConversation *c = _list.find(conversationId))
        return *c;
    return std::nullopt;
}

ImConversation ChatController::listedOr(const ImConversation &fallback) const
{
    return listed(fallback.conversationId).value_or(fallback);
}

bool ChatController::isSelected(const ImConversation &conversation) const
{
    return _selected && _selected->conversationId == conversation.conversationId;
}

bool ChatController::isSelectedId(const QString &conversationId) const
{
    return _selected && _selected->conversationId == conversationId;
}

// ---- Realtime

void ChatController::bindWs()
{
    auto *ws = Registry::find<NettyWebSocketService>();
    RealtimeRouter *router = RealtimeRouter::find();
    if (!ws || !router)
        return;
    setWsReady(ws->connectionState() == WsConnectionState::authenticated);
    // Each of these changes a conversation's preview or time: the list reloads, debounced (not awaited).
    const auto reload = [this] { load(true); };
    for (auto frame : {&RealtimeRouter::chatMessage, &RealtimeRouter::chatSent, &RealtimeRouter::callEnded,
                       &RealtimeRouter::messageRecalled, &RealtimeRouter::giftMessage})
        _frameSubs << connect(router, frame, this, reload);
    _frameSubs << connect(router, &RealtimeRouter::unreadCount, this, &ChatController::onUnreadCount);
    _frameSubs << connect(router, &RealtimeRouter::groupMention, this, &ChatController::handleGroupMention);
    _frameSubs << connect(router, &RealtimeRouter::presenceChanged, this, &ChatController::applyPresence);
    _stateSub = connect(ws, &NettyWebSocketService::stateChanges, this,
                        [this](WsConnectionState state) { onWsState(int(state)); });
    // A start that waited for the connection loads when it is no longer on its way, whether it came up
    // or not (once up, the load counts as this connection's); a session the check refused asks nothing.
    _pendingSub = connect(ws, &NettyWebSocketService::connectPendingChanged, this, [this, ws] {
        auto *storage = Registry::find<StorageService>();
        if (_waitsForConnection && !ws->connectPending() && storage && storage->isLoggedIn())
            loadNow(); // not awaited
    });
}

void ChatController::onWsState(int state)
{
    const bool ready = state == int(WsConnectionState::authenticated);
    setWsReady(ready);
    // What came while the connection was down is read again, unless a load was asked for during this
    // connection's attempt (the shell's first load while signing in).
    if (ready && _loadAttempt != connectionAttempt())
        load(true); // returns at once
}

quint64 ChatController::connectionAttempt()
{
    auto *ws = Registry::find<NettyWebSocketService>();
    return ws ? ws->attempt() : 0;
}

void ChatController::noteLoad()
{
    _loadAttempt = connectionAttempt();
    _loadUser = SessionUser::id();
    _list.setSelfId(_loadUser); // the list is this user's
}

void ChatController::onUnreadCount(const WsMessage &message)
{
    // Stands until the next recount over the list.
    if (const auto total = UnreadCount::parse(message.data))
        setUnreadTotal(*total);
}

void ChatController::handleGroupMention(const WsMessage &message)
{
    // The envelope's id; the data's only when the envelope has none at all (an empty one is not replaced).
    QString id;
    if (message.conversationId)
        id = *message.conversationId;
    else if (const auto fromData = message.dataText("conversationId"))
        id = *fromData;
    if (id.isEmpty() || !_list.contains(id) || isSelectedId(id))
        return;
    _list.updateRow(id, [](ImConversation &c) { ++c.mentionCount; },
                    {ConversationListModel::MentionCountRole, ConversationListModel::MentionTextRole});
}

void ChatController::applyPresence(const WsMessage &message)
{
    const auto update = PresenceUpdate::parse(message.data);
    if (!update)
        return;
    QList<ImConversation> rows = _list.records();
    QList<int> changed;
    PresenceUpdate::applyToConversations(rows, *update, &changed);
    for (int row : std::as_const(changed)) {
        const bool online = rows.at(row).targetIsOnline;
        _list.updateRow(rows.at(row).conversationId, [online](ImConversation &c) { c.targetIsOnline = online; },
                        {ConversationListModel::OnlineRole});
    }
}

void ChatController::showRecalled(const QString &conversationId, const QString &messageId)
{
    const std::optional<ImConversation> before = listed(conversationId);
    if (!before || !before->lastMessage || messageId.isEmpty() || before->lastMessage->messageId != messageId)
        return;
    ImConversation after = *before;
    after.lastMessage->type = QStringLiteral("SYSTEM");
    after.lastMessage->content = QStringLiteral("[消息已撤回]");
    if (after == *before)
        return;
    _list.updateRow(conversationId, after, ConversationListModel::changedRoles(*before, after));
    cacheConversations();
}

void ChatController::onSessionChanged()
{
    // The list was loaded for this user already (the shell came with the sign-in that starts the
    // session): nothing of another session to drop, and this connection's load is enough.
    if (_loadUser > 0 && _loadUser == SessionUser::id()) {
        if (_loadAttempt != connectionAttempt())
            loadNow(); // not awaited
        return;
    }
    _list.setSelfId(SessionUser::id());
    setSelected(std::nullopt);
    replaceList({});
    setUnreadTotal(0);
    _loadedOnce = false;
    _shownSeq = _loadSeq; // an answer of the former session, still on its way, shows nothing
    loadNow(); // not awaited; the spinner shows again
}

// ---- Loading

QCoro::Task<void> ChatController::loadFromCacheThenNetwork()
{
    QPointer<ChatController> self(this);
    noteLoad(); // the network load follows the cache read
    if (auto *cache = Registry::find<ChatLocalCache>()) {
        try {
            const QList<ImConversation> cached = co_await cache->getCachedConversations();
            if (!self)
                co_return;
            // A load that already answered is newer than the cache.
            if (!cached.isEmpty() && !_loadedOnce) {
                // The cache keeps them by update time; the list shows them as the backend does, pinned first.
                replaceList(ConversationDisplay::listedOrder(cached));
                recalcUnread();
                Log::line(QString::fromUtf8("📋 [ChatController] 本地缓存命中 ") + QString::number(cached.size()) +
                          QString::fromUtf8(" 个会话"));
            }
        } catch (const std::exception &e) {
            if (!self)
                co_return;
            Log::line(warnPrefix() + QString::fromUtf8("读本地缓存失败: ") + QString::fromUtf8(e.what()));
        }
    }
    // A stored session's start connects in a moment: the list is asked for once that connection is up,
    // or once it is no longer on its way, rather than now and again then.
    if (auto *ws = Registry::find<NettyWebSocketService>();
        ws && ws->connectPending() && ws->connectionState() != WsConnectionState::authenticated && _loadSeq == 0) {
        _waitsForConnection = true;
        co_return;
    }
    co_await loadNow();
}

QCoro::Task<void> ChatController::load(bool fromWs)
{
    if (fromWs) {
        // A pending one is replaced, but never pushed past 1 s after the first event it waits for.
        const qint64 now = Clock::current().monotonicMs();
        if (!_debounce.isActive())
            _debounceSinceMs = now;
        _debounce.start(std::clamp(_debounceSinceMs + kMaxDebounceWaitMs - now, qint64(0), kDebounceMs));
        co_return;
    }
    co_await loadNow();
}

void ChatController::reload() { loadNow(); }

QCoro::Task<void> ChatController::loadNow()
{
    QPointer<ChatController> self(this);
    const quint64 seq = ++_loadSeq;
    _waitsForConnection = false;
    noteLoad();
    if (!_loadedOnce)
        setLoading(true);
    bool failed = false;
    QString failure;
    try {
        ImConversationPage page = co_await ImApi::require(ImApi::conversationsPage());
        if (!self)
            co_return;
        // A newer load's answer already shown stays; a newer load still on its way replaces this one when it
        // comes (under a steady stream of events on a slow line, each answer still shows).
        if (seq < _shownSeq)
            co_return;
        _shownSeq = seq;
        replaceList(page.conversations);
        setError(QString());
        _loadedOnce = true;
        recalcUnread();
        cacheConversations();
        setLoading(false); // the list is shown, whether or not a later load is still on its way
    } catch (const ImApiError &e) {
        failed = true;
        failure = e.withCode(); // the list names the code beside the backend's message
    } catch (const std::exception &e) {
        failed = true;
        failure = QString::fromUtf8(e.what());
    }
    if (!self || seq != _loadSeq)
        co_return;
    if (failed) {
        // The list stays as it was: a failure is not an empty page.
        setError(QString::fromUtf8("加载会话列表失败：") + failure);
        Log::line(warnPrefix() + failure);
    }
    setLoading(false);
}

void ChatController::cacheConversations()
{
    auto *cache = Registry::find<ChatLocalCache>();
    if (!cache || _list.count() == 0)
        return;
    cache->cacheConversations(_list.records()); // not awaited; its failures are its own
}

// ---- Actions

QCoro::Task<void> ChatController::select(ImConversation conversation)
{
    setSelected(conversation);
    co_await markRead(conversation);
}

void ChatController::selectById(const QString &conversationId)
{
    if (const auto c = listed(conversationId))
        select(*c); // not awaited
}

QCoro::Task<void> ChatController::markRead(ImConversation conversation)
{
    QPointer<ChatController> self(this);
    const ImConversation c = listedOr(conversation);
    if (c.unreadCount <= 0 && c.mentionCount <= 0)
        co_return;
    const QString id = c.conversationId;
    const qint64 unread = c.unreadCount;
    const qint64 mentions = c.mentionCount;
    using R = ConversationListModel::Role;
    const QList<int> roles{R::UnreadCountRole, R::UnreadBadgeRole, R::MentionCountRole, R::MentionTextRole};
    _list.updateRow(id, [](ImConversation &row) { row.unreadCount = 0; row.mentionCount = 0; }, roles);
    recalcUnread();
    bool ok = false;
    QString failure;
    try {
        ok = co_await ImApi::markRead(id);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self || ok)
        co_return;
    _list.updateRow(id, [unread, mentions](ImConversation &row) { row.unreadCount = unread; row.mentionCount = mentions; },
                    roles);
    recalcUnread();
    Log::line(warnPrefix() + QString::fromUtf8("markRead 失败，已回滚本地未读: ") + failure);
}

void ChatController::markReadById(const QString &conversationId)
{
    if (const auto c = listed(conversationId))
        markRead(*c); // not awaited
}

QCoro::Task<void> ChatController::openConversation(ImConversation conversation)
{
    if (const auto c = listed(conversation.conversationId)) {
        co_await select(*c);
        co_return;
    }
    // Shown at the top and selected; not marked read, not sent, not cached: the next load brings the
    // backend's list, and the selection stays by its id.
    _list.insertRows(0, {conversation});
    setSelected(conversation);
    updateListState();
}

QCoro::Task<void> ChatController::togglePin(ImConversation conversation)
{
    QPointer<ChatController> self(this);
    const ImConversation c = listedOr(conversation);
    const bool ok = co_await ImApi::pinConversation(c.conversationId, !c.isPinned);
    if (!self)
        co_return;
    if (!ok) {
        Toast::error(c.isPinned ? QString::fromUtf8("取消置顶失败") : QString::fromUtf8("置顶失败"));
        co_return;
    }
    co_await loadNow();
}

void ChatController::togglePinById(const QString &conversationId)
{
    if (const auto c = listed(conversationId))
        togglePin(*c); // not awaited
}

QCoro::Task<void> ChatController::toggleMute(ImConversation conversation)
{
    QPointer<ChatController> self(this);
    const ImConversation c = listedOr(conversation);
    const bool ok = co_await ImApi::muteConversation(c.conversationId, !c.isMuted);
    if (!self)
        co_return;
    if (!ok) {
        Toast::error(c.isMuted ? QString::fromUtf8("取消免打扰失败") : QString::fromUtf8("设置免打扰失败"));
        co_return;
    }
    co_await loadNow();
}

void ChatController::toggleMuteById(const QString &conversationId)
{
    if (const auto c = listed(conversationId))
        toggleMute(*c); // not awaited
}

QCoro::Task<void> ChatController::deleteConversation(ImConversation conversation)
{
    QPointer<ChatController> self(this);
    const QString id = conversation.conversationId;
    const bool ok = co_await ImApi::deleteConversation(id);
    if (!self)
        co_return;
    if (!ok) {
        Toast::error(QString::fromUtf8("删除失败"));
        co_return;
    }
    _list.removeRow(id);
    updateListState();
    recalcUnread();
    if (isSelectedId(id))
        setSelected(std::nullopt); // the open conversation closes with it
    removeLocalCacheFor(id); // not awaited
    Toast::success(QString::fromUtf8("已删除会话"));
}

void ChatController::deleteById(const QString &conversationId)
{
    if (const auto c = listed(conversationId))
        deleteConversation(*c); // not awaited
}

QCoro::Task<void> ChatController::removeLocalCacheFor(QString conversationId)
{
    auto *cache = Registry::find<ChatLocalCache>();
    if (!cache)
        co_return;
    QPointer<ChatLocalCache> guard(cache);
    try {
        co_await cache->removeMessagesByConversation(conversationId);
        if (!guard)
            co_return;
        co_await cache->removeConversationRow(conversationId);
    } catch (const std::exception &e) {
        Log::line(warnPrefix() + QString::fromUtf8("清理本地缓存失败: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace qvl
