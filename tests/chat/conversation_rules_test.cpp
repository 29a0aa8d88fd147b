// Protects the conversation rules: display names, calendar-day time labels (also across a clock change),
// previews, unread badges, one-to-one ids, the unread total of an event, stale results and chat tips.
#include "features/chat/chat_tip_rules.h"
#include "features/chat/conversation_display.h"
#include "features/chat/conversation_race.h"
#include "features/chat/unread_count.h"
#include "shared/models/conversation_id.h"
#include "shared/utils/clock.h"
#include "test_env.h"
#include "zone_scope.h"

#include <QGuiApplication>
#include <QTest>
#include <ctime>
#include <limits>

using namespace qvl;

// QTest data columns and QFETCH need these types registered with the meta-type system.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(qvl::ImConversation)

namespace {
// newRow checks each value against the type of its column, so these return std::optional<qint64>
// explicitly. A bare number would be stored as a plain qint64 and would not match the column.
std::optional<qint64> none() { return std::nullopt; }
std::optional<qint64> some(qint64 v) { return v; }

// Reads a wall time in the process's current local zone and returns microseconds since the epoch
// (milliseconds × 1000), the unit that ConversationDisplay::time takes.
qint64 localUs(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime).toMSecsSinceEpoch() * 1000;
}

// Type 1 is a one-to-one conversation in these tables.
ImConversation single(const QString &name, std::optional<qint64> target)
{
    ImConversation c;
    c.type = 1;
    c.name = name;
    c.targetUserId = target;
    return c;
}

// Type 2 is a group.
ImConversation group(const QString &name, std::optional<QString> groupId)
{
    ImConversation c;
    c.type = 2;
    c.name = name;
    c.groupId = groupId;
    return c;
}

// Sets only the type and content of the last message, because the preview rows depend on nothing
// else.
ImConversation withLast(const QString &type, const QString &content)
{
    ImConversation c;
    ImLastMessage m;
    m.type = type;
    m.content = content;
    c.lastMessage = m;
    return c;
}

using qvl::test::ZoneScope;
} // namespace

class ConversationRulesTest : public QObject {
    Q_OBJECT
private slots:
    void names_data();
    void names();
    void timeLabels_data();
    void timeLabels();
    void timeLabelsAcrossClockChange_data();
    void timeLabelsAcrossClockChange();
    void previews_data();
    void previews();
    void badges_data();
    void badges();
    void singleIds_data();
    void singleIds();
    void unreadTotals_data();
    void unreadTotals();
    void unreadTotalWithoutData();
    void staleResults_data();
    void staleResults();
    void chatTips_data();
    void chatTips();
};

// The tables use raw string literals, which moc does not read; it needs only the class above.
#ifndef Q_MOC_RUN

void ConversationRulesTest::names_data()
{
    QTest::addColumn<ImConversation>("conversation");
    QTest::addColumn<QString>("name");
    // One-to-one names are the trimmed own name. Failing that, they are "用户" plus the partner id
    // when it is above 0, and otherwise "未知用户", so a partner of 0 counts as none. A group with a
    // blank name uses "群聊 " plus its trimmed id, or plain "群聊" when the id is missing or blank.
    // Type 3 falls back to the one-to-one rule.
    QTest::newRow("own name trimmed") << single(QStringLiteral("  小林 "), some(3)) << "小林";
    QTest::newRow("blank name, no partner") << single(QStringLiteral("   "), none()) << "未知用户";
    QTest::newRow("partner 0") << single(QString(), some(0)) << "未知用户";
    QTest::newRow("partner 15") << single(QString(), some(15)) << "用户15";
    QTest::newRow("group id trimmed") << group(QStringLiteral(" "), QStringLiteral(" 88 ")) << "群聊 88";
    QTest::newRow("group without id") << group(QString(), std::nullopt) << "群聊";
    QTest::newRow("group with blank id") << group(QString(), QStringLiteral("  ")) << "群聊";
    QTest::newRow("group name") << group(QStringLiteral("读书会"), QStringLiteral("88")) << "读书会";
    ImConversation other = single(QString(), some(7));
    other.type = 3;
    QTest::newRow("other type reads as one-to-one") << other << "用户7";
}

