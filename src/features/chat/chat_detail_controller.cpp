#include "chat_detail_controller.h"

#include "core/session_bootstrap.h"
#include "features/chat/chat_tip_rules.h"
#include "features/chat/conversation_display.h"
#include "features/chat/conversation_race.h"
#include "features/chat/gift_rules.h"
#include "features/chat/media_send.h"
#include "features/chat/message_row_display.h"
#include "features/chat/message_actions.h"
#include "features/chat/quote_rules.h"
#include "features/chat/ws_message_mapper.h"
#include "features/contacts/presence_update.h"
#include "shared/api/im_api.h"
#include "shared/api/user_service.h"
#include "shared/services/chat_local_cache.h"
#include "shared/services/netty_web_socket_service.h"
#include "shared/services/platform_channel.h"
#include "shared/services/realtime_router.h"
#include "shared/services/registry.h"
#include "shared/services/storage_service.h"
#include "shared/services/toast.h"
#include "shared/utils/clock.h"
#include "shared/utils/log.h"

#include <QFileInfo>
#include <QPointer>
#include <QVariantMap>
#include <algorithm>

namespace qvl {

namespace {

const QString kDisconnected = QStringLiteral("连接已断开，正在重连…请稍后重试");

QString whatOf(const std::exception &e) { return QString::fromUtf8(e.what()); }

void warn(const QString &text) { Log::line(QStringLiteral("⚠️ [ChatDetail] ") + text); }

QString kindText(const QString &kind, const char *image, const char *video, const char *voice)
{
    if (kind == QLatin1String("IMAGE"))
        return QString::fromUtf8(image);
    if (kind == QLatin1String("VIDEO"))
        return QString::fromUtf8(video);
    return QString::fromUtf8(voice);
}

// The event's conversation id: the envelope's, else the text form of data "conversationId", else "".
QString eventConversationId(const WsMessage &e)
{
    if (e.conversationId)
        return *e.conversationId;
    return e.dataText("conversationId").value_or(QString());
}

} // namespace

// ---------------------------------------------------------------- gifts of a level

QVariant GiftListModel::roleData(const ImGift &g, int role) const
{
    switch (role) {
    case GiftIdRole:
        return g.id;
    case NameRole:
        return g.name;
    case IconRole:
        return MessageRowDisplay::imageSource(g.icon);
    case CurrencyTypeRole:
        return g.currencyType;
    case PriceRole:
        return g.price;
    case PriceTextRole:
        return GiftRules::priceText(g);
    case AnimationRole:
        return g.animation.value_or(QString());
    case LevelRole:
        return g.level;
    case GiftKeyRole:
        return QString::number(g.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> GiftListModel::recordRoleNames() const
{
    return {{GiftIdRole, "giftId"}, {NameRole, "name"},           {IconRole, "icon"},  {PriceRole, "price"},
            {PriceTextRole, "priceText"}, {AnimationRole, "animation"}, {LevelRole, "level"},
            {CurrencyTypeRole, "currencyType"}, {GiftKeyRole, "giftKey"}};
}

// ---------------------------------------------------------------- life

ChatDetailController::ChatDetailController(QObject *parent) : QObject(parent) { onInit(); }

ChatDetailController::~ChatDetailController() { onClose(); }

void ChatDetailController::onInit()
{
    if (_frameSubs.isEmpty()) {
        if (RealtimeRouter *router = RealtimeRouter::find())
            bindRealtime(router);
    }
    if (!_generationSub)
        _generationSub = QObject::connect(&SessionEvents::instance(), &SessionEvents::generationChanged, this,
                                          &ChatDetailController::onSessionChanged);
    pointsBalance();
}

PointsBalanceLoader *ChatDetailController::pointsBalance()
{
    if (!_points) {
        // One balance for the gift dialogs and the send check; the loader forgets it when the session
        // changes, and one that goes with its route is found (or made) again here.
        _points = Registry::findOrPut<PointsBalanceLoader>();
        QObject::connect(_points, &PointsBalanceLoader::balanceChanged, this, &ChatDetailController::balanceChanged);
        QObject::connect(_points, &QObject::destroyed, this, &ChatDetailController::balanceChanged);
        emit balanceChanged();
    }
    return _points;
}

void ChatDetailController::onClose()
{
    for (const QMetaObject::Connection &sub : std::as_const(_frameSubs))
        QObject::disconnect(sub);
    _frameSubs.clear();
    QObject::disconnect(_generationSub);
    _generationSub = {};
}

void ChatDetailController::onSessionChanged()
{
    _conversation.reset();
    emit conversationChanged();
    _messages.clear();
    setInput(QString());
    exitSearch();
    emit historyDropped();
}

void ChatDetailController::close()
{
    if (!_conversation && _messages.rowCount() == 0)
        return;
    _conversation.reset();
    emit conversationChanged();
    _messages.clear();
    setQuoting(std::nullopt);
    exitSearch();
    emit historyDropped();
}

// ---------------------------------------------------------------- derived values

QString ChatDetailController::title() const
{
    return _conversation ? ConversationDisplay::name(*_conversation) : QString();
}

std::optional<qint64> ChatDetailController::targetUserId() const
{
    if (!_conversation || _conversation->type == 2)
        return std::nullopt;
    return _conversation->targetUserId;
}

qint64 ChatDetailController::currentUserId() const
{
    const StorageService *storage = Registry::find<StorageService>();
    return storage ? storage->userId().value_or(0) : 0;
}

QString ChatDetailController::quotePreview() const
{
    return _quoting ? QuoteRules::previewOf(*_quoting) : QString();
}

QVariantList ChatDetailController::giftLevels() const
{
    QVariantList out;
    for (const GiftLevel &l : GiftRules::levels())
        out.append(QVariantMap{{QStringLiteral("label"), l.label}, {QStringLiteral("level"), l.level}});
    return out;
}

QString ChatDetailController::localId(const QString &prefix)
{
    static qint64 last = 0;
    last = std::max(Clock::current().nowUs(), last + 1);
    return prefix + QString::number(last);
}

QString ChatDetailController::_nickNameOf(const ImMessage &message) const
{
    if (message.senderId == currentUserId()) {
        const StorageService *storage = Registry::find<StorageService>();
        const QString nick = storage ? storage->userNickName().value_or(QString()).trimmed() : QString();
        return nick.isEmpty() ? QStringLiteral("我") : nick;
    }
    if (!_conversation)
        return QStringLiteral("对方");
    if (isGroup())
        return QStringLiteral("群成员");
    const QString name = _conversation->name.trimmed();
    return name.isEmpty() ? QStringLiteral("对方") : name;
}

void ChatDetailController::refreshViewer()
{
    const StorageService *storage = Registry::find<StorageService>();
    const QString selfAvatar = storage ? storage->userAvatar().value_or(QString()) : QString();
    _messages.setViewer(currentUserId(), isGroup(), selfAvatar, _conversation ? _conversation->avatar : QString());
}

// ---------------------------------------------------------------- setters

void ChatDetailController::setInput(const QString &text)
{
    if (text == _input)
        return;
    _input = text;
    emit inputChanged();
}

#define QVL_SETTER(name, field, signal)                                                                      \
    void ChatDetailController::name(bool v)                                                                  \
    {                                                                                                        \
        if (field == v)                                                                                      \
            return;                                                                                          \
        field = v;                                                                                           \
        emit signal();                                                                                       \
    }
QVL_SETTER(setLoading, _loading, loadingChanged)
QVL_SETTER(setLoadingMore, _loadingMore, loadingMoreChanged)
QVL_SETTER(setHasMore, _hasMore, hasMoreChanged)
QVL_SETTER(setSending, _sending, sendingChanged)
QVL_SETTER(setUploading, _uploading, uploadingChanged)
QVL_SETTER(setSearching, _searching, searchingChanged)
QVL_SETTER(setSendingGift, _sendingGift, sendingGiftChanged)
#undef QVL_SETTER

void ChatDetailController::setError(const QString &text)
{
    if (text == _error)
        return;
    _error = text;
    emit errorChanged();
}

void ChatDetailController::setQuoting(std::optional<ImMessage> message)
{
    if (!message && !_quoting)
        return;
    _quoting = std::move(message);
    emit quotingChanged();
}

void ChatDetailController::setGiftLevel(int level)
{
    if (level == _giftLevel)
        return;
    _giftLevel = level;
    emit giftLevelChanged();
    refreshGiftsOfLevel();
}

void ChatDetailController::setGiftCount(int count)
{
    if (count == _giftCount)
        return;
    _giftCount = count;
    emit giftCountChanged();
}

void ChatDetailController::setGiftRemark(const QString &remark)
{
    if (remark == _giftRemark)
        return;
    _giftRemark = remark;
    emit giftRemarkChanged();
}

void ChatDetailController::refreshGiftsOfLevel() { _giftsOfLevel.resetRows(GiftRules::byLevel(_gifts, _giftLevel)); }

// ---------------------------------------------------------------- opening and paging

QCoro::Task<void> ChatDetailController::open(ImConversation conversation)
{
    QPointer<ChatDetailController> self(this);
    if (_conversation && conversation.conversationId == conversationId() && _messages.rowCount() > 0) {
        _conversation = std::move(conversation);
        refreshViewer();
        emit conversationChanged();
        co_return;
    }
    _conversation = std::move(conversation);
    refreshViewer();
    emit conversationChanged();
    _messages.clear();
    setError(QString());
    _page = 0;
    setHasMore(true);
    exitSearch();
    emit historyDropped();
    setQuoting(std::nullopt);
    co_await loadFromCache();
    if (!self)
        co_return;
    co_await fetchMore();
}

QCoro::Task<void> ChatDetailController::loadFromCache()
{
    QPointer<ChatDetailController> self(this);
    const QString cid = conversationId();
    if (cid.isEmpty())
        co_return;
    ChatLocalCache *cache = Registry::find<ChatLocalCache>();
    if (!cache)
        co_return;
    try {
        QList<ImMessage> cached = co_await cache->getCachedMessages(cid);
        if (!self || ConversationRace::isStale(conversationId(), cid) || cached.isEmpty())
            co_return;
        // An unacknowledged message is never shown again from the cache.
        cached.removeIf([](const ImMessage &m) { return MessageActions::isPending(m); });
        _messages.mergePage(std::move(cached));
    } catch (const std::exception &e) {
        warn(QStringLiteral("读本地消息失败: ") + whatOf(e));
    }
}

QCoro::Task<void> ChatDetailController::fetchMore()
{
    QPointer<ChatDetailController> self(this);
    const QString cid = conversationId();
    // One fetch at a time per conversation; a fetch of a conversation no longer open does not hold back
    // the first page of the one opened since (its answer is dropped).
    if ((_loadingMore && _fetchingId == cid) || !_hasMore || cid.isEmpty())
        co_return;
    const quint64 fetch = ++_fetchSerial;
    _fetchingId = cid;
    setLoadingMore(true);
    if (_messages.rowCount() == 0)
        setLoading(true);
    try {
        const QList<ImMessage> page = co_await ImApi::fetchMessages(cid, _page);
        if (!self)
            co_return;
        if (!ConversationRace::isStale(conversationId(), cid)) {
            if (page.isEmpty()) {
                setHasMore(false);
            } else {
                _messages.mergePage(page);
                ++_page;
                setHasMore(page.size() >= kPageSize);
                cache(page, cid);
            }
            setError(QString());
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        // A failed page keeps hasMore: the load-older row stays and can be tried again.
        if (!ConversationRace::isStale(conversationId(), cid)) {
            const QString text = QStringLiteral("加载消息失败：") + whatOf(e);
            setError(text);
            warn(text);
        }
    }
    if (fetch == _fetchSerial) {
        setLoading(false);
        setLoadingMore(false);
        _fetchingId.clear();
    }
}

void ChatDetailController::cache(QList<ImMessage> messages, QString cid)
{
    if (cid.isEmpty())
        cid = conversationId();
    ChatLocalCache *cache = Registry::find<ChatLocalCache>();
    if (cid.isEmpty() || !cache)
        return;
    [](ChatLocalCache *c, QString id, QList<ImMessage> list) -> QCoro::Task<void> {
        try {
            co_await c->cacheMessages(id, list);
        } catch (...) {
        }
    }(cache, cid, std::move(messages));
}

void ChatDetailController::removeCached(const QString &messageId)
{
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
    [](QString cid) -> QCoro::Task<void> {
        try {
            co_await ImApi::markRead(cid);
        } catch (const std::exception &e) {
            warn(QStringLiteral("markRead 失败: ") + whatOf(e));
        }
    }(conversationId());
}

// ---------------------------------------------------------------- realtime

bool ChatDetailController::plausiblyBelongsToCurrentConversation(const WsMessage &e) const
{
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
    return !cid.isEmpty() ? cid == conversationId() : plausiblyBelongsToCurrentConversation(e);
}

void ChatDetailController::bindRealtime(RealtimeRouter *router)
{
    // Each kind of frame goes to its handler when it belongs to the open conversation.
    const auto intake = [this, router](auto signal, void (ChatDetailController::*handler)(const WsMessage &)) {
        _frameSubs << QObject::connect(router, signal, this, [this, handler](const WsMessage &e) {
            if (!isForOpenConversation(e))
                return;
            refreshViewer();
            (this->*handler)(e);
        });
    };
    intake(&RealtimeRouter::chatMessage, &ChatDetailController::appendIncoming);
    intake(&RealtimeRouter::chatSent, &ChatDetailController::acknowledge);
    intake(&RealtimeRouter::messageRecalled, &ChatDetailController::markRecalled);
    intake(&RealtimeRouter::readReceipt, &ChatDetailController::handleReadReceipt);
    intake(&RealtimeRouter::chatBlocked, &ChatDetailController::handleChatBlocked);
    intake(&RealtimeRouter::presenceChanged, &ChatDetailController::handlePresence);
    intake(&RealtimeRouter::giftMessage, &ChatDetailController::appendGiftMessage);
    intake(&RealtimeRouter::giftError, &ChatDetailController::handleGiftError);
    intake(&RealtimeRouter::chatTip, &ChatDetailController::handleChatTip);
}

void ChatDetailController::acknowledge(const WsMessage &e)
{
    // The temporary copy takes the server's id; an acknowledgement with none to replace is a message of
    // its own (sent from another device, or its temporary copy is gone).
    if (!replaceTempMessage(e))
        appendIncoming(e);
}

void ChatDetailController::appendIncoming(const WsMessage &e)
{
    const QString id = e.messageId.value_or(QString());
    if (id.isEmpty() || _messages.message(id))
        return;
    const qint64 self = currentUserId();
    ImMessage m = WsMessageMapper::toImMessage(e, conversationId(), self);
    const qint64 sender = m.senderId;
    cache({m});
    appendNewest(std::move(m));
    if (sender != self && sender > 0)
        markRead();
}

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
    if (_messages.message(serverId)) {
        // The server's copy is shown already (it came through another event): the temporary one goes.
        _messages.removeMessage(chosen->id);
        return true;
    }
    const QString tempId = chosen->id;
    ImMessage confirmed = std::move(*chosen);
    confirmed.id = serverId;
    confirmed.status = 2;
    cache({confirmed});
    _messages.replaceMessage(tempId, std::move(confirmed));
    return true;
}

void ChatDetailController::markRecalled(const WsMessage &e)
{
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
    const bool already = shown->status == 4 && shown->type == QLatin1String("SYSTEM");
    _messages.replaceMessage(messageId, WsMessageMapper::recalled(*shown));
    if (!already)
        emit messageRecalled(conversationId(), messageId);
}

void ChatDetailController::appendNewest(ImMessage message)
{
    const bool own = message.senderId > 0 && message.senderId == currentUserId();
    if (_messages.appendNewest(std::move(message)) && own)
        emit ownMessageAppended();
}

void ChatDetailController::handleReadReceipt(const WsMessage &e)
{
    if (eventConversationId(e) != conversationId())
        return;
    _messages.raiseToRead(currentUserId());
}

void ChatDetailController::handleChatBlocked(const WsMessage &e)
{
    const std::optional<qint64> receiver = e.receiverId ? e.receiverId : targetUserId();
    const qint64 self = currentUserId();
    const bool group = isGroup();
    for (const ImMessage &m : _messages.pendingNewestFirst()) {
        if (m.senderId == self && (group || m.receiverId == receiver)) {
            const QString id = m.id;
            _messages.removeMessage(id);
            removeCached(id);
            break;
        }
    }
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
    if (!update || !_conversation || _conversation->type != 1 || _conversation->targetUserId != update->userId)
        return;
    if (_conversation->targetIsOnline == update->online)
        return;
    _conversation->targetIsOnline = update->online;
    emit conversationChanged();
}

void ChatDetailController::appendGiftMessage(const WsMessage &e)
{
    QString id = e.messageId.value_or(QString());
    if (!id.isEmpty() && _messages.message(id))
        return;
    GiftView view = GiftRules::viewOf(e.data);
    const auto known = std::find_if(_gifts.cbegin(), _gifts.cend(), [&](const ImGift &g) { return g.id == view.giftId; });
    if (known != _gifts.cend())
        view = GiftRules::viewOf(e.data, &*known);
    const bool fromServer = !id.isEmpty();
    if (!fromServer)
        id = localId(QStringLiteral("gift_"));
    ImMessage m;
    m.id = id;
    m.conversationId = conversationId();
    m.senderId = e.senderId.value_or(0);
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

void ChatDetailController::handleGiftError(const WsMessage &e)
{
    const QString text = e.errorMsg.value_or(QString()).trimmed();
    Toast::error(text.isEmpty() ? QStringLiteral("礼物发送失败") : text);
}

void ChatDetailController::handleChatTip(const WsMessage &e)
{
    if (!ChatTipRules::belongsTo(conversationId(), isGroup(), e.conversationId, e.receiverId, e.senderId, targetUserId()))
        return;
    const QString content = e.content.value_or(QString()).trimmed();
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
    cache({tip});
    appendNewest(std::move(tip));
}

// ---------------------------------------------------------------- sending

bool ChatDetailController::connectionReady()
{
    NettyWebSocketService *ws = Registry::find<NettyWebSocketService>();
    if (ws && ws->isConnected())
        return true;
    setError(kDisconnected);
    if (ws)
        ws->connect();
    return false;
}

void ChatDetailController::sendText()
{
    const QString text = _input.trimmed();
    if (text.isEmpty() || _sending || !_conversation)
        return;
    const bool group = isGroup();
    const QString gid = groupId().value_or(QString()).trimmed();
    const qint64 target = targetUserId().value_or(0);
    if (group && gid.isEmpty()) {
        setError(QStringLiteral("群聊会话缺少 groupId，无法发送"));
        return;
    }
    if (!group && target < 1) {
        setError(QStringLiteral("单聊会话缺少对方 userId，无法发送"));
        return;
    }
    setError(QString());
    setSending(true);
    if (!connectionReady()) {
        setSending(false);
        return;
    }
    try {
        WsMessage envelope = group ? WsMessage::groupChat(text, QStringLiteral("TEXT"), gid)
                                   : WsMessage::chat(text, QStringLiteral("TEXT"), target);
        bool quoted = false;
        if (_quoting)
            quoted = QuoteRules::inject(envelope.data, *_quoting, _nickNameOf(*_quoting));
        NettyWebSocketService::to().send(envelope);
        ImMessage temp;
        temp.id = localId(QStringLiteral("temp_"));
        temp.conversationId = conversationId();
        temp.senderId = currentUserId();
        if (!group)
            temp.receiverId = target;
        temp.type = QStringLiteral("TEXT");
        temp.content = text;
        temp.status = 1;
        temp.createdAt = Clock::current().nowUs();
        if (quoted) {
            temp.quotedMessageId = _quoting->id;
            temp.quotedSnapshot = QuoteRules::snapshotOf(*_quoting, _nickNameOf(*_quoting));
        }
        appendNewest(std::move(temp));
        setInput(QString());
        setQuoting(std::nullopt);
    } catch (const std::exception &e) {
        setError(QStringLiteral("发送失败：") + whatOf(e));
    }
    setSending(false);
}

void ChatDetailController::quote(const QString &messageId)
{
    if (const ImMessage *m = _messages.message(messageId))
        quoteMessage(*m);
}

void ChatDetailController::quoteMessage(const ImMessage &message)
{
    if (QuoteRules::canQuote(message)) {
        setQuoting(message);
        return;
    }
    Toast::error(MessageActions::isPending(message) ? QStringLiteral("消息还没发出去，无法引用")
                                                    : QStringLiteral("这条消息无法引用"));
}

void ChatDetailController::clearQuote() { setQuoting(std::nullopt); }

QCoro::Task<void> ChatDetailController::pickAndSendMediaTask(QString kind)
{
    QPointer<ChatDetailController> self(this);
    if (_uploading || !_conversation)
        co_return;
    const QString cid = conversationId();
    const qint64 target = _conversation->targetUserId.value_or(0);
    const QString gid = _conversation->groupId.value_or(QString()).trimmed();
    const bool group = _conversation->type == 2;
    if (group && gid.isEmpty()) {
        setError(QStringLiteral("群聊会话缺少 groupId，无法发送"));
        co_return;
    }
    if (!group && target < 1) {
        setError(QStringLiteral("单聊会话缺少对方 userId，无法发送"));
        co_return;
    }
    if (!connectionReady())
        co_return;
    const QStringList extensions = MediaSend::extensionsOf(kind);
    if (extensions.isEmpty()) {
        setError(QStringLiteral("不支持的媒体类型：") + kind);
        co_return;
    }
    QVariant picked;
    try {
        const QVariantMap arguments{{QStringLiteral("title"), kindText(kind, "选择图片", "选择视频", "选择音频文件")},
                                    {QStringLiteral("extensions"), extensions}};
        picked = co_await PlatformChannel::call(QStringLiteral("qvl/file_selector"), QStringLiteral("openFile"), arguments);
    } catch (const std::exception &e) {
        if (self)
            setError(QStringLiteral("打开文件选择器失败：") + whatOf(e));
        co_return;
    }
    if (!self || !picked.isValid() || picked.isNull())
        co_return;
    const QString path = picked.toString();
    if (path.isEmpty()) {
        setError(QStringLiteral("无法读取所选文件路径"));
        co_return;
    }
    if (MediaSend::contentTypeOfPath(path) != kind) {
        Toast::error(kindText(kind, "只支持发送图片文件", "只支持发送视频文件", "只支持发送音频文件"));
        co_return;
    }
    // An empty file would be stored and sent as a message that shows nothing.
    if (QFileInfo(path).size() <= 0) {
        Toast::error(QStringLiteral("文件为空，无法发送"));
        co_return;
    }
    if (const QString refusal = MediaSend::sizeRefusal(kind, QFileInfo(path).size()); !refusal.isEmpty()) {
        Toast::error(refusal);
        co_return;
    }
    setError(QString());
    setUploading(true);
    try {
        const std::optional<QString> address = co_await UserService::uploadFile(path);
        if (!self)
            co_return;
        if (ConversationRace::isStale(conversationId(), cid)) {
            Toast::error(QStringLiteral("会话已切换，已取消发送"));
        } else if (!MediaSend::isUploadOk(address)) {
            Toast::error(kindText(kind, "图片上传失败，请重试", "视频上传失败，请重试", "音频上传失败，请重试"));
        } else if (connectionReady()) { // the upload took a while: the connection is checked again
            const QString url = address->trimmed();
            const QString content = kind == QLatin1String("VOICE") ? MediaSend::voiceContent(url) : MediaSend::imageContent(url);
            const WsMessage envelope = group ? WsMessage::groupChat(content, kind, gid) : WsMessage::chat(content, kind, target);
            NettyWebSocketService::to().send(envelope);
            ImMessage temp;
            temp.id = localId(QStringLiteral("temp_"));
            temp.conversationId = cid;
            temp.senderId = currentUserId();
            if (!group)
                temp.receiverId = target;
            temp.type = kind;
            temp.content = content;
            temp.status = 1;
            temp.createdAt = Clock::current().nowUs();
            appendNewest(std::move(temp));
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        setError(QStringLiteral("发送失败：") + whatOf(e));
    }
    setUploading(false);
}

void ChatDetailController::recall(const QString &messageId)
{
    if (const ImMessage *m = _messages.message(messageId))
        recallMessage(*m);
}

QCoro::Task<void> ChatDetailController::recallMessage(ImMessage message)
{
    QPointer<ChatDetailController> self(this);
    if (!MessageActions::canRecall(message, currentUserId())) {
        Toast::error(MessageActions::isPending(message) ? QStringLiteral("消息还没发出去，无法撤回")
                                                        : QStringLiteral("只能撤回自己发送的消息"));
        co_return;
    }
    try {
        const bool ok = co_await ImApi::recallMessage(message.id);
        if (!self)
            co_return;
        if (!ok) {
            Toast::error(QStringLiteral("撤回失败（可能超过可撤回时间）"));
            co_return;
        }
        showRecalled(message.id);
        removeCached(message.id);
        Toast::success(QStringLiteral("已撤回"));
    } catch (const std::exception &e) {
        Toast::error(QStringLiteral("撤回失败：") + whatOf(e));
    }
}

QCoro::Task<void> ChatDetailController::loadGiftsTask()
{
    QPointer<ChatDetailController> self(this);
    // The balance is asked for once each time the panel opens (points change elsewhere: the mall, gifts
    // sent); the catalogue only while it is empty. A failed balance stays unknown and the server decides
    // whether the points suffice.
    QPointer<PointsBalanceLoader> points = pointsBalance();
    QCoro::Task<void> balance = points->load();
    try {
        if (_gifts.isEmpty()) {
            QList<ImGift> catalogue = co_await ImApi::getGifts();
            if (!self)
                co_return;
            if (!catalogue.isEmpty()) {
                _gifts = std::move(catalogue);
                refreshGiftsOfLevel();
                emit giftsChanged();
            }
        }
    } catch (const std::exception &e) {
        warn(QStringLiteral("加载礼物失败: ") + whatOf(e));
    }
    co_await balance;
}

void ChatDetailController::sendGift(qint64 giftId)
{
    const auto it = std::find_if(_gifts.cbegin(), _gifts.cend(), [&](const ImGift &g) { return g.id == giftId; });
    if (it != _gifts.cend())
        sendGiftOf(*it);
}

void ChatDetailController::sendGiftByKey(const QString &giftKey)
{
    bool ok = false;
    const qint64 id = giftKey.trimmed().toLongLong(&ok);
    if (ok)
        sendGift(id);
}

void ChatDetailController::sendGiftOf(const ImGift &gift)
{
    if (_sendingGift || !_conversation)
        return;
    if (isGroup()) {
        Toast::error(QStringLiteral("群聊暂不支持送礼"));
        return;
    }
    const qint64 target = targetUserId().value_or(0);
    if (target < 1) {
        Toast::error(QStringLiteral("会话信息异常，无法送礼"));
        return;
    }
    const qint64 count = _giftCount > 0 ? _giftCount : 1;
    const StorageService *storage = Registry::find<StorageService>();
    const QString reason = GiftRules::blockReason(balance(), _conversation->userStatus == 1, GiftRules::totalOf(gift.price, count),
                                                  storage ? storage->teenagerMode() : 0);
    if (!reason.isEmpty()) {
        Toast::error(reason);
        return;
    }
    if (!connectionReady())
        return;
    setSendingGift(true);
    try {
        NettyWebSocketService::to().send(WsMessage::gift(count, gift.id, GiftRules::normalizeRemark(_giftRemark), target));
        setGiftRemark(QString());
        setGiftCount(1);
        Toast::success(QStringLiteral("礼物已送出"));
    } catch (const std::exception &e) {
        Toast::error(QStringLiteral("送礼失败：") + whatOf(e));
    }
    setSendingGift(false);
}

// ---------------------------------------------------------------- history search

void ChatDetailController::enterSearch()
{
    setSearching(true);
    emit searchEntered();
}

void ChatDetailController::exitSearch()
{
    setSearching(false);
    emit searchExited();
}

} // namespace qvl
