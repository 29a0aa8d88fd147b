// Protects the router of realtime frames: which signal each frame text becomes (exact types, unknown and
// malformed ones, the connection's own), the frame the signal carries, delivery in a later turn in the
// order of the frames with repeats, and which router the controllers find.
#include "shared/services/netty_web_socket_service.h"
#include "shared/services/realtime_router.h"
#include "shared/services/registry.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QMetaMethod>
#include <QTest>

using namespace qvl;
using namespace qvl::test;

namespace {

// Every signal of the router, in the order of its emissions: "signal messageId" and the frame it carried.
class Recorder : public QObject {
    Q_OBJECT
public:
    explicit Recorder(RealtimeRouter *router)
    {
        const QMetaObject &meta = RealtimeRouter::staticMetaObject;
        const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("record(qvl::WsMessage)"));
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
            if (meta.method(i).methodType() == QMetaMethod::Signal)
                connect(router, meta.method(i), this, slot);
    }
    QStringList seen;
    QList<WsMessage> frames;

public slots:
    void record(const qvl::WsMessage &frame)
    {
        const QMetaMethod signal = sender()->metaObject()->method(senderSignalIndex());
        seen << QString::fromLatin1(signal.name()) + ' ' + frame.messageId.value_or(QString());
        frames << frame;
    }
};

const QString kAddress = QStringLiteral("ws://127.0.0.1:1/ws");
// Sent after the frame under test: once it is seen, everything before it was delivered.
const QString kLast = QStringLiteral(R"({"type":"CHAT","messageId":"last"})");

} // namespace

class RealtimeRouterTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { TestEnv::resetAppState(); }

    void framesBecomeSignals_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("signal"); // empty: none
        auto row = [](const char *name, const char *frame, const char *signal) {
            QTest::newRow(name) << QString::fromUtf8(frame) << QString::fromLatin1(signal);
        };
        row("CHAT", R"({"type":"CHAT","messageId":"m1","senderId":2,"receiverId":1,"content":"在吗","data":{"contentType":"TEXT"}})",
            "chatMessage");
        row("CHAT_SENT", R"({"type":"CHAT_SENT","messageId":"m2","conversationId":"1_2","content":"好"})", "chatSent");
        row("CALL_ENDED", R"({"type":"CALL_ENDED","conversationId":"1_2"})", "callEnded");
        row("RECALL_NOTIFY", R"({"type":"RECALL_NOTIFY","messageId":"m3","conversationId":"1_2"})", "messageRecalled");
        row("RECALL_SENT", R"({"type":"RECALL_SENT","data":{"messageId":"m4"}})", "messageRecalled");
        row("READ_RECEIPT", R"({"type":"READ_RECEIPT","conversationId":"1_2"})", "readReceipt");
        row("CHAT_BLOCKED", R"({"type":"CHAT_BLOCKED","receiverId":2,"code":40301,"errorMsg":"青少年模式"})", "chatBlocked");
        row("CHAT_TIP", R"({"type":"CHAT_TIP","conversationId":"1_2","content":"对方已开启免打扰"})", "chatTip");
        row("GIFT_NOTIFY", R"({"type":"GIFT_NOTIFY","messageId":"g1","data":{"giftId":3,"count":2}})", "giftMessage");
        row("GIFT_SENT", R"({"type":"GIFT_SENT","data":{"giftId":3}})", "giftMessage");
        row("GIFT_ERROR", R"({"type":"GIFT_ERROR","errorMsg":"积分不足"})", "giftError");
        row("MESSAGE_COUNT", R"({"type":"MESSAGE_COUNT","count":12})", "unreadCount");
        row("GROUP_MENTION", R"({"type":"GROUP_MENTION","conversationId":"g_88"})", "groupMention");
        row("FRIEND_PRESENCE", R"({"type":"FRIEND_PRESENCE","data":{"userId":5,"online":true}})", "presenceChanged");
        row("FRIEND_APPLY_NOTIFY", R"({"type":"FRIEND_APPLY_NOTIFY","data":{"requestId":7}})", "friendRequest");
        row("FRIEND_RESPONSE_NOTIFY", R"({"type":"FRIEND_RESPONSE_NOTIFY","data":{"requestId":7}})", "friendResponse");
        row("BLOCK_NOTIFY", R"({"type":"BLOCK_NOTIFY","senderId":5})", "relationChanged");
        row("UNBLOCK_NOTIFY", R"({"type":"UNBLOCK_NOTIFY","senderId":5})", "relationChanged");
        row("FOLLOW_NOTIFY", R"({"type":"FOLLOW_NOTIFY","senderId":5})", "relationChanged");
        row("UNFOLLOW_NOTIFY", R"({"type":"UNFOLLOW_NOTIFY","senderId":5})", "relationChanged");
        row("NOTICE_UNREAD", R"({"type":"NOTICE_UNREAD","data":{"code":"FANS","count":3}})", "noticeUnread");
        // Types are compared exactly.
        row("lower-case chat", R"({"type":"chat","messageId":"m1"})", "");
        row("mixed-case Chat", R"({"type":"Chat","messageId":"m1"})", "");
        row("a space before CHAT", R"({"type":" CHAT","messageId":"m1"})", "");
        row("lower-case notice_unread", R"({"type":"notice_unread"})", "");
        row("an unknown type", R"({"type":"TYPING","conversationId":"1_2"})", "");
        row("what the client sends, never receives", R"({"type":"FRIEND_RESPONSE","data":{"requestId":7}})", "");
        // A missing or null type reads as the empty one; a type of another kind drops the frame.
        row("no type", R"({"messageId":"m1","content":"在吗"})", "");
        row("null type", R"({"type":null,"messageId":"m1"})", "");
        row("empty type", R"({"type":"","messageId":"m1"})", "");
        row("numeric type", R"({"type":5,"messageId":"m1"})", "");
        row("type as a list", R"({"type":["CHAT"],"messageId":"m1"})", "");
        row("type as an object", R"({"type":{"name":"CHAT"}})", "");
        row("not an object", R"(["CHAT"])", "");
        row("not JSON", "CHAT", "");
        // The connection's own types: published or consumed there, routed nowhere.
        row("AUTH_SUCCESS", R"({"type":"AUTH_SUCCESS"})", "");
        row("AUTH_FAIL", R"({"type":"AUTH_FAIL","errorMsg":"x"})", "");
        row("ONLINE_COUNT", R"({"type":"ONLINE_COUNT","count":3})", "");
        row("HEARTBEAT_ACK", R"({"type":"HEARTBEAT_ACK"})", "");
    }
    // Each frame becomes its signal, or none, carrying the frame as the realtime service read it; nothing
    // is emitted in the turn that received the frame.
    void framesBecomeSignals()
    {
        QFETCH(QString, frame);
        QFETCH(QString, signal);
        NettyWebSocketService ws(kAddress);
        RealtimeRouter router(&ws);
        Recorder recorder(&router);
        ws.handleFrame(frame);
        ws.handleFrame(kLast);
        QVERIFY(recorder.seen.isEmpty());
        QVERIFY(waitFor([&] { return recorder.seen.contains("chatMessage last"); }));
        if (signal.isEmpty()) {
            QCOMPARE(recorder.seen, QStringList{"chatMessage last"});
            return;
        }
        const WsMessage read = WsMessage::fromJson(frame);
        QCOMPARE(recorder.seen, QStringList({signal + ' ' + read.messageId.value_or(QString()), "chatMessage last"}));
        QCOMPARE(recorder.frames.first(), read);
    }

    // A burst of frames comes out in its order, repeats included, each frame once.
    void aBurstKeepsItsOrderAndRepeats()
    {
        NettyWebSocketService ws(kAddress);
        RealtimeRouter router(&ws);
        Recorder recorder(&router);
        for (const char *frame : {R"({"type":"CHAT","messageId":"a"})", R"({"type":"FRIEND_PRESENCE","messageId":"p"})",
                                  R"({"type":"TYPING","messageId":"t"})", R"({"type":"CHAT","messageId":"a"})",
                                  R"({"type":"RECALL_SENT","messageId":"a"})", R"({"type":"RECALL_NOTIFY","messageId":"a"})",
                                  R"({"type":"NOTICE_UNREAD","messageId":"n"})"})
            ws.handleFrame(QString::fromUtf8(frame));
        ws.handleFrame(kLast);
        QVERIFY(waitFor([&] { return recorder.seen.contains("chatMessage last"); }));
        QCOMPARE(recorder.seen, QStringList({"chatMessage a", "presenceChanged p", "chatMessage a", "messageRecalled a",
                                             "messageRecalled a", "noticeUnread n", "chatMessage last"}));
    }

    // The controllers find the router of the registered realtime service: the one registered beside it,
    // else one made for it, and none without a service.
    void theRegisteredServicesRouter()
    {
        QVERIFY(!RealtimeRouter::find());
        auto *first = Registry::put<NettyWebSocketService>(new NettyWebSocketService(kAddress), true);
        auto *own = Registry::put<RealtimeRouter>(new RealtimeRouter(first), true);
        QCOMPARE(RealtimeRouter::find(), own);
        auto *second = Registry::put<NettyWebSocketService>(new NettyWebSocketService(kAddress), true);
        RealtimeRouter *made = RealtimeRouter::find();
        QVERIFY(made);
        QCOMPARE(made->source(), second);
        QCOMPARE(RealtimeRouter::find(), made);
        QCOMPARE(Registry::find<RealtimeRouter>(), made);
        Recorder recorder(made);
        second->handleFrame(kLast);
        QVERIFY(waitFor([&] { return recorder.seen == QStringList{"chatMessage last"}; }));
        Registry::remove<NettyWebSocketService>();
        QVERIFY(!RealtimeRouter::find());
    }
};

QVL_TEST_MAIN(RealtimeRouterTest)
#include "realtime_router_test.moc"
