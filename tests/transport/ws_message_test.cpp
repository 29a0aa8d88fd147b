// Protects the realtime envelope: how frames are read (types, data collection, refusals) and written.
#include "shared/services/ws_message.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QTest>

using namespace qvl;

class WsMessageTest : public QObject {
    Q_OBJECT
private slots:
    void parsesFrames_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("data"); // compact JSON of data, "none" when absent
        QTest::addColumn<QString>("written");
        QTest::newRow("ack only") << R"({"type":"HEARTBEAT_ACK"})" << "HEARTBEAT_ACK" << "none" << R"({"type":"HEARTBEAT_ACK"})";
        QTest::newRow("count at top level") << R"({"type":"ONLINE_COUNT","count":12})" << "ONLINE_COUNT" << R"({"count":12})"
                                            << R"({"type":"ONLINE_COUNT","data":{"count":12}})";
        QTest::newRow("count in data") << R"({"type":"ONLINE_COUNT","data":{"count":12},"x":1})" << "ONLINE_COUNT"
                                       << R"({"count":12})" << R"({"type":"ONLINE_COUNT","data":{"count":12}})";
        QTest::newRow("non-object data collected") << R"({"type":"X","data":5,"k":1})" << "X" << R"({"data":5,"k":1})"
                                                   << R"({"type":"X","data":{"data":5,"k":1}})";
        QTest::newRow("null data, nothing else") << R"({"type":"X","data":null})" << "X" << R"({"data":null})"
                                                 << R"({"type":"X","data":{"data":null}})";
        QTest::newRow("empty object") << "{}" << "" << "none" << R"({"type":""})";
        QTest::newRow("null type") << R"({"type":null,"senderId":null})" << "" << "none" << R"({"type":""})";
        QTest::newRow("fields in field order")
            << R"({"reason":"r","data":{"b":1,"a":[1,{"z":true}]},"content":"hi","conversationId":"5_9","receiverId":9,"senderId":5,"messageId":"m1","timestamp":1714552200000,"code":0,"errorMsg":"e","type":"CHAT"})"
            << "CHAT" << R"({"b":1,"a":[1,{"z":true}]})"
            << R"({"type":"CHAT","messageId":"m1","senderId":5,"receiverId":9,"conversationId":"5_9","content":"hi","timestamp":1714552200000,"code":0,"errorMsg":"e","reason":"r","data":{"b":1,"a":[1,{"z":true}]}})";
        QTest::newRow("big ids exact") << R"({"type":"CHAT","senderId":9007199254740993})" << "CHAT" << "none"
                                       << R"({"type":"CHAT","senderId":9007199254740993})";
        QTest::newRow("chinese kept") << R"({"type":"CHAT","content":"你好"})" << "CHAT" << "none" << R"({"type":"CHAT","content":"你好"})";
    }
    void parsesFrames()
    {
        QFETCH(QString, frame);
        QFETCH(QString, type);
        QFETCH(QString, data);
        QFETCH(QString, written);
        const WsMessage m = WsMessage::fromJson(frame);
        QCOMPARE(m.type, type);
        QCOMPARE(m.data ? QString::fromStdString(m.data->dump()) : QString("none"), data);
        QCOMPARE(m.toJson(), written);
        QCOMPARE(WsMessage::fromJson(m.toJson()), m);
    }

    void refusesBadFrames_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::newRow("array") << "[1,2]";
        QTest::newRow("not json") << "hello";
        QTest::newRow("truncated") << R"({"type":"CHAT")";
        QTest::newRow("string") << R"("CHAT")";
        QTest::newRow("id as text") << R"({"type":"CHAT","senderId":"5"})";
        QTest::newRow("id with fraction") << R"({"type":"CHAT","receiverId":5.5})";
        QTest::newRow("code as real") << R"({"type":"X","code":200.0})";
        QTest::newRow("type as number") << R"({"type":5})";
        QTest::newRow("content as flag") << R"({"type":"CHAT","content":true})";
        QTest::newRow("errorMsg as object") << R"({"type":"X","errorMsg":{}})";
        QTest::newRow("id beyond 64 bits") << R"({"type":"X","timestamp":18446744073709551615})";
        QTest::newRow("hostile nesting") << QString(R"({"type":"X","data":)") + QString(5000, '[') + QString(5000, ']') + "}";
    }
    void refusesBadFrames()
    {
        QFETCH(QString, frame);
        QVERIFY_THROWS_EXCEPTION(WsParseError, WsMessage::fromJson(frame));
    }

    void buildsOutgoingFrames_data()
    {
        QTest::addColumn<QString>("built");
        QTest::addColumn<QString>("expected");
        QTest::newRow("heartbeat") << WsMessage::heartbeat().toJson() << R"({"type":"HEARTBEAT"})";
        QTest::newRow("auth") << WsMessage::auth("t-1").toJson() << R"({"type":"AUTH","data":{"token":"t-1"}})";
        QTest::newRow("chat") << WsMessage::chat("你好", "TEXT", 9).toJson()
                              << R"({"type":"CHAT","receiverId":9,"data":{"toUserId":9,"content":"你好","contentType":"TEXT"}})";
        QTest::newRow("group chat") << WsMessage::groupChat("hi", "TEXT", "12").toJson()
                                    << R"({"type":"CHAT","conversationId":"g_12","data":{"groupId":"12","content":"hi","contentType":"TEXT"}})";
        QTest::newRow("gift") << WsMessage::gift(2, 3, "送给你", 9).toJson()
                              << R"({"type":"GIFT","receiverId":9,"data":{"giftId":3,"count":2,"scene":"single_chat","toUserId":9,"message":"送给你"}})";
        Json fr = Json::object();
        fr["requestId"] = 7;
        fr["action"] = "accept";
        QTest::newRow("friend response") << WsMessage("FRIEND_RESPONSE", fr).toJson()
                                         << R"({"type":"FRIEND_RESPONSE","data":{"requestId":7,"action":"accept"}})";
        QTest::newRow("empty data map") << WsMessage("X", Json::object()).toJson() << R"({"type":"X","data":{}})";
    }
    void buildsOutgoingFrames()
    {
        QFETCH(QString, built);
        QFETCH(QString, expected);
        QCOMPARE(built, expected);
    }

    void describesItself()
    {
        QCOMPARE(WsMessage::chat("a", "TEXT", 9).toString(), QString("WsMessage(type: CHAT, senderId: null, receiverId: 9)"));
    }

    void decidesWhatTheConnectionDoes_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("published");
        QTest::addColumn<QString>("detail"); // count, toast text, or "reason|notice"
        using A = WsFrameAction;
        QTest::newRow("count int") << R"({"type":"ONLINE_COUNT","count":12})" << int(A::onlineCountKind) << true << "12";
        QTest::newRow("count real truncated") << R"({"type":"ONLINE_COUNT","data":{"count":-7.9}})" << int(A::onlineCountKind) << true << "-7";
        QTest::newRow("count text keeps old") << R"({"type":"ONLINE_COUNT","count":"12"})" << int(A::onlineCountKind) << true << "3";
        QTest::newRow("count huge real keeps old") << R"({"type":"ONLINE_COUNT","count":1e300})" << int(A::onlineCountKind) << true << "3";
        QTest::newRow("ack") << R"({"type":"HEARTBEAT_ACK"})" << int(A::heartbeatAckKind) << false << "";
        QTest::newRow("blocked default") << R"({"type":"CONTENT_BLOCKED","data":{"reason":5}})" << int(A::contentToastKind) << false << "涉及违规内容";
        QTest::newRow("blocked reason") << R"({"type":"CONTENT_BLOCKED","reason":"x","data":{"reason":"广告"}})" << int(A::contentToastKind) << false << "广告";
        QTest::newRow("warn default") << R"({"type":"CONTENT_WARN"})" << int(A::contentToastKind) << false << "涉及敏感词，消息已发送";
        QTest::newRow("kick own reason") << R"({"type":"FORCE_LOGOUT","reason":" device_conflict ","errorMsg":"别处登录"})"
                                         << int(A::forceLogoutKind) << false << "device_conflict|别处登录";
        QTest::newRow("kick data reason") << R"({"type":"FORCE_LOGOUT","reason":"  ","data":{"reason":" forced "}})"
                                          << int(A::forceLogoutKind) << false << "forced| forced ";
        QTest::newRow("kick data reason not text") << R"({"type":"FORCE_LOGOUT","data":{"reason":42}})"
                                                   << int(A::forceLogoutKind) << false << "(none)|42";
        QTest::newRow("kick bare") << R"({"type":"FORCE_LOGOUT"})" << int(A::forceLogoutKind) << false << "(none)|(none)";
        QTest::newRow("auth success published") << R"({"type":"AUTH_SUCCESS"})" << int(A::publishKind) << true << "";
        QTest::newRow("case matters") << R"({"type":"heartbeat_ack"})" << int(A::publishKind) << true << "";
    }
    void decidesWhatTheConnectionDoes()
    {
        QFETCH(QString, frame);
        QFETCH(int, kind);
        QFETCH(bool, published);
        QFETCH(QString, detail);
        const WsFrameAction a = WsFrameAction::of(WsMessage::fromJson(frame), 3);
        QCOMPARE(int(a.kind), kind);
        QCOMPARE(a.alsoPublish, published);
        if (a.kind == WsFrameAction::onlineCountKind)
            QCOMPARE(QString::number(a.onlineCount), detail);
        if (a.kind == WsFrameAction::contentToastKind)
            QCOMPARE(a.toastText, detail);
        if (a.kind == WsFrameAction::forceLogoutKind)
            QCOMPARE(a.reasonCode.value_or("(none)") + "|" + a.noticeText.value_or("(none)"), detail);
    }
};

QVL_TEST_MAIN(WsMessageTest)
#include "ws_message_test.moc"
