// Protects the chat records: every reading rule of messages, conversations, contacts, gifts and user cards,
// the media-address search, the partner rule, the strict keys, and what survives writing and reading back.
#include "shared/models/im_models.h"
#include "shared/utils/log.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QTest>

using namespace qvl;

// These declarations let QTest::addColumn and QFETCH carry optional values and id lists as column
// types.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(QList<qint64>)

namespace {
// In the JSON texts of these tests a backtick stands for an escaped quote.
QByteArray Q(QByteArray text) { return text.replace('`', "\\\""); }
// J swaps each backtick for an escaped quote and then parses the result, so rows can hold JSON
// inside JSON strings.
Json J(const QByteArray &text) { return Json::parse(Q(text).toStdString()); }
// none and some give exactly std::optional<qint64>, the column type, so an int such as 9 is not
// streamed as a different type.
std::optional<qint64> none() { return std::nullopt; }
std::optional<qint64> some(qint64 v) { return v; }
// The seconds value is multiplied by 1,000,000 because createdAt is held in microseconds, as the
// messageTimes rows show.
constexpr qint64 kMay1Us = 1714523400LL * 1000000; // 2024-05-01T08:30:00 local
} // namespace

// Each test slot has a _data slot that supplies its rows, and every row runs through the full
// fromJson or toJson path.
class ChatRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void messageType_data();
    void messageType();
    void messageScalars_data();
    void messageScalars();
    void messageTimes_data();
    void messageTimes();
    void messageOutOfRangeTimeFails();
    void mentions_data();
    void mentions();
    void burnFields_data();
    void burnFields();
    void contentMediaAndDuration_data();
    void contentMediaAndDuration();
    void brokenJsonContentLogsItsLength();
    void quotes_data();
    void quotes();
    void mediaAddress_data();
    void mediaAddress();
    void conversationGroupAndFlags_data();
    void conversationGroupAndFlags();
    void partner_data();
    void partner();
    void conversationStrictKeys_data();
    void conversationStrictKeys();
    void lastMessageKeepsTypeAsSent();
    void contacts_data();
    void contacts();
    void gifts_data();
    void gifts();
    void userCards_data();
    void userCards();
    void messageWrittenInKeyOrderAndReadBack();
    void messageReadBackExceptions();
    void conversationWrittenAndReadBack_data();
    void conversationWrittenAndReadBack();
    void conversationBuiltWithoutParticipantsKeepsPartner();
};

// The bodies hold raw JSON texts, which the meta-object compiler need not read.
#ifndef Q_MOC_RUN

void ChatRecordsTest::messageType_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("type");
    // A number in text form is read as the number 2, which maps to IMAGE.
    QTest::newRow("type as the text 2") << QByteArray(R"({"type": "2"})") << "IMAGE";
    // A numeric type decides the result, and contentType is not consulted.
    QTest::newRow("numbers win over contentType") << QByteArray(R"({"type": 2, "contentType": "VOICE"})") << "IMAGE";
    // A named type "text" gives way to a contentType other than TEXT, which is then upper-cased.
    QTest::newRow("contentType other than TEXT wins") << QByteArray(R"({"type": "text", "contentType": "image"})") << "IMAGE";
    QTest::newRow("empty type, contentType TEXT") << QByteArray(R"({"type": "", "contentType": "TEXT"})") << "TEXT";
    // A number with no mapping falls back to TEXT.
    QTest::newRow("unknown number") << QByteArray(R"({"type": 12})") << "TEXT";
    QTest::newRow("9 is LOCATION") << QByteArray(R"({"type": 9})") << "LOCATION";
    QTest::newRow("names upper-cased") << QByteArray(R"({"type": "user_card"})") << "USER_CARD";
    QTest::newRow("nothing") << QByteArray("{}") << "TEXT";
    // A null type counts as absent, so contentType supplies the type.
    QTest::newRow("null type, contentType video") << QByteArray(R"({"type": null, "contentType": "video"})") << "VIDEO";
}

void ChatRecordsTest::messageType()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, type);
    QCOMPARE(ImMessage::fromJson(J(json)).type, type);
}