void ConversationRulesTest::names()
{
    QFETCH(ImConversation, conversation);
    QFETCH(QString, name);
    QCOMPARE(ConversationDisplay::name(conversation), name);
}

void ConversationRulesTest::timeLabels_data()
{
    QTest::addColumn<qint64>("nowUs");
    QTest::addColumn<std::optional<qint64>>("at");
    QTest::addColumn<QString>("label");
    // 2024-05-01 is a Wednesday.
    const qint64 now = localUs(2024, 5, 1, 12, 0);
    QTest::newRow("no time") << now << none() << "";
    QTest::newRow("earlier today") << now << some(localUs(2024, 5, 1, 8, 5)) << "08:05";
    QTest::newRow("today's midnight") << now << some(localUs(2024, 5, 1, 0, 0)) << "00:00";
    QTest::newRow("later today") << now << some(localUs(2024, 5, 1, 23, 59)) << "23:59";
    QTest::newRow("yesterday 23:50") << now << some(localUs(2024, 4, 30, 23, 50)) << "昨天";
    QTest::newRow("one minute across midnight")
        << localUs(2024, 5, 1, 0, 1) << some(localUs(2024, 4, 30, 23, 59)) << "昨天";
    // 00:00 on 30 Apr is 47 hours before 23:00 on 1 May, yet it is only one date back, so it still
    // reads 昨天.
    QTest::newRow("yesterday's midnight, 47 h ago")
        << localUs(2024, 5, 1, 23, 0) << some(localUs(2024, 4, 30, 0, 0)) << "昨天";
    QTest::newRow("two days ago") << now << some(localUs(2024, 4, 29, 12, 0)) << "星期一";
    QTest::newRow("three days ago") << now << some(localUs(2024, 4, 28, 9, 0)) << "星期日";
    QTest::newRow("six days ago") << now << some(localUs(2024, 4, 25, 23, 59)) << "星期四";
    QTest::newRow("seven days ago") << now << some(localUs(2024, 4, 24, 12, 0)) << "04-24";
    QTest::newRow("eight days ago") << now << some(localUs(2024, 4, 23, 12, 0)) << "04-23";
    QTest::newRow("last year") << now << some(localUs(2023, 12, 31, 12, 0)) << "2023-12-31";
    // 30 Dec 2023 is three dates before 2 Jan 2024, so the weekday rule applies before the
    // other-year format is considered.
    QTest::newRow("last year, within the week")
        << localUs(2024, 1, 2, 12, 0) << some(localUs(2023, 12, 30, 12, 0)) << "星期六";
    // These rows show that a time on a later date, one day ahead or ten, takes the weekday name of
    // its own date: 2 May is a Thursday and 11 May a Saturday.
    QTest::newRow("tomorrow") << now << some(localUs(2024, 5, 2, 9, 0)) << "星期四";
    QTest::newRow("ten days ahead") << now << some(localUs(2024, 5, 11, 9, 0)) << "星期六";
    // The year is printed without padding to four digits.
    QTest::newRow("year without padding") << now << some(localUs(999, 3, 5, 12, 0)) << "999-03-05";
}

// The one-argument overload takes "now" from the installed ManualClock, and the two-argument
// overload takes it explicitly, converted from microseconds to milliseconds. Both must give the
// same label.
void ConversationRulesTest::timeLabels()
{
    QFETCH(qint64, nowUs);
    QFETCH(std::optional<qint64>, at);
    QFETCH(QString, label);
    ManualClock clock(nowUs);
    Clock::install(&clock);
    QCOMPARE(ConversationDisplay::time(at), label);
    QCOMPARE(ConversationDisplay::time(at, QDateTime::fromMSecsSinceEpoch(nowUs / 1000)), label);
}

