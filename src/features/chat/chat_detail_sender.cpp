/*
 * The sending side of the open conversation. It checks the conversation and the socket, then sends
 * text (with an optional quote), media and gifts as envelopes over the socket. Text and media
 * sends also put a temporary local message at the newest end through the controller's
 * appendNewest. It reads the conversation, input and current user from the ChatDetailController
 * that owns it, and writes back through that controller's error strip, input and recall display.
 * Busy flags guard against starting a second send of the same kind. Each coroutine keeps a
 * QPointer to itself and checks it after awaiting, so a sender destroyed during a picker, upload
 * or recall touches nothing.
 */
#include "chat_detail_sender.h"

#include "core/file_picker.h"
#include "features/chat/chat_detail_controller.h"
#include "features/chat/conversation_race.h"
#include "features/chat/gift_rules.h"
#include "features/chat/media_send.h"
#include "features/chat/message_actions.h"
#include "features/chat/quote_rules.h"
#include "shared/api/im_api.h"
#include "shared/api/user_service.h"
#include "shared/services/netty_web_socket_service.h"
#include "shared/services/registry.h"
#include "shared/services/storage_service.h"
#include "shared/services/toast.h"
#include "shared/utils/clock.h"
#include "shared/utils/log.h"

#include <QFileInfo>
#include <QVariantMap>
#include <algorithm>