void ChatRecordsTest::messageScalars_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("id");
    QTest::addColumn<qint64>("senderId");
    QTest::addColumn<std::optional<qint64>>("receiverId");
    QTest::addColumn<qint64>("status");
    // An empty object gives an empty id, sender 0, no receiver and status 1.
    QTest::newRow("defaults") << QByteArray("{}") << "" << qint64(0) << none() << qint64(1);
    QTest::newRow("messageId wins over id") << QByteArray(R"({"messageId": "m1", "id": "x"})") << "m1" << qint64(0) << none() << qint64(1);
    // A null messageId counts as absent, and the numeric id 77 becomes the text "77".
    QTest::newRow("null messageId falls back to id") << QByteArray(R"({"messageId": null, "id": 77})") << "77" << qint64(0) << none() << qint64(1);
    QTest::newRow("sender as text") << QByteArray(R"({"senderId": "42", "receiverId": 9})") << "" << qint64(42) << some(9) << qint64(1);
    // An unparsable senderId falls to 0, while an unparsable receiverId gives none.
    QTest::newRow("unparsable sender and receiver") << QByteArray(R"({"senderId": "x", "receiverId": "y"})") << "" << qint64(0) << none() << qint64(1);
    QTest::newRow("status 3") << QByteArray(R"({"status": 3})") << "" << qint64(0) << none() << qint64(3);
    // Unlike senderId, status accepts only a JSON number, so the text "3" leaves the default 1.
    QTest::newRow("status as text is the default") << QByteArray(R"({"status": "3"})") << "" << qint64(0) << none() << qint64(1);
    // Ids with a temp_ prefix are kept unchanged.
    QTest::newRow("local ids are ids") << QByteArray(R"({"messageId": "temp_1714523400000000"})") << "temp_1714523400000000" << qint64(0) << none() << qint64(1);
}

void ChatRecordsTest::messageScalars()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, id);
    QFETCH(qint64, senderId);
    QFETCH(std::optional<qint64>, receiverId);
    QFETCH(qint64, status);
    const ImMessage m = ImMessage::fromJson(J(json));
    QCOMPARE(m.id, id);
    QCOMPARE(m.senderId, senderId);
    QCOMPARE(m.receiverId, receiverId);
    QCOMPARE(m.status, status);
}

void ChatRecordsTest::messageTimes_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<qint64>>("createdAt");
    // 999999999999 is the largest value read as seconds, multiplied by 1,000,000; from
    // 1000000000000 upward values are read as milliseconds, multiplied by 1000.
    QTest::newRow("999999999999 is seconds") << QByteArray(R"({"createdAt": 999999999999})") << some(999999999999LL * 1000000);
    QTest::newRow("one above is milliseconds") << QByteArray(R"({"createdAt": 1000000000000})") << some(1000000000000LL * 1000);
    QTest::newRow("seconds") << QByteArray(R"({"createdAt": 1714523400})") << some(kMay1Us);
    // 1714523400000 ms times 1000 gives the same microseconds as 1714523400 s times 1,000,000.
    QTest::newRow("same instant in milliseconds") << QByteArray(R"({"createdAt": 1714523400000})") << some(kMay1Us);
    // Unparsable createdAt text counts as no value, so timestamp is used instead.
    QTest::newRow("unparsable text falls to timestamp") << QByteArray(R"({"createdAt": "soon", "timestamp": 1714523400})") << some(kMay1Us);
    // The text with six fractional digits parses to kMay1Us plus 1 µs, and because createdAt gave
    // a value, the timestamp 1 is ignored.
    QTest::newRow("timestamp only when createdAt gives none")
        << QByteArray(R"({"createdAt": "2024-05-01T08:30:00.000001", "timestamp": 1})") << some(kMay1Us + 1);
    // A boolean createdAt with no timestamp gives none.
    QTest::newRow("none") << QByteArray(R"({"createdAt": true})") << none();
}

void ChatRecordsTest::messageTimes()
{
    QFETCH(QByteArray, json);
    QFETCH(std::optional<qint64>, createdAt);
    QCOMPARE(ImMessage::fromJson(J(json)).createdAt, createdAt);
}

void ChatRecordsTest::messageOutOfRangeTimeFails()
{
    // Out-of-range times throw JsonError rather than yielding none, whether they come through
    // createdAt or timestamp.
    QVERIFY_THROWS_EXCEPTION(JsonError, ImMessage::fromJson(J(R"({"createdAt": 9000000000000000})")));
    QVERIFY_THROWS_EXCEPTION(JsonError, ImMessage::fromJson(J(R"({"timestamp": -9000000000000})")));
}

void ChatRecordsTest::mentions_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QList<qint64>>("ids");
    // "7" is parsed, "x" is dropped and 8 is kept, giving [7, 8].
    QTest::newRow("texts and numbers") << QByteArray(R"({"mentions": ["7", "x", 8]})") << true << QList<qint64>{7, 8};
    // A list that ends up empty, whether given empty or emptied by dropping, is stored as none,
    // not as an empty list.
    QTest::newRow("empty array is none") << QByteArray(R"({"mentions": []})") << false << QList<qint64>{};
    QTest::newRow("only unparsable is none") << QByteArray(R"({"mentions": ["a", null, true]})") << false << QList<qint64>{};
    QTest::newRow("not an array") << QByteArray(R"({"mentions": "7"})") << false << QList<qint64>{};
}

