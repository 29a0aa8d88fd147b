// Protects the relative time labels and the reading of the backend's date texts (local zone Asia/Shanghai).
#include "zone_scope.h"
#include "core/time_format.h"
#include "shared/utils/clock.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QTest>
#include <QTimeZone>
#include <ctime>

using namespace qvl;

namespace {
// Builds a QDateTime in the process's local zone, Asia/Shanghai for most tests here and
// Europe/Berlin inside ZoneScope, so rows can name wall-clock times directly.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}
// Builds a UTC QDateTime, used for instants given in UTC and, in parseFlexible_data, to mark texts
// expected to carry a zone.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

using qvl::test::ZoneScope;
} // namespace

class TimeFormatTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the reference instant, the instant to label and the exact expected label;
    // local noon on 2024-05-01 is the usual reference.
    void relativeLabels_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("label");
        const QDateTime noon = local(2024, 5, 1, 12);
        // Any instant after now, however far off, gets the same label as the present, so a later
        // time never yields a negative count.
        QTest::newRow("30 s in the future") << noon << noon.addSecs(30) << "刚刚";
        QTest::newRow("days in the future") << noon << noon.addDays(3) << "刚刚";
        QTest::newRow("same instant") << noon << noon << "刚刚";
        // The threshold is exact to the millisecond: 59 999 ms ago is still the present label, 60
        // 000 ms is one minute, and 119 s truncates to one minute rather than rounding to two.
        QTest::newRow("59.999 s ago") << noon << noon.addMSecs(-59999) << "刚刚";
        QTest::newRow("60 s ago") << noon << noon.addSecs(-60) << "1 分钟前";
        QTest::newRow("119 s ago, truncated") << noon << noon.addSecs(-119) << "1 分钟前";
        QTest::newRow("just before the hour") << noon << noon.addMSecs(-3600000 + 1) << "59 分钟前";
        QTest::newRow("one hour") << noon << noon.addSecs(-3600) << "1 小时前";
        QTest::newRow("23 h 59 min") << noon << noon.addSecs(-(23 * 3600 + 59 * 60)) << "23 小时前";
        // 00:31 on 30 April to 00:30 on 1 May is 23 h 59 min on a different calendar date, yet the
        // hours label wins: below 24 h the date change does not matter.
        QTest::newRow("under 24 h across midnight")
            << local(2024, 5, 1, 0, 30) << local(2024, 4, 30, 0, 31) << "23 小时前";
        QTest::newRow("24 h, previous day") << noon << noon.addSecs(-24 * 3600) << "昨天";
        // From 24 h on, the count comes from local calendar dates: 23:30 on 29 April to 00:30 on 1
        // May is only 25 h but two dates apart.
        QTest::newRow("25 h, two calendar days")
            << local(2024, 5, 1, 0, 30) << local(2024, 4, 29, 23, 30) << "2 天前";
        // Conversely, 47 h apart but only one date apart still reads as yesterday.
        QTest::newRow("47 h, yesterday's midnight") << local(2024, 5, 1, 23) << local(2024, 4, 30, 0) << "昨天";
        QTest::newRow("six calendar days") << noon << local(2024, 4, 25, 23, 59) << "6 天前";
        // Seven or more dates apart switches to a month-day date when both instants fall in the
        // same year.
        QTest::newRow("seven days, same year") << noon << local(2024, 4, 24, 12) << "04-24";
        QTest::newRow("months ago, same year") << noon << local(2024, 3, 5, 8) << "03-05";
        // Across a year boundary seven days gives the full year-month-day form, while three days
        // in the next row still uses the day count.
        QTest::newRow("seven days, previous year") << local(2024, 1, 3, 12) << local(2023, 12, 27, 12) << "2023-12-27";
        QTest::newRow("three days, previous year") << local(2024, 1, 2, 12) << local(2023, 12, 30, 12) << "3 天前";
        // The year is printed as its plain number, so year 999 gives three digits rather than a
        // zero-padded four.
        QTest::newRow("year without padding") << noon << local(999, 3, 5, 12) << "999-03-05";
        // 2024-04-29T20:00Z is 04:00 local on the 30th: the day count uses local dates.
        QTest::newRow("UTC time, local date") << local(2024, 5, 1, 6) << utc(2024, 4, 29, 20) << "昨天";
        // 01:00 UTC is 09:00 in Shanghai (UTC+8), three hours before local noon.
        QTest::newRow("UTC time, hours") << noon << utc(2024, 5, 1, 1) << "3 小时前";
        // 05:00 CEST (UTC+2) is 03:00 UTC, which is 11:00 in Shanghai: instants in any zone are
        // compared as instants.
        QTest::newRow("other zone") << noon
                                    << QDateTime(QDate(2024, 5, 1), QTime(5, 0), QTimeZone("Europe/Berlin")) << "1 小时前";
    }
    void relativeLabels()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, time);
        QFETCH(QString, label);
        // The reference time is passed explicitly, so these rows do not depend on any installed
        // clock.
        QCOMPARE(TimeFormat::relative(time, now), label);
    }

    void relativeUsesTheClockByDefault()
    {
        ManualClock clock(1714536000000000LL); // 2024-05-01T04:00:00Z = 12:00 local
        Clock::install(&clock);
        // The one-argument overload takes now from the installed clock: 11:58 against 12:00 is two
        // minutes.
        QCOMPARE(TimeFormat::relative(local(2024, 5, 1, 11, 58)), QString("2 分钟前"));
        // relativeOrRaw without a reference also reads the clock: 09:00 local is three hours
        // before it.
        QCOMPARE(TimeFormat::relativeOrRaw("2024-05-01 09:00:00"), QString("3 小时前"));
        // The constructor value is the commented instant in microseconds, while advance takes
        // milliseconds: 24 × 3600 × 1000 is one day, so 11:58 on 1 May now lies 24 h 2 min back on
        // the previous date.
        clock.advance(24 * 3600 * 1000LL);
        QCOMPARE(TimeFormat::relative(local(2024, 5, 1, 11, 58)), QString("昨天"));
        // Uninstalling the manual clock keeps it from reaching later tests.
        Clock::install(nullptr);
    }

    // On the night the clocks go back a calendar day has 25 hours: 24 h 40 min can lie within one date.
    void relativeOnADaylightSavingNight_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("label");
        // In Europe/Berlin 2024-10-27 03:00 CEST falls back to 02:00 CET; 2024-03-31 02:00 jumps to 03:00.
        QTest::newRow("25-hour day, same date") << utc(2024, 10, 27, 22, 50) << utc(2024, 10, 26, 22, 10)
                                                << "24 小时前";
        // Now is 23:50 CET on 27 October. In the row above, 22:10 UTC on the 26th is 00:10 CEST on
        // the 27th, 24 h 40 min earlier on the same date, hence hours; here 21:50 UTC is 23:50
        // CEST on the 26th, 25 h back and one date earlier.
        QTest::newRow("25-hour day, previous date") << utc(2024, 10, 27, 22, 50) << utc(2024, 10, 26, 21, 50)
                                                    << "昨天";
        // Now is 23:30 CEST on 31 March, and 22:30 UTC on the 30th is 23:30 CET on the 30th: only
        // 23 h apart across a date change, so the hours label applies.
        QTest::newRow("23-hour day") << utc(2024, 3, 31, 21, 30) << utc(2024, 3, 30, 22, 30) << "23 小时前";
        // 21:30 UTC on the 30th is 22:30 CET, a full 24 h back, which switches the label to
        // yesterday.
        QTest::newRow("23-hour day, previous date") << utc(2024, 3, 31, 21, 30) << utc(2024, 3, 30, 21, 30)
                                                    << "昨天";
    }
    void relativeOnADaylightSavingNight()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, time);
        QFETCH(QString, label);
        // ZoneScope makes Europe/Berlin the local zone while the comparison runs; the rows were
        // built in UTC, so they name the same instants under either zone.
        ZoneScope zone("Europe/Berlin");
        QCOMPARE(QDateTime(QDate(2024, 1, 15), QTime(12, 0)).offsetFromUtc(), 3600); // the switch took effect
        QCOMPARE(TimeFormat::relative(time, now), label);
    }

    void parseFlexible_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected"); // invalid: none
        // The fraction as parseIso must report it, in microseconds.
        QTest::addColumn<int>("microsecond");
        // A default QDateTime is invalid, which marks the rows whose text must be rejected.
        const QDateTime none;
        QTest::newRow("slashes") << "2024/05/01 08:00:00" << local(2024, 5, 1, 8) << 0;
        QTest::newRow("dashes") << "2024-05-01 08:00:00" << local(2024, 5, 1, 8) << 0;
        QTest::newRow("blanks around") << "  2024-05-01T08:00:00 \t" << local(2024, 5, 1, 8) << 0;
        QTest::newRow("date only") << "2024-05-01" << local(2024, 5, 1) << 0;
        // The compact form without dashes or colons is accepted, and missing seconds count as
        // zero.
        QTest::newRow("no separators") << "20240501T0830" << local(2024, 5, 1, 8, 30) << 0;
        QTest::newRow("hour only") << "2024-05-01T08" << local(2024, 5, 1, 8) << 0;
        // QDateTime holds milliseconds only, so the expected instant drops the last three digits,
        // while parseIso keeps all six.
        QTest::newRow("fraction with dot") << "2024-05-01T08:00:00.123456" << local(2024, 5, 1, 8, 0, 0, 123) << 123456;
        // A comma also works as the decimal separator, and a single digit means tenths: ",5" is
        // 500 000 µs.
        QTest::newRow("fraction with comma") << "2024-05-01 08:00:00,5" << local(2024, 5, 1, 8, 0, 0, 500) << 500000;
        // Digits past the sixth are truncated, not rounded: the fraction 1234567891 gives 123456
        // µs.
        QTest::newRow("long fraction") << "2024-05-01T08:00:00.1234567891" << local(2024, 5, 1, 8, 0, 0, 123) << 123456;
        QTest::newRow("Z") << "2024-05-01T08:00:00Z" << utc(2024, 5, 1, 8) << 0;
        QTest::newRow("lower-case z after a blank") << "2024-05-01 08:00:00 z" << utc(2024, 5, 1, 8) << 0;
        // The offset is subtracted to reach UTC: 08:00 at +02:00 is 06:00 UTC.
        QTest::newRow("offset") << "2024-05-01T08:00:00+02:00" << utc(2024, 5, 1, 6) << 0;
        // 08:00 at +05:30 is 02:30 UTC; the offset may follow a blank and may omit its colon.
        QTest::newRow("offset without colon, blank") << "2024/05/01 08:00 +0530" << utc(2024, 5, 1, 2, 30) << 0;
        // A negative offset given in hours only: 08:00 at −03 is 11:00 UTC.
        QTest::newRow("negative offset hours") << "2024-05-01T08:00-03" << utc(2024, 5, 1, 11) << 0;
        QTest::newRow("signed six-digit year") << "+002024-05-01" << local(2024, 5, 1) << 0;
        // Month and day need two digits each; a single digit rejects the whole text.
        QTest::newRow("one-digit month and day") << "2024/5/1" << none << 0;
        QTest::newRow("empty") << "" << none << 0;
        QTest::newRow("blanks only") << "   " << none << 0;
        QTest::newRow("a word") << "昨天" << none << 0;
        QTest::newRow("30 February") << "2024-02-30" << none << 0;
        QTest::newRow("month 13") << "2024-13-01" << none << 0;
        // Hour 24 is rejected rather than read as the following midnight.
        QTest::newRow("hour 24") << "2024-05-01T24:00" << none << 0;
        QTest::newRow("minute 60") << "2024-05-01T08:60" << none << 0;
        QTest::newRow("offset 24 h") << "2024-05-01T08:00+24:00" << none << 0;
        QTest::newRow("three-digit year") << "999-05-01" << none << 0;
        QTest::newRow("year 0") << "0000-05-01" << none << 0;
        // The time must be separated from the date; digits running straight on are rejected.
        QTest::newRow("time glued to the date") << "2024-05-0108:00" << none << 0;
        // Any text left after the time, such as a zone name, rejects the whole text.
        QTest::newRow("trailing text") << "2024-05-01 08:00:00 CST" << none << 0;
        // Only ASCII digits count; other Unicode digits, here and in the next row, are rejected.
        QTest::newRow("full-width digits") << "２０２４-05-01" << none << 0;
        QTest::newRow("Arabic-Indic digits") << "٢٠٢٤-05-01" << none << 0;
        QTest::newRow("fraction without seconds") << "2024-05-01T08:00.5" << none << 0;
    }
    void parseFlexible()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        QFETCH(int, microsecond);
        // The result is empty on rejection and otherwise holds the parsed instant, as the checks
        // below use it.
        const auto parsed = TimeFormat::parseFlexible(text);
        if (!expected.isValid()) {
            QVERIFY(!parsed);
            return;
        }
        QVERIFY(parsed);
        // Compared as milliseconds since the epoch, so a local and a UTC QDateTime naming the same
        // instant are equal.
        QCOMPARE(parsed->toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
        // parseIso gets the trimmed text with slashes turned into dashes; it is expected to accept
        // every row parseFlexible accepts, and it reports the fields a QDateTime cannot hold.
        QString iso = text.trimmed();
        iso.replace('/', '-');
        const auto p = TimeFormat::parseIso(iso);
        QVERIFY(p);
        QCOMPARE(p->microsecond, microsecond);
        // A zone is reported exactly for the rows whose expected instant was built in UTC, that is
        // the ones with Z or an offset.
        QCOMPARE(p->hasZone, expected.timeSpec() == Qt::UTC);
    }

    void relativeOrRaw_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        // With now at local noon on 1 May, 11:59:30 is 30 s ago.
        QTest::newRow("readable") << "2024-05-01 11:59:30" << "刚刚";
        QTest::newRow("slashes") << "2024/04/30 12:00:00" << "昨天";
        // 03:00Z is 11:00 in Shanghai, one hour before noon.
        QTest::newRow("Z is converted to local time") << "2024-05-01T03:00:00Z" << "1 小时前";
        // Text that parseFlexible rejects comes back trimmed but otherwise unchanged, and blank
        // text becomes an empty string.
        QTest::newRow("unreadable stays as it is") << "2024/5/1" << "2024/5/1";
        QTest::newRow("a word, trimmed") << "  三天前 \n" << "三天前";
        QTest::newRow("blanks only") << "   " << "";
        QTest::newRow("empty") << "" << "";
    }
    void relativeOrRaw()
    {
        QFETCH(QString, text);
        QFETCH(QString, label);
        QCOMPARE(TimeFormat::relativeOrRaw(text, local(2024, 5, 1, 12)), label);
    }

    void two_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "00";
        QTest::newRow("5") << 5 << "05";
        QTest::newRow("9") << 9 << "09";
        QTest::newRow("10") << 10 << "10";
        QTest::newRow("31") << 31 << "31";
        // two pads to at least two digits but never shortens a longer number.
        QTest::newRow("2024") << 2024 << "2024";
    }
    void two()
    {
        QFETCH(int, value);
        QFETCH(QString, text);
        QCOMPARE(TimeFormat::two(value), text);
    }
};

QVL_TEST_MAIN(TimeFormatTest)
#include "time_format_test.moc"
