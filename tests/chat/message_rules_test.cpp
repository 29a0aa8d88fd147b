// Protects the rules applied to single messages: plain texts and search categories, the history-search
// filter and highlight, quoting (what may be quoted, previews, the snapshot on the wire, the quote card),
// recall and copy, and media sending (file kinds, size limits, content JSON, address and duration).
#include "features/chat/media_send.h"
#include "features/chat/message_actions.h"
#include "features/chat/message_search.h"
#include "features/chat/quote_rules.h"
#include "shared/services/ws_message.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QTest>

using namespace qvl;

// Registering these types is what lets QTest::addColumn and QFETCH store and return them in table
// rows.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(qvl::ImMessage)

namespace {
// The defaults (status 2, sender 5) describe an own delivered message for user 5, the user most
// rows pass.
ImMessage msg(const QString &id, const QString &type, const QString &content = QString(), qint64 status = 2,
              qint64 sender = 5, std::optional<qint64> duration = std::nullopt)
{
    ImMessage m;
    m.id = id;
    m.type = type;
    m.content = content;
    m.status = status;
    m.senderId = sender;
    m.duration = duration;
    return m;
}
// none() and some() give the duration column a value of exactly std::optional<qint64>, which
// QFETCH requires.
std::optional<qint64> none() { return std::nullopt; }
std::optional<qint64> some(qint64 v) { return v; }
// In the JSON texts of these tests a backtick stands for an escaped quote.
QString Q(QString text) { return text.replace(QLatin1Char('`'), QLatin1String("\\\"")); }
} // namespace

// Each data slot supplies rows for the following slot of the same name; quoteOnTheWire,
// allowedExtensions, mediaContentOnTheWire and uploads run once with fixed inputs.
class MessageRulesTest : public QObject {
    Q_OBJECT
private slots:
    void kinds_data();
    void kinds();
    void filter_data();
    void filter();
    void split_data();
    void split();
    void quoteAndRecall_data();
    void quoteAndRecall();
    void quotePreviews_data();
    void quotePreviews();
    void quoteCards_data();
    void quoteCards();
    void quoteOnTheWire();
    void fileKinds_data();
    void fileKinds();
    void sizeLimits_data();
    void sizeLimits();
    void allowedExtensions();
    void mediaContentOnTheWire();
    void addresses_data();
    void addresses();
    void durations_data();
    void durations();
    void uploads();
};

// The tables use raw string literals, which moc does not read; it needs only the class above.
#ifndef Q_MOC_RUN