void ChatRecordsTest::mentions()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, present);
    QFETCH(QList<qint64>, ids);
    const auto m = ImMessage::fromJson(J(json)).mentions;
    // Ids are compared only when a list is expected.
    QCOMPARE(m.has_value(), present);
    if (present)
        QCOMPARE(*m, ids);
}

void ChatRecordsTest::burnFields_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<qint64>>("burnAfterRead");
    QTest::addColumn<std::optional<qint64>>("burnAt");
    // true is not accepted as a number for burnAfterRead, while the text "1" is parsed.
    QTest::newRow("flag gives none, text 1 gives 1") << QByteArray(R"({"burnAfterRead": true, "burnAt": "1"})") << none() << some(1);
    // A real value is truncated toward zero, so 12.9 becomes 12.
    QTest::newRow("real truncated") << QByteArray(R"({"burnAfterRead": "1", "burnAt": 12.9})") << some(1) << some(12);
    // Blanks around the text are trimmed before parsing, and null gives none.
    QTest::newRow("trimmed text") << QByteArray(R"({"burnAfterRead": " 3 ", "burnAt": null})") << some(3) << none();
}

void ChatRecordsTest::burnFields()
{
    QFETCH(QByteArray, json);
    QFETCH(std::optional<qint64>, burnAfterRead);
    QFETCH(std::optional<qint64>, burnAt);
    const ImMessage m = ImMessage::fromJson(J(json));
    QCOMPARE(m.burnAfterRead, burnAfterRead);
    QCOMPARE(m.burnAt, burnAt);
}

void ChatRecordsTest::contentMediaAndDuration_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("content");
    QTest::addColumn<std::optional<QString>>("mediaUrl");
    QTest::addColumn<std::optional<qint64>>("duration");
    // Object content is stored as its compact dump, and fileUrl and duration are read from the
    // object.
    QTest::newRow("object content")
        << QByteArray(R"({"content": {"fileUrl": "https://cdn.example/v.amr", "duration": 15}})")
        << R"({"fileUrl":"https://cdn.example/v.amr","duration":15})"
        << std::optional<QString>("https://cdn.example/v.amr") << some(15);
    // JSON-text content is kept verbatim, spaces included, and is parsed for url and for the
    // duration given as the text "9".
    QTest::newRow("JSON text content, duration as text")
        << QByteArray(R"({"content": "{`url`: `http://h/a.png`, `duration`: `9`}"})")
        << R"({"url": "http://h/a.png", "duration": "9"})" << std::optional<QString>("http://h/a.png") << some(9);
    // A mediaUrl and duration given at top level take priority over the values inside content.
    QTest::newRow("mediaUrl and duration given win")
        << QByteArray(R"({"mediaUrl": "x", "duration": 3, "content": {"fileUrl": "http://h/b.png", "duration": 4}})")
        << R"({"fileUrl":"http://h/b.png","duration":4})" << std::optional<QString>("x") << some(3);
    // An empty mediaUrl counts as absent, so the address is found by searching the content.
    QTest::newRow("empty mediaUrl derives from content")
        << QByteArray(R"({"mediaUrl": "", "content": "https://h/c.jpg"})") << "https://h/c.jpg"
        << std::optional<QString>("https://h/c.jpg") << none();
    // Non-object content is turned into text, the number 5 into "5".
    QTest::newRow("number content") << QByteArray(R"({"content": 5})") << "5" << std::optional<QString>() << none();
    QTest::newRow("array content") << QByteArray(R"({"content": [1, 2]})") << "[1, 2]" << std::optional<QString>() << none();
    QTest::newRow("plain text") << QByteArray(R"({"content": "hello"})") << "hello" << std::optional<QString>() << none();
    // The top-level 2.5 is not an integer, so it is passed over and the content's duration 7 is
    // used.
    QTest::newRow("real duration is not an integer, content decides")
        << QByteArray(R"({"duration": 2.5, "content": "{`duration`: 7}"})") << R"({"duration": 7})"
        << std::optional<QString>() << some(7);
}

void ChatRecordsTest::contentMediaAndDuration()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, content);
    QFETCH(std::optional<QString>, mediaUrl);
    QFETCH(std::optional<qint64>, duration);
    const ImMessage m = ImMessage::fromJson(J(json));
    QCOMPARE(m.content, content);
    QCOMPARE(m.mediaUrl, mediaUrl);
    QCOMPARE(m.duration, duration);
}

