/*
 * The controller for one open conversation: it holds the conversation record, a paged message list
 * model seeded from the local cache and then filled from the IM API, and a sender part whose state
 * it shows as its own. Realtime frames from the router are filtered to the open conversation and
 * passed to one handler per kind. Incoming chat messages are shown in turns of kIncomingTurnMs,
 * and the waiting ones are flushed before any other frame, own message or conversation switch, so
 * order holds. A session change or close() drops the conversation, the list, the waiting messages
 * and the search, and emits historyDropped. Subscriptions are made in onInit (from the
 * constructor) and removed in onClose (from the destructor); cache writes run detached and their
 * failures are ignored.
 */
#include "chat_detail_controller.h"

#include "core/session_bootstrap.h"
#include "features/chat/chat_tip_rules.h"
#include "features/chat/conversation_display.h"
#include "features/chat/conversation_race.h"
#include "features/chat/gift_rules.h"
#include "features/chat/message_actions.h"
#include "features/chat/quote_rules.h"
#include "features/chat/read_mark_queue.h"
#include "features/chat/ws_message_mapper.h"
#include "shared/api/im_api.h"
#include "shared/models/presence_update.h"
#include "shared/services/chat_local_cache.h"
#include "shared/services/netty_web_socket_service.h"
#include "shared/services/realtime_router.h"
#include "shared/services/registry.h"
#include "shared/services/storage_service.h"
#include "shared/services/toast.h"
#include "shared/utils/clock.h"
#include "shared/utils/log.h"

#include <QPointer>
#include <QVariantMap>
#include <algorithm>
#include <utility>