void MessageRulesTest::kinds_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("content");
    QTest::addColumn<std::optional<qint64>>("duration");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("copy");
    // For text, all three results are the content trimmed.
    QTest::newRow("text trimmed") << "TEXT" << "  你好 " << none() << "你好" << "text" << "你好";
    // When the content is JSON, its text value is what is shown, searched and copied.
    QTest::newRow("text in JSON") << "TEXT" << R"({"text":"早上好"})" << none() << "早上好" << "text" << "早上好";
    QTest::newRow("content key, blanks after the colon")
        << "TEXT" << R"({"content":   "hi"})" << none() << "hi" << "text" << "hi";
    // The value of "text" is a number, so it is skipped and the next key "message" supplies " m ",
    // which is trimmed.
    QTest::newRow("number skipped, next key") << "TEXT" << R"({"text":5,"message":" m "})" << none() << "m"
                                              << "text" << "m";
    // A blank value counts as absent, so the next key, "content", is used.
    QTest::newRow("blank value skipped") << "TEXT" << R"({"text":"  ","content":"c"})" << none() << "c" << "text"
                                         << "c";
    // JSON with no text key, a list, or unclosed JSON (next rows) all fall back to the generic
    // media label and leave nothing to copy.
    QTest::newRow("object without text") << "TEXT" << R"({"a":1})" << none() << "[媒体内容]" << "text" << "";
    QTest::newRow("list") << "TEXT" << "[1,2]" << none() << "[媒体内容]" << "text" << "";
    QTest::newRow("unclosed value") << "TEXT" << R"({"text":"abc)" << none() << "[媒体内容]" << "text" << "";
    // An empty type is handled as TEXT.
    QTest::newRow("empty type") << "" << "x" << none() << "x" << "text" << "x";
    // Blank text trims to empty, so canCopy is false as well.
    QTest::newRow("empty text") << "TEXT" << "  " << none() << "" << "text" << "";
    // The type matches in any case, and a media message is searched by its label, never by its
    // JSON.
    QTest::newRow("image in lower case") << "image" << R"({"fileUrl":"https://h/a.jpg"})" << none() << "[图片]"
                                         << "media" << "";
    QTest::newRow("pic") << "PIC" << "" << none() << "[图片]" << "media" << "";
    QTest::newRow("video") << "VIDEO" << "" << none() << "[视频]" << "media" << "";
    QTest::newRow("sticker") << "STICKER" << "https://h/s.gif" << none() << "[表情]" << "media" << "";
    // The duration is added to the label only when it is above 0: 12 gives "[语音] 12秒", while no
    // duration or 0 gives the bare label.
    QTest::newRow("voice of 12 s") << "VOICE" << "" << some(12) << "[语音] 12秒" << "voice" << "";
    QTest::newRow("voice without duration") << "VOICE" << "" << none() << "[语音]" << "voice" << "";
    QTest::newRow("voice of 0 s") << "VOICE" << "" << some(0) << "[语音]" << "voice" << "";
    QTest::newRow("audio") << "AUDIO" << "" << some(3) << "[语音] 3秒" << "voice" << "";
    QTest::newRow("gift") << "GIFT" << R"({"name":"玫瑰"})" << none() << "[礼物]" << "gift" << "";
    QTest::newRow("call") << "CALL" << "" << none() << "[通话]" << "call" << "";
    // LOCATION gets its own label but stays in the text category, as USER_CARD does below.
    QTest::newRow("location") << "LOCATION" << "" << none() << "[位置]" << "text" << "";
    QTest::newRow("system") << "SYSTEM" << " 对方撤回了一条消息 " << none() << "对方撤回了一条消息" << "system"
                            << "";
    // FILE has its own category yet shows the generic label and not the file name.
    QTest::newRow("file") << "FILE" << R"({"name":"a.pdf"})" << none() << "[媒体内容]" << "file" << "";
    QTest::newRow("user card") << "USER_CARD" << R"({"userId":5,"nickname":"x"})" << none() << "[媒体内容]"
                               << "text" << "";
}

void MessageRulesTest::kinds()
{
    QFETCH(QString, type);
    QFETCH(QString, content);
    QFETCH(std::optional<qint64>, duration);
    QFETCH(QString, plain);
    QFETCH(QString, category);
    QFETCH(QString, copy);
    const ImMessage m = msg(QStringLiteral("m1"), type, content, 2, 5, duration);
    QCOMPARE(MessageSearch::plainTextOf(m), plain);
    QCOMPARE(MessageSearch::categoryOf(m), category);
    QCOMPARE(MessageActions::copyTextOf(m), copy);
    // Copying is offered exactly when the copy text is non-empty.
    QCOMPARE(MessageActions::canCopy(m), !copy.isEmpty());
}

void MessageRulesTest::filter_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("ids");
    // filter keeps the history's order, so expected ids are listed in that order.
    const QStringList all{"t1", "t2", "i1", "s1", "v1", "g1", "c1", "y1", "f1"};
    QTest::newRow("everything") << "all" << "" << all;
    QTest::newRow("blank query") << "all" << "   " << all;
    // The query is trimmed and matched ignoring case; only t1 contains "world".
    QTest::newRow("query trimmed, case ignored") << "all" << "  WORLD " << QStringList{"t1"};
    QTest::newRow("text inside JSON") << "text" << "晚安" << QStringList{"t2"};
    QTest::newRow("media category") << "media" << "" << QStringList{"i1", "s1"};
    QTest::newRow("media by its label") << "media" << "图片" << QStringList{"i1"};
    // Voice is searched through its label with the duration, "[语音] 3秒", so "[语音] 3" finds v1.
    QTest::newRow("voice with its duration") << "all" << "[语音] 3" << QStringList{"v1"};
    QTest::newRow("voice category") << "voice" << "" << QStringList{"v1"};
    QTest::newRow("gift") << "gift" << "" << QStringList{"g1"};
    QTest::newRow("call") << "call" << "" << QStringList{"c1"};
    QTest::newRow("system words") << "system" << "撤回" << QStringList{"y1"};
    QTest::newRow("file") << "file" << "" << QStringList{"f1"};
    // g1's content contains "hello", but a gift's searchable text is its label, so nothing
    // matches.
    QTest::newRow("text elsewhere") << "gift" << "hello" << QStringList{};
    // An unknown category name matches no message instead of falling back to all.
    QTest::newRow("unknown category") << "photos" << "" << QStringList{};
}