void ChatRecordsTest::brokenJsonContentLogsItsLength()
{
    // LogCapture collects log lines so the test can count exact messages.
    LogCapture log;
    // Both values begin with "{", so decoding is tried, fails, and is logged with the raw length.
    const ImMessage m = ImMessage::fromJson(J(R"({"content": "{not json", "quotedSnapshot": "{bad"})"));
    QCOMPARE(m.duration, none());
    QVERIFY(!m.quotedSnapshot);
    QCOMPARE(log.count("[IM] jsonDecode 异常，raw=9"), 1); // the content, 9 characters
    QCOMPARE(log.count("[IM] jsonDecode 异常，raw=4"), 1); // the snapshot
    // A text that does not begin with "{" is not decoded and logs nothing.
    log.clear();
    (void)ImMessage::fromJson(J(R"({"content": " {`duration`: 1}"})"));
    // Because of the leading blank, no decode is attempted.
    QVERIFY(log.lines().isEmpty());
}

void ChatRecordsTest::quotes_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<QString>>("quotedId");
    QTest::addColumn<QByteArray>("snapshot"); // empty: none
    // replyTo is checked before quoteMessageId, and its number 55 is returned as text.
    QTest::newRow("first id key") << QByteArray(R"({"replyTo": 55, "quoteMessageId": "q"})") << std::optional<QString>("55") << QByteArray();
    QTest::newRow("snapshot object") << QByteArray(R"({"quoteInfo": {"senderId": 1, "content": "hi"}})") << std::optional<QString>()
                                     << QByteArray(R"({"senderId":1,"content":"hi"})");
    QTest::newRow("snapshot as JSON text") << QByteArray(R"({"replyInfo": "{`type`: `TEXT`}"})") << std::optional<QString>()
                                           << QByteArray(R"({"type":"TEXT"})");
    // quotedSnapshot is present but is neither an object nor JSON text, so none results and
    // quoteInfo is never read.
    QTest::newRow("only the first present is considered")
        << QByteArray(R"({"quotedSnapshot": 5, "quoteInfo": {"a": 1}})") << std::optional<QString>() << QByteArray();
    // The text "{}" decodes to an empty object, which still counts as a snapshot, so quoteInfo 1
    // is not consulted.
    QTest::newRow("text holding an empty object") << QByteArray(R"({"quotedSnapshot": "{}", "quoteInfo": 1})")
                                           << std::optional<QString>() << QByteArray("{}");
}

void ChatRecordsTest::quotes()
{
    QFETCH(QByteArray, json);
    QFETCH(std::optional<QString>, quotedId);
    QFETCH(QByteArray, snapshot);
    const ImMessage m = ImMessage::fromJson(J(json));
    QCOMPARE(m.quotedMessageId, quotedId);
    if (snapshot.isEmpty())
        QVERIFY(!m.quotedSnapshot);
    else
        QCOMPARE(QByteArray::fromStdString(m.quotedSnapshot->dump()), snapshot);
}

void ChatRecordsTest::mediaAddress_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("url");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("only an address, blanks around") << "  https://h/x  " << "https://h/x";
    // Brace text with unquoted keys is read as key: value pairs.
    QTest::newRow("text form of a map") << "{fileUrl: https://h/a.png, duration: 3}" << "https://h/a.png";
    // The key is matched regardless of case.
    QTest::newRow("text form, key in another case") << "{MEDIAURL:http://h/m}" << "http://h/m";
    // The scheme is matched regardless of case, and the address is returned with its original
    // case.
    QTest::newRow("sentence with capitals") << "look at HTTPS://H.EXAMPLE/PIC.JPG now" << "HTTPS://H.EXAMPLE/PIC.JPG";
    QTest::newRow("JSON array of numbers") << "[1, 2, 3]" << "";
    // url is chosen although src appears first, so a key priority decides, not position in the
    // text.
    QTest::newRow("JSON keys in order") << R"({"src": "http://h/s.png", "url": "http://h/u.png"})" << "http://h/u.png";
    // A JSON value that is itself map text is searched in turn.
    QTest::newRow("JSON value holding a map text") << R"({"content": "{url: https://h/in}"})" << "https://h/in";
    // A value without an http or https scheme is rejected, and the rest of the search finds
    // nothing.
    QTest::newRow("JSON value without scheme falls through") << R"({"url": "/relative/a.png"})" << "";
    // Quoted keys do not match the map form, and the address has no media suffix, so the
    // plain-text search fails too.
    QTest::newRow("quoted JSON keys are not the map form") << R"(x "fileUrl": "https://h/q" y)" << "";
    // The match runs to the last media suffix reachable, here .mp4, and the query after it is
    // dropped.
    QTest::newRow("last suffix reachable") << "see http://h/a.png.mp4?x=1 end" << "http://h/a.png.mp4";
    // "http:x" lacks "//" and is skipped; the next address ends at the comma.
    QTest::newRow("stops at a comma") << "http:x, https://h/b.gif,next" << "https://h/b.gif";
    QTest::newRow("jpeg") << "pic: https://h/c.jpeg" << "https://h/c.jpeg";
    // At least one character must come before the suffix dot.
    QTest::newRow("needs a character before the dot") << "see https://.png" << "";
    QTest::newRow("no suffix") << "visit https://h/page" << "";
    // Unparsable brace text is still scanned as plain text.
    QTest::newRow("broken JSON goes on with the text") << "{fileUrl: http://h/d" << "http://h/d";
}

void ChatRecordsTest::mediaAddress()
{
    QFETCH(QString, content);
    QFETCH(QString, url);
    QCOMPARE(extractMediaUrl(content), url);
}

void ChatRecordsTest::conversationGroupAndFlags_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("avatars");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<bool>("pinned");
    QTest::addColumn<bool>("online");
    // With no groupName, the fixed default name is used. Empty avatars are dropped, and frames
    // stay aligned with the avatars kept: avatars 0 and 2 survive, so frames become "f1" and ""
    // because index 2 has none.
    QTest::newRow("group without name")
        << QByteArray(R"({"type": 2, "memberAvatars": ["a", "", "c"], "memberFrameIds": ["f1", "f2"]})") << "群聊"
        << QStringList{"a", "c"} << QStringList{"f1", ""} << false << false;
    // The null avatar at index 0 is dropped, and the kept avatar "b" at index 1 takes frame 1,
    // which is null and becomes "".
    QTest::newRow("group name and null avatar")
        << QByteArray(R"({"type": 2, "groupName": "G", "memberAvatars": [null, "b"], "memberFrameIds": [null, null]})") << "G"
        << QStringList{"b"} << QStringList{""} << false << false;
    // The number 1 counts as pinned, and a one-to-one conversation takes its name from targetName.
    QTest::newRow("pinned by 1") << QByteArray(R"({"type": 1, "isPinned": 1, "targetName": "T"})") << "T" << QStringList{}
                                 << QStringList{} << true << false;
    QTest::newRow("pinned by true") << QByteArray(R"({"isPinned": true, "targetIsOnline": true})") << "" << QStringList{}
                                    << QStringList{} << true << true;
    // Only the boolean true sets these flags; the text "true" and the number 1 leave them false.
    QTest::newRow("text true is not pinned, 1 is offline")
        << QByteArray(R"({"isPinned": "true", "targetIsOnline": 1})") << "" << QStringList{} << QStringList{} << false << false;
    // Type 3 is neither one-to-one nor group, so names, avatars and userStatus are all left alone,
    // and the text userStatus is not rejected.
    QTest::newRow("other type keeps defaults")
        << QByteArray(R"({"type": 3, "groupName": "G", "targetName": "T", "memberAvatars": 5, "userStatus": "x"})") << ""
        << QStringList{} << QStringList{} << false << false;
    // A type given as text falls back to 1, so the row is read as one-to-one and named from
    // targetName.
    QTest::newRow("type as text reads as 1") << QByteArray(R"({"type": "2", "groupName": "G", "targetName": "T"})") << "T"
                                             << QStringList{} << QStringList{} << false << false;
}

