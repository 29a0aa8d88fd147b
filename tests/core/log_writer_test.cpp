// The console log writes its lines in batches: every line reaches stderr, complete and in the order it was
// logged, however the process ends (main returning, exit() inside the event loop, an error report right
// before dying), a turn's lines are out by the end of that turn, and nothing is built when no one takes it.
#include "shared/utils/log.h"

#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using namespace qvl;

namespace {
struct ChildRun {
    int exitCode = -1;
    QStringList lines;
};

ChildRun runChild(const QString &mode, const QString &folder)
{
    QProcess p;
    p.start(QString::fromUtf8(QVL_LOG_WRITER_CHILD), {mode, folder});
    ChildRun r;
    if (!p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.lines = QString::fromUtf8(p.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return r;
}

QStringList expected(const QString &who, int from, int to)
{
    QStringList out;
    for (int i = from; i < to; ++i)
        out << QString::fromUtf8("📡 [WS] <<< %1 %2").arg(who).arg(i);
    return out;
}

// Where the child cuts a line in two pieces: never inside a surrogate pair.
qsizetype halfOf(const QString &l)
{
    const qsizetype half = l.size() / 2;
    return half > 0 && l[half - 1].isHighSurrogate() ? half - 1 : half;
}

QStringList linesOf(const QStringList &all, const QString &who)
{
    QStringList out;
    const QString prefix = QString::fromUtf8("📡 [WS] <<< ") + who + QLatin1Char(' ');
    for (const QString &l : all)
        if (l.startsWith(prefix))
            out << l;
    return out;
}
} // namespace

class LogWriterTest : public QObject {
    Q_OBJECT

private slots:
    void everyLineInOrder_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("mainLines");
        QTest::addColumn<int>("workerLines");
        QTest::newRow("main returns") << "exit" << 0 << 5100 << 3000;
        QTest::newRow("exit() in the event loop") << "std-exit" << 0 << 50 << 0;
        QTest::newRow("error report, then dead") << "hook" << 3 << 50 << 0;
    }
    void everyLineInOrder()
    {
        QFETCH(QString, mode);
        QFETCH(int, exitCode);
        QFETCH(int, mainLines);
        QFETCH(int, workerLines);
        QTemporaryDir dir;
        const ChildRun r = runChild(mode, dir.path());
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(linesOf(r.lines, QStringLiteral("main")), expected(QStringLiteral("main"), 0, mainLines));
        QCOMPARE(linesOf(r.lines, QStringLiteral("worker")), expected(QStringLiteral("worker"), 0, workerLines));
        // Nothing but whole lines: no line torn or run into another.
        for (const QString &l : r.lines)
            QVERIFY2(l.startsWith(QString::fromUtf8("📡 [WS] <<< ")) || l.startsWith(QStringLiteral("-- turn ")), qPrintable(l));
    }

    void aTurnsLinesAreOutByItsEnd()
    {
        QTemporaryDir dir;
        const ChildRun r = runChild(QStringLiteral("exit"), dir.path());
        QCOMPARE(r.exitCode, 0);
        const qsizetype turn1 = r.lines.indexOf(QStringLiteral("-- turn 1"));
        const qsizetype turn2 = r.lines.indexOf(QStringLiteral("-- turn 2"));
        QVERIFY(turn1 >= 0 && turn2 > turn1);
        const QString first = QString::fromUtf8("📡 [WS] <<< main %1");
        // The lines of each turn come before its marker, those of the next turn after it.
        QVERIFY(r.lines.indexOf(first.arg(99)) < turn1);
        QVERIFY(r.lines.indexOf(first.arg(100)) > turn1);
        QVERIFY(r.lines.indexOf(first.arg(4999)) < turn2);
        QVERIFY(r.lines.indexOf(first.arg(5000)) > turn2);
    }

    void theErrorReportStillWritesItsEntry()
    {
        QTemporaryDir dir;
        const ChildRun r = runChild(QStringLiteral("hook"), dir.path());
        QCOMPARE(r.exitCode, 3);
        QVERIFY(r.lines.indexOf(QString::fromUtf8("📡 [WS] <<< main 49")) < r.lines.indexOf(QStringLiteral("-- turn 1")));
        QFile log(dir.filePath(QStringLiteral("errors.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("TypeError: boom"));
    }

    // The writer encodes lines itself: the bytes on stderr are what Qt's UTF-8 encoder gives, for every
    // width of character and for a lone surrogate of either half (the replacement character).
    void linesAreTheirUtf8()
    {
        QTemporaryDir dir;
        QProcess p;
        p.start(QString::fromUtf8(QVL_LOG_WRITER_CHILD), {QStringLiteral("texts"), dir.path()});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        const QStringList lines{QString::fromUtf8("[main] ascii only"), QString::fromUtf8("é ß ÿ Ā ǅ"),
                                QString::fromUtf8("收到消息：你好 \u3000 \uFFFF"), QString::fromUtf8("💚 心跳 😀👍🏽 𠀋"),
                                QString::fromUtf8("lone ") + QChar(0xD83D) + QString::fromUtf8(" high"),
                                QString::fromUtf8("lone ") + QChar(0xDE00) + QString::fromUtf8(" low")};
        const auto utf8 = [](QStringView s) { return QByteArray(QStringEncoder(QStringEncoder::Utf8).encode(s)); };
        QByteArray expected;
        for (const QString &l : lines) {
            const qsizetype half = halfOf(l);
            expected += utf8(l) + '\n' + utf8(QStringView(l).left(half)) + utf8(QStringView(l).mid(half)) + '\n';
        }
        QCOMPARE(p.readAllStandardError(), expected);
    }

    void noLineBuiltWithoutAConsole()
    {
        QTemporaryDir dir;
        QCOMPARE(runChild(QStringLiteral("closed"), dir.path()).exitCode, 0);
    }

    void aSinkTakesThePiecesAsOneLine()
    {
        LogCapture capture;
        bool built = false;
        Log::line({u"📡 [WS] <<< ", QStringLiteral("CHAT")});
        Log::lineWith([&] {
            built = true;
            return QStringLiteral("[main] x");
        });
        QVERIFY(built);
        QCOMPARE(capture.lines(), (QStringList{QString::fromUtf8("📡 [WS] <<< CHAT"), QStringLiteral("[main] x")}));
    }
};

QTEST_GUILESS_MAIN(LogWriterTest)
#include "log_writer_test.moc"