void MessageRulesTest::filter()
{
    QFETCH(QString, category);
    QFETCH(QString, query);
    QFETCH(QStringList, ids);
    // v1 is the one message from sender 9 and the one with a duration (3), which the voice query
    // row depends on.
    const QList<ImMessage> history{
        msg("t1", "TEXT", "Hello World"), msg("t2", "TEXT", R"({"text":"晚安"})"),
        msg("i1", "IMAGE", R"({"fileUrl":"https://h/a.jpg"})"), msg("s1", "STICKER", "https://h/s.gif"),
        msg("v1", "VOICE", R"({"fileUrl":"https://h/a.m4a"})", 2, 9, 3), msg("g1", "GIFT", R"({"name":"hello"})"),
        msg("c1", "CALL"), msg("y1", "SYSTEM", "对方撤回了一条消息"), msg("f1", "FILE", R"({"name":"a.pdf"})")};
    QStringList got;
    for (const ImMessage &m : MessageSearch::filter(history, category, query))
        got << m.id;
    QCOMPARE(got, ids);
}

void MessageRulesTest::split_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("parts");
    // The match keeps the text's own case, and the three parts rebuild the text exactly.
    QTest::newRow("own case kept") << "Hello World" << "world" << QStringList{"Hello ", "World", ""};
    // The query is trimmed to "x" and matched ignoring case; only the first occurrence, "X", is
    // split off.
    QTest::newRow("first occurrence") << "aXbxc" << " x " << QStringList{"a", "X", "bxc"};
    QTest::newRow("chinese") << "今天天气不错" << "天气" << QStringList{"今天", "天气", "不错"};
    // With no usable query or no match, the whole text goes into before and the other two parts
    // are empty.
    QTest::newRow("empty query") << "abc" << "" << QStringList{"abc", "", ""};
    QTest::newRow("blank query") << "abc" << "  " << QStringList{"abc", "", ""};
    QTest::newRow("no match") << "abc" << "x" << QStringList{"abc", "", ""};
    QTest::newRow("at the start") << "Abc" << "a" << QStringList{"", "A", "bc"};
    // A character whose lower case is longer than itself does not shift the highlight.
    QTest::newRow("after a widening letter") << "İstanbul Tower" << "tower" << QStringList{"İstanbul ", "Tower", ""};
}

void MessageRulesTest::split()
{
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(QStringList, parts);
    // Every row expects before + match + after to give back the original text.
    const HighlightParts p = MessageSearch::split(text, query);
    QCOMPARE((QStringList{p.before, p.match, p.after}), parts);
}

// Local ids are never offered to the server: not quoted, not recalled.
void MessageRulesTest::quoteAndRecall_data()
{
    QTest::addColumn<ImMessage>("message");
    QTest::addColumn<qint64>("user");
    QTest::addColumn<bool>("quote");
    QTest::addColumn<bool>("recall");
    QTest::addColumn<bool>("pending");
    // Own, delivered and server-id'd: quotable and recallable; a read status (3) still allows
    // both.
    QTest::newRow("own delivered") << msg("m1", "TEXT") << qint64(5) << true << true << false;
    QTest::newRow("own read image") << msg("m1", "IMAGE", "", 3) << qint64(5) << true << true << false;
    // A partner's message can be quoted but not recalled.
    QTest::newRow("partner's") << msg("m1", "TEXT", "", 2, 9) << qint64(5) << true << false << false;
    // User 0 means no one is signed in, so nothing is recallable even when the sender is also 0.
    QTest::newRow("signed out") << msg("m1", "TEXT", "", 2, 0) << qint64(0) << true << false << false;
    // A "temp_" id marks a message that is still pending, which blocks quoting and recall.
    QTest::newRow("pending") << msg("temp_1714", "TEXT", "", 1) << qint64(5) << false << false << true;
    // The "tip_" and "gift_" prefixes also block both actions regardless of type, but are not
    // pending.
    QTest::newRow("local tip") << msg("tip_1714", "SYSTEM", "", 1, 0) << qint64(0) << false << false << false;
    QTest::newRow("local tip, not system") << msg("tip_1714", "TEXT", "", 2) << qint64(5) << false << false
                                           << false;
    QTest::newRow("local gift") << msg("gift_1714", "GIFT", "", 2) << qint64(5) << false << false << false;
    // SYSTEM blocks both actions in any case.
    QTest::newRow("system") << msg("m1", "system") << qint64(5) << false << false << false;
    // Status 4 (recalled) blocks both actions.
    QTest::newRow("recalled") << msg("m1", "TEXT", "", 4) << qint64(5) << false << false << false;
    QTest::newRow("no id") << msg("", "TEXT") << qint64(5) << false << false << false;
    // The prefixes count only at the start of the id.
    QTest::newRow("prefix elsewhere in the id") << msg("m_temp_1", "TEXT") << qint64(5) << true << true << false;
}

void MessageRulesTest::quoteAndRecall()
{
    QFETCH(ImMessage, message);
    QFETCH(qint64, user);
    QFETCH(bool, quote);
    QFETCH(bool, recall);
    QFETCH(bool, pending);
    QCOMPARE(QuoteRules::canQuote(message), quote);
    QCOMPARE(MessageActions::canRecall(message, user), recall);
    QCOMPARE(MessageActions::isPending(message), pending);
}

void MessageRulesTest::quotePreviews_data()
{
    QTest::addColumn<ImMessage>("message");
    QTest::addColumn<QString>("preview");
    // The limit is 40 UTF-16 units: 41 are cut to 40 plus "…", and exactly 40 stay whole.
    QTest::newRow("41 units cut") << msg("m", "TEXT", QString(41, u'a')) << QString(40, u'a') + "…";
    QTest::newRow("40 units whole") << msg("m", "TEXT", QString(40, u'a')) << QString(40, u'a');
    // Both \n and \r\n become a single space.
    QTest::newRow("line breaks") << msg("m", "TEXT", "第一行\n第二行\r\n第三行") << "第一行 第二行 第三行";
    // 39 a's + 😀 (two UTF-16 units) + "b" makes 42 units; a cut at 40 would split the surrogate
    // pair, so the cut falls at 39.
    QTest::newRow("pair kept whole") << msg("m", "TEXT", QString(39, u'a') + "😀b") << QString(39, u'a') + "…";
    QTest::newRow("text in JSON") << msg("m", "TEXT", R"({"text":"问候"})") << "问候";
    QTest::newRow("sticker") << msg("m", "STICKER", "https://h/s.gif") << "[表情]";
    QTest::newRow("voice") << msg("m", "VOICE", "", 2, 5, 7) << "[语音] 7秒";
}

void MessageRulesTest::quotePreviews()
{
    QFETCH(ImMessage, message);
    QFETCH(QString, preview);
    QCOMPARE(QuoteRules::previewOf(message), preview);
}

void MessageRulesTest::quoteCards_data()
{
    QTest::addColumn<std::optional<QString>>("quotedId");
    QTest::addColumn<QString>("snapshot"); // JSON, or "" for none
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("text");
    const std::optional<QString> noId;
    QTest::newRow("neither") << noId << "" << false << "";
    // An id alone makes the card present with the "no content" text; a blank id counts as no id.
    QTest::newRow("id only") << std::optional<QString>("m1") << "" << true << "（无内容）";
    QTest::newRow("blank id only") << std::optional<QString>("  ") << "" << false << "";
    // The nickname is trimmed and joined to the content with a full-width colon, and a lower-case
    // type still counts as text.
    QTest::newRow("snapshot") << noId << R"({"senderNickName":" 小明 ","content":"在吗","type":"text"})" << true
                              << "小明：在吗";
    QTest::newRow("snapshot without name") << noId << R"({"content":"在吗"})" << true << "在吗";
    QTest::newRow("empty snapshot") << noId << "{}" << true << "（无内容）";
    QTest::newRow("image") << noId << R"({"senderNickName":"对方","type":"IMAGE"})" << true << "对方：[图片]";
    QTest::newRow("voice without duration") << noId << R"({"type":"VOICE"})" << true << "[语音]";
    // FILE shows its label whatever the content is.
    QTest::newRow("file") << noId << R"({"type":"FILE","content":"{}"})" << true << "[文件]";
    // A sticker's card shows its raw content, unlike its label in previews and search.
    QTest::newRow("sticker shows its content") << noId << R"({"type":"STICKER","content":"https://h/s.gif"})"
                                               << true << "https://h/s.gif";
    // 45 characters are cut to 40 plus "…", the same limit as previews.
    QTest::newRow("long text cut") << noId << QStringLiteral(R"({"content":"%1"})").arg(QString(45, u'字'))
                                   << true << QString(40, u'字') + "…";
    // A snapshot that is not an object is ignored, but the id still makes the card present.
    QTest::newRow("snapshot not an object") << std::optional<QString>("m1") << R"("x")" << true << "（无内容）";
}

void MessageRulesTest::quoteCards()
{
    QFETCH(std::optional<QString>, quotedId);
    QFETCH(QString, snapshot);
    QFETCH(bool, present);
    QFETCH(QString, text);
    const std::optional<Json> snap =
        snapshot.isEmpty() ? std::nullopt : std::optional<Json>(Json::parse(snapshot.toStdString()));
    const QuotedView v = QuoteRules::viewOf(quotedId, snap);
    QCOMPARE(v.present, present);
    QCOMPARE(v.text(), text);
}

// The quote travels in the data of the text envelope, exactly as the server reads it.
void MessageRulesTest::quoteOnTheWire()
{
    // chat() with receiver 9 builds the envelope whose data the quote is injected into.
    WsMessage frame = WsMessage::chat(QStringLiteral("好的"), QStringLiteral("TEXT"), 9);
    ImMessage quoted = msg("m1", "TEXT", "在吗", 2, 9);
    // inject returns true and adds the quoted id and a snapshot of the quoted message's sender,
    // the given nickname, content and type.
    QVERIFY(QuoteRules::inject(frame.data, quoted, QStringLiteral("对方昵称")));
    // The exact text, key order included, is what the server receives.
    QCOMPARE(frame.toJson(),
             QStringLiteral(R"({"type":"CHAT","receiverId":9,"data":{"toUserId":9,"content":"好的","contentType":"TEXT","quotedMessageId":"m1","quotedSnapshot":{"senderId":9,"senderNickName":"对方昵称","content":"在吗","type":"TEXT"}}})"));
    // What the partner's client reads back from that frame shows the same card.
    const WsMessage received = WsMessage::fromJson(frame.toJson());
    // The id and snapshot read back from the data of the parsed frame must render the same card
    // text.
    QCOMPARE(QuoteRules::viewOf(received.dataText("quotedMessageId"), received.data->at("quotedSnapshot")).text(),
             QStringLiteral("对方昵称：在吗"));

    std::optional<Json> noData;
    // With no data object, inject reports failure and creates none.
    QVERIFY(!QuoteRules::inject(noData, quoted, QStringLiteral("对方昵称")));
    QVERIFY(!noData);
}

void MessageRulesTest::fileKinds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    // The kind comes from the last extension of the file name, matched ignoring case.
    QTest::newRow("jpg") << "/home/u/a.jpg" << "IMAGE";
    QTest::newRow("capitals") << "A.JPG" << "IMAGE";
    QTest::newRow("heic") << "x.HEIC" << "IMAGE";
    QTest::newRow("webp") << "x.webp" << "IMAGE";
    QTest::newRow("mp4") << "v.mp4" << "VIDEO";
    QTest::newRow("webm") << "v.webm" << "VIDEO";
    QTest::newRow("m4v") << "v.m4v" << "VIDEO";
    QTest::newRow("opus") << "s.opus" << "VOICE";
    // Windows paths with backslashes are read the same way.
    QTest::newRow("amr") << "C:\\rec\\s.AMR" << "VOICE";
    // A name that is only ".mp3" still counts as having the mp3 extension.
    QTest::newRow("hidden name") << ".mp3" << "VOICE";
    // No extension, an empty one, an unknown one, or a dot that belongs to a folder all give "".
    QTest::newRow("no dot") << "noext" << "";
    QTest::newRow("trailing dot") << "a." << "";
    QTest::newRow("pdf") << "a.pdf" << "";
    // Only the last extension counts, so "a.jpg.exe" is not an image.
    QTest::newRow("last extension counts") << "a.jpg.exe" << "";
    QTest::newRow("dot in a folder") << "/dir.jpg/file" << "";
}