void ChatRecordsTest::conversationGroupAndFlags()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, name);
    QFETCH(QStringList, avatars);
    QFETCH(QStringList, frames);
    QFETCH(bool, pinned);
    QFETCH(bool, online);
    // The second argument, 5, is the id the partner rule skips when choosing targetUserId.
    const ImConversation c = ImConversation::fromJson(J(json), 5);
    QCOMPARE(c.name, name);
    QCOMPARE(c.memberAvatars, avatars);
    QCOMPARE(c.memberFrameIds, frames);
    QCOMPARE(c.isPinned, pinned);
    QCOMPARE(c.targetIsOnline, online);
}

void ChatRecordsTest::partner_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<qint64>>("partner");
    // The first participant not equal to 5 becomes the partner.
    QTest::newRow("[5, 9]") << QByteArray(R"({"participants": [5, 9]})") << some(9);
    // When 5 is the only participant, it is taken as the partner.
    QTest::newRow("[5]") << QByteArray(R"({"participants": [5]})") << some(5);
    // 0 is a valid partner because only 5 is skipped.
    QTest::newRow("[0, 5]") << QByteArray(R"({"participants": [0, 5]})") << some(0);
    QTest::newRow("[]") << QByteArray(R"({"participants": []})") << none();
    QTest::newRow("as texts") << QByteArray(R"({"participants": ["5", "9"]})") << some(9);
    // "x" reads as 0, which differs from 5 and comes first, so 0 is the partner.
    QTest::newRow("unparsable is 0") << QByteArray(R"({"participants": ["x", 5]})") << some(0);
    QTest::newRow("participants win over targetUserId") << QByteArray(R"({"participants": [5, 9], "targetUserId": 3})") << some(9);
    // An empty participant list leaves the given targetUserId in place.
    QTest::newRow("without participants targetUserId is kept") << QByteArray(R"({"participants": [], "targetUserId": 3})") << some(3);
    QTest::newRow("no partner for a group") << QByteArray(R"({"type": 2, "participants": [5, 9]})") << none();
}

