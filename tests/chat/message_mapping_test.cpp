// Protects how realtime frames become chat messages (every field and its fallback), the raise of own
// messages on a read receipt, the recall placeholder, and the page merge with its order.
#include "features/chat/message_merge.h"
#include "features/chat/ws_message_mapper.h"
#include "shared/utils/clock.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QTest>

using namespace qvl;

namespace {
// Every row whose frame has no usable time expects exactly this value, so its fractional
// microseconds (.123456) also show that the clock, and not the frame, supplied the time.
constexpr qint64 kNowUs = 1714552200123456LL;     // the manual clock: 2024-05-01T16:30:00.123456 local
// Default createdAt of Expect: the frames' "timestamp":1714523400 is read as seconds, and
// 1714523400 × 1000000 gives this microsecond value, which the millisecond form 1714523400000 ×
// 1000 must also reach.
constexpr qint64 kMay1Us = 1714523400LL * 1000000; // 2024-05-01T08:30:00 local

// In the frame texts of these tests a backtick stands for an escaped quote.
QString Q(QString text) { return text.replace(QLatin1Char('`'), QLatin1String("\\\"")); }

// What a message is, as the cache would store it (readable in a failing comparison).
QString dump(const ImMessage &m) { return QString::fromStdString(m.toJson().dump()); }

// Builds the message a row expects: the constructor fills the fields every row shares, each setter
// returns *this so a row can chain them, and the conversion to QString turns it into the cached
// JSON text that mapsFrames compares against.
struct Expect {
    // Fields that no setter touches keep ImMessage's own defaults, so a row that sets no status
    // expects whatever status a default message has.
    ImMessage m;
    // Id, conversation and sender are required because every mapped frame produces them, even when
    // the id is empty.
    Expect(const QString &id, const QString &conversationId, qint64 sender)
    {
        m.id = id;
        m.conversationId = conversationId;
        m.senderId = sender;
        m.createdAt = kMay1Us;
    }
    Expect &to(qint64 v) { m.receiverId = v; return *this; }
    // Takes the type and the content type separately because the mapper upper-cases the type but
    // keeps the content type verbatim, and the recall placeholder expects no content type at all
    // (std::nullopt).
    Expect &type(const QString &t, std::optional<QString> contentType)
    {
        m.type = t;
        m.contentType = std::move(contentType);
        return *this;
    }
    Expect &content(const QString &c) { m.content = c; return *this; }
    Expect &status(qint64 s) { m.status = s; return *this; }
    // Optional, so a row could expect an undated message; rows here use it to replace kMay1Us with
    // a scaled or clock-supplied time.
    Expect &at(std::optional<qint64> us) { m.createdAt = us; return *this; }
    Expect &duration(qint64 d) { m.duration = d; return *this; }
    Expect &mentions(QList<qint64> ids) { m.mentions = std::move(ids); return *this; }
    Expect &quote(const QString &id) { m.quotedMessageId = id; return *this; }
    // Parses the JSON text so the expected snapshot is dumped through the same serializer as the
    // mapped one, not compared as raw text.
    Expect &snapshot(const char *json) { m.quotedSnapshot = Json::parse(json); return *this; }
    // Lets a row write QString(Expect(...)) straight into a QString column.
    operator QString() const { return dump(m); }
};

// Messages written as "id@ms#status" (sender 5 unless "<sender>:" leads; "@ms" may carry ".us"; no "@"
// means undated), separated by ",".
QList<ImMessage> messages(const QString &spec)
{
    QList<ImMessage> list;
    // Returns early because splitting an empty text still yields one empty item, which would
    // become an undated message with an empty id.
    if (spec.isEmpty())
        return list;
    for (QString item : spec.split(QLatin1Char(','))) {
        ImMessage m;
        m.senderId = 5;
        // The sender prefix is removed first, so "9:b@2#2" gives sender 9 and leaves "b@2#2";
        // "0:a@3#1" gives sender 0, which the read-receipt rows need.
        if (const qsizetype colon = item.indexOf(QLatin1Char(':')); colon >= 0) {
            m.senderId = item.left(colon).toLongLong();
            item = item.mid(colon + 1);
        }
        // The status is stripped before the time because it follows the time: "a@3#1" gives status
        // 1 and leaves "a@3".
        if (const qsizetype hash = item.indexOf(QLatin1Char('#')); hash >= 0) {
            m.status = item.mid(hash + 1).toLongLong();
            item = item.left(hash);
        }
        if (const qsizetype at = item.indexOf(QLatin1Char('@')); at >= 0) {
            const QStringList parts = item.mid(at + 1).split(QLatin1Char('.'));
            m.createdAt = parts[0].toLongLong() * 1000 + (parts.size() > 1 ? parts[1].toLongLong() : 0);
            item = item.left(at);
        }
        // What remains is the id, which can be empty, as in "@20#1".
        m.id = item;
        list << m;
    }
    return list;
}

// Renders a list back into the same notation for comparison, but without the sender, so "9:b@2#2"
// reads back as "b@2#2" and expected texts never carry a sender.
QString spec(const QList<ImMessage> &list)
{
    QStringList items;
    for (const ImMessage &m : list) {
        QString item = m.id;
        // Undated messages get no "@" part, which is how the "undated last" row can recognise
        // "u#2".
        if (m.createdAt) {
            item += QLatin1Char('@') + QString::number(IsoTime::floorMs(*m.createdAt));
            // Microseconds are appended only when the time is not a whole millisecond: 50900 µs
            // gives "@50" followed by ".900", while 10000 µs gives just "@10".
            if (const qint64 us = *m.createdAt - IsoTime::floorMs(*m.createdAt) * 1000)
                item += QLatin1Char('.') + QString::number(us);
        }
        items << item + QLatin1Char('#') + QString::number(m.status);
    }
    return items.join(QLatin1Char(','));
}
} // namespace