void MessageRulesTest::fileKinds()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QCOMPARE(MediaSend::contentTypeOfPath(name), kind);
}

void MessageRulesTest::sizeLimits_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("refusal");
    // 20971520 = 20 × 1024 × 1024: the image limit includes its end, and one byte more is refused.
    QTest::newRow("image at the limit") << "IMAGE" << qint64(20971520) << "";
    QTest::newRow("image above") << "IMAGE" << qint64(20971521) << "图片不能超过 20MB";
    QTest::newRow("empty image") << "IMAGE" << qint64(0) << "";
    // 104857600 = 100 × 1024 × 1024 is the video and voice limit, so a video above the image limit
    // is still accepted.
    QTest::newRow("video at the limit") << "VIDEO" << qint64(104857600) << "";
    QTest::newRow("video above") << "VIDEO" << qint64(104857601) << "文件不能超过 100MB";
    QTest::newRow("image-sized video") << "VIDEO" << qint64(20971521) << "";
    QTest::newRow("voice at the limit") << "VOICE" << qint64(104857600) << "";
    QTest::newRow("voice above") << "VOICE" << qint64(104857601) << "文件不能超过 100MB";
}

void MessageRulesTest::sizeLimits()
{
    QFETCH(QString, kind);
    QFETCH(qint64, bytes);
    QFETCH(QString, refusal);
    QCOMPARE(MediaSend::sizeRefusal(kind, bytes), refusal);
}