void ChatRecordsTest::partner()
{
    QFETCH(QByteArray, json);
    QFETCH(std::optional<qint64>, partner);
    QCOMPARE(ImConversation::fromJson(J(json), 5).targetUserId, partner);
}

void ChatRecordsTest::conversationStrictKeys_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("key"); // empty: reads
    // participants must be an array; anything else throws JsonError naming that key.
    QTest::newRow("participants as text") << QByteArray(R"({"participants": "5,9"})") << "participants";
    // userStatus must be a number in a one-to-one conversation, but in a group it is never read.
    QTest::newRow("text userStatus in one-to-one") << QByteArray(R"({"type": 1, "userStatus": "1"})") << "userStatus";
    QTest::newRow("text userStatus in a group is ignored") << QByteArray(R"({"type": 2, "userStatus": "1"})") << "";
    QTest::newRow("memberAvatars not an array") << QByteArray(R"({"type": 2, "memberAvatars": "a"})") << "memberAvatars";
    QTest::newRow("memberFrameIds not an array") << QByteArray(R"({"type": 2, "memberFrameIds": {}})") << "memberFrameIds";
    // An error inside lastMessage carries the inner key, createdAt.
    QTest::newRow("lastMessage time out of range") << QByteArray(R"({"lastMessage": {"createdAt": 9000000000000000}})") << "createdAt";
    // A lastMessage that is not an object is stored as none rather than raising an error.
    QTest::newRow("lastMessage not an object is none") << QByteArray(R"({"lastMessage": "hi"})") << "";
}

void ChatRecordsTest::conversationStrictKeys()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, key);
    // The row passes if fromJson returns and no key was expected, or if it throws with exactly the
    // expected key.
    try {
        (void)ImConversation::fromJson(J(json), 5);
        QVERIFY(key.isEmpty());
    } catch (const JsonError &e) {
        QCOMPARE(e.key, key);
    }
}

void ChatRecordsTest::lastMessageKeepsTypeAsSent()
{
    // lastMessage follows its own rules: the numeric messageId becomes text, object content
    // becomes unquoted map text, and the type keeps the case it was sent in.
    const auto c = ImConversation::fromJson(J(R"({"lastMessage": {"messageId": 3, "senderId": "4", "content": {"a": 1}, "type": "image"}})"), 5);
    QVERIFY(c.lastMessage);
    QCOMPARE(c.lastMessage->messageId, QString("3"));
    QCOMPARE(c.lastMessage->senderId, qint64(0)); // int-or-default
    QCOMPARE(c.lastMessage->content, QString("{a: 1}"));
    QCOMPARE(c.lastMessage->type, QString("image"));
    // A lastMessage without a type gets TEXT.
    QCOMPARE(ImConversation::fromJson(J(R"({"lastMessage": {}})"), 5).lastMessage->type, QString("TEXT"));
}

void ChatRecordsTest::contacts_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<bool>("online");
    QTest::addColumn<std::optional<qint64>>("unread");
    QTest::addColumn<bool>("fails");
    // nickName is read before nickname, and any nonzero number such as 2 counts as online.
    QTest::newRow("nickName first") << QByteArray(R"({"nickName": "A", "nickname": "B", "isOnline": 2})") << "A" << true << none() << false;
    QTest::newRow("nickname fallback") << QByteArray(R"({"nickname": "B", "isOnline": true, "unreadCount": 3})") << "B" << true << some(3) << false;
    // unreadCount accepts only a number, so the text "3" gives none.
    QTest::newRow("online 0, unread as text") << QByteArray(R"({"isOnline": 0, "unreadCount": "3"})") << "" << false << none() << false;
    // The text "1" does not count as online.
    QTest::newRow("online text") << QByteArray(R"({"isOnline": "1"})") << "" << false << none() << false;
    // userStatus given as text throws JsonError, as it does in one-to-one conversations.
    QTest::newRow("text userStatus fails") << QByteArray(R"({"userStatus": "1"})") << "" << false << none() << true;
}

