// Protects the direct reader of the message texts the chat cache stores: for every text toJsonText writes
// it gives exactly what fromJson gives for the decoded JSON, and it declines every other text (fromJson then
// reads it, as before), never reading one differently.
#include "shared/models/im_models.h"
#include "shared/utils/log.h"
#include "test_env.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QTest>
#include <limits>

using namespace qvl;

// Registers ImMessage with Qt's meta-type system so that whole messages can be data columns,
// fetched with QFETCH in writtenTextsReadAsFromJson.
Q_DECLARE_METATYPE(qvl::ImMessage)

namespace {

// Chat times are in microseconds since the epoch, hence the factor of 1000000. base() uses this
// value as createdAt, and the time rows add microseconds to it.
constexpr qint64 kMay1Us = 1714523400LL * 1000000; // 2024-05-01T08:30:00 in Asia/Shanghai (the tests' zone)
// The qint64 extremes let the integer fields prove that they keep their full 64-bit range through
// writing and direct reading.
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
constexpr qint64 kMax = std::numeric_limits<qint64>::max();

// What the cache read gave before the direct reader: fromJson of the decoded text, none when the text is
// no JSON object or the record fails.
std::optional<ImMessage> viaJson(const std::string &text)
{
    // A text that does not decode, or decodes to an array or a scalar, gives no message and never
    // reaches fromJson.
    const auto json = JsonValue::decode(text);
    if (!json || !json->is_object())
        return std::nullopt;
    // fromJson refuses a record by throwing JsonError. Turning that into nullopt lets readChecked
    // treat a refusal as a result it can compare.
    try {
        return ImMessage::fromJson(*json);
    } catch (const JsonError &) {
        return std::nullopt;
    }
}

// A null and an empty QString compare equal; the reader is to give the same one as fromJson.
QString nullness(const ImMessage &m)
{
    // One letter per field: n for a null text, e for an empty one, t for one with characters, and
    // '-' for an optional field that is absent. For example, a message with a null id, three
    // non-empty texts and no optional fields gives "nttt---".
    QString out;
    for (const QString *s : {&m.id, &m.conversationId, &m.type, &m.content})
        out += s->isNull() ? QLatin1Char('n') : s->isEmpty() ? QLatin1Char('e') : QLatin1Char('t');
    // These three fields are optional texts. The '-' keeps an absent field apart from one that is
    // present but null or empty, which operator== on the strings alone could not show.
    for (const auto *s : {&m.contentType, &m.mediaUrl, &m.quotedMessageId})
        out += !*s ? QLatin1Char('-') : (*s)->isNull() ? QLatin1Char('n') : (*s)->isEmpty() ? QLatin1Char('e') : QLatin1Char('t');
    return out;
}

// The direct reading of text, checked against fromJson: when it reads the text, it reads it the same way,
// with and without the conversation's id given, into a blank message as into a new one. problem says what
// went wrong, if anything.
std::optional<ImMessage> readChecked(const std::string &text, const QString &conversationId, QString &problem)
{
    // All three forms of the direct reader are tried: without the conversation's id, with it, and
    // the form that fills a default ImMessage and returns whether it read the text.
    const auto direct = ImMessage::fromJsonText(text);
    const auto given = ImMessage::fromJsonText(text, conversationId);
    ImMessage into;
    const bool intoRead = ImMessage::fromJsonText(text, into, conversationId);
    // Checking goes on after this. A later check may replace the message, but problem stays
    // non-empty, so the test still fails.
    if (direct.has_value() != given.has_value() || direct.has_value() != intoRead)
        problem = "the reader's forms disagree";
    // A declined text needs no comparison, because fromJson reads it instead. Only the texts the
    // reader accepts are held against fromJson's result.
    if (!direct)
        return std::nullopt;
    const auto expected = viaJson(text);
    // The reader may never accept more than fromJson does. A text it reads but fromJson refuses is
    // a problem even if the reading looks plausible.
    if (!expected)
        problem = "read a text fromJson refuses";
    else if (!(*direct == *expected) || !(*given == *expected) || !(into == *expected))
        problem = "read differently from fromJson";
    else if (nullness(*direct) != nullness(*expected) || nullness(*given) != nullness(*expected))
        problem = "null and empty texts differ from fromJson's: " + nullness(*direct) + " " + nullness(*expected);
    // The direct reading is returned even when a problem was found. The caller learns of failure
    // only through problem.
    return direct;
}

// readChecked in a test: fails it on a problem, naming the text.
#define READ_CHECKED(result, text, conversationId)                                                                    \
    std::optional<ImMessage> result;                                                                                 \
    {                                                                                                                \
        QString problem;                                                                                             \
        result = readChecked(text, conversationId, problem);                                                         \
        QVERIFY2(problem.isEmpty(), qPrintable(problem + QStringLiteral(": ") + QString::fromStdString(text)));      \
    }

// The message every data row starts from. otherTextsDeclined also depends on its written form
// containing the exact substrings its rows replace, such as "\"senderId\":9" and "\"status\":2".
ImMessage base()
{
    ImMessage m;
    m.id = "m1";
    m.conversationId = "5_9";
    m.senderId = 9;
    m.receiverId = 5;
    m.content = "hi";
    m.status = 2;
    m.createdAt = kMay1Us;
    return m;
}

// Copies base() and applies change, so each data row states only the fields it alters.
template <class F> ImMessage with(F change)
{
    ImMessage m = base();
    change(m);
    return m;
}

// The instants around every change of the local offset from 1900 to 2030 (the tests' zone had summer time
// in 1919, 1940-1949 and 1986-1991), found by asking QDateTime, one and 30 minutes either side.
QList<qint64> aroundOffsetChanges()
{
    QList<qint64> out;
    // The scan runs from 1900 up to 2030 in six-hour steps, comparing the local offset at the end
    // of each step with the one tracked in offset.
    qint64 secs = QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    const qint64 end = QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    int offset = QDateTime::fromSecsSinceEpoch(secs, Qt::LocalTime).offsetFromUtc();
    for (; secs < end; secs += 6 * 3600) {
        const int next = QDateTime::fromSecsSinceEpoch(secs + 6 * 3600, Qt::LocalTime).offsetFromUtc();
        // An unchanged offset at the step's end skips the step, so only the steps whose end has a
        // new offset are searched further.
        if (next == offset)
            continue;
        offset = next;
        // The change lies within these six hours: find its second.
        qint64 lo = secs, hi = secs + 6 * 3600;
        // A bisection keeps lo on the old offset's side and hi on the new one until they are one
        // second apart, so hi ends as the first second with the new offset.
        const int before = QDateTime::fromSecsSinceEpoch(lo, Qt::LocalTime).offsetFromUtc();
        while (hi - lo > 1) {
            const qint64 mid = lo + (hi - lo) / 2;
            (QDateTime::fromSecsSinceEpoch(mid, Qt::LocalTime).offsetFromUtc() == before ? lo : hi) = mid;
        }
        // Seven instants are taken in microseconds: 30 minutes, one second and one microsecond
        // either side of hi, and hi itself. Each change therefore adds 7 entries, which is where
        // the 20 * 7 bound in timesReadAsFromJson comes from.
        for (const qint64 d : {-1800LL * 1000000, -1000000LL, -1LL, 0LL, 1LL, 1000000LL, 1800LL * 1000000})
            out << hi * 1000000 + d;
    }
    return out;
}

} // namespace