void MessageRulesTest::allowedExtensions()
{
    // The lists are compared in order, so their order is part of what is checked.
    QCOMPARE(MediaSend::extensionsOf("IMAGE"), (QStringList{"jpg", "jpeg", "png", "gif", "webp", "bmp", "heic"}));
    QCOMPARE(MediaSend::extensionsOf("VIDEO"), (QStringList{"mp4", "mov", "m4v", "avi", "mkv", "webm"}));
    QCOMPARE(MediaSend::extensionsOf("VOICE"),
             (QStringList{"mp3", "m4a", "aac", "wav", "ogg", "opus", "flac", "amr"}));
    // FILE has no allowed extensions.
    QVERIFY(MediaSend::extensionsOf("FILE").isEmpty());
}

// Media content and the frames that carry it, as the server reads them.
void MessageRulesTest::mediaContentOnTheWire()
{
    const QString image = MediaSend::imageContent(QStringLiteral("https://h/a.jpg"));
    QCOMPARE(image, QStringLiteral(R"({"fileUrl":"https://h/a.jpg"})"));
    // The content JSON travels as an escaped string inside data, next to its contentType.
    QCOMPARE(WsMessage::chat(image, QStringLiteral("IMAGE"), 9).toJson(),
             Q(R"({"type":"CHAT","receiverId":9,"data":{"toUserId":9,"content":"{`fileUrl`:`https://h/a.jpg`}","contentType":"IMAGE"}})"));
    // Voice content always carries a duration, written here as 0.
    QCOMPARE(MediaSend::voiceContent(QStringLiteral("https://h/a.m4a")),
             QStringLiteral(R"({"fileUrl":"https://h/a.m4a","duration":0})"));
    // An address with a quote in it stays one JSON text.
    const QString odd = MediaSend::imageContent(QStringLiteral("https://h/a\"b.jpg"));
    // The quote in the address is escaped, so the content stays one valid JSON text.
    QCOMPARE(odd, QStringLiteral("{\"fileUrl\":\"https://h/a\\\"b.jpg\"}"));
    // urlOf reads back the address with the quote restored.
    QCOMPARE(MediaSend::urlOf(odd), QStringLiteral("https://h/a\"b.jpg"));
}

void MessageRulesTest::addresses_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("address");
    // A bare http(s) address is taken as is after trimming.
    QTest::newRow("address trimmed") << "  https://h/a.jpg " << "https://h/a.jpg";
    QTest::newRow("http") << "http://h/a.jpg" << "http://h/a.jpg";
    QTest::newRow("fileUrl") << R"({"fileUrl":"https://h/a.jpg"})" << "https://h/a.jpg";
    QTest::newRow("url") << R"({"url":"https://h/v.mp4"})" << "https://h/v.mp4";
    // Blank and null values are skipped so later address keys such as mediaUrl or src can supply
    // the address.
    QTest::newRow("blank key skipped") << R"({"fileUrl":" ","mediaUrl":" https://h/m "})" << "https://h/m";
    QTest::newRow("null key skipped") << R"({"fileUrl":null,"src":"https://h/s"})" << "https://h/s";
    // This is the object text form that the frame mapping produces, so addresses survive that
    // mapping.
    QTest::newRow("text form of a map") << "{fileUrl: https://h/a.jpg}" << "https://h/a.jpg";
    QTest::newRow("text form with more entries") << "{fileUrl: https://h/a.jpg, w: 3}" << "https://h/a.jpg";
    // In loose text the address ends at a single quote or a closing parenthesis.
    QTest::newRow("cut at a single quote") << "{'u':'https://h/a.png'}" << "https://h/a.png";
    QTest::newRow("cut at a parenthesis") << "{(https://h/a.png)}" << "https://h/a.png";
    // JSON without the known address keys still yields an address found in any other value.
    QTest::newRow("JSON without address keys, address inside")
        << R"({"name":"x","cover":"https://h/c.jpg"})" << "https://h/c.jpg";
    QTest::newRow("JSON without any address") << R"({"name":"a"})" << "";
    // Text that merely contains an address somewhere gives none, and so does a JSON list.
    QTest::newRow("sentence") << "看这个 https://h/a.jpg" << "";
    QTest::newRow("empty") << "  " << "";
    QTest::newRow("list") << R"(["https://h/a.jpg"])" << "";
}

void MessageRulesTest::addresses()
{
    QFETCH(QString, content);
    QFETCH(QString, address);
    QCOMPARE(MediaSend::urlOf(content), address);
}

void MessageRulesTest::durations_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<qint64>("seconds");
    // Whole numbers and numeric texts, trimmed, are read as seconds.
    QTest::newRow("integer") << R"({"duration":12})" << qint64(12);
    QTest::newRow("text") << R"({"duration":"7"})" << qint64(7);
    QTest::newRow("text with blanks") << R"({"duration":" 8 "})" << qint64(8);
    // Negative values, as numbers, reals or text, become 0.
    QTest::newRow("negative") << R"({"duration":-3})" << qint64(0);
    // A real is truncated: 7.9 gives 7.
    QTest::newRow("real") << R"({"duration":7.9})" << qint64(7);
    QTest::newRow("negative real") << R"({"duration":-1.5})" << qint64(0);
    QTest::newRow("negative text") << R"({"duration":"-2"})" << qint64(0);
    QTest::newRow("word") << R"({"duration":"long"})" << qint64(0);
    // A boolean, a missing key, a plain address or broken JSON all give 0.
    QTest::newRow("flag") << R"({"duration":true})" << qint64(0);
    QTest::newRow("missing") << R"({"fileUrl":"https://h/a.m4a"})" << qint64(0);
    QTest::newRow("address") << "https://h/a.m4a" << qint64(0);
    QTest::newRow("broken JSON") << "{duration: 5" << qint64(0);
    // Blanks before the JSON do not stop it from being read.
    QTest::newRow("leading blanks") << R"(  {"duration":4})" << qint64(4);
}

void MessageRulesTest::durations()
{
    QFETCH(QString, content);
    QFETCH(qint64, seconds);
    QCOMPARE(MediaSend::durationOf(content), seconds);
}

void MessageRulesTest::uploads()
{
    // An upload with no address, or only a blank one, counts as failed.
    QVERIFY(!MediaSend::isUploadOk(std::nullopt));
    QVERIFY(!MediaSend::isUploadOk(QStringLiteral("  ")));
    QVERIFY(MediaSend::isUploadOk(QStringLiteral("https://h/a.jpg")));
    // The upload name is the last path part after either a slash or a backslash; a bare name is
    // kept as is.
    QCOMPARE(MediaSend::uploadNameOf(QStringLiteral("/home/u/图片/猫.jpg")), QStringLiteral("猫.jpg"));
    QCOMPARE(MediaSend::uploadNameOf(QStringLiteral("C:\\Users\\u\\a.png")), QStringLiteral("a.png"));
    QCOMPARE(MediaSend::uploadNameOf(QStringLiteral("a.png")), QStringLiteral("a.png"));
}

#endif

QVL_TEST_MAIN(MessageRulesTest)
#include "message_rules_test.moc"