// QTest runs the private slots in declaration order, with init before each one and cleanup after
// it, and each _data slot feeds the slot of the same name once per row.
class MessageMappingTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void mapsFrames_data();
    void mapsFrames();
    void readReceipts_data();
    void readReceipts();
    void recallPlaceholder();
    void merges_data();
    void merges();
    void normalizeKeepsEveryMessage();
private:
    // Fixed at kNowUs, so every "falls back to now" row has a single exact expected time.
    ManualClock _clock{kNowUs};
};

// The tables use raw string literals, which moc does not read; it needs only the class above.
#ifndef Q_MOC_RUN

void MessageMappingTest::init()
{
    // Installed before every test function so that any read of the current time during mapping
    // sees kNowUs.
    Clock::install(&_clock);
}

void MessageMappingTest::cleanup()
{
    // Cleared after each test function so nothing past this test reads a clock that belongs to
    // this object.
    Clock::install(nullptr);
}

void MessageMappingTest::mapsFrames_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("message");
    // The conversation id that mapsFrames passes as the open conversation; rows expect it whenever
    // a frame has no conversationId key.
    const QString open = QStringLiteral("5_9");
    QTest::newRow("text from the partner")
        << R"({"type":"CHAT","messageId":"m1","senderId":9,"receiverId":5,"conversationId":"5_9","content":"你好","timestamp":1714523400,"data":{"contentType":"TEXT"}})"
        << QString(Expect("m1", open, 9).to(5).type("TEXT", "TEXT").content("你好"));
    // The same instant as kMay1Us, given in milliseconds, must map to the same createdAt.
    QTest::newRow("milliseconds, same instant")
        << R"({"type":"CHAT","messageId":"m1","senderId":9,"timestamp":1714523400000,"content":"x"})"
        << QString(Expect("m1", open, 9).content("x"));
    // Together with the next row, this pins the seconds/milliseconds boundary at 10^12:
    // 999999999999 is scaled by 1000000 and 1000000000000 by 1000.
    QTest::newRow("999999999999 is seconds")
        << R"({"type":"CHAT","senderId":9,"timestamp":999999999999})"
        << QString(Expect("", open, 9).at(999999999999LL * 1000000));
    QTest::newRow("one above is milliseconds")
        << R"({"type":"CHAT","senderId":9,"timestamp":1000000000000})"
        << QString(Expect("", open, 9).at(1000000000000LL * 1000));
    QTest::newRow("no time is now") << R"({"type":"CHAT","senderId":9})" << QString(Expect("", open, 9).at(kNowUs));
    QTest::newRow("time 0 is now") << R"({"type":"CHAT","senderId":9,"timestamp":0})"
                                   << QString(Expect("", open, 9).at(kNowUs));
    QTest::newRow("negative time is now") << R"({"type":"CHAT","senderId":9,"timestamp":-5})"
                                          << QString(Expect("", open, 9).at(kNowUs));
    // 9000000000000000000 is above 10^12, so it counts as milliseconds, and 9e18 × 1000 would
    // exceed qint64's range of about 9.22e18; the row expects the clock's time instead.
    QTest::newRow("time beyond the calendar is now")
        << R"({"type":"CHAT","senderId":9,"timestamp":9000000000000000000})"
        << QString(Expect("", open, 9).at(kNowUs));
    QTest::newRow("type upper-cased, content type verbatim")
        << R"({"type":"CHAT","senderId":9,"timestamp":1714523400,"content":"{`fileUrl`:`https://h/a.jpg`}","data":{"contentType":"image"}})"
        << QString(Expect("", open, 9).type("IMAGE", "image").content(R"({"fileUrl":"https://h/a.jpg"})"));
    // The type falls back to TEXT, while the empty content type itself is kept rather than
    // dropped.
    QTest::newRow("empty content type is TEXT")
        << R"({"type":"CHAT","senderId":9,"timestamp":1714523400,"data":{"contentType":""}})"
        << QString(Expect("", open, 9).type("TEXT", ""));
    QTest::newRow("content from data when empty")
        << R"({"type":"CHAT","senderId":9,"timestamp":1714523400,"content":"","data":{"content":"在吗"}})"
        << QString(Expect("", open, 9).content("在吗"));
    QTest::newRow("own content wins over data")
        << R"({"type":"CHAT","senderId":9,"timestamp":1714523400,"content":"a","data":{"content":"b"}})"
        << QString(Expect("", open, 9).content("a"));
    // An object content becomes a "{key: value, ...}" text, not JSON; MediaSend::urlOf in the
    // rules test still finds the address in this form.
    QTest::newRow("map content as its text form")
        << R"({"type":"CHAT","senderId":9,"timestamp":1714523400,"data":{"contentType":"IMAGE","content":{"fileUrl":"https://h/a.jpg","w":3}}})"
        << QString(Expect("", open, 9).type("IMAGE", "IMAGE").content("{fileUrl: https://h/a.jpg, w: 3}"));
    QTest::newRow("number content") << R"({"type":"CHAT","senderId":9,"timestamp":1714523400,"data":{"content":5}})"
                                    << QString(Expect("", open, 9).content("5"));
    QTest::newRow("null content") << R"({"type":"CHAT","senderId":9,"timestamp":1714523400,"data":{"content":null}})"
                                  << QString(Expect("", open, 9).content(""));
    // Without a senderId the sender becomes the user (5) and the status stays at the default,
    // because the status-2 rule below is keyed on the sender being the user.
    QTest::newRow("no sender: the user, status 1")
        << R"({"type":"CHAT","timestamp":1714523400})" << QString(Expect("", open, 5));
    // A message whose sender is the user gets status 2.
    QTest::newRow("own message: status 2")
        << R"({"type":"CHAT","senderId":5,"receiverId":9,"timestamp":1714523400})"
        << QString(Expect("", open, 5).to(9).status(2));
    QTest::newRow("no conversation: the open one")
        << R"({"type":"CHAT","senderId":9,"timestamp":1714523400})" << QString(Expect("", open, 9));
    // An empty conversationId is kept as empty, unlike a missing key, which falls back to the open
    // conversation.
    QTest::newRow("empty conversation stays empty")
        << R"({"type":"CHAT","senderId":9,"conversationId":"","timestamp":1714523400})"
        << QString(Expect("", "", 9));
    QTest::newRow("group conversation kept")
        << R"({"type":"CHAT","senderId":9,"conversationId":"g_12","timestamp":1714523400})"
        << QString(Expect("", "g_12", 9));
    QTest::newRow("integer duration")
        << R"({"type":"CHAT","senderId":9,"timestamp":1714523400,"data":{"contentType":"VOICE","duration":12}})"
        << QString(Expect("", open, 9).type("VOICE", "VOICE").duration(12));
    // 12.9 becomes 12 by truncation, not rounding.
    QTest::newRow("real duration truncated")
        << R"({"type":"CHAT","senderId":9,"timestamp":1714523400,"data":{"duration":12.9}})"
        << QString(Expect("", open, 9).duration(12));
    QTest::newRow("text duration") << R"({"type":"CHAT","senderId":9,"timestamp":1714523400,"data":{"duration":"15"}})"
                                   << QString(Expect("", open, 9).duration(15));
    // An unreadable duration leaves the field unset rather than 0.
    QTest::newRow("unreadable duration")
        << R"({"type":"CHAT","senderId":9,"timestamp":1714523400,"data":{"duration":"long"}})"
        << QString(Expect("", open, 9));
    // Numbers and numeric texts after trimming (" 5 ") are kept in order; texts that are not
    // numbers, fractions such as 2.5, and nulls are dropped.
    QTest::newRow("mentions kept and dropped")
        << R"({"type":"CHAT","senderId":9,"timestamp":1714523400,"data":{"mentions":[3," 5 ","abc",2.5,null]}})"
        << QString(Expect("", open, 9).mentions({3, 5}));
    // "0x1F" reads as hexadecimal 31 and "-7" keeps its sign, while a bare "0x" has no digits and
    // is dropped.
    QTest::newRow("hexadecimal and signed mentions")
        << R"({"type":"CHAT","senderId":9,"timestamp":1714523400,"data":{"mentions":["0x1F","-7","0x"]}})"
        << QString(Expect("", open, 9).mentions({31, -7}));
    // As in the next two rows, an empty, unusable or non-list value expects no mentions at all
    // rather than an empty list.
    QTest::newRow("empty mentions") << R"({"type":"CHAT","senderId":9,"timestamp":1714523400,"data":{"mentions":[]}})"
                                    << QString(Expect("", open, 9));
    QTest::newRow("no usable mention")
        << R"({"type":"CHAT","senderId":9,"timestamp":1714523400,"data":{"mentions":["x"]}})"
        << QString(Expect("", open, 9));
    QTest::newRow("mentions not a list")
        << R"({"type":"CHAT","senderId":9,"timestamp":1714523400,"data":{"mentions":"3"}})"
        << QString(Expect("", open, 9));
    QTest::newRow("quote")
        << R"({"type":"CHAT","senderId":9,"timestamp":1714523400,"data":{"quotedMessageId":"m0","quotedSnapshot":{"senderId":5,"senderNickName":"我","content":"在吗","type":"TEXT"}}})"
        << QString(Expect("", open, 9).quote("m0").snapshot(
               R"({"senderId":5,"senderNickName":"我","content":"在吗","type":"TEXT"})"));
    // A numeric quote id is kept as its text "42", but a snapshot given as a JSON string rather
    // than an object is not kept.
    QTest::newRow("numeric quote id, text snapshot")
        << R"({"type":"CHAT","senderId":9,"timestamp":1714523400,"data":{"quotedMessageId":42,"quotedSnapshot":"{}"}})"
        << QString(Expect("", open, 9).quote("42"));
}

void MessageMappingTest::mapsFrames()
{
    QFETCH(QString, frame);
    QFETCH(QString, message);
    // User 5 and open conversation "5_9" are the fixed context that every mapsFrames_data row
    // assumes.
    const ImMessage m = WsMessageMapper::toImMessage(WsMessage::fromJson(Q(frame)), QStringLiteral("5_9"), 5);
    QCOMPARE(dump(m), message);
    // Mapping a frame never fills these three fields; the recall test sets them by hand for this
    // reason.
    QVERIFY(!m.mediaUrl && !m.burnAfterRead && !m.allowSave);
}

void MessageMappingTest::readReceipts_data()
{
    QTest::addColumn<qint64>("user");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("sameList");
    // Only the user's own messages (sender 5) with status below 3 are raised to 3: a and c move to
    // 3, b from sender 9 stays at 2, and d keeps status 4.
    QTest::newRow("own below 3 raised, others kept")
        << qint64(5) << "a@3#1,9:b@2#2,c@1#2,d@0#4" << "a@3#3,b@2#2,c@1#3,d@0#4" << false;
    // A "temp_" id does not exempt a message; its status is raised like any other.
    QTest::newRow("temporary raised too") << qint64(5) << "temp_1@3#1" << "temp_1@3#3" << false;
    // With nothing raised, the result must share the input's data, which the sameList column
    // checks.
    QTest::newRow("nothing to raise") << qint64(5) << "a@3#3,9:b@2#1,c@1#4" << "a@3#3,b@2#1,c@1#4" << true;
    // User 0 raises nothing, even for a message whose sender is also 0.
    QTest::newRow("no user") << qint64(0) << "0:a@3#1" << "a@3#1" << true;
    QTest::newRow("empty list") << qint64(5) << "" << "" << true;
}

void MessageMappingTest::readReceipts()
{
    QFETCH(qint64, user);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, sameList);
    const QList<ImMessage> list = messages(before);
    const QList<ImMessage> raised = WsMessageMapper::applyReadReceipt(user, list);
    QCOMPARE(spec(raised), after);
    // isSharedWith tells an untouched list apart from an equal copy, so the test also pins that
    // no-change calls do not copy.
    QCOMPARE(raised.isSharedWith(list), sameList);
    // Rebuilding the input from its own spec shows that the call left the caller's list unchanged.
    QCOMPARE(spec(list), spec(messages(before))); // the given list is never changed
}

