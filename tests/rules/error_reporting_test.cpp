// Protects the error log: the entry format, halving a file above 262144 bytes at a line break without
// splitting a UTF-8 sequence, the chaining of an earlier hook, and that a missing folder costs nothing.
#include "core/error_reporting.h"
#include "shared/utils/clock.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStringDecoder>
#include <QTest>

#include <QCoro/QCoroTask>

using namespace qvl;
using namespace qvl::test;

namespace {
// Size the tests treat as the log's limit. A file of exactly this many bytes is kept whole, and
// one byte more triggers halving before the next entry is appended.
const qint64 kLimit = 262144;
// 2024-05-01T08:30:00.123Z: 16:30:00.123 in Asia/Shanghai.
const qint64 kWallUs = 1714552200123000LL;

// A file that cannot be opened reads as an empty array, so a missing log compares as empty instead
// of failing here.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// QVERIFY and QCOMPARE return from this void helper when they fail, so the failure is recorded but
// the calling test goes on past the call.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}
// Decodes the whole array only to ask the decoder whether it flagged an invalid sequence; the
// decoded text is not used.
bool isValidUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    return !decoder.hasError();
}
// Lines of "n: " and Chinese text, to exactly size bytes (the last line padded with ASCII).
QByteArray lines(qint64 size)
{
    QByteArray out;
    // Appends whole numbered lines until there are at least size bytes. Each line repeats its
    // number through the two %1 placeholders.
    for (int n = 0; out.size() < size; ++n)
        out += QString("%1: 界面渲染出错，第 %1 行\n").arg(n).toUtf8();
    // Leaves one byte free for the closing '\n'. The cut can land inside a three-byte character.
    out.truncate(size - 1);
    // Drops bytes until decoding succeeds, so the padding never follows a partial character.
    while (!isValidUtf8(out))
        out.chop(1);
    // Pads with 'x' back to size - 1 bytes and closes with '\n'. The result is exactly size bytes
    // and ends in a line break, which the halving rows rely on.
    out += QByteArray(size - 1 - out.size(), 'x') + '\n';
    return out;
}
} // namespace

class ErrorReportingTest : public QObject {
    Q_OBJECT

private slots:
    // Resetting before and after every test function clears whatever state one function leaves for
    // the next.
    void init() { TestEnv::resetAppState(); }
    void cleanup() { TestEnv::resetAppState(); }

    // An entry is a "=====" header with the local time, then the error, an optional "context: "
    // line, the stack as given, and a blank line. The fraction has three digits unless the
    // sub-millisecond part is nonzero, in which case it has six.
    void entryText_data()
    {
        QTest::addColumn<qint64>("wallUs");
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("stack");
        QTest::addColumn<QString>("entry");
        QTest::newRow("error only") << kWallUs << "" << ""
                                    << "===== 2024-05-01T16:30:00.123 =====\nboom\n\n";
        QTest::newRow("with context") << kWallUs << "ChatPage" << ""
                                      << "===== 2024-05-01T16:30:00.123 =====\nboom\ncontext: ChatPage\n\n";
        // The stack goes in verbatim with no label, after the context line when both are present.
        QTest::newRow("with stack") << kWallUs << "" << "#0 a\n#1 b"
                                    << "===== 2024-05-01T16:30:00.123 =====\nboom\n#0 a\n#1 b\n\n";
        QTest::newRow("with both") << kWallUs << "布局" << "#0 a"
                                   << "===== 2024-05-01T16:30:00.123 =====\nboom\ncontext: 布局\n#0 a\n\n";
        // 456 microseconds past .123 makes the fraction nonzero below the millisecond, so six
        // digits appear: .123456.
        QTest::newRow("microseconds") << kWallUs + 456 << "" << ""
                                      << "===== 2024-05-01T16:30:00.123456 =====\nboom\n\n";
        // A whole second still prints three digits, .000, not a bare time.
        QTest::newRow("whole second") << 1714552200000000LL << "" << ""
                                      << "===== 2024-05-01T16:30:00.000 =====\nboom\n\n";
        // 7 microseconds alone still switches to six digits: .000007.
        QTest::newRow("microseconds only") << 1714552200000007LL << "" << ""
                                           << "===== 2024-05-01T16:30:00.000007 =====\nboom\n\n";
    }
    void entryText()
    {
        QFETCH(qint64, wallUs);
        QFETCH(QString, context);
        QFETCH(QString, stack);
        QFETCH(QString, entry);
        // The time is passed in rather than read from a clock, so each row is fully determined by
        // its columns.
        QCOMPARE(ErrorReporting::entryText({"boom", context, stack}, wallUs), entry);
    }