namespace qvl {

namespace {

// Exception text is read as UTF-8 for both log lines and user-facing error texts.
QString whatOf(const std::exception &e) { return QString::fromUtf8(e.what()); }

void warn(const QString &text) { Log::line(QStringLiteral("⚠️ [ChatDetail] ") + text); }

// The event's conversation id: the envelope's, else the text form of data "conversationId", else "".
QString eventConversationId(const WsMessage &e)
{
    // An envelope id that is present wins even when empty; callers then treat an empty result as
    // unknown and fall back to other checks.
    if (e.conversationId)
        return *e.conversationId;
    return e.dataText("conversationId").value_or(QString());
}

} // namespace

// ---------------------------------------------------------------- life

ChatDetailController::ChatDetailController(QObject *parent) : QObject(parent), _sender(*this)
{
    // The model asks the controller for each page; fetchPage turns its 1-based page into the API's
    // 0-based one.
    _messages.setPageFetcher([this](int page) { return fetchPage(page); });
    // Both the loading and loadingMore properties follow the one loading state of the model.
    connect(&_messages, &ListModelBase::loadingChanged, this, &ChatDetailController::loadingChanged);
    connect(&_messages, &ListModelBase::loadingChanged, this, &ChatDetailController::loadingMoreChanged);
    connect(&_messages, &ListModelBase::hasMoreChanged, this, &ChatDetailController::hasMoreChanged);
    // A page that came clears the error; one that failed names it.
    connect(&_messages, &ListModelBase::pageLoaded, this, [this] { setError(QString()); });
    // Only a non-empty model error is taken, so a cleared model error never wipes a different
    // error the controller holds (such as the disconnected text); only a loaded page clears it.
    connect(&_messages, &ListModelBase::errorChanged, this, [this] {
        if (!_messages.error().isEmpty())
            setError(_messages.error());
    });
    // The sending side's state is shown as the controller's own.
    connect(&_sender, &ChatDetailSender::sendingChanged, this, &ChatDetailController::sendingChanged);
    connect(&_sender, &ChatDetailSender::uploadingChanged, this, &ChatDetailController::uploadingChanged);
    connect(&_sender, &ChatDetailSender::quotingChanged, this, &ChatDetailController::quotingChanged);
    connect(&_sender, &ChatDetailSender::giftsChanged, this, &ChatDetailController::giftsChanged);
    connect(&_sender, &ChatDetailSender::giftLevelChanged, this, &ChatDetailController::giftLevelChanged);
    connect(&_sender, &ChatDetailSender::giftCountChanged, this, &ChatDetailController::giftCountChanged);
    connect(&_sender, &ChatDetailSender::giftRemarkChanged, this, &ChatDetailController::giftRemarkChanged);
    connect(&_sender, &ChatDetailSender::sendingGiftChanged, this, &ChatDetailController::sendingGiftChanged);
    connect(&_sender, &ChatDetailSender::balanceChanged, this, &ChatDetailController::balanceChanged);
    // Hooks exist from construction on; each part of onInit is guarded, so calling it again adds
    // no duplicate subscriptions.
    onInit();
}

// Subscriptions are cut explicitly so no frame or session signal reaches a half-destroyed
// controller.
ChatDetailController::~ChatDetailController() { onClose(); }

void ChatDetailController::onInit()
{
    // Frames are bound only while none are; without a router nothing is bound, and a later onInit
    // can still bind.
    if (_frameSubs.isEmpty()) {
        if (RealtimeRouter *router = RealtimeRouter::find())
            bindRealtime(router);
    }
    // A default-constructed connection tests false, which is what onClose restores so this
    // reconnects.
    if (!_generationSub)
        _generationSub = QObject::connect(&SessionEvents::instance(), &SessionEvents::generationChanged, this,
                                          &ChatDetailController::onSessionChanged);
    if (!_returnSub)
        _returnSub = QObject::connect(&ConnectionReturn::findOrCreate(), &ConnectionReturn::returned, this, [this] {
            auto *ws = Registry::find<NettyWebSocketService>();
            // When the connection returns, only the disconnected error is cleared, and only while
            // the socket says it is connected; other errors stay.
            if (_error == ChatDetailSender::disconnectedText() && ws && ws->isConnected())
                setError(QString());
        });
    pointsBalance();
    // When the turn timer fires, the queued incoming messages are shown.
    _incomingTurn.setCallback([this] { showWaitingIncoming(); });
}

void ChatDetailController::onClose()
{
    // The list is emptied too, so the guard in onInit binds again after a close.
    for (const QMetaObject::Connection &sub : std::as_const(_frameSubs))
        QObject::disconnect(sub);
    _frameSubs.clear();
    QObject::disconnect(_generationSub);
    _generationSub = {};
    QObject::disconnect(_returnSub);
    _returnSub = {};
}

// Waiting messages and the timer go first so nothing of the old session is flushed into the new
// one.
void ChatDetailController::onSessionChanged()
{
    // The last session's messages are neither shown nor cached in the next one.
    _waitingIncoming.clear();
    _incomingTurn.stop();
    _giftsAwaitingAnswer = 0;
    _conversation.reset();
    emit conversationChanged();
    _messages.clear();
    // The queue is made lazily by markRead, so it may not exist yet.
    if (_readMarks)
        _readMarks->dropWaiting(); // the last session's marks are not sent in the next one
    setInput(QString());
    exitSearch();
    emit historyDropped();
}

void ChatDetailController::close()
{
    _waitingIncoming.clear(); // the conversation was deleted: nothing more of it is shown
    _incomingTurn.stop();
    // With nothing open and nothing shown there is nothing to drop, and the signals are not
    // emitted again for a repeated close.
    if (!_conversation && _messages.rowCount() == 0)
        return;
    _conversation.reset();
    _giftsAwaitingAnswer = 0;
    emit conversationChanged();
    _messages.clear();
    _sender.clearQuote();
    exitSearch();
    emit historyDropped();
}

// ---------------------------------------------------------------- derived values

QString ChatDetailController::title() const
{
    // No open conversation gives an empty title.
    return _conversation ? ConversationDisplay::name(*_conversation) : QString();
}

std::optional<qint64> ChatDetailController::targetUserId() const
{
    // A conversation of type 2 yields no target user; only other types expose one.
    if (!_conversation || _conversation->type == 2)
        return std::nullopt;
    return _conversation->targetUserId;
}

qint64 ChatDetailController::currentUserId() const
{
    // 0 stands for an unknown viewer (no storage or no stored id); callers compare sender ids
    // against it only when positive.
    const StorageService *storage = Registry::find<StorageService>();
    return storage ? storage->userId().value_or(0) : 0;
}

QString ChatDetailController::quotePreview() const
{
    return _sender.quoting() ? QuoteRules::previewOf(*_sender.quoting()) : QString();
}

QVariantList ChatDetailController::giftLevels() const
{
    QVariantList out;
    // Each level becomes a map with "label" and "level" keys for the views.
    for (const GiftLevel &l : GiftRules::levels())
        out.append(QVariantMap{{QStringLiteral("label"), l.label}, {QStringLiteral("level"), l.level}});
    return out;
}

QString ChatDetailController::localId(const QString &prefix)
{
    // Shared by every controller, so ids stay unique across instances.
    static qint64 last = 0;
    // Ids strictly increase even when the clock repeats or steps back: with last at 1000 and nowUs
    // also 1000, last becomes 1001 and "tip_" gives "tip_1001".
    last = std::max(Clock::current().nowUs(), last + 1);
    return prefix + QString::number(last);
}

void ChatDetailController::refreshViewer()
{
    const StorageService *storage = Registry::find<StorageService>();
    const QString selfAvatar = storage ? storage->userAvatar().value_or(QString()) : QString();
    // The list needs the viewer's id, whether the chat is a group, and both avatars to lay out and
    // draw messages.
    _messages.setViewer(currentUserId(), isGroup(), selfAvatar, _conversation ? _conversation->avatar : QString());
}

// ---------------------------------------------------------------- setters

void ChatDetailController::setInput(const QString &text)
{
    // An unchanged text emits nothing.
    if (text == _input)
        return;
    _input = text;
    emit inputChanged();
}

// Generates a bool setter that emits only on change; only the searching flag uses it.
#define QVL_SETTER(name, field, signal)                                                                      \
    void ChatDetailController::name(bool v)                                                                  \
    {                                                                                                        \
        if (field == v)                                                                                      \
            return;                                                                                          \
        field = v;                                                                                           \
        emit signal();                                                                                       \
    }
QVL_SETTER(setSearching, _searching, searchingChanged)
#undef QVL_SETTER

void ChatDetailController::setError(const QString &text)
{
    // An unchanged error emits nothing.
    if (text == _error)
        return;
    _error = text;
    emit errorChanged();
}

// ---------------------------------------------------------------- opening and paging

QCoro::Task<void> ChatDetailController::open(ImConversation conversation)
{
    // Guards every use of this after a suspension, since the controller may be destroyed while
    // awaiting.
    QPointer<ChatDetailController> self(this);
    // What came for the conversation being left is shown (and cached) before it goes.
    showWaitingIncoming();
    // Reopening the shown conversation only takes the new record (online state, avatar), with no
    // reload and no historyDropped, so the search and the loaded pages stay.
    if (_conversation && conversation.conversationId == conversationId() && _messages.rowCount() > 0) {
        _conversation = std::move(conversation);
        refreshViewer();
        emit conversationChanged();
        co_return;
    }
    // Any other case is a full reset: new record, empty list, no error, no search or quote, then
    // cache and first network page.
    _conversation = std::move(conversation);
    _giftsAwaitingAnswer = 0; // the former conversation's gifts answer there
    refreshViewer();
    emit conversationChanged();
    _messages.clear();
    setError(QString());
    exitSearch();
    emit historyDropped();
    _sender.clearQuote();
    co_await loadFromCache();
    // The cache read may outlive the controller; stop before touching members.
    if (!self)
        co_return;
    // The network page follows even when the cache read failed or had nothing.
    co_await fetchMore();
}

QCoro::Task<void> ChatDetailController::loadFromCache()
{
    QPointer<ChatDetailController> self(this);
    const QString cid = conversationId();
    // No open conversation means no cache read.
    if (cid.isEmpty())
        co_return;
    ChatLocalCache *cache = Registry::find<ChatLocalCache>();
    if (!cache)
        co_return;
    try {
        QList<ImMessage> cached = co_await cache->getCachedMessages(cid);
        // The open conversation may have changed during the await; cached rows of another
        // conversation are dropped.
        if (!self || ConversationRace::isStale(conversationId(), cid) || cached.isEmpty())
            co_return;
        // An unacknowledged message is never shown again from the cache.
        cached.removeIf([](const ImMessage &m) { return MessageActions::isPending(m); });
        // Merged like a page, so later network pages with the same messages join these rows.
        _messages.mergePage(std::move(cached));
    } catch (const std::exception &e) {
        // A cache failure is only logged; the network load still runs.
        warn(QStringLiteral("读本地消息失败: ") + whatOf(e));
    }
}

QCoro::Task<void> ChatDetailController::fetchMore()
{
    // One page at a time; a page of a conversation no longer open is dropped by the list when it comes.
    QPointer<MessageListModel> messages(&_messages);
    // The model is a member, so the pointer tells whether the controller survived loadMore before
    // waiting on it.
    _messages.loadMore();
    if (messages)
        co_await messages->untilSettled();
}

QCoro::Task<MessageListModel::Page> ChatDetailController::fetchPage(int page)
{
    QPointer<ChatDetailController> self(this);
    const QString cid = conversationId();
    // No open conversation yields a failure page instead of a request.
    if (cid.isEmpty())
        co_return MessageListModel::Page::failure();
    QString failure;
    try {
        // Page 1 of the model asks the API for page 0.
        const QList<ImMessage> rows = co_await ImApi::require(ImApi::messages(cid, page - 1));
        // Healing state and the cache are touched only if the answer is still for the open
        // conversation.
        if (self && !ConversationRace::isStale(conversationId(), cid)) {
            _heal.succeeded();
            if (!rows.isEmpty())
                cache(rows, cid);
        }
        // The page is returned even when stale; a full page (at least kPageSize rows) means older
        // ones may follow, a shorter one ends the history.
        co_return MessageListModel::Page::of(rows, rows.size() >= kPageSize);
    } catch (const AnswerWithoutData &) {
        // A success without messages is an empty page: the history ends here.
        co_return MessageListModel::Page::of({}, false);
    } catch (const ImApiError &e) {
        // A refused page is named by its code ("服务器错误（500）"), without the backend's message; an
        // answer without a code is named as one of the wrong shape.
        failure = e.code() ? ApiRefusal::serverErrorText(e.code()) : MalformedAnswer::text();
    } catch (const std::exception &e) {
        // Only generic exceptions count toward healing; API refusals and empty successes do not.
        failure = whatOf(e);
        if (self && !ConversationRace::isStale(conversationId(), cid))
            _heal.failed(e);
    }
    // A failed page keeps hasMore: the load-older row stays and can be tried again.
    const QString text = QStringLiteral("加载消息失败：") + failure;
    // A stale failure is not logged, but the failure page still goes to the list.
    if (self && !ConversationRace::isStale(conversationId(), cid))
        warn(text);
    co_return MessageListModel::Page::failure(text);
}

void ChatDetailController::cache(QList<ImMessage> messages, QString cid)
{
    // An empty id means the open conversation.
    if (cid.isEmpty())
        cid = conversationId();
    ChatLocalCache *cache = Registry::find<ChatLocalCache>();
    if (cid.isEmpty() || !cache)
        return;
    // The detached coroutine takes its arguments by value so they stay valid after this returns;
    // any failure is ignored.
    [](ChatLocalCache *c, QString id, QList<ImMessage> list) -> QCoro::Task<void> {
        try {
            co_await c->cacheMessages(id, list);
        } catch (...) {
        }
    }(cache, cid, std::move(messages));
}

void ChatDetailController::removeCached(const QString &messageId)
{
    // Removal is always from the open conversation's cache.
    ChatLocalCache *cache = Registry::find<ChatLocalCache>();
    const QString cid = conversationId();
    if (!cache || cid.isEmpty())
        return;
    [](ChatLocalCache *c, QString id, QString mid) -> QCoro::Task<void> {
        try {
            co_await c->removeMessage(id, mid);
        } catch (...) {
        }
    }(cache, cid, messageId);
}

void ChatDetailController::markRead()
{
    // A burst of incoming messages sends one mark in flight and one after it.
    static const ReadMarkQueue::Send send = [](QString cid) -> QCoro::Task<bool> {
        try {
            co_return co_await ImApi::markRead(cid);
        } catch (const std::exception &e) {
            warn(QStringLiteral("markRead 失败: ") + whatOf(e));
        }
        co_return false;
    };
    // Created on first use and owned by this controller.
    if (!_readMarks)
        _readMarks = new ReadMarkQueue(this, send);
    // Each call only hands the id to the queue, which coalesces bursts.
    _readMarks->mark(conversationId());
}

// ---------------------------------------------------------------- realtime

bool ChatDetailController::plausiblyBelongsToCurrentConversation(const WsMessage &e) const
{
    // Only a non-group conversation with a known positive partner can claim an id-less event, when
    // the partner is its sender or receiver.
    if (!_conversation || _conversation->type == 2)
        return false;
    const qint64 partner = _conversation->targetUserId.value_or(0);
    return partner > 0 && (e.senderId == partner || e.receiverId.value_or(0) == partner);
}

bool ChatDetailController::isForOpenConversation(const WsMessage &e) const
{
    if (conversationId().isEmpty())
        return false;
    const QString cid = eventConversationId(e);
    // An explicit id must match exactly; only an event without one falls back to the partner
    // check.
    return !cid.isEmpty() ? cid == conversationId() : plausiblyBelongsToCurrentConversation(e);
}

void ChatDetailController::bindRealtime(RealtimeRouter *router)
{
    // Each kind of frame goes to its handler when it belongs to the open conversation.
    const auto intake = [this, router](auto signal, void (ChatDetailController::*handler)(const WsMessage &)) {
        // Every filtered frame first flushes waiting messages and refreshes the viewer, then calls
        // its handler.
        _frameSubs << QObject::connect(router, signal, this, [this, handler](const WsMessage &e) {
            if (!isForOpenConversation(e))
                return;
            // After the messages that came before it (an acknowledgement, a recall may be of one of them).
            showWaitingIncoming();
            refreshViewer();
            (this->*handler)(e);
        });
    };
    // Chat messages skip the flush: takeIncoming filters them itself and is what queues them.
    _frameSubs << QObject::connect(router, &RealtimeRouter::chatMessage, this, &ChatDetailController::takeIncoming);
    intake(&RealtimeRouter::chatSent, &ChatDetailController::acknowledge);
    intake(&RealtimeRouter::messageRecalled, &ChatDetailController::markRecalled);
    intake(&RealtimeRouter::readReceipt, &ChatDetailController::handleReadReceipt);
    intake(&RealtimeRouter::chatBlocked, &ChatDetailController::handleChatBlocked);
    intake(&RealtimeRouter::presenceChanged, &ChatDetailController::handlePresence);
    intake(&RealtimeRouter::giftMessage, &ChatDetailController::appendGiftMessage);
    // A gift error is also taken when it looks like the anonymous answer to a gift sent from here.
    _frameSubs << QObject::connect(router, &RealtimeRouter::giftError, this, [this](const WsMessage &e) {
        if (!isForOpenConversation(e) && !answersAwaitedGift(e))
            return;
        refreshViewer();
        handleGiftError(e);
    });
    intake(&RealtimeRouter::chatTip, &ChatDetailController::handleChatTip);
}

void ChatDetailController::acknowledge(const WsMessage &e)
{
    // The temporary copy takes the server's id; an acknowledgement with none to replace is a message of
    // its own (sent from another device, or its temporary copy is gone).
    if (!replaceTempMessage(e))
        appendIncoming(e);
}

// Drops messages for other conversations before they can be queued.
void ChatDetailController::takeIncoming(const WsMessage &e)
{
    if (!isForOpenConversation(e))
        return;
    const qint64 now = Clock::current().monotonicMs();
    // A message shows at once only if none wait and a whole turn has passed; shown at 1000 with
    // now at 1200, it waits and the timer is set for 1000 + kIncomingTurnMs − 1200.
    if (_waitingIncoming.isEmpty() && (!_incomingShownMs || now - *_incomingShownMs >= kIncomingTurnMs)) {
        _incomingShownMs = now;
        refreshViewer();
        appendIncoming(e);
        return;
    }
    _waitingIncoming.append(e);
    if (!_incomingTurn.isActive())
        _incomingTurn.start(std::max<qint64>(0, *_incomingShownMs + kIncomingTurnMs - now));
}

void ChatDetailController::showWaitingIncoming()
{
    _incomingTurn.stop();
    if (_waitingIncoming.isEmpty())
        return;
    // The queue is emptied before appending, so the flush inside appendNewest finds it empty and
    // does not recurse.
    const QList<WsMessage> due = std::exchange(_waitingIncoming, {});
    _incomingShownMs = Clock::current().monotonicMs();
    refreshViewer();
    // Each waiting message is checked again against the conversation open now.
    for (const WsMessage &e : due)
        if (isForOpenConversation(e))
            appendIncoming(e);
}

void ChatDetailController::appendIncoming(const WsMessage &e)
{
    // Messages without an id and ones already shown are ignored.
    const QString id = e.messageId.value_or(QString());
    if (id.isEmpty() || _messages.message(id))
        return;
    const qint64 self = currentUserId();
    ImMessage m = WsMessageMapper::toImMessage(e, conversationId(), self);
    const qint64 sender = m.senderId;
    // Cached before being added, under the open conversation's id.
    cache({m});
    appendNewest(std::move(m));
    // Only messages from another known sender are marked read.
    if (sender != self && sender > 0)
        markRead();
}

// Among own pending messages to this partner (any in a group), newest first, the first with the
// acknowledged content wins, else the newest: pending "a" (newest) and "b" with ack "b" picks "b",
// with ack "c" picks "a".
bool ChatDetailController::replaceTempMessage(const WsMessage &e)
{
    const QString serverId = e.messageId.value_or(QString());
    if (serverId.isEmpty())
        return false;
    const QString acked = e.content ? *e.content : e.dataText("content").value_or(QString());
    const qint64 self = currentUserId();
    const bool group = isGroup();
    const std::optional<qint64> partner = targetUserId();
    std::optional<ImMessage> chosen;
    for (const ImMessage &m : _messages.pendingNewestFirst()) {
        if (m.senderId != self || !(group || m.receiverId == partner))
            continue;
        if (m.content == acked) {
            chosen = m;
            break;
        }
        if (!chosen)
            chosen = m;
    }
    if (!chosen)
        return false;
    // No replacement happens if the server's id already shows, which would leave two rows with one
    // id.
    if (_messages.message(serverId)) {
        // The server's copy is shown already (it came through another event): the temporary one goes.
        _messages.removeMessage(chosen->id);
        return true;
    }
    const QString tempId = chosen->id;
    ImMessage confirmed = std::move(*chosen);
    confirmed.id = serverId;
    // Takes the same status 2 as received gifts, and is cached under the server id.
    confirmed.status = 2;
    cache({confirmed});
    _messages.replaceMessage(tempId, std::move(confirmed));
    return true;
}

void ChatDetailController::markRecalled(const WsMessage &e)
{
    // The id comes from the envelope, else from the data's "messageId".
    const QString id = e.messageId ? *e.messageId : e.dataText("messageId").value_or(QString());
    if (id.isEmpty())
        return;
    showRecalled(id);
    removeCached(id);
}

void ChatDetailController::showRecalled(const QString &messageId)
{
    const ImMessage *shown = _messages.message(messageId);
    if (!shown)
        return;
    // A message already shown as recalled is replaced again but not announced twice.
    const bool already = shown->status == 4 && shown->type == QLatin1String("SYSTEM");
    _messages.replaceMessage(messageId, WsMessageMapper::recalled(*shown));
    if (!already)
        emit messageRecalled(conversationId(), messageId);
}

void ChatDetailController::appendNewest(ImMessage message)
{
    // Also flushes on incoming paths; the queue is already empty there.
    showWaitingIncoming(); // a message of the user's comes after those that came before it
    const bool own = message.senderId > 0 && message.senderId == currentUserId();
    // Announced only when the model accepted the message and it is the viewer's own.
    if (_messages.appendNewest(std::move(message)) && own)
        emit ownMessageAppended();
}

void ChatDetailController::handleReadReceipt(const WsMessage &e)
{
    // Needs an exact id match, stricter than the intake filter's fallback.
    if (eventConversationId(e) != conversationId())
        return;
    _messages.raiseToRead(currentUserId());
}

void ChatDetailController::handleChatBlocked(const WsMessage &e)
{
    // Without a receiver in the frame, the open conversation's partner is used.
    const std::optional<qint64> receiver = e.receiverId ? e.receiverId : targetUserId();
    const qint64 self = currentUserId();
    const bool group = isGroup();
    // Only the newest matching pending message is removed from the list and the cache.
    for (const ImMessage &m : _messages.pendingNewestFirst()) {
        if (m.senderId == self && (group || m.receiverId == receiver)) {
            const QString id = m.id;
            _messages.removeMessage(id);
            removeCached(id);
            break;
        }
    }
    // Code 40301 selects the first default text and a warning toast; any other code gives an error
    // toast.
    const bool teenager = e.code == 40301;
    QString text = e.errorMsg.value_or(QString());
    if (text.isEmpty())
        text = teenager ? QStringLiteral("青少年模式下暂不支持私聊，消息无法送达") : QStringLiteral("消息发送失败，对方已将你拉黑");
    appendSystemTip(QStringLiteral("⚠️ ") + text);
    if (teenager)
        Toast::warning(text);
    else
        Toast::error(text);
}

// The tip is shown but not cached, so it is gone after a reload.
void ChatDetailController::appendSystemTip(const QString &text)
{
    ImMessage tip;
    tip.id = localId(QStringLiteral("tip_"));
    tip.conversationId = conversationId();
    tip.senderId = 0;
    tip.type = QStringLiteral("SYSTEM");
    tip.content = text;
    tip.status = 1;
    tip.createdAt = Clock::current().nowUs();
    appendNewest(std::move(tip));
}

void ChatDetailController::handlePresence(const WsMessage &e)
{
    const std::optional<PresenceUpdate> update = PresenceUpdate::parse(e.data);
    // Only conversations of type 1 whose partner is the updated user take presence.
    if (!update || !_conversation || _conversation->type != 1 || _conversation->targetUserId != update->userId)
        return;
    // An unchanged online state emits nothing.
    if (_conversation->targetIsOnline == update->online)
        return;
    _conversation->targetIsOnline = update->online;
    emit conversationChanged();
}

void ChatDetailController::appendGiftMessage(const WsMessage &e)
{
    QString id = e.messageId.value_or(QString());
    // A gift already shown under its server id is not added twice.
    if (!id.isEmpty() && _messages.message(id))
        return;
    GiftView view = GiftRules::viewOf(e.data);
    const QList<ImGift> &gifts = _sender.gifts();
    const auto known = std::find_if(gifts.cbegin(), gifts.cend(), [&](const ImGift &g) { return g.id == view.giftId; });
    // When the gift id matches one in the sender's list, the view is built again with that gift's
    // details.
    if (known != gifts.cend())
        view = GiftRules::viewOf(e.data, &*known);
    const bool fromServer = !id.isEmpty();
    if (!fromServer)
        id = localId(QStringLiteral("gift_"));
    ImMessage m;
    m.id = id;
    m.conversationId = conversationId();
    m.senderId = e.senderId.value_or(0);
    // Each own gift receipt settles one awaited answer; the counter never goes below zero.
    if (m.senderId > 0 && m.senderId == currentUserId() && _giftsAwaitingAnswer > 0)
        --_giftsAwaitingAnswer; // the receipt of a gift sent from here
    m.receiverId = e.receiverId;
    m.type = QStringLiteral("GIFT");
    m.content = GiftRules::contentOf(view);
    m.status = 2;
    m.createdAt = Clock::current().nowUs();
    // A receipt without the server's id is shown but not cached: the next page brings the real one.
    if (fromServer)
        cache({m});
    appendNewest(std::move(m));
}

bool ChatDetailController::answersAwaitedGift(const WsMessage &e) const
{
    // The awaited answer is recognised as a frame with no conversation id and no positive sender
    // or receiver, in a non-group chat.
    return _giftsAwaitingAnswer > 0 && hasConversation() && !isGroup() && eventConversationId(e).isEmpty() &&
           e.senderId.value_or(0) <= 0 && e.receiverId.value_or(0) <= 0;
}

void ChatDetailController::handleGiftError(const WsMessage &e)
{
    // Each gift error settles one awaited answer, if any.
    if (_giftsAwaitingAnswer > 0)
        --_giftsAwaitingAnswer;
    const QString text = e.errorMsg.value_or(QString()).trimmed();
    Toast::error(text.isEmpty() ? QStringLiteral("礼物发送失败") : text);
}

void ChatDetailController::handleChatTip(const WsMessage &e)
{
    // Chat tips are matched by their own rules using the ids and the partner.
    if (!ChatTipRules::belongsTo(conversationId(), isGroup(), e.conversationId, e.receiverId, e.senderId, targetUserId()))
        return;
    const QString content = e.content.value_or(QString()).trimmed();
    // Blank tips are not shown.
    if (content.isEmpty())
        return;
    ImMessage tip;
    tip.id = localId(QStringLiteral("tip_"));
    tip.conversationId = conversationId();
    tip.senderId = 0;
    tip.type = QStringLiteral("SYSTEM");
    tip.content = content;
    tip.status = 1;
    tip.createdAt = Clock::current().nowUs();
    // Unlike the blocked tip, this one is cached with the conversation.
    cache({tip});
    appendNewest(std::move(tip));
}

// ---------------------------------------------------------------- history search

void ChatDetailController::enterSearch()
{
    // The signal fires on every call, even when already searching, so the search is entered each
    // time.
    setSearching(true);
    emit searchEntered();
}

void ChatDetailController::exitSearch()
{
    // Also called from opening and resets, so searchExited fires there whether or not a search was
    // shown.
    setSearching(false);
    emit searchExited();
}

} // namespace qvl