// Days that a clock change shortens to 23 hours still count as whole calendar days.
void ConversationRulesTest::timeLabelsAcrossClockChange_data()
{
    // These QDateTimes carry only a date and a wall time, and the test function rebuilds them as
    // local times after the zone has been set.
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<QString>("label");
    // Berlin moved from 02:00 to 03:00 on 2024-03-31, and back from 03:00 to 02:00 on 2024-10-27.
    QTest::newRow("after the 23-hour day")
        << QDateTime(QDate(2024, 4, 1), QTime(0, 30)) << QDateTime(QDate(2024, 3, 31), QTime(0, 10)) << "昨天";
    // 00:10 and 23:00 fall on the same date, so the label is the time of day.
    QTest::newRow("on the 23-hour day")
        << QDateTime(QDate(2024, 3, 31), QTime(23, 0)) << QDateTime(QDate(2024, 3, 31), QTime(0, 10)) << "00:10";
    // 31 Mar and 7 Apr are seven dates apart, which gives MM-dd whatever the hour count.
    QTest::newRow("a week across the 23-hour day")
        << QDateTime(QDate(2024, 4, 7), QTime(9, 0)) << QDateTime(QDate(2024, 3, 31), QTime(0, 10)) << "03-31";
    // 23:50 on 27 Oct to 00:30 on 28 Oct is forty minutes but crosses a date, so the label is 昨天.
    QTest::newRow("after the 25-hour day")
        << QDateTime(QDate(2024, 10, 28), QTime(0, 30)) << QDateTime(QDate(2024, 10, 27), QTime(23, 50)) << "昨天";
}

void ConversationRulesTest::timeLabelsAcrossClockChange()
{
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, at);
    QFETCH(QString, label);
    // The zone is set before the local times are built, because converting from Qt::LocalTime
    // depends on it.
    ZoneScope zone("Europe/Berlin");
    // The rows name local wall times of that zone.
    const QDateTime nowLocal(now.date(), now.time(), Qt::LocalTime);
    const QDateTime atLocal(at.date(), at.time(), Qt::LocalTime);
    // at goes in as microseconds, and now goes in as the local QDateTime.
    QCOMPARE(ConversationDisplay::time(atLocal.toMSecsSinceEpoch() * 1000, nowLocal), label);
}

void ConversationRulesTest::previews_data()
{
    // The type is matched without regard to case ("image", "Video"). Media types map to bracketed
    // labels. Other content whose trimmed text opens like a JSON object or list shows as [消息].
    // SYSTEM text is shown trimmed, brackets included, and blank text gives an empty preview.
    QTest::addColumn<ImConversation>("conversation");
    QTest::addColumn<QString>("preview");
    QTest::newRow("no last message") << ImConversation() << "";
    QTest::newRow("image in lower case") << withLast(QStringLiteral("image"), QStringLiteral("{\"fileUrl\":\"x\"}"))
                                         << "[图片]";
    QTest::newRow("voice") << withLast(QStringLiteral("VOICE"), QString()) << "[语音]";
    QTest::newRow("video") << withLast(QStringLiteral("Video"), QString()) << "[视频]";
    QTest::newRow("gift") << withLast(QStringLiteral("GIFT"), QStringLiteral("玫瑰")) << "[礼物]";
    QTest::newRow("call") << withLast(QStringLiteral("CALL"), QString()) << "[通话]";
    QTest::newRow("text holding a JSON object")
        << withLast(QStringLiteral("TEXT"), QStringLiteral("  {\"userId\":5}")) << "[消息]";
    // USER_CARD is not a media type, so the decision rests on the content, and a list reads as
    // [消息].
    QTest::newRow("text holding a list") << withLast(QStringLiteral("USER_CARD"), QStringLiteral("[1]")) << "[消息]";
    QTest::newRow("system words") << withLast(QStringLiteral("SYSTEM"), QStringLiteral(" 对方已添加你为好友 "))
                                  << "对方已添加你为好友";
    QTest::newRow("the recall placeholder, brackets and all")
        << withLast(QStringLiteral("SYSTEM"), QStringLiteral("[消息已撤回]")) << "[消息已撤回]";
    QTest::newRow("a system line holding a JSON object") << withLast(QStringLiteral("SYSTEM"), QStringLiteral("{\"a\":1}"))
                                                         << "[消息]";
    QTest::newRow("empty text") << withLast(QStringLiteral("TEXT"), QStringLiteral("  ")) << "";
}

void ConversationRulesTest::previews()
{
    QFETCH(ImConversation, conversation);
    QFETCH(QString, preview);
    QCOMPARE(ConversationDisplay::preview(conversation), preview);
}