    // kept follows the halving rule: cut at the first line break at or after the middle byte and
    // keep what follows it. When there is no later break, keep from the next whole character.
    void halving_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("kept"); // what stays of before, ahead of the new entry
        // Equal to the limit is not above it, so nothing is dropped.
        const QByteArray atLimit = lines(kLimit);
        QTest::newRow("at the limit: kept whole") << atLimit << atLimit;
        const QByteArray above = lines(kLimit + 1);
        // For 262145 bytes the search starts at 262145 / 2 = 131072. The + 1 makes the kept part
        // start just after the break.
        const qsizetype cut = above.indexOf('\n', above.size() / 2) + 1;
        QTest::newRow("one byte above: from the line after the middle") << above << above.mid(cut);
        // One long line of three-byte characters: no line break after the middle, which falls on the
        // last byte of a character.
        const QByteArray oneLine = "a" + QString(90000, QChar(0x754C)).toUtf8(); // 270001 bytes
        // The middle byte, 270001 / 2 = 135000, is the last byte of the 45000th character, since
        // bytes 1 to 3 hold the first. The kept part therefore starts at 135001.
        QTest::newRow("no line break: at the next character") << oneLine << oneLine.mid(135001);
        const QByteArray endsInBreak = oneLine + '\n';
        // The only break after the middle is the final byte, so everything is dropped and the file
        // becomes just the new entry.
        QTest::newRow("only the last byte is a break") << endsInBreak << QByteArray();
        QTest::newRow("empty file") << QByteArray() << QByteArray();
    }
    void halving()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, kept);
        TestEnv env;
        const QString path = env.supportDir() + "/errors.log";
        // The file starts with the row's bytes, so the entry is appended to that exact content.
        writeAll(path, before);
        const QString entry = ErrorReporting::entryText({"新的错误", {}, {}}, kWallUs);
        ErrorReporting::writeEntry(path, entry);
        const QByteArray after = readAll(path);
        // The size is compared with QCOMPARE so a failure shows two lengths. The content check
        // uses QVERIFY, which does not print the arrays.
        QCOMPARE(after.size(), kept.size() + entry.toUtf8().size());
        QVERIFY(after == kept + entry.toUtf8());
        QVERIFY(isValidUtf8(after));
        if (before.size() > kLimit) {
            // For one byte above, before / 2 is 131072. The kept part plus the entry must stay
            // below that plus the entry plus 3.
            QVERIFY(after.size() < before.size() / 2 + entry.toUtf8().size() + 3);
        }
    }

    // A log far above the limit is halved until it is within it, in one atomic replacement: a reader (or a
    // kill) at that moment sees the old file whole, never a truncated one. The log is the owner's alone.
    void halvingReplacesTheFileWithinTheLimit_data()
    {
        QTest::addColumn<int>("size");
        // The sizes stay within int: 50 * 262144 = 13107200.
        QTest::newRow("one byte above") << int(kLimit + 1);
        QTest::newRow("eight times the limit") << int(8 * kLimit + 5);
        QTest::newRow("fifty times the limit") << int(50 * kLimit);
    }
    void halvingReplacesTheFileWithinTheLimit()
    {
        QFETCH(int, size);
        TestEnv env;
        const QString path = env.supportDir() + "/errors.log";
        const QByteArray before = lines(size);
        writeAll(path, before);
        // Opened before the write, this handle keeps reading the old file if a new one is renamed
        // over it. It would see a truncation done in place.
        QFile old(path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        const QString entry = ErrorReporting::entryText({"新的错误", {}, {}}, kWallUs);
        ErrorReporting::writeEntry(path, entry);
        QCOMPARE(old.readAll(), before); // the file was replaced, not cut down in place
        const QByteArray after = readAll(path);
        QVERIFY(after.endsWith(entry.toUtf8()));
        const QByteArray kept = after.left(after.size() - entry.toUtf8().size());
        QVERIFY2(kept.size() <= kLimit, qPrintable(QString::number(kept.size())));
        // Above a quarter of the limit: starting from 8 * kLimit + 5, halving gives about 4L, 2L,
        // L, then L/2 if needed. Stopping once the file fits keeps far more than L/4.
        QVERIFY(kept.size() > kLimit / 4);
        QVERIFY(before.endsWith(kept));
        // The kept tail must start right after a line break of the old file.
        QCOMPARE(before.at(before.size() - kept.size() - 1), '\n');
        // Group and other read bits are cleared on the replaced log and, in the check below, on a
        // newly created one.
        QCOMPARE(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        ErrorReporting::writeEntry(env.supportDir() + "/new.log", entry);
        QCOMPARE(QFileInfo(env.supportDir() + "/new.log").permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
    }

    void halvedFileStaysBelowTwiceTheLimit()
    {
        TestEnv env;
        const QString path = env.supportDir() + "/errors.log";
        // Each entry carries 3000 three-byte characters, about 9000 bytes, so 400 writes pass the
        // limit many times over.
        const QString entry = ErrorReporting::entryText({QString(3000, QChar(0x9519)), "上下文", {}}, kWallUs);
        qint64 largest = 0;
        for (int i = 0; i < 400; ++i) {
            ErrorReporting::writeEntry(path, entry);
            // The size is sampled after every write, so a transient peak before halving would also
            // be caught.
            largest = std::max<qint64>(largest, QFileInfo(path).size());
        }
        QVERIFY(largest <= 2 * kLimit);
        const QByteArray all = readAll(path);
        QVERIFY(isValidUtf8(all));
        QVERIFY(all.endsWith(entry.toUtf8()));
    }

    void hookWritesAfterTheEarlierHook_data()
    {
        QTest::addColumn<bool>("earlierThrows");
        QTest::newRow("earlier hook returns") << false;
        QTest::newRow("earlier hook throws") << true;
    }
    void hookWritesAfterTheEarlierHook()
    {
        QFETCH(bool, earlierThrows);
        TestEnv env;
        // A fixed manual clock makes the header read 16:30:00.123. It is uninstalled at the end of
        // the function.
        ManualClock clock(kWallUs);
        Clock::install(&clock);
        const QString path = env.supportDir() + "/errors.log";
        QStringList seen;
        // A hook set before install plays the earlier hook. It records whether the log already
        // exists when it runs.
        ErrorReporting::toolkitHook() = [&](const ErrorReport &r) {
            seen << r.error + (QFile::exists(path) ? " after" : " before");
            if (earlierThrows)
                throw std::runtime_error("the earlier hook failed");
        };
        // waitFor runs the install coroutine to completion before the hook is used.
        QCoro::waitFor(ErrorReporting::install(nullptr, env.supportDir()));
        QCOMPARE(ErrorReporting::logFile(), std::optional<QString>(path));
        // "before" shows the earlier hook runs ahead of the write. In the throwing row nothing
        // here catches the exception, so it must not escape, and the same entry is still expected
        // on disk.
        ErrorReporting::toolkitHook()({"视图构建失败", "LoginPage", {}});
        QCOMPARE(seen, QStringList{"视图构建失败 before"});
        // On disk when the hook returns.
        QCOMPARE(QString::fromUtf8(readAll(path)),
                 QString("===== 2024-05-01T16:30:00.123 =====\n视图构建失败\ncontext: LoginPage\n\n"));
        // The earlier hook is called again for the second report, and the entry without context is
        // appended.
        ErrorReporting::toolkitHook()({"第二个", {}, {}});
        QCOMPARE(seen.size(), 2);
        QVERIFY(QString::fromUtf8(readAll(path)).endsWith("=====\n第二个\n\n"));
        Clock::install(nullptr);
    }

    void missingFolderWritesNothing()
    {
        TestEnv env;
        // The folder is never created, and install must not create it either.
        const QString gone = env.home() + "/no/such/folder";
        QCoro::waitFor(ErrorReporting::install(nullptr, gone));
        ErrorReporting::toolkitHook()({"boom", {}, {}});
        QVERIFY(!QFile::exists(gone + "/errors.log"));
        QVERIFY(!QDir(gone).exists());
    }

    void noSupportFolderMeansNoLogFile()
    {
        TestEnv env;
        // The data folder lies below a plain file, so the support folder cannot be made.
        writeAll(env.home() + "/plain", "x");
        const QByteArray old = qgetenv("XDG_DATA_HOME");
        // XDG_DATA_HOME points below a plain file. It is restored right after install so only the
        // install sees it.
        qputenv("XDG_DATA_HOME", (env.home() + "/plain/share").toUtf8());
        QCoro::waitFor(ErrorReporting::install());
        qputenv("XDG_DATA_HOME", old);
        QVERIFY(!ErrorReporting::logFile());
        QCOMPARE(ErrorReportingObject().logPath(), QString()); // the card shows no log line
        ErrorReporting::toolkitHook()({"boom", {}, {}}); // nothing to write to, no failure
        // report also writes nothing when there is no log file.
        ErrorReporting::report({"boom", {}, {}});
        QVERIFY(!QFile::exists(env.supportDir() + "/errors.log"));
    }
};

QVL_TEST_MAIN(ErrorReportingTest)
#include "error_reporting_test.moc"
