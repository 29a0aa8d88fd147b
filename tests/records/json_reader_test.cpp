// Protects the reading rules every record shares: text form, integer readings, chat times, flags, strict keys.
#include "shared/utils/json_reader.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QTest>

using namespace qvl;

// Lets std::optional<qint64> be a data column, so that "no reading" can be written as an expected
// value.
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {
// In the JSON texts of these tests a backtick stands for an escaped quote.
QByteArray Q(QByteArray text) { return text.replace('`', "\\\""); }
// Parses with Json::parse, so every data row must be valid JSON after the backtick replacement.
Json J(const QByteArray &text) { return Json::parse(Q(text).toStdString()); }
std::optional<qint64> none() { return std::nullopt; }
std::optional<qint64> some(qint64 v) { return v; }
// 2024-05-01T08:30:00 in Asia/Shanghai (the tests' zone).
constexpr qint64 kMay1Us = 1714523400LL * 1000000;
} // namespace

class JsonReaderTest : public QObject {
    Q_OBJECT

private slots:
    // Texts are given unquoted and numbers as written, keeping 10.0's fraction and the full
    // unsigned maximum. Arrays and objects use ", " and ": " separators, and objects keep their
    // keys in source order and unquoted.
    void textForm_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text unchanged") << QByteArray(R"("a `b`")") << R"(a "b")";
        QTest::newRow("integer") << QByteArray("-42") << "-42";
        QTest::newRow("large unsigned") << QByteArray("18446744073709551615") << "18446744073709551615";
        QTest::newRow("real") << QByteArray("12.9") << "12.9";
        QTest::newRow("real without fraction") << QByteArray("10.0") << "10.0";
        QTest::newRow("flags") << QByteArray("[true, false]") << "[true, false]";
        QTest::newRow("empty array") << QByteArray("[]") << "[]";
        QTest::newRow("object in source key order, no quotes")
            << QByteArray(R"({"z": 1, "a": "x y", "m": [1, {"k": null}]})") << "{z: 1, a: x y, m: [1, {k: null}]}";
        QTest::newRow("empty object") << QByteArray("{}") << "{}";
    }
    void textForm()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(JsonValue::textForm(J(json)), expected);
    }

    // The start of the text form is what the whole text form begins with, however the cut falls (inside a
    // Chinese text, beside a character outside the basic plane, between an object's entries), and a log
    // line of a long answer gets it without the rest being written out.
    void textFormStart_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("units");
        // Here units count UTF-16 code units of the QString text form, since the comparison uses
        // QString::left.
        const QByteArray chinese = "\"" + QString("你好世界").repeated(3000).toUtf8() + "\"";
        // Each "a😀" is three units and the text form drops the quotes. Seven units, "a😀a😀a", end
        // just before a pair, and eight cut between a pair's two halves.
        const QByteArray emoji = "\"" + QString("a😀").repeated(100).toUtf8() + "\"";
        const QByteArray nested = "{\"list\": [{\"name\": \"" + QByteArray(5000, 'x') + "\"}, 2, 3], \"tail\": \"t\"}";
        QTest::newRow("inside a Chinese text") << chinese << 2000;
        QTest::newRow("before a pair") << emoji << 7;
        QTest::newRow("inside a pair") << emoji << 8;
        QTest::newRow("inside a nested name") << nested << 2000;
        QTest::newRow("between entries") << QByteArray("{\"a\": 1, \"b\": 2}") << 6;
        // Zero units must give an empty start; a count beyond the whole text gives the whole text
        // form.
        QTest::newRow("none") << nested << 0;
        QTest::newRow("longer than the whole") << QByteArray("{\"a\": [1, \"二\"]}") << 2000;
    }
    void textFormStart()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, units);
        const Json v = J(json);
        // Matching left(units) exactly means a cut inside a pair keeps the lone first half, as
        // left does.
        QCOMPARE(JsonValue::textFormStart(v, units), JsonValue::textForm(v).left(units));
    }

    void textFormRefusesAbsurdNesting()
    {
        // Deep values are refused instead of overflowing the stack.
        const std::string deep = std::string(100000, '[') + std::string(100000, ']');
        const Json v = Json::parse(deep);
        // Both textForm and compact throw JsonError rather than recursing through every level.
        QVERIFY_THROWS_EXCEPTION(JsonError, JsonValue::textForm(v));
        QVERIFY_THROWS_EXCEPTION(JsonError, JsonValue::compact(v));
    }

    // parsedInt takes integers and decimal texts exactly. looseInt also trims blanks and truncates
    // reals toward zero. numberOrText truncates reals but does not trim texts. All three give none
    // for hex, for flags, null, arrays and empty texts, and for anything outside the qint64 range.
    void integerReadings_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<qint64>>("parsed");
        QTest::addColumn<std::optional<qint64>>("loose");
        QTest::addColumn<std::optional<qint64>>("numberOrText");
        QTest::newRow("integer") << QByteArray("42") << some(42) << some(42) << some(42);
        QTest::newRow("decimal text") << QByteArray(R"("42")") << some(42) << some(42) << some(42);
        QTest::newRow("signed text") << QByteArray(R"("-7")") << some(-7) << some(-7) << some(-7);
        QTest::newRow("text with blanks: only loose trims") << QByteArray(R"(" 12 ")") << none() << some(12) << none();
        QTest::newRow("unparsable text") << QByteArray(R"("x")") << none() << none() << none();
        QTest::newRow("hex is not decimal") << QByteArray(R"("0x1F")") << none() << none() << none();
        QTest::newRow("real: loose truncates toward zero") << QByteArray("-12.9") << none() << some(-12) << some(-12);
        QTest::newRow("real 12.9") << QByteArray("12.9") << none() << some(12) << some(12);
        QTest::newRow("real beyond 64 bits is unparsable") << QByteArray("1e30") << none() << none() << none();
        QTest::newRow("integer beyond 64 bits") << QByteArray("18446744073709551615") << none() << none() << none();
        QTest::newRow("text beyond 64 bits") << QByteArray(R"("9223372036854775808")") << none() << none() << none();
        // The minimum qint64 as a text fits, while the same magnitude positive, one above the
        // maximum, is out of range.
        QTest::newRow("minimum fits") << QByteArray(R"("-9223372036854775808")") << some(std::numeric_limits<qint64>::min())
                                      << some(std::numeric_limits<qint64>::min()) << some(std::numeric_limits<qint64>::min());
        QTest::newRow("true") << QByteArray("true") << none() << none() << none();
        QTest::newRow("null") << QByteArray("null") << none() << none() << none();
        QTest::newRow("array") << QByteArray("[1]") << none() << none() << none();
        QTest::newRow("empty text") << QByteArray(R"("")") << none() << none() << none();
        QTest::newRow("sign only") << QByteArray(R"("-")") << none() << none() << none();
    }
    void integerReadings()
    {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<qint64>, parsed);
        QFETCH(std::optional<qint64>, loose);
        QFETCH(std::optional<qint64>, numberOrText);
        const Json v = J(json);
        QCOMPARE(JsonValue::parsedInt(v), parsed);
        QCOMPARE(JsonValue::looseInt(v), loose);
        QCOMPARE(JsonValue::numberOrText(v), numberOrText);
    }

    // Integers up to 999999999999 are seconds, and larger ones milliseconds: 999999999999 gives
    // 999999999999 * 1000000 microseconds, and 1000000000000 gives 1000000000000 * 1000. ISO texts
    // read local time unless they carry Z or an offset.
    void chatTime_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<qint64>>("us");
        QTest::addColumn<bool>("fails");
        QTest::newRow("seconds") << QByteArray("1714523400") << some(kMay1Us) << false;
        QTest::newRow("milliseconds") << QByteArray("1714523400123") << some(kMay1Us + 123000) << false;
        QTest::newRow("999999999999 is seconds") << QByteArray("999999999999") << some(999999999999LL * 1000000) << false;
        QTest::newRow("one above is milliseconds") << QByteArray("1000000000000") << some(1000000000000LL * 1000) << false;
        QTest::newRow("negative seconds") << QByteArray("-1") << some(-1000000) << false;
        QTest::newRow("local ISO text") << QByteArray(R"("2024-05-01T08:30:00")") << some(kMay1Us) << false;
        QTest::newRow("blank instead of T") << QByteArray(R"("2024-05-01 08:30:00")") << some(kMay1Us) << false;
        QTest::newRow("zulu") << QByteArray(R"("2024-05-01T00:30:00Z")") << some(kMay1Us) << false;
        QTest::newRow("offset") << QByteArray(R"("2024-05-01T02:30:00+02:00")") << some(kMay1Us) << false;
        QTest::newRow("microseconds kept") << QByteArray(R"("2024-05-01T08:30:00.123456")") << some(kMay1Us + 123456) << false;
        // A date alone is local midnight. kMay1Us is 08:30 local, so midnight lies 8 hours 30
        // minutes earlier.
        QTest::newRow("date only") << QByteArray(R"("2024-05-01")") << some(kMay1Us - 8LL * 3600 * 1000000 - 30LL * 60 * 1000000)
                                   << false;
        // Unparsable texts, reals and flags give none without an error. Only numbers outside the
        // range throw.
        QTest::newRow("unparsable text") << QByteArray(R"("yesterday")") << none() << false;
        QTest::newRow("real") << QByteArray("1714523400.5") << none() << false;
        QTest::newRow("flag") << QByteArray("true") << none() << false;
        QTest::newRow("largest milliseconds") << QByteArray("8640000000000000") << some(8640000000000000LL * 1000) << false;
        QTest::newRow("milliseconds beyond range fail") << QByteArray("8640000000000001") << none() << true;
        // Negative values are seconds: -8640000000001 s is -8640000000001000 ms, beyond
        // -8640000000000000, so the reading throws.
        QTest::newRow("seconds beyond range fail") << QByteArray("-8640000000001") << none() << true;
        QTest::newRow("unsigned beyond 64 bits fails") << QByteArray("18446744073709551615") << none() << true;
    }
    void chatTime()
    {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<qint64>, us);
        QFETCH(bool, fails);
        // JsonReader reads by key, so the value is wrapped in an object under "createdAt".
        const Json obj = Json{{"createdAt", J(json)}};
        const JsonReader r(obj);
        if (fails) {
            // A failing reading must throw JsonError carrying the key both in e.key and in its
            // message.
            try {
                (void)r.chatTime("createdAt");
                QFAIL("expected a failure");
            } catch (const JsonError &e) {
                QCOMPARE(e.key, QString("createdAt"));
                QVERIFY(QString::fromUtf8(e.what()).contains("createdAt"));
            }
            return;
        }
        QCOMPARE(r.chatTime("createdAt"), us);
    }

    // The nesting guard in front of the JSON library: depth counts only brackets outside strings.
    void nestingLimit_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("tooDeep");
        const int max = JsonValue::kMaxDepth;
        // Exactly kMaxDepth levels pass; one more is too deep.
        QTest::newRow("at the limit") << QByteArray(max, '[') + QByteArray(max, ']') << false;
        QTest::newRow("one over") << QByteArray(max + 1, '[') + QByteArray(max + 1, ']') << true;
        // Object braces count as levels just as array brackets do.
        QTest::newRow("objects one over") << QByteArray("{\"a\":").repeated(max + 1) + "1" + QByteArray(max + 1, '}') << true;
        // Depth is nesting, not count: 2 * max sibling arrays stay two levels deep.
        QTest::newRow("many side by side") << "[" + QByteArray("[],").repeated(2 * max) + "[]]" << false;
        QTest::newRow("brackets in a text") << "[\"" + QByteArray(2 * max, '[') + "\"]" << false;
        // The escaped quote does not end the string, so the braces after it stay inside the text
        // and are not counted.
        QTest::newRow("escaped quote keeps the text open")
            << "[\"\\\"" + QByteArray(2 * max, '{') + "\"]" << false;
        // Counting resumes after a closed string. The outer bracket plus max + 1 more gives max +
        // 2 levels.
        QTest::newRow("deep after a text") << "[\"x\"," + QByteArray(max + 1, '[') + QByteArray(max + 2, ']') << true;
    }
    void nestingLimit()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, tooDeep);
        // tooDeep reads the raw text, so the guard works before the library parses anything.
        QCOMPARE(JsonValue::tooDeep(std::string_view(text.constData(), size_t(text.size()))), tooDeep);
    }

    // Times are written in local time without a zone suffix. Milliseconds always take three
    // digits, and microseconds are added only when the part below the millisecond is not zero. One
    // microsecond before the epoch gives the previous second's .999999, and times beyond year 9999
    // get a sign and a six-digit year.
    void isoWriting_data()
    {
        QTest::addColumn<qint64>("us");
        QTest::addColumn<QString>("text");
        QTest::newRow("milliseconds only") << kMay1Us << "2024-05-01T08:30:00.000";
        QTest::newRow("with microseconds") << kMay1Us + 123456 << "2024-05-01T08:30:00.123456";
        QTest::newRow("micro only") << kMay1Us + 7 << "2024-05-01T08:30:00.000007";
        QTest::newRow("before the epoch") << qint64(-1) << "1970-01-01T07:59:59.999999";
        QTest::newRow("far future") << 8640000000000000LL * 1000 << "+275760-09-13T08:00:00.000";
    }
    void isoWriting()
    {
        QFETCH(qint64, us);
        QFETCH(QString, text);
        QCOMPARE(IsoTime::writeLocal(us), text);
        // What is written reads back to the microsecond.
        const auto back = IsoTime::parse(text);
        QVERIFY(back);
        QCOMPARE(back->us, us);
        QVERIFY(!back->zoned);
    }

    // The writer puts the digits down itself for the years 1 to 9999: they are Qt's local date and time,
    // across the years, the hours of a day, and the zone's offset changes.
    void isoWritingAgreesWithLocalTime()
    {
        // kFirst and kLast are the first second of year 1 and the last of year 9999, counted from
        // the epoch.
        constexpr qint64 kFirst = -62135596800LL, kLast = 253402300799LL; // seconds: year 1 to year 9999
        QList<qint64> seconds;
        for (qint64 k = 0; k <= 2000; ++k)
            seconds << kFirst + k * ((kLast - kFirst) / 2000) + k * 3607;
        for (qint64 h = 0; h < 48; ++h)
            seconds << 1714492800LL + h * 1800 - 1;
        for (const qint64 s : std::as_const(seconds)) {
            for (const qint64 sub : {qint64(0), qint64(999), qint64(123000), qint64(999999)}) {
                const qint64 us = s * 1000000 + sub;
                if (s > kLast - 1)
                    continue;
                // Qt gives the reference at millisecond resolution. The three extra digits
                // appended below are what writeLocal adds when the sub-millisecond part is not
                // zero.
                const QDateTime local = QDateTime::fromMSecsSinceEpoch(IsoTime::floorMs(us), Qt::LocalTime);
                // Instants whose local year falls outside 1 to 9999 are skipped, since the writer
                // uses a signed year form there, as the far-future row of isoWriting shows.
                if (local.date().year() < 1 || local.date().year() > 9999)
                    continue;
                QString expected = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
                if (sub % 1000)
                    expected += QString::number(sub % 1000).rightJustified(3, QLatin1Char('0'));
                QCOMPARE(IsoTime::writeLocal(us), expected);
            }
        }
    }

    // oneFlag accepts true, 1 and 1.0; intOneFlag accepts true and the integer 1; isTrue accepts
    // only true. Texts, 2 and null give false in all three.
    void flags_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("one");    // true or the number 1
        QTest::addColumn<bool>("intOne"); // true or the integer 1
        QTest::addColumn<bool>("isTrue"); // only true
        QTest::newRow("true") << QByteArray("true") << true << true << true;
        QTest::newRow("false") << QByteArray("false") << false << false << false;
        QTest::newRow("1") << QByteArray("1") << true << true << false;
        QTest::newRow("1.0") << QByteArray("1.0") << true << false << false;
        QTest::newRow("2") << QByteArray("2") << false << false << false;
        QTest::newRow("text true") << QByteArray(R"("true")") << false << false << false;
        QTest::newRow("text 1") << QByteArray(R"("1")") << false << false << false;
        QTest::newRow("null") << QByteArray("null") << false << false << false;
    }
    void flags()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, one);
        QFETCH(bool, intOne);
        QFETCH(bool, isTrue);
        const Json obj = Json{{"f", J(json)}};
        const JsonReader r(obj);
        QCOMPARE(r.oneFlag("f"), one);
        QCOMPARE(r.intOneFlag("f"), intOne);
        QCOMPARE(r.isTrue("f"), isTrue);
    }

    void presentMeansNotNull()
    {
        // A null value counts as absent. has returns false for it, text and strictInt return their
        // defaults, and first skips it.
        const Json obj = J(R"({"a": null, "b": 0, "c": ""})");
        const JsonReader r(obj);
        QVERIFY(!r.has("a"));
        QVERIFY(r.has("b"));
        QVERIFY(r.has("c"));
        QVERIFY(!r.has("missing"));
        QCOMPARE(r.text("a", "dflt"), QString("dflt"));
        QCOMPARE(r.strictInt("a", 7), qint64(7));
        const char *found = nullptr;
        // first returns the first key whose value is present and puts its name in found, here "b"
        // because "a" is null.
        QVERIFY(r.first({"a", "b", "c"}, &found));
        QCOMPARE(QString(found), QString("b"));
        // Not an object: every key is missing.
        const Json arr = J("[1]");
        // A reader over a value that is not an object treats every key as missing and gives the
        // default.
        QVERIFY(!JsonReader(arr).isObject());
        QCOMPARE(JsonReader(arr).text("x", "d"), QString("d"));
    }

    // The strict readers never convert one JSON type into another: a wrong type throws JsonError
    // naming the key. strictDate gives none for an unparsable text but throws for a number, and
    // strictObjectArray throws when any element is not an object.
    void strictReadersNameTheKey_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("reader");
        QTest::addColumn<bool>("fails");
        QTest::newRow("int ok") << QByteArray("5") << "int" << false;
        QTest::newRow("int from text") << QByteArray(R"("5")") << "int" << true;
        QTest::newRow("int from real") << QByteArray("5.0") << "int" << true;
        QTest::newRow("int beyond 64 bits") << QByteArray("18446744073709551615") << "int" << true;
        QTest::newRow("text ok") << QByteArray(R"("x")") << "text" << false;
        QTest::newRow("text from number") << QByteArray("5") << "text" << true;
        QTest::newRow("flag ok") << QByteArray("false") << "flag" << false;
        QTest::newRow("flag from 1") << QByteArray("1") << "flag" << true;
        QTest::newRow("number from integer") << QByteArray("10") << "number" << false;
        QTest::newRow("number from text") << QByteArray(R"("10")") << "number" << true;
        QTest::newRow("date ok") << QByteArray(R"("2024-05-01")") << "date" << false;
        QTest::newRow("date unparsable is none, not a failure") << QByteArray(R"("soon")") << "date" << false;
        QTest::newRow("date from number") << QByteArray("1714523400") << "date" << true;
        QTest::newRow("array from object") << QByteArray("{}") << "array" << true;
        QTest::newRow("object array with a number") << QByteArray(R"([{}, 1])") << "objects" << true;
        QTest::newRow("object array ok") << QByteArray(R"([{}, {}])") << "objects" << false;
    }
    void strictReadersNameTheKey()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, reader);
        QFETCH(bool, fails);
        const Json obj = Json{{"someKey", J(json)}};
        const JsonReader r(obj);
        // Chooses the reader by name. The else branch covers the "objects" rows.
        const auto read = [&] {
            if (reader == "int")
                (void)r.strictIntOpt("someKey");
            else if (reader == "text")
                (void)r.strictTextOpt("someKey");
            else if (reader == "flag")
                (void)r.strictFlagOpt("someKey");
            else if (reader == "number")
                (void)r.strictNumberOpt("someKey");
            else if (reader == "date")
                (void)r.strictDate("someKey");
            else if (reader == "array")
                (void)r.strictArray("someKey");
            else
                (void)r.strictObjectArray("someKey");
        };
        try {
            read();
            // Reaching this line means no exception was thrown, which is only right for a row that
            // expects no failure.
            QVERIFY(!fails);
        } catch (const JsonError &e) {
            QVERIFY2(fails, e.what());
            QCOMPARE(e.key, QString("someKey"));
            QVERIFY(QString::fromUtf8(e.what()).contains("someKey"));
        }
    }

    void strictNumberReadsIntegersAsReals()
    {
        const Json obj = J(R"({"price": 10})");
        // An integer value is accepted and read as a double.
        QCOMPARE(JsonReader(obj).strictNumberOpt("price"), std::optional<double>(10.0));
    }

    void strictDateKeepsTheZone()
    {
        const Json obj = J(R"({"a": "2024-05-01T00:30:00Z", "b": "2024-05-01 08:30:00"})");
        const JsonReader r(obj);
        // strictDate keeps whether the text named a zone: Z gives zoned true, and a text with no
        // suffix reads as local with zoned false. Both texts here give the same instant.
        QCOMPARE(r.strictDate("a"), std::optional<IsoInstant>(IsoInstant{kMay1Us, true}));
        QCOMPARE(r.strictDate("b"), std::optional<IsoInstant>(IsoInstant{kMay1Us, false}));
        // A zoned instant is written back in UTC with a Z and three millisecond digits.
        QCOMPARE(IsoTime::write(*r.strictDate("a")), QString("2024-05-01T00:30:00.000Z"));
    }
};

QVL_TEST_MAIN(JsonReaderTest)
#include "json_reader_test.moc"
