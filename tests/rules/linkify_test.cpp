// Protects link detection in user texts: the split, the trimming of trailing marks, which links may be
// opened, and the escaping of the rich text built from a split.
#include "shared/utils/linkify.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QTest>

using namespace qvl;

namespace {
// A split written compactly: "L:" before a link, "P:" before a plain piece.
QStringList describe(const QList<LinkSegment> &segments)
{
    // Each piece is prefixed so a whole split compares as one string list.
    QStringList out;
    for (const LinkSegment &s : segments)
        out << (s.isLink ? "L:" : "P:") + s.text;
    return out;
}
} // namespace

class LinkifyTest : public QObject {
    Q_OBJECT

private slots:
    void split_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("segments");
        QTest::newRow("empty") << "" << QStringList();
        QTest::newRow("no address") << "今天 天气不错." << QStringList{"P:今天 天气不错."};
        QTest::newRow("only an address") << "https://a.com/x" << QStringList{"L:https://a.com/x"};
        QTest::newRow("full stop and blank after")
            << "see https://a.com. next" << QStringList{"P:see ", "L:https://a.com", "P:.", "P: next"};
        QTest::newRow("Chinese full stop ends it")
            << "访问https://a.com。谢谢" << QStringList{"P:访问", "L:https://a.com", "P:。谢谢"};
        QTest::newRow("non-ASCII ends it") << "https://a.com/路径" << QStringList{"L:https://a.com/", "P:路径"};
        QTest::newRow("blank, quote and brace end it")
            << "\"http://a.io/x\"{y}" << QStringList{"P:\"", "L:http://a.io/x", "P:\"{y}"};
        QTest::newRow("several trailing marks")
            << "https://a.com/x?!." << QStringList{"L:https://a.com/x", "P:?!."};
        QTest::newRow("query and fragment kept")
            << "https://a.com/p?q=1&b=2#top" << QStringList{"L:https://a.com/p?q=1&b=2#top"};
        // A rejected match is not split out, so the whole line stays one plain piece.
        QTest::newRow("host of dots only") << "go http://.../path now" << QStringList{"P:go http://.../path now"};
        QTest::newRow("host of marks only") << "http://-_~%/x" << QStringList{"P:http://-_~%/x"};
        QTest::newRow("port without host") << "http://:8080/x" << QStringList{"P:http://:8080/x"};
        QTest::newRow("nothing after the trimmed marks") << "http://!!! ok" << QStringList{"P:http://!!! ok"};
        // Capitalised schemes are not links in a split, even though isOpenable accepts them.
        QTest::newRow("scheme in capitals") << "HTTPS://A.COM and Http://b.cn"
                                            << QStringList{"P:HTTPS://A.COM and Http://b.cn"};
        QTest::newRow("other scheme") << "ftp://a.com mailto:x@y.cn" << QStringList{"P:ftp://a.com mailto:x@y.cn"};
        QTest::newRow("balanced parentheses kept")
            << "https://en.wiki.org/Foo_(bar) end" << QStringList{"L:https://en.wiki.org/Foo_(bar)", "P: end"};
        QTest::newRow("inside parentheses")
            << "(see https://en.wiki.org/Foo_(bar))"
            << QStringList{"P:(see ", "L:https://en.wiki.org/Foo_(bar)", "P:)"};
        QTest::newRow("bracket without its opener")
            << "[https://a.com/x]" << QStringList{"P:[", "L:https://a.com/x", "P:]"};
        QTest::newRow("two links")
            << "a https://x.io b http://y.io/p, c"
            << QStringList{"P:a ", "L:https://x.io", "P: b ", "L:http://y.io/p", "P:,", "P: c"};
        QTest::newRow("rejected match, then a link")
            << "http://... then https://b.cn!" << QStringList{"P:http://... then ", "L:https://b.cn", "P:!"};
        // A link may start right after a letter.
        QTest::newRow("glued to a word") << "ahttps://a.com" << QStringList{"P:a", "L:https://a.com"};
        QTest::newRow("surrogate pairs around")
            << "😀https://a.com😀" << QStringList{"P:😀", "L:https://a.com", "P:😀"};
        QTest::newRow("line breaks") << "第一行\nhttp://a.cn\n第三行" << QStringList{"P:第一行\n", "L:http://a.cn", "P:\n第三行"};
        // User info and port stay in the link; only the trailing semicolon is trimmed.
        QTest::newRow("user and port") << "http://u:p@a.com:8080/x;" << QStringList{"L:http://u:p@a.com:8080/x", "P:;"};
    }
    void split()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, segments);
        const QList<LinkSegment> got = Linkify::split(text);
        QCOMPARE(describe(got), segments);
        // Joining the pieces must give back the input, so no character is dropped or doubled.
        QString joined;
        for (const LinkSegment &s : got)
            joined += s.text;
        QCOMPARE(joined, text);
    }

    // Trimming repeats from the end. It removes ASCII and Chinese marks, closing quotes, and
    // closing brackets that outnumber their openers. For "x(()))]]}": '}' and both ']' go (no
    // '['), then one ')' since three closers face two openers, leaving "x(())".
    void trimTrailing_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("nothing to trim") << "https://a.com/x" << "https://a.com/x";
        QTest::newRow("full stop") << "https://a.com/x." << "https://a.com/x";
        QTest::newRow("every ASCII mark") << "x.,;:!?" << "x";
        QTest::newRow("marks in reverse order") << "x?!:;,." << "x";
        QTest::newRow("Chinese marks") << "x。，；：！？、" << "x";
        QTest::newRow("balanced parenthesis") << "a(b)" << "a(b)";
        QTest::newRow("unbalanced parenthesis") << "a(b))" << "a(b)";
        QTest::newRow("two unbalanced") << "ab))" << "ab";
        QTest::newRow("mark before a parenthesis") << "x.)" << "x";
        QTest::newRow("bracket") << "x]" << "x";
        QTest::newRow("balanced bracket") << "x[1]" << "x[1]";
        QTest::newRow("brace") << "x}" << "x";
        QTest::newRow("quotes") << "x\"»”" << "x";
        QTest::newRow("marks and parentheses mixed") << "https://a.com/(x))).,)" << "https://a.com/(x)";
        QTest::newRow("openers only count before the end") << "x(()))]]}" << "x(())";
        QTest::newRow("only marks") << "...." << "";
        QTest::newRow("empty") << "" << "";
    }
    void trimTrailing()
    {
        QFETCH(QString, address);
        QFETCH(QString, trimmed);
        QCOMPARE(Linkify::_trimTrailing(address), trimmed);
    }

    void isOpenable_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("openable");
        QTest::newRow("https") << "https://a.com" << true;
        QTest::newRow("http") << "http://a" << true;
        QTest::newRow("capitals and blanks") << "  HTTPS://A.COM/X \n" << true;
        QTest::newRow("ftp") << "ftp://a.com" << false;
        QTest::newRow("javascript") << "javascript:alert(1)//http://a.com" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("mailto") << "mailto:x@y.cn" << false;
        QTest::newRow("one slash") << "http:/a.com" << false;
        QTest::newRow("lookalike scheme") << "httpx://a.com" << false;
        QTest::newRow("scheme only inside") << "see http://a.com" << false;
        QTest::newRow("empty") << "" << false;
    }
    void isOpenable()
    {
        QFETCH(QString, link);
        QFETCH(bool, openable);
        QCOMPARE(Linkify::isOpenable(link), openable);
    }

    void richText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("markup in the plain text")
            << "<b>hi</b> & <script>x</script>" << QStringList{"&lt;b&gt;hi&lt;/b&gt; &amp; &lt;script&gt;"}
            << QStringList{"<b>", "<script>", "<a "};
        QTest::newRow("ampersand in a link")
            << "看 https://a.com/?a=1&b=2 吧"
            << QStringList{"href=\"https://a.com/?a=1&amp;b=2\"", ">https://a.com/?a=1&amp;b=2</a>", "看 ", " 吧"}
            << QStringList{"&b=2"};
        // The double quote ends the link in the split, so the href closes before it and the quote
        // lands in plain text as &quot;. The single quote sits inside a double-quoted attribute.
        QTest::newRow("quote cannot leave the attribute")
            << "https://a.com/x'onclick=y\"z" << QStringList{"href=\"https://a.com/x'onclick=y\"", "&quot;z"}
            << QStringList{"y\"z"};
        // %1 and %2 must come out literally in both the href and the plain text, so the pieces are
        // never substituted as arg() placeholders.
        QTest::newRow("percent signs survive") << "https://a.com/%1%2 100%1"
                                              << QStringList{"href=\"https://a.com/%1%2\"", ">https://a.com/%1%2</a>",
                                                             " 100%1"}
                                              << QStringList();
        QTest::newRow("line breaks") << "a\nb" << QStringList{"a<br/>b"} << QStringList{"\n"};
    }
    void richText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        const QString html = Linkify::toRichText(text, "#6FA8FF");
        for (const QString &p : present)
            QVERIFY2(html.contains(p), qPrintable(p + " missing in " + html));
        for (const QString &a : absent)
            QVERIFY2(!html.contains(a), qPrintable(a + " found in " + html));
    }

    // The exact markup is one pre-wrap span, with each link carrying the given colour and an
    // underline. An empty text still yields the empty span.
    void richTextShape()
    {
        QCOMPARE(Linkify::toRichText("a https://x.io b", "#6FA8FF"),
                 QString("<span style=\"white-space: pre-wrap;\">a <a href=\"https://x.io\" "
                         "style=\"color:#6FA8FF; text-decoration: underline;\">https://x.io</a> b</span>"));
        QCOMPARE(Linkify::toRichText("", "#6FA8FF"), QString("<span style=\"white-space: pre-wrap;\"></span>"));
    }
};

QVL_TEST_MAIN(LinkifyTest)
#include "linkify_test.moc"
