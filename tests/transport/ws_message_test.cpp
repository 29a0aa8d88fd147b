// Protects the realtime envelope: how frames are read (types, data collection, refusals) and written.
#include "shared/services/ws_message.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QTest>

using namespace qvl;

// Data-driven Qt tests: each *_data slot fills a table of named rows, and the slot of the same
// name without the suffix runs once per row, taking the row's columns with QFETCH.
class WsMessageTest : public QObject {
    Q_OBJECT
private slots:
    void parsesFrames_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("data"); // compact JSON of data, "none" when absent
        // written is what toJson gives for the parsed message; parsesFrames also reads it again
        // and expects an equal message back.
        QTest::addColumn<QString>("written");
        QTest::newRow("ack only") << R"({"type":"HEARTBEAT_ACK"})" << "HEARTBEAT_ACK" << "none" << R"({"type":"HEARTBEAT_ACK"})";
        // A count outside data is gathered into a data object, and toJson then writes it nested
        // under data, so the frame changes shape on the way back.
        QTest::newRow("count at top level") << R"({"type":"ONLINE_COUNT","count":12})" << "ONLINE_COUNT" << R"({"count":12})"
                                            << R"({"type":"ONLINE_COUNT","data":{"count":12}})";
        // When data is already an object it becomes the data as it is, and other unknown keys such
        // as x are dropped, not merged into it.
        QTest::newRow("count in data") << R"({"type":"ONLINE_COUNT","data":{"count":12},"x":1})" << "ONLINE_COUNT"
                                       << R"({"count":12})" << R"({"type":"ONLINE_COUNT","data":{"count":12}})";
        // When data is not an object, every key that is not a known field, data included, is
        // gathered into a new object in frame order: data 5 and k 1 become {"data":5,"k":1}.
        QTest::newRow("non-object data collected") << R"({"type":"X","data":5,"k":1})" << "X" << R"({"data":5,"k":1})"
                                                   << R"({"type":"X","data":{"data":5,"k":1}})";
        // A null data counts as not an object, so it is gathered as a key with a null value
        // instead of leaving data absent.
        QTest::newRow("null data, nothing else") << R"({"type":"X","data":null})" << "X" << R"({"data":null})"
                                                 << R"({"type":"X","data":{"data":null}})";
        // A missing type reads as an empty text, and toJson still writes a type key for it while
        // it leaves absent fields out.
        QTest::newRow("empty object") << "{}" << "" << "none" << R"({"type":""})";
        QTest::newRow("null type") << R"({"type":null,"senderId":null})" << "" << "none" << R"({"type":""})";
        // The input keys are in reverse order; toJson writes the fixed order type, messageId,
        // senderId, receiverId, conversationId, content, timestamp, code, errorMsg, reason, data,
        // while keys inside data keep their input order (b before a).
        QTest::newRow("fields in field order")
            << R"({"reason":"r","data":{"b":1,"a":[1,{"z":true}]},"content":"hi","conversationId":"5_9","receiverId":9,"senderId":5,"messageId":"m1","timestamp":1714552200000,"code":0,"errorMsg":"e","type":"CHAT"})"
            << "CHAT" << R"({"b":1,"a":[1,{"z":true}]})"
            << R"({"type":"CHAT","messageId":"m1","senderId":5,"receiverId":9,"conversationId":"5_9","content":"hi","timestamp":1714552200000,"code":0,"errorMsg":"e","reason":"r","data":{"b":1,"a":[1,{"z":true}]}})";
        // 9007199254740993 is 2^53 + 1, the first integer a double cannot hold exactly, so this
        // row fails if ids pass through a double on the way in or out.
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
        // Data is compared as the compact dump of the stored JSON, or "none" when the optional is
        // empty, so an empty object and an absent data stay distinct.
        QCOMPARE(m.data ? QString::fromStdString(m.data->dump()) : QString("none"), data);
        QCOMPARE(m.toJson(), written);
        // Reading the written frame again must give an equal message, so each written form is a
        // fixed point of fromJson followed by toJson.
        QCOMPARE(WsMessage::fromJson(m.toJson()), m);
    }

    // Each row must make fromJson throw WsParseError; any other exception, or none, fails the row.
    void refusesBadFrames_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::newRow("array") << "[1,2]";
        QTest::newRow("not json") << "hello";
        QTest::newRow("truncated") << R"({"type":"CHAT")";
        QTest::newRow("string") << R"("CHAT")";
        // Ids must be JSON integers: a numeric text such as "5" is refused, not converted.
        QTest::newRow("id as text") << R"({"type":"CHAT","senderId":"5"})";
        QTest::newRow("id with fraction") << R"({"type":"CHAT","receiverId":5.5})";
        // 200.0 has an integral value but is written as a real, and that alone is enough to refuse
        // it; the exponent form 1e2 is refused the same way in readsEveryField.
        QTest::newRow("code as real") << R"({"type":"X","code":200.0})";
        QTest::newRow("type as number") << R"({"type":5})";
        QTest::newRow("content as flag") << R"({"type":"CHAT","content":true})";
        QTest::newRow("errorMsg as object") << R"({"type":"X","errorMsg":{}})";
        // 18446744073709551615 fits an unsigned 64-bit value but not the signed qint64 these
        // fields are read into.
        QTest::newRow("id beyond 64 bits") << R"({"type":"X","timestamp":18446744073709551615})";
        // 5000 nested arrays inside data, far past the nesting limit of 256 levels traced in
        // readsEveryField.
        QTest::newRow("hostile nesting") << QString(R"({"type":"X","data":)") + QString(5000, '[') + QString(5000, ']') + "}";
    }
    void refusesBadFrames()
    {
        QFETCH(QString, frame);
        QVERIFY_THROWS_EXCEPTION(WsParseError, WsMessage::fromJson(frame));
    }

    // Every field of what a frame reads as, or why it is refused: the same for every way a frame can be
    // written (repeated keys, escapes, nesting at the limit, numbers at the edges, wrong types in any order).
    void readsEveryField_data()
    {
        QTest::addColumn<QString>("frame");
        // read lists the eleven fields in field order joined by " | ", with - for an absent
        // optional and null for a null type, or "refused: " followed by the error text.
        QTest::addColumn<QString>("read");
        // deep256 is the outer object plus 255 arrays, 256 levels in all, and deep257 adds one
        // more array, so the two rows sit on either side of the limit.
        const QString deep256 = QString(R"({"type":"X","data":)") + QString(255, '[') + QString(255, ']') + "}";
        const QString deep257 = QString(R"({"type":"X","data":)") + QString(256, '[') + QString(256, ']') + "}";
        QTest::newRow("chat") << R"({"type":"CHAT","messageId":"m1","senderId":20001,"receiverId":10001,"conversationId":"10001_20001","content":"你好 1","timestamp":1714552200001,"data":{"contentType":"TEXT","mentions":[],"quotedMessageId":null}})"
                              << "\"CHAT\" | \"m1\" | 20001 | 10001 | \"10001_20001\" | \"你好 1\" | 1714552200001 | - | - | - | {\"contentType\":\"TEXT\",\"mentions\":[],\"quotedMessageId\":null}";
        // Duplicate keys resolve to their last value, as type B shows.
        QTest::newRow("repeated type, the last counts") << R"({"type":"A","senderId":1,"type":"B"})" << "\"B\" | - | 1 | - | - | - | - | - | - | - | -";
        // Field types are checked on the value that survives duplicates, so a wrong first senderId
        // later replaced by 5 is accepted.
        QTest::newRow("repeated id, a wrong first value overwritten") << R"({"senderId":"x","type":"C","senderId":5})" << "\"C\" | - | 5 | - | - | - | - | - | - | - | -";
        QTest::newRow("repeated id, a wrong last value") << R"({"senderId":5,"type":"C","senderId":"x"})" << "refused: 字段 senderId 不是整数";
        // The final data value decides the case: here it is an array, so unknown keys are
        // gathered, and data keeps the slot of its first occurrence, before k, while holding its
        // last value [1].
        QTest::newRow("repeated data, an array last") << R"({"type":"X","data":{"a":1},"k":2,"data":[1]})" << "\"X\" | - | - | - | - | - | - | - | - | - | {\"data\":[1],\"k\":2}";
        // Here the last data is an object, so it alone becomes data and the earlier data 5 and k 1
        // are dropped.
        QTest::newRow("repeated data, an object last") << R"({"data":5,"k":1,"type":"X","data":{"b":2}})" << "\"X\" | - | - | - | - | - | - | - | - | - | {\"b\":2}";
        QTest::newRow("object data, the rest dropped") << R"({"k":0,"type":"X","data":{"a":1},"z":2})" << "\"X\" | - | - | - | - | - | - | - | - | - | {\"a\":1}";
        // A repeated unknown key keeps its first position but its last value: a ends up holding
        // {"c":[3]} ahead of b.
        QTest::newRow("repeated other keys") << R"({"a":1,"type":"X","b":2,"a":{"c":[3]}})" << "\"X\" | - | - | - | - | - | - | - | - | - | {\"a\":{\"c\":[3]},\"b\":2}";
        // Both fields are wrong; the error names receiverId, which comes first in the frame
        // although senderId comes first in field order, so fields are checked in frame order.
        QTest::newRow("first wrong field in order") << R"({"receiverId":"y","senderId":"x","type":"X"})" << "refused: 字段 receiverId 不是整数";
        // content 1 is a wrong type, yet the refusal is the JSON error, so the whole text is
        // parsed before any field is checked.
        QTest::newRow("wrong field, then not json") << R"({"type":"X","content":1,"k":})" << "refused: 不是合法的 JSON";
        QTest::newRow("wrong type of each kind") << R"({"type":"X","timestamp":1.0})" << "refused: 字段 timestamp 不是整数";
        QTest::newRow("type as object") << R"({"type":{"a":1}})" << "refused: 字段 type 不是文本";
        QTest::newRow("reason as array") << R"({"type":"X","reason":[1]})" << "refused: 字段 reason 不是文本";
        QTest::newRow("code as flag") << R"({"type":"X","code":false})" << "refused: 字段 code 不是整数";
        // A null in any field reads as absent, the same as a missing key.
        QTest::newRow("nulls") << R"({"type":"X","messageId":null,"senderId":null,"receiverId":null,"conversationId":null,"content":null,"timestamp":null,"code":null,"errorMsg":null,"reason":null})"
                               << "\"X\" | - | - | - | - | - | - | - | - | - | -";
        QTest::newRow("null data and others") << R"({"type":"X","data":null,"k":null})" << "\"X\" | - | - | - | - | - | - | - | - | - | {\"data\":null,\"k\":null}";
        QTest::newRow("empty data") << R"({"type":"X","data":{}})" << "\"X\" | - | - | - | - | - | - | - | - | - | {}";
        // Both ends of the signed 64-bit range are accepted; -0 reads as code 0, and a timestamp
        // of 0 is present, not absent.
        QTest::newRow("numbers at the edges") << R"({"type":"X","senderId":-9223372036854775808,"receiverId":9223372036854775807,"code":-0,"timestamp":0})"
                                              << "\"X\" | - | -9223372036854775808 | 9223372036854775807 | - | - | 0 | 0 | - | - | -";
        // 2^63 is one past the signed maximum and gets the out-of-range message, while one below
        // the minimum in the next row gets the not-an-integer message, so the two edges fail
        // differently.
        QTest::newRow("id just beyond") << R"({"type":"X","receiverId":9223372036854775808})" << "refused: 字段 receiverId 超出整数范围";
        QTest::newRow("id negative beyond") << R"({"type":"X","receiverId":-9223372036854775809})" << "refused: 字段 receiverId 不是整数";
        QTest::newRow("id as exponent") << R"({"type":"X","code":1e2})" << "refused: 字段 code 不是整数";
        // 1e400 overflows a double and is refused as invalid JSON even inside data, where reals
        // are otherwise allowed.
        QTest::newRow("real overflow") << R"({"type":"X","data":{"f":1e400}})" << "refused: 不是合法的 JSON";
        // Reals inside data are kept and dumped in the JSON library's own form: -0.0 keeps its
        // sign and 1E-7 comes out as 1e-07.
        QTest::newRow("reals in data") << R"({"type":"X","data":{"f":1.5,"g":-0.0,"h":1E-7}})" << "\"X\" | - | - | - | - | - | - | - | - | - | {\"f\":1.5,\"g\":-0.0,\"h\":1e-07}";
        QTest::newRow("escaped key") << "{\"ty\\u0070e\":\"X\",\"con\\u0074ent\":\"a\\\"b\\\\c\\n\\u4f60\\ud83d\\ude00\"}" << "\"X\" | - | - | - | - | \"a\"b\\c\n你😀\" | - | - | - | - | -";
        // A lone surrogate written as an escape is invalid JSON, while the same code unit placed
        // raw in the QString, in the next row, reads as ? instead of being refused.
        QTest::newRow("lone surrogate escape") << R"({"type":"X","content":"\ud800"})" << "refused: 不是合法的 JSON";
        QTest::newRow("lone surrogate in the text") << QString(R"({"type":"X","content":")") + QChar(0xd800) + "\"}" << "\"X\" | - | - | - | - | \"?\" | - | - | - | - | -";
        // Keys are matched case-sensitively: neither Type nor TYPE is the type field, so type
        // stays a null QString and both keys are gathered into data.
        QTest::newRow("key of another case") << R"({"Type":"X","TYPE":"Y"})" << "null | - | - | - | - | - | - | - | - | - | {\"Type\":\"X\",\"TYPE\":\"Y\"}";
        QTest::newRow("empty key") << R"({"":1,"type":"X"})" << "\"X\" | - | - | - | - | - | - | - | - | - | {\"\":1}";
        QTest::newRow("white space") << " \n\t{ \"type\" : \"X\" , \"code\" : 7 } \r\n" << "\"X\" | - | - | - | - | - | - | 7 | - | - | -";
        QTest::newRow("trailing text") << R"({"type":"X"} x)" << "refused: 不是合法的 JSON";
        QTest::newRow("two objects") << R"({"type":"X"}{"type":"Y"})" << "refused: 不是合法的 JSON";
        QTest::newRow("empty text") << "" << "refused: 不是合法的 JSON";
        // The text is read only up to a NUL, so the garbage after it is never seen.
        QTest::newRow("a NUL ends the text") << QString(R"({"type":"X"})") + QChar(0) + "garbage" << "\"X\" | - | - | - | - | - | - | - | - | - | -";
        // The nesting limit is still checked past a NUL: 300 brackets after it refuse a frame
        // whose readable part is just {}.
        QTest::newRow("nesting after a NUL") << QString("{}") + QChar(0) + QString(300, '[') << "refused: JSON 嵌套过深";
        QTest::newRow("array") << "[]" << "refused: 帧不是 JSON 对象，而是 array";
        QTest::newRow("null") << "null" << "refused: 帧不是 JSON 对象，而是 null";
        QTest::newRow("number") << "12" << "refused: 帧不是 JSON 对象，而是 number";
        QTest::newRow("nested at the limit") << deep256
                                             << R"("X" | - | - | - | - | - | - | - | - | - | {"data":)" + QString(255, '[') + QString(255, ']') + "}";
        QTest::newRow("nested beyond the limit") << deep257 << "refused: JSON 嵌套过深";
        // Depth is checked before JSON validity: this frame is already broken at x, yet the
        // refusal is about nesting.
        QTest::newRow("nested beyond the limit, broken early") << QString(R"({"type":x,"data":)") + QString(300, '[') << "refused: JSON 嵌套过深";
        // Brackets inside a string do not count toward the nesting depth.
        QTest::newRow("brackets in a text") << QString(R"({"type":"X","content":")") + QString(300, '[') + "\"}"
                                            << "\"X\" | - | - | - | - | \"" + QString(300, '[') + "\" | - | - | - | - | -";
        // The replace turns each { into {"a":, giving ten nested objects under k, eleven levels
        // with the outer one; k is gathered into data whole.
        QTest::newRow("deep in another key") << QString(R"({"type":"X","k":)") + QString(10, '{') .replace("{", "{\"a\":") + "1" + QString(10, '}') + "}" << "\"X\" | - | - | - | - | - | - | - | - | - | {\"k\":{\"a\":{\"a\":{\"a\":{\"a\":{\"a\":{\"a\":{\"a\":{\"a\":{\"a\":{\"a\":1}}}}}}}}}}}";
    }
    void readsEveryField()
    {
        QFETCH(QString, frame);
        QFETCH(QString, read);
        QString got;
        try {
            const WsMessage m = WsMessage::fromJson(frame);
            // Texts print quoted and numbers plain, with - for absent, so an empty text and an
            // absent one read differently.
            const auto text = [](const std::optional<QString> &v) { return v ? "\"" + *v + "\"" : QString("-"); };
            const auto number = [](const std::optional<qint64> &v) { return v ? QString::number(*v) : QString("-"); };
            got = QStringList{m.type.isNull() ? "null" : "\"" + m.type + "\"", text(m.messageId), number(m.senderId),
                              number(m.receiverId), text(m.conversationId), text(m.content), number(m.timestamp),
                              number(m.code), text(m.errorMsg), text(m.reason),
                              m.data ? QString::fromStdString(m.data->dump()) : "-"}
                      .join(" | ");
        } catch (const WsParseError &e) {
            // The error text is taken as UTF-8, matching the non-ASCII messages in the table.
            got = "refused: " + QString::fromUtf8(e.what());
        }
        QCOMPARE(got, read);
    }

    void buildsOutgoingFrames_data()
    {
        QTest::addColumn<QString>("built");
        QTest::addColumn<QString>("expected");
        // Built frames are compared as exact text, so key order and compact formatting are part of
        // each check.
        QTest::newRow("heartbeat") << WsMessage::heartbeat().toJson() << R"({"type":"HEARTBEAT"})";
        QTest::newRow("auth") << WsMessage::auth("t-1").toJson() << R"({"type":"AUTH","data":{"token":"t-1"}})";
        // chat puts the receiver both in receiverId and as toUserId inside data.
        QTest::newRow("chat") << WsMessage::chat("你好", "TEXT", 9).toJson()
                              << R"({"type":"CHAT","receiverId":9,"data":{"toUserId":9,"content":"你好","contentType":"TEXT"}})";
        // The group id is passed as text; it is prefixed with g_ for conversationId and kept bare
        // as groupId.
        QTest::newRow("group chat") << WsMessage::groupChat("hi", "TEXT", "12").toJson()
                                    << R"({"type":"CHAT","conversationId":"g_12","data":{"groupId":"12","content":"hi","contentType":"TEXT"}})";
        // By the expected text, gift takes the count first and the gift id second: gift(2, 3, ...)
        // gives count 2 and giftId 3.
        QTest::newRow("gift") << WsMessage::gift(2, 3, "送给你", 9).toJson()
                              << R"({"type":"GIFT","receiverId":9,"data":{"giftId":3,"count":2,"scene":"single_chat","toUserId":9,"message":"送给你"}})";
        // requestId then action come out in insertion order in the next row.
        Json fr = Json::object();
        fr["requestId"] = 7;
        fr["action"] = "accept";
        QTest::newRow("friend response") << WsMessage("FRIEND_RESPONSE", fr).toJson()
                                         << R"({"type":"FRIEND_RESPONSE","data":{"requestId":7,"action":"accept"}})";
        // An empty data object is still written, unlike an absent one.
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
        // An absent senderId prints as null.
        QCOMPARE(WsMessage::chat("a", "TEXT", 9).toString(), QString("WsMessage(type: CHAT, senderId: null, receiverId: 9)"));
    }

    void decidesWhatTheConnectionDoes_data()
    {
        QTest::addColumn<QString>("frame");
        // kind holds a WsFrameAction kind as int so it fits a table column.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("published");
        QTest::addColumn<QString>("detail"); // count, toast text, or "reason|notice"
        using A = WsFrameAction;
        // Every row passes 3 as the current count, which is what the rows that keep the old count
        // expect back.
        QTest::newRow("count int") << R"({"type":"ONLINE_COUNT","count":12})" << int(A::onlineCountKind) << true << "12";
        // -7.9 becomes -7, so the real is truncated toward zero, not rounded down to -8.
        QTest::newRow("count real truncated") << R"({"type":"ONLINE_COUNT","data":{"count":-7.9}})" << int(A::onlineCountKind) << true << "-7";
        QTest::newRow("count text keeps old") << R"({"type":"ONLINE_COUNT","count":"12"})" << int(A::onlineCountKind) << true << "3";
        // 1e300 is beyond any int, so the count stays at 3, as with the text "12" above.
        QTest::newRow("count huge real keeps old") << R"({"type":"ONLINE_COUNT","count":1e300})" << int(A::onlineCountKind) << true << "3";
        QTest::newRow("ack") << R"({"type":"HEARTBEAT_ACK"})" << int(A::heartbeatAckKind) << false << "";
        // The toast uses data.reason only when it is text; 5 falls back to the default message.
        QTest::newRow("blocked default") << R"({"type":"CONTENT_BLOCKED","data":{"reason":5}})" << int(A::contentToastKind) << false << "涉及违规内容";
        // The top-level reason x is ignored for the toast; only data.reason is used.
        QTest::newRow("blocked reason") << R"({"type":"CONTENT_BLOCKED","reason":"x","data":{"reason":"广告"}})" << int(A::contentToastKind) << false << "广告";
        QTest::newRow("warn default") << R"({"type":"CONTENT_WARN"})" << int(A::contentToastKind) << false << "涉及敏感词，消息已发送";
        // The reason code is the top-level reason trimmed, and the notice comes from errorMsg.
        QTest::newRow("kick own reason") << R"({"type":"FORCE_LOGOUT","reason":" device_conflict ","errorMsg":"别处登录"})"
                                         << int(A::forceLogoutKind) << false << "device_conflict|别处登录";
        // A blank top-level reason falls back to data.reason, trimmed for the code, while the
        // notice keeps the untrimmed text.
        QTest::newRow("kick data reason") << R"({"type":"FORCE_LOGOUT","reason":"  ","data":{"reason":" forced "}})"
                                          << int(A::forceLogoutKind) << false << "forced| forced ";
        // A non-text data.reason gives no code but still becomes the notice, as 42.
        QTest::newRow("kick data reason not text") << R"({"type":"FORCE_LOGOUT","data":{"reason":42}})"
                                                   << int(A::forceLogoutKind) << false << "(none)|42";
        QTest::newRow("kick bare") << R"({"type":"FORCE_LOGOUT"})" << int(A::forceLogoutKind) << false << "(none)|(none)";
        QTest::newRow("auth success published") << R"({"type":"AUTH_SUCCESS"})" << int(A::publishKind) << true << "";
        // Types are matched case-sensitively, so a lowercase ack is only published.
        QTest::newRow("case matters") << R"({"type":"heartbeat_ack"})" << int(A::publishKind) << true << "";
    }
    void decidesWhatTheConnectionDoes()
    {
        QFETCH(QString, frame);
        QFETCH(int, kind);
        QFETCH(bool, published);
        QFETCH(QString, detail);
        // The second argument is the current online count, returned when a frame's count cannot be
        // used.
        const WsFrameAction a = WsFrameAction::of(WsMessage::fromJson(frame), 3);
        QCOMPARE(int(a.kind), kind);
        QCOMPARE(a.alsoPublish, published);
        // Each kind carries its own detail field, and only that one is compared.
        if (a.kind == WsFrameAction::onlineCountKind)
            QCOMPARE(QString::number(a.onlineCount), detail);
        if (a.kind == WsFrameAction::contentToastKind)
            QCOMPARE(a.toastText, detail);
        if (a.kind == WsFrameAction::forceLogoutKind)
            QCOMPARE(a.reasonCode.value_or("(none)") + "|" + a.noticeText.value_or("(none)"), detail);
    }
};

// The moc file included below supplies the meta-object code that Q_OBJECT needs for a class
// declared in a .cpp file.
QVL_TEST_MAIN(WsMessageTest)
#include "ws_message_test.moc"
