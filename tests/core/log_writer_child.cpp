// A process that logs through the client's log path and then ends one way or another, for log_writer_test:
//   log_writer_child <mode> <folder>
// exit      lines from the UI thread and a worker across event-loop turns, then main returns
// std-exit  lines, then exit() from inside the event loop
// hook      lines, then an error report through the toolkit's hook, then the process dies at once
// closed    stderr closed: a line is built only when someone takes it (exit code 0: it was not built)
// texts     one line of every kind of character (see textLines), whole and in pieces, then main returns
// Between turns a marker "-- turn N" is written to stderr directly, past the log's buffer: the log's lines of
// a turn must be out before it.
#include "core/error_reporting.h"
#include "shared/utils/log.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include <QCoro/QCoroTask>

using namespace qvl;

namespace {
void marker(int turn)
{
    const QByteArray text = "-- turn " + QByteArray::number(turn) + '\n';
    (void)!::write(STDERR_FILENO, text.constData(), size_t(text.size()));
}

// Both forms of a line: whole, and in pieces.
void lines(const char *who, int from, int to)
{
    for (int i = from; i < to; ++i) {
        if (i % 2)
            Log::line(QString::fromUtf8("📡 [WS] <<< %1 %2").arg(QString::fromUtf8(who)).arg(i));
        else
            Log::line({u"📡 [WS] <<< ", QString::fromUtf8(who), u" ", QString::number(i)});
    }
}
} // namespace

// Where a line is cut in two pieces: never inside a surrogate pair.
qsizetype halfOf(const QString &l)
{
    const qsizetype half = l.size() / 2;
    return half > 0 && l[half - 1].isHighSurrogate() ? half - 1 : half;
}

// Lines with every width of character: ASCII, two and three bytes, pairs, a lone surrogate of each half.
QStringList textLines()
{
    return {QString::fromUtf8("[main] ascii only"), QString::fromUtf8("é ß ÿ Ā ǅ"), QString::fromUtf8("收到消息：你好 \u3000 \uFFFF"),
            QString::fromUtf8("💚 心跳 😀👍🏽 𠀋"), QString::fromUtf8("lone ") + QChar(0xD83D) + QString::fromUtf8(" high"),
            QString::fromUtf8("lone ") + QChar(0xDE00) + QString::fromUtf8(" low")};
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray mode = argc > 1 ? argv[1] : "";
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

    if (mode == "exit") {
        QThread *worker = QThread::create([] { lines("worker", 0, 3000); });
        worker->start();
        lines("main", 0, 100);
        // The worker is done before a marker is written: a marker goes to stderr past the log's lock, so
        // one written while the worker's lines are going out could land inside one of them.
        worker->wait();
        delete worker;
        QCoreApplication::processEvents(); // the end of a turn
        marker(1);
        lines("main", 100, 5000); // more than the buffer holds at once
        QCoreApplication::processEvents();
        marker(2);
        lines("main", 5000, 5100); // written at exit
        return 0;
    }
    if (mode == "std-exit") {
        QTimer::singleShot(0, [] {
            lines("main", 0, 50);
            std::exit(0);
        });
        return app.exec();
    }
    if (mode == "hook") {
        QCoro::waitFor(ErrorReporting::install(nullptr, folder));
        lines("main", 0, 50);
        ErrorReporting::toolkitHook()({QString::fromUtf8("TypeError: boom"), {}, {}});
        marker(1);
        std::_Exit(3); // dies without any clean-up
    }
    if (mode == "texts") {
        for (const QString &l : textLines()) {
            Log::line(l);
            const qsizetype half = halfOf(l);
            Log::line({QStringView(l).left(half), QStringView(l).mid(half)});
        }
        return 0;
    }
    if (mode == "closed") {
        ::close(STDERR_FILENO);
        bool built = false;
        Log::lineWith([&] {
            built = true;
            return QString::fromUtf8("📡 [WS] <<< main 0");
        });
        return built || Log::wanted() ? 1 : 0;
    }
    return 2;
}