void MessageMappingTest::recallPlaceholder()
{
    ImMessage m = WsMessageMapper::toImMessage(
        WsMessage::fromJson(Q(QStringLiteral(
            R"({"type":"CHAT","messageId":"m1","senderId":9,"receiverId":5,"timestamp":1714523400,"data":{"contentType":"VOICE","content":"{`fileUrl`:`https://h/a.m4a`}","duration":4,"mentions":[5],"quotedMessageId":"m0","quotedSnapshot":{"a":1}}})"))),
        QStringLiteral("5_9"), 5);
    // These fields are never set by the mapping, so they are set here to check that recalling
    // clears them too.
    m.mediaUrl = QStringLiteral("https://h/a.m4a");
    m.burnAfterRead = 1;
    // The placeholder keeps id, conversation, sender, receiver and time, turns into SYSTEM with no
    // content type and status 4, and drops duration, mentions, quote and snapshot.
    QCOMPARE(dump(WsMessageMapper::recalled(m)),
             QString(Expect("m1", "5_9", 9).to(5).type("SYSTEM", std::nullopt).content("[消息已撤回]").status(4)));
}

void MessageMappingTest::merges_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("merged");
    // Merged lists are ordered newest first by createdAt, so an older page simply lands after the
    // shown messages.
    QTest::newRow("older page appended") << "c@30#2,b@20#2" << "a@10#2" << "c@30#2,b@20#2,a@10#2";
    QTest::newRow("page sorted into place") << "c@30#2,a@10#2" << "d@40#2,b@20#2"
                                            << "d@40#2,c@30#2,b@20#2,a@10#2";
    // For a repeated id, when neither copy has a higher status, the shown copy wins, including its
    // time of 100 rather than 200.
    QTest::newRow("repeat with equal status: shown copy stays") << "m1@100#2" << "m1@200#2" << "m1@100#2";
    // A higher status in the page replaces the shown copy: 3 over 2 here, and 4 over 3 in the next
    // row.
    QTest::newRow("read on the server since: page copy wins") << "m1@100#2" << "m1@100#3" << "m1@100#3";
    QTest::newRow("recalled since: page copy wins") << "m2@200#2,m1@100#3" << "m1@100#4"
                                                    << "m2@200#2,m1@100#4";
    // A page copy with a lower status never downgrades a shown recall (4) or receipt (3).
    QTest::newRow("shown recall stays") << "m1@100#4" << "m1@100#2" << "m1@100#4";
    QTest::newRow("shown receipt stays") << "m1@100#3" << "m1@100#2" << "m1@100#3";
    // An empty id is dropped when it comes from the page, but the next row keeps empty ids that
    // are already shown.
    QTest::newRow("page without id dropped") << "a@10#2" << "@20#2" << "a@10#2";
    QTest::newRow("shown without id stay") << "@20#1,@10#1" << "" << "@20#1,@10#1";
    // Duplicates inside the shown list collapse to one, and with equal status the first one is
    // kept.
    QTest::newRow("repeat within the shown list") << "a@20#2,a@10#2" << "" << "a@20#2";
    // Inside the page, the copy with the higher status wins even though it is older.
    QTest::newRow("repeat within the page") << "" << "a@20#2,a@10#3" << "a@10#3";
    // At equal milliseconds the greater id comes first, and ids compare as text: "m9" sorts above
    // "m10" because '9' > '1'.
    QTest::newRow("same millisecond: greater id first") << "m10@50#2" << "m9@50#2" << "m9@50#2,m10@50#2";
    // a (50900 µs) and b (50100 µs) share millisecond 50, so the id tie-break puts b first even
    // though a is later.
    QTest::newRow("microseconds do not order") << "a@50.900#2" << "b@50.100#2" << "b@50.100#2,a@50.900#2";
    // By time, 0 ms comes before -5 ms; the undated u comes after every dated message.
    QTest::newRow("undated last") << "u#2" << "a@-5#2,b@0#2" << "b@0#2,a@-5#2,u#2";
    QTest::newRow("empty both") << "" << "" << "";
}

void MessageMappingTest::merges()
{
    QFETCH(QString, current);
    QFETCH(QString, page);
    QFETCH(QString, merged);
    QCOMPARE(spec(MessageMerge::mergePage(messages(current), messages(page))), merged);
}

void MessageMappingTest::normalizeKeepsEveryMessage()
{
    // Unlike mergePage, normalize keeps both copies of "a" and only sorts: b and the empty id tie
    // at 30 and the greater id b comes first, then a@20 and a@10.
    QCOMPARE(spec(MessageMerge::normalize(messages("a@10#1,b@30#2,a@20#3,@30#1"))), "b@30#2,@30#1,a@20#3,a@10#1");
}

#endif

QVL_TEST_MAIN(MessageMappingTest)
#include "message_mapping_test.moc"