// QTest runs these private slots as test functions. Each _data slot supplies the rows for the slot
// of the same name without the suffix.
class ChatRecordsTextTest : public QObject {
    Q_OBJECT

private slots:
    void writtenTextsReadAsFromJson_data();
    void writtenTextsReadAsFromJson();
    void timesReadAsFromJson();
    void otherTextsDeclined_data();
    void otherTextsDeclined();
    void brokenJsonContentIsLeftToFromJson();
};

#ifndef Q_MOC_RUN

// Each row is a message whose written text must be read back exactly as fromJson reads it. Rows
// named after type, contentType, addresses in the content and duration cover messages where
// fromJson's result may depend on more than one field, so the direct reader has to match it there
// too.
void ChatRecordsTextTest::writtenTextsReadAsFromJson_data()
{
    QTest::addColumn<ImMessage>("message");
    // A default-constructed message checks the writer and the reader on whatever defaults
    // ImMessage starts with.
    QTest::newRow("defaults") << ImMessage();
    QTest::newRow("usual") << base();
    QTest::newRow("no optional field") << with([](ImMessage &m) {
        m.receiverId.reset();
        m.createdAt.reset();
    });
    QTest::newRow("every field") << with([](ImMessage &m) {
        m.type = "VOICE";
        m.content = R"({"fileUrl":"https://h/v.amr","duration":15})";
        m.contentType = "voice";
        m.mediaUrl = "https://h/v.amr";
        m.duration = 15;
        m.mentions = QList<qint64>{7, -8, kMax};
        m.createdAt = kMay1Us + 123456;
        m.quotedMessageId = "q1";
        // The snapshot nests an escaped quote, non-ASCII text, a real, null, true, an empty object
        // and an empty string. The reader must reproduce all of it as fromJson does.
        m.quotedSnapshot = Json::parse(R"({"senderId":9,"content":"引用 \"x\"","n":[1,2.5,null,true,{"k":{}}],"e":""})");
        m.burnAfterRead = 1;
        m.burnTtlSeconds = 30;
        // burnAt -1 and burnedAt 0 check that negative and zero values in the burn fields are
        // written and read like any others.
        m.burnAt = -1;
        m.burnedAt = 0;
        m.allowSave = 0;
    });
    QTest::newRow("empty texts") << with([](ImMessage &m) {
        m.id = "";
        m.conversationId = "";
        m.type = "";
        m.content = "";
        m.contentType = "";
        m.mediaUrl = "";
        m.quotedMessageId = "";
        // An empty snapshot object and an empty mentions list must stay present-but-empty rather
        // than turn into absent.
        m.quotedSnapshot = Json::object();
        m.mentions = QList<qint64>{};
    });
    QTest::newRow("extreme integers") << with([](ImMessage &m) {
        m.senderId = kMin;
        m.receiverId = kMax;
        m.status = -1;
        m.duration = kMin;
        m.burnAt = kMax;
        m.burnedAt = kMin;
        m.mentions = QList<qint64>{0, kMin};
    });
    QTest::newRow("escapes") << with([](ImMessage &m) {
        m.id = "\"quoted\"";
        // Every short escape JSON defines is used, plus raw 0x01, 0x1f and 0x7f, and a trailing
        // backslash that must not swallow the closing quote.
        m.content = QString::fromUtf8("引号\" 反斜杠\\ 斜杠/ 换行\n 回车\r 制表\t 退格\b 换页\f \x01\x1f\x7f 末尾\\");
        m.quotedMessageId = "\\";
    });
    QTest::newRow("every control character") << with([](ImMessage &m) {
        m.content.clear();
        // Covers U+0000 to U+001F, every character JSON requires to be escaped.
        for (char16_t c = 0; c < 0x20; ++c)
            m.content += QChar(c);
    });
    QTest::newRow("beyond the basic plane") << with([](ImMessage &m) {
        // Characters outside the basic plane are surrogate pairs in QString. otherTextsDeclined
        // declines an escaped surrogate pair, so these characters must come out of the writer in a
        // form the reader takes.
        m.content = QString::fromUtf8("表情 😀👍🏽👨‍👩‍👧 音符 𝄞 汉字 𠀋");
        m.conversationId = QString::fromUtf8("群😀");
    });
    QTest::newRow("byte-order mark and non-characters") << with([](ImMessage &m) {
        m.content = QString(QChar(0xFEFF)) + "hi" + QChar(0xFEFF) + QChar(0xFFFE) + QChar(0xFFFF) + QChar(0xFDD0);
        m.id = QString(QChar(0xFEFF));
        m.contentType = QString(QChar(0xFEFF)) + "image";
    });
    QTest::newRow("separators and two-byte letters") << with([](ImMessage &m) {
        m.content = QString::fromUtf8("é ß ÿ Ā \u2028 \u2029 \u00a0 \u3000");
    });
    // A lone surrogate has no UTF-8 form. The dump comparison below uses the replace error
    // handler, so the direct writer must produce the same bytes the library does.
    QTest::newRow("unpaired surrogate") << with([](ImMessage &m) { m.content = QString(QChar(0xD800)) + "x"; });
    QTest::newRow("type in lower case") << with([](ImMessage &m) { m.type = "image"; });
    QTest::newRow("numeric type") << with([](ImMessage &m) { m.type = "3"; });
    QTest::newRow("numeric type out of range") << with([](ImMessage &m) { m.type = "12"; });
    QTest::newRow("contentType wins") << with([](ImMessage &m) {
        m.type = "TEXT";
        m.contentType = "video";
    });
    QTest::newRow("contentType TEXT") << with([](ImMessage &m) {
        m.type = "image";
        m.contentType = "text";
    });
    QTest::newRow("address in the content") << with([](ImMessage &m) { m.content = "看 https://h/x.jpg 这个"; });
    QTest::newRow("address in upper case") << with([](ImMessage &m) { m.content = "HTTP://H/X.JPG"; });
    QTest::newRow("address after a key") << with([](ImMessage &m) { m.content = "fileUrl: https://h/a"; });
    QTest::newRow("escaped address in JSON after blanks") << with([](ImMessage &m) {
        m.content = QString::fromUtf8("\u3000 {\"url\": \"\\u0068ttps://h/v.mp4\"}");
    });
    QTest::newRow("given empty mediaUrl searches the content") << with([](ImMessage &m) {
        m.content = "https://h/y.png";
        m.mediaUrl = "";
    });
    QTest::newRow("given mediaUrl kept") << with([](ImMessage &m) {
        m.content = "https://h/y.png";
        m.mediaUrl = "https://other/z.png";
    });
    QTest::newRow("h without ttp") << with([](ImMessage &m) { m.content = "hhhtp htt h"; });
    QTest::newRow("JSON content with duration text") << with([](ImMessage &m) { m.content = R"({"duration":"42","url":"https://h/v.amr"})"; });
    QTest::newRow("JSON content, duration given") << with([](ImMessage &m) {
        m.content = R"({"duration":3})";
        m.duration = 9;
    });
    QTest::newRow("JSON array content") << with([](ImMessage &m) { m.content = R"([{"url":"https://h/a.jpg"}])"; });
    QTest::newRow("card content") << with([](ImMessage &m) { m.content = R"({"userId":12,"nickname":"N"})"; });
    QTest::newRow("microseconds") << with([](ImMessage &m) { m.createdAt = kMay1Us + 1; });
    // The time rows span one microsecond before the epoch, years far in the past, year 1, the last
    // microsecond of year 9999, a time beyond year 9999, and the earliest instant,
    // -IsoTime::kMaxMs in microseconds.
    QTest::newRow("before 1970") << with([](ImMessage &m) { m.createdAt = -1; });
    QTest::newRow("local mean time era") << with([](ImMessage &m) { m.createdAt = -2500000000LL * 1000000 + 999; });
    QTest::newRow("year 1") << with([](ImMessage &m) { m.createdAt = -62135596800LL * 1000000 + 5; });
    QTest::newRow("year 9999") << with([](ImMessage &m) { m.createdAt = 253402300799LL * 1000000 + 999999; });
    QTest::newRow("beyond year 9999") << with([](ImMessage &m) { m.createdAt = 253402300800LL * 1000000 * 4; });
    QTest::newRow("earliest instant") << with([](ImMessage &m) { m.createdAt = -IsoTime::kMaxMs * 1000; });
}

void ChatRecordsTextTest::writtenTextsReadAsFromJson()
{
    QFETCH(ImMessage, message);
    // The message is written by the direct writer, whose output the reader is built to accept.
    const std::string text = message.toJsonText();
    // The direct writer writes what the JSON library writes for the record.
    QCOMPARE(text, message.toJson().dump(-1, ' ', false, Json::error_handler_t::replace));
    // The written text must first be acceptable to fromJson, or there would be nothing for the
    // direct reading to equal.
    QVERIFY(viaJson(text));
    // The message's own conversationId is passed so that the form given an id is tested with the
    // value that matches the text.
    READ_CHECKED(read, text, message.conversationId);
    // Consistency alone is not enough here: every written text must actually be read by the direct
    // reader, not declined.
    QVERIFY2(read, text.c_str());
}

void ChatRecordsTextTest::timesReadAsFromJson()
{
    const QList<qint64> changes = aroundOffsetChanges();
    // The count of offset changes is known only for that zone. In any other zone the instants are
    // still checked, just without a lower bound on how many there are.
    if (qgetenv("TZ") == "Asia/Shanghai")
        QVERIFY2(changes.size() >= 20 * 7, "the zone changed its offset some 20 times in these years");
    QList<qint64> instants = changes;
    // Every hour of a day before 1970, and a spread from the earliest to the latest instant.
    for (qint64 h = 0; h < 24; ++h)
        instants << (-86400LL + h * 3600) * 1000000 + h;
    constexpr qint64 kSpan = IsoTime::kMaxMs * 1000;
    // k runs from -100 to 99, giving 200 instants spread across the range. The k * 1001 term
    // varies both the millisecond and the microsecond digits.
    for (qint64 k = -100; k < 100; ++k)
        instants << k * (kSpan / 100) + k * 1001; // odd microseconds and milliseconds too
    for (const qint64 us : std::as_const(instants)) {
        ImMessage m = base();
        // Each instant goes into an otherwise ordinary message. It must then be written, accepted
        // by the direct reader, and read as fromJson reads it.
        m.createdAt = us;
        const std::string text = m.toJsonText();
        READ_CHECKED(read, text, m.conversationId);
        QVERIFY2(read, text.c_str());
    }
}

// Each row replaces the first occurrence of from in base()'s written form with to. read says
// whether the direct reader must accept the result. When it does, READ_CHECKED also requires that
// it matches fromJson.
void ChatRecordsTextTest::otherTextsDeclined_data()
{
    // The texts are the written form of base() with one change.
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<bool>("read");
    const auto row = [](const char *name, const char *from, const char *to, bool read) {
        QTest::newRow(name) << QByteArray(from) << QByteArray(to) << read;
    };
    // An empty from leaves the written form untouched, so this row is the baseline that must be
    // read.
    row("written form", "", "", true);
    // Every changed time text is still read, even one that is no time at all. READ_CHECKED then
    // requires the reading to equal fromJson's, so the reader has to make of each time text
    // whatever fromJson makes of it.
    row("time with a blank", "2024-05-01T08:30:00.000", "2024-05-01 08:30:00.000", true);
    row("time in UTC", "2024-05-01T08:30:00.000", "2024-05-01T00:30:00.000Z", true);
    row("time with an offset", "2024-05-01T08:30:00.000", "2024-05-01T08:30:00+09:00", true);
    row("time of a day that does not exist", "2024-05-01T08:30:00.000", "2024-02-30T08:30:00", true);
    row("time in year 0", "2024-05-01T08:30:00.000", "0000-01-01T00:00:00", true);
    row("time with a year beyond 9999", "2024-05-01T08:30:00.000", "+010000-01-01T00:00:00.000", true);
    row("date alone", "2024-05-01T08:30:00.000", "2024-05-01", true);
    row("time that is no time", "2024-05-01T08:30:00.000", "soon", true);
    row("empty time", "2024-05-01T08:30:00.000", "", true);
    row("time with full-width digits", "2024-05-01T08:30:00.000", "２０２４-05-01T08:30:00", true);
    row("time with a control character escaped", "2024-05-01T08:30:00.000", "2024-05-01T08:30:00\\u0001", true);
    row("control escapes", "\"content\":\"hi\"", "\"content\":\"h\\u0001\\u001F\"", true);
    row("upper-case hex escape", "\"content\":\"hi\"", "\"content\":\"\\u001B\"", true);
    row("escape the writer does not use", "\"content\":\"hi\"", "\"content\":\"h\\u0069\"", false);
    row("escaped slash", "\"content\":\"hi\"", "\"content\":\"h\\/i\"", false);
    row("escaped surrogate pair", "\"content\":\"hi\"", "\"content\":\"\\ud83d\\ude00\"", false);
    row("unknown escape", "\"content\":\"hi\"", "\"content\":\"\\x41\"", false);
    row("short escape", "\"content\":\"hi\"", "\"content\":\"\\u00\"", false);
    // A raw tab is declined because JSON forbids raw control characters. A raw delete character is
    // read, since JSON allows it unescaped.
    row("raw control character", "\"content\":\"hi\"", "\"content\":\"h\ti\"", false);
    row("raw delete character", "\"content\":\"hi\"", "\"content\":\"h\x7fi\"", true);
    // Malformed UTF-8 in any text field, including the time, is declined, while the valid
    // sequences at each length's boundaries in the next rows are read.
    row("bad UTF-8: lone continuation", "\"content\":\"hi\"", "\"content\":\"h\x80i\"", false);
    row("bad UTF-8: overlong", "\"content\":\"hi\"", "\"content\":\"\xc0\xaf\"", false);
    row("bad UTF-8: overlong three bytes", "\"content\":\"hi\"", "\"content\":\"\xe0\x80\xaf\"", false);
    row("bad UTF-8: surrogate", "\"content\":\"hi\"", "\"content\":\"\xed\xa0\x80\"", false);
    row("bad UTF-8: beyond U+10FFFF", "\"content\":\"hi\"", "\"content\":\"\xf4\x90\x80\x80\"", false);
    row("bad UTF-8: cut short", "\"content\":\"hi\"", "\"content\":\"\xe4\xbd\"", false);
    row("bad UTF-8 in the id", "\"messageId\":\"m1\"", "\"messageId\":\"\xff\"", false);
    row("bad UTF-8 in the conversation", "\"conversationId\":\"5_9\"", "\"conversationId\":\"5\xc3\"", false);
    row("bad UTF-8 in the type", "\"type\":\"TEXT\"", "\"type\":\"T\xe2\x82\"", false);
    row("bad UTF-8 in the time", "2024-05-01T08:30:00.000", "2024-05-01T08:30:00\xc3", false);
    row("good UTF-8 at the edges", "\"content\":\"hi\"", "\"content\":\"\xc2\x80\xdf\xbf\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xf0\x90\x80\x80\xf4\x8f\xbf\xbf\"", true);
    // The layout must be exactly the writer's: no byte-order mark, no blanks between tokens,
    // nothing after the closing brace, keys in the written order, each key once, none missing,
    // none unknown and none escaped.
    row("byte-order mark before the object", "{\"messageId\"", "\xef\xbb\xbf{\"messageId\"", false);
    row("blank after a colon", "\"senderId\":9", "\"senderId\": 9", false);
    row("blank at the end", "}", "} ", false);
    row("something after the end", "}", "}x", false);
    row("cut short", ",\"createdAt\":\"2024-05-01T08:30:00.000\"}", ",\"createdAt\":\"2024-05", false);
    row("keys in another order", "\"senderId\":9,\"receiverId\":5", "\"receiverId\":5,\"senderId\":9", false);
    row("unknown key", "\"status\":2", "\"status\":2,\"extra\":1", false);
    row("duplicate key", "\"status\":2", "\"status\":2,\"status\":3", false);
    row("key missing", "\"senderId\":9,", "", false);
    row("key with an escape", "\"status\"", "\"st\\u0061tus\"", false);
    // Numbers must be plain integers as the writer puts them: no null, no text, no leading zero,
    // no -0, no fraction or exponent, and nothing outside the qint64 range, which starts one past
    // 9223372036854775807.
    row("null value", "\"receiverId\":5", "\"receiverId\":null", false);
    row("text for an integer", "\"senderId\":9", "\"senderId\":\"9\"", false);
    row("integer for a text", "\"messageId\":\"m1\"", "\"messageId\":1", false);
    row("leading zero", "\"senderId\":9", "\"senderId\":09", false);
    row("minus zero", "\"senderId\":9", "\"senderId\":-0", false);
    row("real", "\"senderId\":9", "\"senderId\":9.5", false);
    row("exponent", "\"senderId\":9", "\"senderId\":9e2", false);
    row("beyond 64 bits", "\"senderId\":9", "\"senderId\":9223372036854775808", false);
    row("below 64 bits", "\"senderId\":9", "\"senderId\":-9223372036854775809", false);
    row("twenty digits", "\"senderId\":9", "\"senderId\":10000000000000000000", false);
    // mentions must be a compact list of integers. An empty list is accepted.
    row("mentions with a text", "\"status\":2", "\"status\":2,\"mentions\":[1,\"2\"]", false);
    row("mentions with a blank", "\"status\":2", "\"status\":2,\"mentions\":[1, 2]", false);
    row("mentions not closed", "\"status\":2", "\"status\":2,\"mentions\":[1,2,", false);
    row("mentions empty", "\"status\":2", "\"status\":2,\"mentions\":[]", true);
    // The snapshot is free JSON and may contain blanks, and braces inside strings. The reader must
    // find where the snapshot ends without being misled by a "}" inside a string, even one after
    // an escaped quote.
    row("snapshot with blanks inside", "}", ",\"quotedSnapshot\":{ \"a\" : [ 1 , \"}\" ] }}", true);
    row("snapshot text with a brace", "}", ",\"quotedSnapshot\":{\"a\":\"\\\"}\"}}", true);
    // A snapshot that is not an object, is broken, is left unclosed or holds bad UTF-8 is
    // declined.
    row("snapshot not an object", "}", ",\"quotedSnapshot\":\"{}\"}", false);
    row("snapshot broken inside", "}", ",\"quotedSnapshot\":{\"a\":tru}}", false);
    row("snapshot not closed", "}", ",\"quotedSnapshot\":{\"a\":[}", false);
    row("snapshot with bad UTF-8", "}", ",\"quotedSnapshot\":{\"a\":\"\xff\"}}", false);
    // The burn fields are optional but must keep the written order. The same fields in another
    // order are declined.
    row("burn fields", "}", ",\"burnAfterRead\":1,\"burnAt\":-5,\"allowSave\":0}", true);
    row("burn fields out of order", "}", ",\"allowSave\":0,\"burnAt\":-5}", false);
    // Wrapping the record in an array is declined. viaJson refuses it too, since the decoded value
    // is not an object.
    row("not an object", "{\"messageId\":\"m1\"", "[{\"messageId\":\"m1\"", false);
}

void ChatRecordsTextTest::otherTextsDeclined()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(bool, read);
    std::string text = base().toJsonText();
    if (!from.isEmpty()) {
        // Only the first occurrence is replaced. The rows that use "}" rely on the closing brace
        // being the first one in base()'s written form, so their additions go at the end.
        const size_t at = text.find(from.toStdString());
        // A from that no longer appears would leave the text unchanged, and the row would silently
        // test the baseline instead.
        QVERIFY2(at != std::string::npos, "the change applies to the written form");
        text.replace(at, size_t(from.size()), to.toStdString());
    }
    READ_CHECKED(direct, text, base().conversationId);
    // Beyond reading consistently, the reader's accept-or-decline decision must equal the row's
    // expectation.
    QVERIFY2(direct.has_value() == read, text.c_str());
}

void ChatRecordsTextTest::brokenJsonContentIsLeftToFromJson()
{
    // fromJson reports such a content; the direct reader, which must not log, leaves it.
    LogCapture log;
    // Content that merely looks like a JSON object but is broken is declined by the direct reader.
    ImMessage m = base();
    m.content = "{not json";
    QVERIFY(!ImMessage::fromJsonText(m.toJsonText()));
    // The decline produces no log lines, since the direct reader must not log.
    QVERIFY(log.lines().isEmpty());
    // Even with duration and mediaUrl already set, the broken content is still declined and still
    // logs nothing.
    m.duration = 3;
    m.mediaUrl = "https://h/a.jpg";
    QVERIFY(!ImMessage::fromJsonText(m.toJsonText()));
    QVERIFY(log.lines().isEmpty());
    // fromJson still accepts the record, so declining only hands the text over to it and loses no
    // message.
    QVERIFY(viaJson(m.toJsonText()));
}

#endif

QVL_TEST_MAIN(ChatRecordsTextTest)
#include "chat_records_text_test.moc"