void ChatRecordsTest::contacts()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, nickname);
    QFETCH(bool, online);
    QFETCH(std::optional<qint64>, unread);
    QFETCH(bool, fails);
    if (fails) {
        QVERIFY_THROWS_EXCEPTION(JsonError, ImContact::fromJson(J(json)));
        return;
    }
    const ImContact c = ImContact::fromJson(J(json));
    QCOMPARE(c.nickname, nickname);
    QCOMPARE(c.isOnline, online);
    QCOMPARE(c.unreadCount, unread);
}

void ChatRecordsTest::gifts_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("price");
    QTest::addColumn<qint64>("level");
    QTest::addColumn<QString>("icon");
    // 9.99 is truncated to 9, and the level given as text falls back to 1.
    QTest::newRow("real price truncated, text level is the default")
        << QByteArray(R"({"price": 9.99, "level": "2", "iconUrl": "i"})") << qint64(9) << qint64(1) << "i";
    // icon is read before iconUrl.
    QTest::newRow("icon wins") << QByteArray(R"({"price": 5, "level": 3, "icon": "a", "iconUrl": "b"})") << qint64(5) << qint64(3) << "a";
    QTest::newRow("text price is 0") << QByteArray(R"({"price": "5"})") << qint64(0) << qint64(1) << "";
    // A real price beyond the qint64 range gives 0 rather than an error.
    QTest::newRow("out-of-range real price is 0") << QByteArray(R"({"price": 1e300})") << qint64(0) << qint64(1) << "";
}

void ChatRecordsTest::gifts()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, price);
    QFETCH(qint64, level);
    QFETCH(QString, icon);
    const ImGift g = ImGift::fromJson(J(json));
    QCOMPARE(g.price, price);
    QCOMPARE(g.level, level);
    QCOMPARE(g.icon, icon);
    // Every row here leaves currencyType at 1.
    QCOMPARE(g.currencyType, qint64(1));
}

void ChatRecordsTest::userCards_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<std::optional<qint64>>("userId");
    // Content must begin with "{", so a leading blank gives no card.
    QTest::newRow("leading blank") << R"( {"userId": 12})" << none();
    // A userId given as text is parsed.
    QTest::newRow("userId as text") << R"({"userId": "12", "nickname": "N"})" << some(12);
    // userId 0 counts as no card.
    QTest::newRow("userId 0") << R"({"userId": 0})" << none();
    QTest::newRow("not valid JSON") << "{userId: 12" << none();
    QTest::newRow("empty") << "" << none();
}

void ChatRecordsTest::userCards()
{
    QFETCH(QString, content);
    QFETCH(std::optional<qint64>, userId);
    const auto card = UserCardData::fromContent(content);
    QCOMPARE(card.has_value(), userId.has_value());
    if (card)
        QCOMPARE(card->userId, *userId);
}

void ChatRecordsTest::messageWrittenInKeyOrderAndReadBack()
{
    // Every field is set, so toJson writes all of its keys in its fixed order.
    ImMessage m;
    m.id = "m1";
    m.conversationId = "5_9";
    m.senderId = 5;
    m.receiverId = 9;
    m.type = "VOICE";
    m.content = R"({"fileUrl":"https://h/v.amr","duration":15})";
    m.contentType = "voice";
    m.mediaUrl = "https://h/v.amr";
    m.duration = 15;
    m.status = 3;
    m.mentions = QList<qint64>{7, 8};
    m.createdAt = kMay1Us + 123456;
    m.quotedMessageId = "q1";
    m.quotedSnapshot = J(R"({"senderId": 9, "content": "hi"})");
    m.burnAfterRead = 1;
    m.allowSave = 0;
    const Json j = m.toJson();
    // createdAt is written as text with six fractional digits, kMay1Us + 123456 µs giving .123456,
    // and content is written as an escaped JSON string.
    QCOMPARE(QByteArray::fromStdString(j.dump()),
             Q(R"({"messageId":"m1","conversationId":"5_9","senderId":5,"receiverId":9,"type":"VOICE",)"
                        R"("content":"{`fileUrl`:`https://h/v.amr`,`duration`:15}","contentType":"voice",)"
                        R"("mediaUrl":"https://h/v.amr","duration":15,"status":3,"mentions":[7,8],)"
                        R"("createdAt":"2024-05-01T08:30:00.123456","quotedMessageId":"q1",)"
                        R"("quotedSnapshot":{"senderId":9,"content":"hi"},"burnAfterRead":1,"allowSave":0})"));
    // Reading the written JSON back must give an equal message.
    QCOMPARE(ImMessage::fromJson(j), m);
    // The cache writes the same text directly, escapes included.
    QCOMPARE(m.toJsonText(), j.dump());
    // Quotes, backslashes, control characters and an emoji test the direct writer's escaping.
    // Resetting mentions and receiverId checks that it leaves out the same keys as dump.
    m.content = QString::fromUtf8("引号\" 反斜杠\\ 换行\n 制表\t \x01\x1f 😀");
    m.mentions.reset();
    m.receiverId.reset();
    QCOMPARE(m.toJsonText(), m.toJson().dump());
}

