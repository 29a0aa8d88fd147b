/*
 * Maps each realtime envelope's type string to a Frame kind through one static table and emits the
 * matching typed signal with the frame unchanged. find() ties the registered router to the
 * registered realtime service, making a permanent router when none is registered or the registered
 * one reads a former service. Some kinds share a signal: both recall types, both gift types, and
 * the four block and follow types.
 */
#include "realtime_router.h"

#include "shared/services/netty_web_socket_service.h"
#include "shared/services/registry.h"

#include <QHash>

namespace qvl {

RealtimeRouter::Frame RealtimeRouter::frameOf(const QString &type)
{
    // Keys are matched as QHash compares strings, exactly, so "chat" or " CHAT" falls through to
    // other.
    static const QHash<QString, Frame> table{
        {QStringLiteral("CHAT"), Frame::chat},
        {QStringLiteral("CHAT_SENT"), Frame::chatSent},
        {QStringLiteral("CALL_ENDED"), Frame::callEnded},
        {QStringLiteral("RECALL_NOTIFY"), Frame::recallNotify},
        {QStringLiteral("RECALL_SENT"), Frame::recallSent},
        {QStringLiteral("READ_RECEIPT"), Frame::readReceipt},
        {QStringLiteral("CHAT_BLOCKED"), Frame::chatBlocked},
        {QStringLiteral("CHAT_TIP"), Frame::chatTip},
        {QStringLiteral("GIFT_NOTIFY"), Frame::giftNotify},
        {QStringLiteral("GIFT_SENT"), Frame::giftSent},
        {QStringLiteral("GIFT_ERROR"), Frame::giftError},
        {QStringLiteral("MESSAGE_COUNT"), Frame::messageCount},
        {QStringLiteral("GROUP_MENTION"), Frame::groupMention},
        {QStringLiteral("FRIEND_PRESENCE"), Frame::friendPresence},
        {QStringLiteral("FRIEND_APPLY_NOTIFY"), Frame::friendApplyNotify},
        {QStringLiteral("FRIEND_RESPONSE_NOTIFY"), Frame::friendResponseNotify},
        {QStringLiteral("BLOCK_NOTIFY"), Frame::blockNotify},
        {QStringLiteral("UNBLOCK_NOTIFY"), Frame::unblockNotify},
        {QStringLiteral("FOLLOW_NOTIFY"), Frame::followNotify},
        {QStringLiteral("UNFOLLOW_NOTIFY"), Frame::unfollowNotify},
        {QStringLiteral("NOTICE_UNREAD"), Frame::noticeUnread},
    };
    // value() returns the fallback for any missing key, an empty type included.
    return table.value(type, Frame::other);
}

RealtimeRouter::RealtimeRouter(NettyWebSocketService *source, QObject *parent) : QObject(parent), _source(source)
{
    // A null source leaves the router connected to nothing; it then emits only when route is
    // called directly.
    if (source)
        connect(source, &NettyWebSocketService::messages, this, &RealtimeRouter::route);
}

NettyWebSocketService *RealtimeRouter::source() const { return _source.data(); }

RealtimeRouter *RealtimeRouter::find()
{
    NettyWebSocketService *service = Registry::find<NettyWebSocketService>();
    if (!service)
        return nullptr;
    RealtimeRouter *router = Registry::find<RealtimeRouter>();
    // source() reads a QPointer, so a router whose service was deleted gives null and never
    // matches the current service.
    if (router && router->source() == service)
        return router;
    // put deletes the previous RealtimeRouter entry before registering this one; permanent keeps
    // the new one out of route removal.
    return Registry::put<RealtimeRouter>(new RealtimeRouter(service), true);
}

void RealtimeRouter::route(const WsMessage &frame)
{
    switch (frameOf(frame.type)) {
    case Frame::chat:
        emit chatMessage(frame);
        break;
    case Frame::chatSent:
        emit chatSent(frame);
        break;
    case Frame::callEnded:
        emit callEnded(frame);
        break;
    case Frame::recallNotify:
    // Both recall types go out as messageRecalled; a listener that must tell them apart reads
    // frame.type.
    case Frame::recallSent:
        emit messageRecalled(frame);
        break;
    case Frame::readReceipt:
        emit readReceipt(frame);
        break;
    case Frame::chatBlocked:
        emit chatBlocked(frame);
        break;
    case Frame::chatTip:
        emit chatTip(frame);
        break;
    case Frame::giftNotify:
    case Frame::giftSent:
        emit giftMessage(frame);
        break;
    case Frame::giftError:
        emit giftError(frame);
        break;
    case Frame::messageCount:
        emit unreadCount(frame);
        break;
    case Frame::groupMention:
        emit groupMention(frame);
        break;
    case Frame::friendPresence:
        emit presenceChanged(frame);
        break;
    case Frame::friendApplyNotify:
        emit friendRequest(frame);
        break;
    case Frame::friendResponseNotify:
        emit friendResponse(frame);
        break;
    case Frame::blockNotify:
    case Frame::unblockNotify:
    case Frame::followNotify:
    case Frame::unfollowNotify:
        emit relationChanged(frame);
        break;
    case Frame::noticeUnread:
        emit noticeUnread(frame);
        break;
    // Unknown types are dropped here without any log.
    case Frame::other:
        break; // the realtime service's own types, and types no part of the client reads
    }
}

} // namespace qvl