namespace qvl {

namespace {

const QString kDisconnected = QStringLiteral("连接已断开，正在重连…请稍后重试");

// Exception text decoded as UTF-8, appended after the fixed failure prefixes below.
QString whatOf(const std::exception &e) { return QString::fromUtf8(e.what()); }

void warn(const QString &text) { Log::line(QStringLiteral("⚠️ [ChatDetail] ") + text); }

// Any kind other than IMAGE or VIDEO gets the third text, so both "VOICE" and an unknown kind land
// there.
QString kindText(const QString &kind, const char *image, const char *video, const char *voice)
{
    if (kind == QLatin1String("IMAGE"))
        return QString::fromUtf8(image);
    if (kind == QLatin1String("VIDEO"))
        return QString::fromUtf8(video);
    return QString::fromUtf8(voice);
}

} // namespace

// The sender is the controller's _sender member, so the referenced controller lives at least as
// long as the sender.
ChatDetailSender::ChatDetailSender(ChatDetailController &chat) : _chat(chat) {}

PointsBalanceLoader *ChatDetailSender::pointsBalance()
{
    if (!_points) {
        // One balance for the gift dialogs and the send check; the loader forgets it when the session
        // changes, and one that goes with its route is found (or made) again here.
        _points = Registry::findOrPut<PointsBalanceLoader>();
        // The balance signal is forwarded so the controller's balance properties follow the shared
        // loader. The loader's destruction is reported too, so views read the balance again.
        QObject::connect(_points, &PointsBalanceLoader::balanceChanged, this, &ChatDetailSender::balanceChanged);
        QObject::connect(_points, &QObject::destroyed, this, &ChatDetailSender::balanceChanged);
        // Emitted once when the loader is first found, so views read a balance the loader may
        // already hold.
        emit balanceChanged();
    }
    return _points;
}

QString ChatDetailSender::nickNameOf(const ImMessage &message) const
{
    // The user's own messages take the stored nickname, trimmed. It falls back to the fixed own
    // label when there is no storage or the name is blank.
    if (message.senderId == _chat.currentUserId()) {
        const StorageService *storage = Registry::find<StorageService>();
        const QString nick = storage ? storage->userNickName().value_or(QString()).trimmed() : QString();
        return nick.isEmpty() ? QStringLiteral("我") : nick;
    }
    // No conversation gives the generic partner label. A group gives a generic member label, since
    // no member name is looked up here. Otherwise the conversation's trimmed name is used, with
    // the same fallback when blank.
    if (!_chat.conversation())
        return QStringLiteral("对方");
    if (_chat.isGroup())
        return QStringLiteral("群成员");
    const QString name = _chat.conversation()->name.trimmed();
    return name.isEmpty() ? QStringLiteral("对方") : name;
}

// ---------------------------------------------------------------- setters

#define QVL_SETTER(name, field, signal)                                                                      \
    void ChatDetailSender::name(bool v)                                                                      \
    {                                                                                                        \
        if (field == v)                                                                                      \
            return;                                                                                          \
        field = v;                                                                                           \
        emit signal();                                                                                       \
    }
// Each setter emits only on a real change, so repeated writes of the same value cause no binding
// updates.
QVL_SETTER(setSending, _sending, sendingChanged)
QVL_SETTER(setUploading, _uploading, uploadingChanged)
QVL_SETTER(setSendingGift, _sendingGift, sendingGiftChanged)
#undef QVL_SETTER

void ChatDetailSender::setQuoting(std::optional<ImMessage> message)
{
    // Clearing when nothing is quoted is a no-op. Setting a message always emits, even for the
    // same message, because messages are not compared.
    if (!message && !_quoting)
        return;
    _quoting = std::move(message);
    emit quotingChanged();
}

void ChatDetailSender::setGiftLevel(int level)
{
    if (level == _giftLevel)
        return;
    _giftLevel = level;
    emit giftLevelChanged();
    // The per-level model is rebuilt after the signal, from the catalogue filtered by
    // GiftRules::byLevel.
    refreshGiftsOfLevel();
}

void ChatDetailSender::setGiftCount(int count)
{
    if (count == _giftCount)
        return;
    _giftCount = count;
    emit giftCountChanged();
}

void ChatDetailSender::setGiftRemark(const QString &remark)
{
    if (remark == _giftRemark)
        return;
    _giftRemark = remark;
    emit giftRemarkChanged();
}

void ChatDetailSender::refreshGiftsOfLevel() { _giftsOfLevel.resetRows(GiftRules::byLevel(_gifts, _giftLevel)); }

// ---------------------------------------------------------------- text and quotes

QString ChatDetailSender::disconnectedText() { return kDisconnected; }

// Not connected (or no socket service) puts the disconnected text in the error strip. If the
// service exists it asks it to reconnect, then returns false so the caller stops.
bool ChatDetailSender::connectionReady()
{
    NettyWebSocketService *ws = Registry::find<NettyWebSocketService>();
    if (ws && ws->isConnected())
        return true;
    _chat.setError(kDisconnected);
    if (ws)
        ws->connect();
    return false;
}

void ChatDetailSender::sendText()
{
    // Blank input, a send in progress or no open conversation returns silently, without touching
    // the error strip.
    const QString text = _chat.input().trimmed();
    if (text.isEmpty() || _sending || !_chat.hasConversation())
        return;
    const bool group = _chat.isGroup();
    const QString gid = _chat.groupId().value_or(QString()).trimmed();
    const qint64 target = _chat.targetUserId().value_or(0);
    // A group needs a non-blank groupId and a single chat a target of at least 1. A missing
    // targetUserId reads as 0 and is refused.
    if (group && gid.isEmpty()) {
        _chat.setError(QStringLiteral("群聊会话缺少 groupId，无法发送"));
        return;
    }
    if (!group && target < 1) {
        _chat.setError(QStringLiteral("单聊会话缺少对方 userId，无法发送"));
        return;
    }
    _chat.setError(QString());
    // The flag is raised before the connection check, so a refused send lowers it again right
    // away.
    setSending(true);
    if (!connectionReady()) {
        setSending(false);
        return;
    }
    try {
        WsMessage envelope = group ? WsMessage::groupChat(text, QStringLiteral("TEXT"), gid)
                                   : WsMessage::chat(text, QStringLiteral("TEXT"), target);
        bool quoted = false;
        // If the quote can't be injected, the envelope goes without it, the temporary message
        // carries no quote, and the quote is still cleared after the send.
        if (_quoting)
            quoted = QuoteRules::inject(envelope.data, *_quoting, nickNameOf(*_quoting));
        NettyWebSocketService::to().send(envelope);
        ImMessage temp;
        // The "temp_" prefix and the microsecond timestamp give a local id that the shown list can
        // tell apart from server ids.
        temp.id = ChatDetailController::localId(QStringLiteral("temp_"));
        temp.conversationId = _chat.conversationId();
        temp.senderId = _chat.currentUserId();
        if (!group)
            temp.receiverId = target;
        temp.type = QStringLiteral("TEXT");
        temp.content = text;
        temp.status = 1;
        temp.createdAt = Clock::current().nowUs();
        if (quoted) {
            temp.quotedMessageId = _quoting->id;
            temp.quotedSnapshot = QuoteRules::snapshotOf(*_quoting, nickNameOf(*_quoting));
        }
        // The input and quote are cleared only after the send and the append succeed. If anything
        // throws, both stay for a retry.
        _chat.appendNewest(std::move(temp));
        _chat.setInput(QString());
        setQuoting(std::nullopt);
    } catch (const std::exception &e) {
        _chat.setError(QStringLiteral("发送失败：") + whatOf(e));
    }
    setSending(false);
}

void ChatDetailSender::quote(const QString &messageId)
{
    // The id is looked up among the shown messages; an id not shown is ignored.
    if (const ImMessage *m = _chat.messageList().message(messageId))
        quoteMessage(*m);
}

void ChatDetailSender::quoteMessage(const ImMessage &message)
{
    if (QuoteRules::canQuote(message)) {
        setQuoting(message);
        return;
    }
    // A refused quote gets a toast: one text when the message is still pending, another for any
    // other refusal.
    Toast::error(MessageActions::isPending(message) ? QStringLiteral("消息还没发出去，无法引用")
                                                    : QStringLiteral("这条消息无法引用"));
}

// ---------------------------------------------------------------- media

QCoro::Task<void> ChatDetailSender::pickAndSendMedia(QString kind)
{
    QPointer<ChatDetailSender> self(this);
    // The conversation is read only before the first await. Later steps use the captured cid,
    // target, gid and group.
    const std::optional<ImConversation> &conversation = _chat.conversation();
    if (_uploading || !conversation)
        co_return;
    const QString cid = _chat.conversationId();
    const qint64 target = conversation->targetUserId.value_or(0);
    const QString gid = conversation->groupId.value_or(QString()).trimmed();
    const bool group = conversation->type == 2;
    if (group && gid.isEmpty()) {
        _chat.setError(QStringLiteral("群聊会话缺少 groupId，无法发送"));
        co_return;
    }
    if (!group && target < 1) {
        _chat.setError(QStringLiteral("单聊会话缺少对方 userId，无法发送"));
        co_return;
    }
    if (!connectionReady())
        co_return;
    // An empty extension list means the kind is not a supported media kind.
    const QStringList extensions = MediaSend::extensionsOf(kind);
    if (extensions.isEmpty()) {
        _chat.setError(QStringLiteral("不支持的媒体类型：") + kind);
        co_return;
    }
    QVariant picked;
    try {
        const QVariantMap arguments{{QStringLiteral("title"), kindText(kind, "选择图片", "选择视频", "选择音频文件")},
                                    {QStringLiteral("extensions"), extensions}};
        // The system's dialog; where there is none (a Linux desktop without a portal), the client's own.
        picked = co_await FilePicker::open(QStringLiteral("openFile"), arguments);
    } catch (const std::exception &e) {
        if (self)
            _chat.setError(QStringLiteral("打开文件选择器失败：") + whatOf(e));
        co_return;
    }
    // A cancelled dialog yields an invalid or null value and ends the send without a message.
    if (!self || !picked.isValid() || picked.isNull())
        co_return;
    const QString path = picked.toString();
    if (path.isEmpty()) {
        _chat.setError(QStringLiteral("无法读取所选文件路径"));
        co_return;
    }
    // The file's type must match the requested kind; for example, picking a video while asking for
    // IMAGE is refused with a toast.
    if (MediaSend::contentTypeOfPath(path) != kind) {
        Toast::error(kindText(kind, "只支持发送图片文件", "只支持发送视频文件", "只支持发送音频文件"));
        co_return;
    }
    // An empty file would be stored and sent as a message that shows nothing.
    if (QFileInfo(path).size() <= 0) {
        Toast::error(QStringLiteral("文件为空，无法发送"));
        co_return;
    }
    // sizeRefusal returns empty text when the size is allowed, or the refusal to show otherwise.
    if (const QString refusal = MediaSend::sizeRefusal(kind, QFileInfo(path).size()); !refusal.isEmpty()) {
        Toast::error(refusal);
        co_return;
    }
    _chat.setError(QString());
    // The error strip is cleared and the uploading flag raised only once every local check has
    // passed.
    setUploading(true);
    try {
        const std::optional<QString> address = co_await UserService::uploadFile(path);
        if (!self)
            co_return;
        // The conversation may have changed during the upload. Comparing with the cid captured
        // before the picker cancels the send instead of posting to the new one.
        if (ConversationRace::isStale(_chat.conversationId(), cid)) {
            Toast::error(QStringLiteral("会话已切换，已取消发送"));
        } else if (!MediaSend::isUploadOk(address)) {
            Toast::error(kindText(kind, "图片上传失败，请重试", "视频上传失败，请重试", "音频上传失败，请重试"));
        } else if (connectionReady()) { // the upload took a while: the connection is checked again
            const QString url = address->trimmed();
            // VOICE uses voiceContent; IMAGE and VIDEO both use imageContent.
            const QString content = kind == QLatin1String("VOICE") ? MediaSend::voiceContent(url) : MediaSend::imageContent(url);
            const WsMessage envelope = group ? WsMessage::groupChat(content, kind, gid) : WsMessage::chat(content, kind, target);
            NettyWebSocketService::to().send(envelope);
            ImMessage temp;
            temp.id = ChatDetailController::localId(QStringLiteral("temp_"));
            temp.conversationId = cid;
            temp.senderId = _chat.currentUserId();
            if (!group)
                temp.receiverId = target;
            temp.type = kind;
            temp.content = content;
            temp.status = 1;
            temp.createdAt = Clock::current().nowUs();
            _chat.appendNewest(std::move(temp));
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        _chat.setError(QStringLiteral("发送失败：") + whatOf(e));
    }
    // Lowered on every path that still has a sender, including upload failure and a stale
    // conversation.
    setUploading(false);
}

// ---------------------------------------------------------------- recall

void ChatDetailSender::recall(const QString &messageId)
{
    if (const ImMessage *m = _chat.messageList().message(messageId))
        recallMessage(*m);
}

// The message is taken by value, so it stays usable across the await even if the shown list
// changes.
QCoro::Task<void> ChatDetailSender::recallMessage(ImMessage message)
{
    QPointer<ChatDetailSender> self(this);
    if (!MessageActions::canRecall(message, _chat.currentUserId())) {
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
        // After the server accepts, the shown message becomes the recall placeholder and its
        // cached copy is removed. A false answer only toasts and changes nothing.
        _chat.showRecalled(message.id);
        _chat.removeCached(message.id);
        Toast::success(QStringLiteral("已撤回"));
    } catch (const std::exception &e) {
        Toast::error(QStringLiteral("撤回失败：") + whatOf(e));
    }
}

// ---------------------------------------------------------------- gifts

QCoro::Task<void> ChatDetailSender::loadGifts()
{
    QPointer<ChatDetailSender> self(this);
    // The balance is asked for once each time the panel opens (points change elsewhere: the mall, gifts
    // sent); the catalogue only while it is empty. A failed balance stays unknown and the server decides
    // whether the points suffice.
    QPointer<PointsBalanceLoader> points = pointsBalance();
    // The balance request starts before the catalogue request, so both run at once. It is awaited
    // at the end even when the catalogue fails.
    QCoro::Task<void> balance = points->load();
    try {
        if (_gifts.isEmpty()) {
            QList<ImGift> catalogue = co_await ImApi::getGifts();
            if (!self)
                co_return;
            // An empty catalogue is not stored, so the next panel opening asks again.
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

void ChatDetailSender::sendGift(qint64 giftId)
{
    const auto it = std::find_if(_gifts.cbegin(), _gifts.cend(), [&](const ImGift &g) { return g.id == giftId; });
    if (it != _gifts.cend())
        sendGiftOf(*it);
}

void ChatDetailSender::sendGiftByKey(const QString &giftKey)
{
    bool ok = false;
    // The key is a trimmed decimal id. Text that is not a number, or an id missing from the
    // catalogue, does nothing.
    const qint64 id = giftKey.trimmed().toLongLong(&ok);
    if (ok)
        sendGift(id);
}

void ChatDetailSender::sendGiftOf(const ImGift &gift)
{
    if (_sendingGift || !_chat.hasConversation())
        return;
    if (_chat.isGroup()) {
        Toast::error(QStringLiteral("群聊暂不支持送礼"));
        return;
    }
    const qint64 target = _chat.targetUserId().value_or(0);
    if (target < 1) {
        Toast::error(QStringLiteral("会话信息异常，无法送礼"));
        return;
    }
    // A count of zero or less is sent as 1.
    const qint64 count = _giftCount > 0 ? _giftCount : 1;
    const StorageService *storage = Registry::find<StorageService>();
    // GiftRules::blockReason gets the possibly unknown balance, the userStatus == 1 flag, the
    // total from totalOf(price, count) and the teenager mode (0 without storage). An empty reason
    // means the gift may go.
    const QString reason = GiftRules::blockReason(balance(), _chat.conversation()->userStatus == 1,
                                                  GiftRules::totalOf(gift.price, count), storage ? storage->teenagerMode() : 0);
    if (!reason.isEmpty()) {
        Toast::error(reason);
        return;
    }
    if (!connectionReady())
        return;
    setSendingGift(true);
    try {
        NettyWebSocketService::to().send(WsMessage::gift(count, gift.id, GiftRules::normalizeRemark(_giftRemark), target));
        _chat.giftAwaitsAnswer(); // a refusal may come without ids
        // The remark and count are reset for the next gift. The success toast marks the hand-off
        // to the socket; the server's receipt or refusal arrives later on the stream.
        setGiftRemark(QString());
        setGiftCount(1);
        Toast::success(QStringLiteral("礼物已送出"));
    } catch (const std::exception &e) {
        Toast::error(QStringLiteral("送礼失败：") + whatOf(e));
    }
    // The flag is lowered whether the socket send succeeded or threw.
    setSendingGift(false);
}

} // namespace qvl