void ConversationRulesTest::badges_data()
{
    // Counts of 0 or below give no badge, 1 to 99 are shown as the number, and 100 and above show
    // "99+". The largest qint64 is included to check that the cap holds at the top of the range.
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("badge");
    QTest::newRow("-3") << qint64(-3) << "";
    QTest::newRow("0") << qint64(0) << "";
    QTest::newRow("1") << qint64(1) << "1";
    QTest::newRow("99") << qint64(99) << "99";
    QTest::newRow("100") << qint64(100) << "99+";
    QTest::newRow("huge") << std::numeric_limits<qint64>::max() << "99+";
}

void ConversationRulesTest::badges()
{
    QFETCH(qint64, count);
    QFETCH(QString, badge);
    QCOMPARE(ConversationDisplay::unreadBadge(count), badge);
}

void ConversationRulesTest::singleIds_data()
{
    // If either id is 0 or below, the result is empty. Otherwise the smaller id comes first by
    // numeric order, so 10 and 9 give "9_10", where string order would put "10" first.
    QTest::addColumn<qint64>("a");
    QTest::addColumn<qint64>("b");
    QTest::addColumn<QString>("id");
    QTest::newRow("0 and 5") << qint64(0) << qint64(5) << "";
    QTest::newRow("5 and -1") << qint64(5) << qint64(-1) << "";
    QTest::newRow("equal") << qint64(5) << qint64(5) << "5_5";
    QTest::newRow("numeric order") << qint64(10) << qint64(9) << "9_10";
    QTest::newRow("already ordered") << qint64(9) << qint64(10) << "9_10";
    // 9007199254740993 is above 2^53 (9007199254740992), so a round trip through a double would
    // change its last digit. This row requires the digits to stay exact.
    QTest::newRow("64-bit") << qint64(9007199254740993LL) << qint64(2) << "2_9007199254740993";
}

void ConversationRulesTest::singleIds()
{
    QFETCH(qint64, a);
    QFETCH(qint64, b);
    QFETCH(QString, id);
    QCOMPARE(ConversationId::single(a, b), id);
}

void ConversationRulesTest::unreadTotals_data()
{
    // Negative numbers give 0, reals are truncated toward zero, and text is trimmed and parsed,
    // exponent included. Non-finite values, values outside the qint64 range, flags, lists, null
    // and plain words give none rather than a clamped number.
    QTest::addColumn<QString>("data");
    QTest::addColumn<std::optional<qint64>>("total");
    QTest::newRow("integer") << "5" << some(5);
    QTest::newRow("negative integer") << "-4" << some(0);
    QTest::newRow("real truncated") << "7.9" << some(7);
    QTest::newRow("negative real") << "-0.5" << some(0);
    QTest::newRow("text with blanks") << "\" 12 \"" << some(12);
    QTest::newRow("real text") << "\"7.9\"" << some(7);
    QTest::newRow("exponent text") << "\"1e2\"" << some(100);
    QTest::newRow("word") << "\"abc\"" << none();
    QTest::newRow("infinite text") << "\"inf\"" << none();
    QTest::newRow("beyond 64 bits") << "1e300" << none();
    // In a map the keys are tried in a fixed order that does not follow the text: count wins over
    // total even though total comes first in the text. A null or unusable data entry is skipped,
    // and a data map is read with the same rules.
    QTest::newRow("unreadCount -1") << "{\"unreadCount\":-1}" << some(0);
    QTest::newRow("null data, then count") << "{\"data\":null,\"count\":2}" << some(2);
    QTest::newRow("fixed key order") << "{\"total\":9,\"count\":3}" << some(3);
    QTest::newRow("unusable data skipped") << "{\"data\":\"x\",\"total\":4}" << some(4);
    QTest::newRow("nested") << "{\"data\":{\"unreadCount\":\"6\"}}" << some(6);
    QTest::newRow("other keys only") << "{\"n\":3}" << none();
    QTest::newRow("empty map") << "{}" << none();
    QTest::newRow("list") << "[3]" << none();
    QTest::newRow("flag") << "true" << none();
    QTest::newRow("null") << "null" << none();
}

