// The one way in for realtime frames: every envelope that the realtime service publishes is read here once,
// its type looked up in one table (compared exactly, case matters), and handed on as a typed signal that
// carries the frame as it came. The controllers connect to the signals they need and never read a type.
// The realtime service delivers its envelopes in a later turn of the event loop, one emission per frame,
// repeats included; the signals go out in that same turn, in the order of the frames.
//
// Types that the realtime service consumes itself (authentication answers, heartbeat acknowledgements, the
// online count, content warnings, forced logout) and every type not in the table have no signal.
#pragma once

#include "shared/services/ws_message.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace qvl {

class NettyWebSocketService;

class RealtimeRouter : public QObject {
    Q_OBJECT
public:
    // What a frame is, by its type.
    enum class Frame {
        other, // not routed: no signal
        chat,
        chatSent,
        callEnded,
        recallNotify,
        recallSent,
        readReceipt,
        chatBlocked,
        chatTip,
        giftNotify,
        giftSent,
        giftError,
        messageCount,
        groupMention,
        friendPresence,
        friendApplyNotify,
        friendResponseNotify,
        blockNotify,
        unblockNotify,
        followNotify,
        unfollowNotify,
        noticeUnread,
    };
    Q_ENUM(Frame)

    // The frame kind of a type; other for any type not in the table.
    static Frame frameOf(const QString &type);

    // Routes every envelope that source publishes, for as long as both live.
    explicit RealtimeRouter(NettyWebSocketService *source, QObject *parent = nullptr);

    // The registered router of the registered realtime service. The start-up registers one beside the
    // service; where a service was registered without one (tests, tools), one is made and registered
    // permanently here, and one of a former service is replaced. None while no realtime service is registered.
    static RealtimeRouter *find();

    // The service whose frames this router reads; none once it is gone.
    NettyWebSocketService *source() const;

    // Emits the signal of the frame's type, if it has one.
    void route(const WsMessage &frame);

signals:
    // A message of a conversation ("CHAT").
    void chatMessage(const qvl::WsMessage &frame);
    // The server's acknowledgement of the user's own message ("CHAT_SENT").
    void chatSent(const qvl::WsMessage &frame);
    // A call of a conversation ended ("CALL_ENDED").
    void callEnded(const qvl::WsMessage &frame);
    // A message was recalled, by the partner ("RECALL_NOTIFY") or by the user on another device or here
    // ("RECALL_SENT").
    void messageRecalled(const qvl::WsMessage &frame);
    // The partner read the user's messages ("READ_RECEIPT").
    void readReceipt(const qvl::WsMessage &frame);
    // The server refused to deliver the user's last message ("CHAT_BLOCKED").
    void chatBlocked(const qvl::WsMessage &frame);
    // A system tip for a conversation ("CHAT_TIP").
    void chatTip(const qvl::WsMessage &frame);
    // A gift received ("GIFT_NOTIFY") or the receipt of one sent ("GIFT_SENT").
    void giftMessage(const qvl::WsMessage &frame);
    // A gift could not be sent ("GIFT_ERROR").
    void giftError(const qvl::WsMessage &frame);
    // The server's unread total of the conversations ("MESSAGE_COUNT").
    void unreadCount(const qvl::WsMessage &frame);
    // The user was mentioned in a group ("GROUP_MENTION").
    void groupMention(const qvl::WsMessage &frame);
    // A friend went online or offline ("FRIEND_PRESENCE").
    void presenceChanged(const qvl::WsMessage &frame);
    // A new friend request arrived ("FRIEND_APPLY_NOTIFY").
    void friendRequest(const qvl::WsMessage &frame);
    // A friend request was answered ("FRIEND_RESPONSE_NOTIFY").
    void friendResponse(const qvl::WsMessage &frame);
    // Someone blocked, unblocked, followed or unfollowed the user ("BLOCK_NOTIFY", "UNBLOCK_NOTIFY",
    // "FOLLOW_NOTIFY", "UNFOLLOW_NOTIFY").
    void relationChanged(const qvl::WsMessage &frame);
    // A notice category's unread count ("NOTICE_UNREAD").
    void noticeUnread(const qvl::WsMessage &frame);

private:
    QPointer<NettyWebSocketService> _source;
};

} // namespace qvl