void ChatRecordsTest::messageReadBackExceptions()
{
    // Lower-case types come back upper-cased; a stored contentType other than the type replaces it.
    ImMessage m;
    m.type = "image";
    m.contentType = "video";
    m.content = "https://h/x.mp4";
    m.mentions = QList<qint64>{};
    // Reading back makes contentType replace the type, upper-cases the result, and derives
    // mediaUrl from the content.
    const ImMessage back = ImMessage::fromJson(m.toJson());
    QCOMPARE(back.type, QString("VIDEO"));
    QCOMPARE(back.mediaUrl, std::optional<QString>("https://h/x.mp4")); // derived from the content
    QVERIFY(!back.mentions);                                            // empty list comes back as none
    // An unset createdAt is not written at all.
    QVERIFY(!m.toJson().contains("createdAt"));
}

void ChatRecordsTest::conversationWrittenAndReadBack_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("one-to-one") << 1;
    QTest::newRow("group") << 2;
}

void ChatRecordsTest::conversationWrittenAndReadBack()
{
    QFETCH(int, type);
    ImConversation c;
    // The ids differ only so that each conversation type gets a plausible one.
    c.conversationId = type == 1 ? "5_9" : "g_12";
    c.type = type;
    c.participants = {5, 9};
    // The last message is given as id, sender, text, type and time in microseconds.
    c.lastMessage = ImLastMessage{"m1", 9, "hi", "TEXT", kMay1Us};
    c.unreadCount = 3;
    c.mentionCount = 1;
    c.isPinned = true;
    c.updatedAt = kMay1Us + 1;
    c.name = "N";
    c.avatar = "A";
    c.equippedFrameId = "f";
    if (type == 1) {
        c.targetUserId = 9;
        c.userStatus = 1;
        c.targetIsOnline = true;
    } else {
        c.groupId = "12";
        c.memberAvatars = {"a", "b"};
        c.memberFrameIds = {"", "f2"};
        c.memberCount = 2;
    }
    const Json j = c.toJson();
    // Keys are collected in iteration order, so the ordered comparison below also requires the
    // Json type to keep the order in which keys were written.
    QStringList keys;
    for (auto it = j.begin(); it != j.end(); ++it)
        keys << QString::fromStdString(it.key());
    const QStringList common{"conversationId", "type", "participants", "lastMessage", "unreadCount", "mentionCount",
                             "isPinned", "isMuted", "updatedAt", "equippedFrameId", "equippedTitleId"};
    // name and avatar are written as target or group keys depending on the type, and keys such as
    // isMuted and equippedTitleId appear even when unset.
    const QStringList tail = type == 1 ? QStringList{"targetUserId", "targetName", "targetAvatar", "userStatus", "targetIsOnline"}
                                       : QStringList{"groupId", "groupName", "groupAvatar", "memberAvatars", "memberFrameIds", "memberCount"};
    QCOMPARE(keys, common + tail);
    // The read-back conversation must equal the one written, including the partner chosen by the
    // participant rule.
    QCOMPARE(ImConversation::fromJson(j, 5), c);
}

void ChatRecordsTest::conversationBuiltWithoutParticipantsKeepsPartner()
{
    // With no participants written, reading back keeps targetUserId 9 as written, so the partner
    // survives the round trip.
    ImConversation c;
    c.conversationId = "5_9";
    c.targetUserId = 9;
    c.name = "N";
    const ImConversation back = ImConversation::fromJson(c.toJson(), 5);
    QCOMPARE(back.targetUserId, std::optional<qint64>(9));
    QCOMPARE(back, c);
}

#endif

QVL_TEST_MAIN(ChatRecordsTest)
#include "chat_records_test.moc"