void ConversationRulesTest::unreadTotals()
{
    QFETCH(QString, data);
    QFETCH(std::optional<qint64>, total);
    QCOMPARE(UnreadCount::parse(Json::parse(data.toStdString())), total);
}

void ConversationRulesTest::unreadTotalWithoutData()
{
    // An answer that is absent altogether also gives none.
    QCOMPARE(UnreadCount::parse(std::optional<Json>()), none());
}

void ConversationRulesTest::staleResults_data()
{
    // A result is stale unless both ids are non-empty and equal character for character, without
    // trimming.
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("started");
    QTest::addColumn<bool>("stale");
    QTest::newRow("same") << "5_9" << "5_9" << false;
    QTest::newRow("other conversation") << "5_9" << "5_10" << true;
    QTest::newRow("closed since") << "" << "5_9" << true;
    QTest::newRow("started empty") << "5_9" << "" << true;
    QTest::newRow("both empty") << "" << "" << true;
    QTest::newRow("exact comparison") << "5_9" << "5_9 " << true;
}

void ConversationRulesTest::staleResults()
{
    QFETCH(QString, current);
    QFETCH(QString, started);
    QFETCH(bool, stale);
    QCOMPARE(ConversationRace::isStale(current, started), stale);
}

void ConversationRulesTest::chatTips_data()
{
    // Both group rows are false, even with a matching id or a named partner. A one-to-one tip
    // belongs when the receiver or the sender equals a partner above 0. Otherwise it belongs when
    // the trimmed event id equals the untrimmed, non-empty open id. A partner of 0 matches
    // nothing, even when both parties are 0.
    QTest::addColumn<QString>("openId");
    QTest::addColumn<bool>("isGroup");
    QTest::addColumn<std::optional<QString>>("eventId");
    QTest::addColumn<std::optional<qint64>>("receiver");
    QTest::addColumn<std::optional<qint64>>("sender");
    QTest::addColumn<std::optional<qint64>>("partner");
    QTest::addColumn<bool>("belongs");
    const std::optional<QString> noId;
    QTest::newRow("group, matching id") << "g_1" << true << std::optional<QString>("g_1") << none() << none()
                                        << none() << false;
    QTest::newRow("group, partner named") << "g_1" << true << noId << some(9) << none() << some(9) << false;
    QTest::newRow("receiver is the partner, other conversation named")
        << "5_9" << false << std::optional<QString>("5_10") << some(9) << some(5) << some(9) << true;
    QTest::newRow("sender is the partner") << "5_9" << false << noId << some(5) << some(9) << some(9) << true;
    QTest::newRow("no partner, equal ids") << "5_9" << false << std::optional<QString>("5_9") << none()
                                           << none() << none() << true;
    QTest::newRow("event id trimmed") << "5_9" << false << std::optional<QString>(" 5_9 ") << none() << none()
                                      << none() << true;
    QTest::newRow("open id not trimmed") << " 5_9" << false << std::optional<QString>("5_9") << none()
                                         << none() << none() << false;
    QTest::newRow("other parties, other id") << "5_9" << false << std::optional<QString>("5_10") << some(10)
                                             << some(5) << some(9) << false;
    QTest::newRow("empty open id, no party") << "" << false << std::optional<QString>("") << none() << none()
                                             << none() << false;
    QTest::newRow("empty open id, partner matches") << "" << false << noId << some(9) << none() << some(9)
                                                    << true;
    QTest::newRow("partner 0 matches nothing") << "5_9" << false << noId << some(0) << some(0) << some(0)
                                               << false;
}

void ConversationRulesTest::chatTips()
{
    QFETCH(QString, openId);
    QFETCH(bool, isGroup);
    QFETCH(std::optional<QString>, eventId);
    QFETCH(std::optional<qint64>, receiver);
    QFETCH(std::optional<qint64>, sender);
    QFETCH(std::optional<qint64>, partner);
    QFETCH(bool, belongs);
    // The arguments follow the column order of the table above.
    QCOMPARE(ChatTipRules::belongsTo(openId, isGroup, eventId, receiver, sender, partner), belongs);
}

#endif

QVL_TEST_MAIN(ConversationRulesTest)
#include "conversation_rules_test.moc"
