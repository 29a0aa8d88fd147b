// Protects the bounds of what a view lays out of a server text: the block and line cuts at their limits,
// surrogate pairs at the cut, the line limit with every kind of line end, and which part of the whole text a
// selection of the cut text copies.
#include "core/text_bounds.h"
#include "shared/utils/text_cut.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QTest>

using namespace qvl;

namespace {
const QString kEllipsis = QStringLiteral("…");
const QString kFace = QStringLiteral("😀"); // two units: a surrogate pair
// Limits come from TextBounds itself, so the rows follow any change to them.
constexpr qsizetype kUnits = TextBounds::kBlockUnits;
constexpr qsizetype kLines = TextBounds::kBlockLines;

QString rep(const QString &s, qsizetype n) { return s.repeated(n); }
QString a(qsizetype n) { return rep(QStringLiteral("a"), n); }
// Lines as the views break them.
qsizetype lineCount(const QString &text)
{
    qsizetype lines = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Skips the \n of a CRLF. c still holds '\r', so the pair adds exactly one line.
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029))
            ++lines;
    }
    return lines;
}
} // namespace

class TextBoundsTest : public QObject {
    Q_OBJECT

private slots:
    // The end is clamped to [0, size] and moved back one unit when it would split a surrogate
    // pair.
    void safeEnd_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("units");
        QTest::addColumn<int>("end");
        QTest::newRow("inside") << "abc" << 2 << 2;
        QTest::newRow("past the end") << "abc" << 10 << 3;
        QTest::newRow("negative") << "abc" << -1 << 0;
        // In "a😀b", 2 falls between the halves, so the end moves back to 1.
        QTest::newRow("between the halves of a pair") << "a" + kFace + "b" << 2 << 1;
        QTest::newRow("after a pair") << "a" + kFace + "b" << 3 << 3;
        QTest::newRow("a pair at the very end") << "a" + kFace << 2 << 1;
        // A high half not followed by a low half is not a pair, so the cut after it stands.
        QTest::newRow("a lone high half is a unit of its own") << "a" + QString(QChar(0xD83D)) + "b" << 2 << 2;
    }
    void safeEnd()
    {
        QFETCH(QString, text);
        QFETCH(int, units);
        QFETCH(int, end);
        QCOMPARE(TextCut::safeEnd(text, units), qsizetype(end));
        // left must cut at exactly the position safeEnd reports.
        QCOMPARE(TextCut::left(text, units), text.left(end));
    }

    // A text over the unit limit keeps kUnits - 1 units plus "…", exactly kUnits. A text over the
    // line limit keeps kLines - 1 line breaks, drops the break that would start line kLines + 1,
    // and ends with "…".
    void block_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("short") << "你好 https://a.example" << "你好 https://a.example";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("exactly the units") << a(kUnits) << a(kUnits);
        QTest::newRow("one unit more") << a(kUnits + 1) << a(kUnits - 1) + kEllipsis;
        QTest::newRow("a 15 MiB line") << a(15 * 1024 * 1024) << a(kUnits - 1) + kEllipsis;
        QTest::newRow("5 MB of Chinese") << rep("汉", 5'000'000 / 3) << rep("汉", kUnits - 1) + kEllipsis;
        // The end kUnits - 1 falls between the pair's halves, so only kUnits - 2 units precede the
        // "…".
        QTest::newRow("a pair parted by the cut") << a(kUnits - 2) + kFace + a(5) << a(kUnits - 2) + kEllipsis;
        QTest::newRow("a pair just before the cut") << a(kUnits - 3) + kFace + a(5) << a(kUnits - 3) + kFace + kEllipsis;
        // The kept part is kUnits - 2 units, the last whole pair at or before kUnits - 1.
        QTest::newRow("pairs only") << rep(kFace, kUnits) << rep(kFace, (kUnits - 2) / 2) + kEllipsis;
        QTest::newRow("exactly the lines") << rep("行\n", kLines - 1) + "行" << rep("行\n", kLines - 1) + "行";
        QTest::newRow("one line more") << rep("行\n", kLines) + "行" << rep("行\n", kLines - 1) + "行" + kEllipsis;
        QTest::newRow("200,000 line breaks") << rep("\n", 200'000) << rep("\n", kLines - 1) + kEllipsis;
        QTest::newRow("windows line ends, exactly the lines") << rep("x\r\n", kLines - 1) + "x" << rep("x\r\n", kLines - 1) + "x";
        QTest::newRow("windows line ends, one line more") << rep("x\r\n", kLines) << rep("x\r\n", kLines - 1) + "x" + kEllipsis;
        QTest::newRow("old mac line ends") << rep("x\r", kLines) << rep("x\r", kLines - 1) + "x" + kEllipsis;
        QTest::newRow("paragraph and line separators")
            << rep(QString("x") + QChar(0x2029) + "y" + QChar(0x2028), kLines / 2) + "z"
            << rep(QString("x") + QChar(0x2029) + "y" + QChar(0x2028), kLines / 2 - 1) + "x" + QChar(0x2029) + "y" + kEllipsis;
        // The line limit would be met only beyond the unit limit, so the unit cut decides. kUnits
        // - 1 units are kUnits - 100 letters and 99 breaks.
        QTest::newRow("the lines fit only past the units")
            << a(kUnits - 100) + rep("\n", 300) << a(kUnits - 100) + rep("\n", 99) + kEllipsis;
        // The text is exactly kUnits units but has kLines + 1 lines, so the line cut alone
        // applies.
        QTest::newRow("the last line break on the last unit")
            << a(kUnits - kLines) + rep("\n", kLines) << a(kUnits - kLines) + rep("\n", kLines - 1) + kEllipsis;
        QTest::newRow("a pair before the line that is cut") << rep("\n", kLines - 1) + kFace + "\n" + "x"
                                                            << rep("\n", kLines - 1) + kFace + kEllipsis;
    }
    void block()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        const QString got = TextBounds::block(text);
        QCOMPARE(got.size(), shown.size());
        QCOMPARE(got, shown);
        QVERIFY(got.size() <= kUnits);
        QVERIFY(lineCount(got) <= kLines);
        // Cutting again changes nothing.
        QCOMPARE(TextBounds::block(got), got);
    }

    void line_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("tail");
        // line keeps the start with a trailing "…", and lineTail keeps the end with a leading "…",
        // each at most kLineUnits units.
        const qsizetype n = TextBounds::kLineUnits;
        QTest::newRow("short") << "预览" << "预览" << "预览";
        QTest::newRow("exactly the units") << a(n) << a(n) << a(n);
        QTest::newRow("one unit more") << a(n + 1) << a(n - 1) + kEllipsis << kEllipsis + a(n - 1);
        QTest::newRow("15 MiB") << a(15 * 1024 * 1024) << a(n - 1) + kEllipsis << kEllipsis + a(n - 1);
        // Length n + 1: the head end n - 1 splits the pair, leaving n - 2 letters. The tail starts
        // at 2, inside the letters, so a(n - 4), the pair and "b" fit.
        QTest::newRow("a pair parted at either cut") << a(n - 2) + kFace + "b" << a(n - 2) + kEllipsis
                                                     << kEllipsis + a(n - 4) + kFace + "b";
        // The tail would start at 2, between the pair's halves, so it starts at 3 with n - 2
        // letters.
        QTest::newRow("a pair at the start of the tail") << "b" + kFace + a(n - 2) << "b" + kFace + a(n - 4) + kEllipsis
                                                         << kEllipsis + a(n - 2);
        // Line breaks do not count as lines here; only units decide.
        QTest::newRow("line breaks are the view's") << rep("\n", n + 1) << rep("\n", n - 1) + kEllipsis
                                                    << kEllipsis + rep("\n", n - 1);
    }
    void line()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QString, tail);
        QCOMPARE(TextBounds::line(text), shown);
        QCOMPARE(TextBounds::lineTail(text), tail);
        QVERIFY(TextBounds::line(text).size() <= TextBounds::kLineUnits);
        QVERIFY(TextBounds::lineTail(text).size() <= TextBounds::kLineUnits);
    }

    // start and end are positions in the cut text. A selection that reaches the "…" copies through
    // the end of the whole text.
    void selected_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("copied");
        const QString longText = a(kUnits) + "尾巴";
        const int shown = int(kUnits); // the kept units and the "…"
        QTest::newRow("uncut: the selection") << "abcdef" << 1 << 3 << "bc";
        QTest::newRow("uncut: everything") << "abcdef" << 0 << 6 << "abcdef";
        // An end past the text is clamped to its size.
        QTest::newRow("uncut: past the end") << "abcdef" << 4 << 99 << "ef";
        QTest::newRow("cut: inside the kept part") << longText << 2 << 5 << "aaa";
        QTest::newRow("cut: up to the ellipsis") << longText << 0 << shown - 1 << a(kUnits - 1);
        QTest::newRow("cut: everything") << longText << 0 << shown << longText;
        QTest::newRow("cut: from inside to the ellipsis") << longText << 10 << shown << longText.mid(10);
        // The "…" alone copies the dropped rest, starting at index kUnits - 1: the last letter and
        // "尾巴".
        QTest::newRow("cut: only the ellipsis") << longText << shown - 1 << shown << longText.mid(kUnits - 1);
        // The line-cut text shows kLines - 1 breaks and "…", kLines units in all. Selecting all of
        // them copies the 200,000 breaks.
        QTest::newRow("cut by lines: everything") << rep("\n", 200'000) << 0 << int(kLines) << rep("\n", 200'000);
        // An empty selection copies nothing.
        QTest::newRow("nothing") << longText << 7 << 7 << "";
    }
    void selected()
    {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, copied);
        QCOMPARE(TextBounds::selected(text, start, end), copied);
    }
};

QVL_TEST_MAIN(TextBoundsTest)
#include "text_bounds_test.moc"
