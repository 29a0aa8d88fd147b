// qvl_dev_backend: the local backend a development build of the client runs against (see README).
#include "dev_backend.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {
// Set only from the signal handler; a lock-free atomic flag is the only state the handler touches,
// and the Qt event loop reads it later.
std::atomic<bool> g_stop{false};
// The handler does nothing but raise the flag, because calling Qt or saving from inside a signal
// handler is not allowed; stopWatch below turns the flag into a normal quit.
void onSignal(int) { g_stop = true; }
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qvl_dev_backend"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local backend with demo data for development builds of Quorvel PC. "
                                                    "REST listens on 127.0.0.1:<port>, the realtime channel on <port>+1, "
                                                    "object storage on <port>+2."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("REST port (default 18080)."), QStringLiteral("N"), QStringLiteral("18080"));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Load the demo data from FILE when it exists; save changes to it."), QStringLiteral("FILE"));
    const QCommandLineOption code(QStringLiteral("code"), QStringLiteral("Fixed text-message sign-in code (default: random, printed)."), QStringLiteral("CODE"));
    const QCommandLineOption fail(QStringLiteral("fail-all-http500"), QStringLiteral("Answer every client call with HTTP 500."));
    const QCommandLineOption scan(QStringLiteral("qr-scan-after"), QStringLiteral("Seconds until a QR code counts as scanned (-1: never; default 3)."), QStringLiteral("S"), QStringLiteral("3"));
    const QCommandLineOption confirm(QStringLiteral("qr-confirm-after"), QStringLiteral("Seconds until a QR code is confirmed (-1: only by command; default 6)."), QStringLiteral("S"), QStringLiteral("6"));
    const QCommandLineOption push(QStringLiteral("push-interval"), QStringLiteral("Seconds between presence and notice pushes (0: none; default 20)."), QStringLiteral("S"), QStringLiteral("20"));
    const QCommandLineOption comment(QStringLiteral("comment-after"), QStringLiteral("Seconds until a demo friend comments on a post you publish (-1: never; default 4)."), QStringLiteral("S"), QStringLiteral("4"));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("No line per request."));
    parser.addOptions({port, data, code, fail, scan, confirm, push, comment, quiet});
    parser.process(app);

    // Turns a seconds option into milliseconds, keeping -1 as the "never" marker for any negative
    // value: "2.5" gives 2500, "-3" gives -1, and "abc" prints an error and exits with status 2.
    auto seconds = [&parser](const QCommandLineOption &o) {
        bool ok = false;
        const double s = parser.value(o).toDouble(&ok);
        if (!ok) {
            std::fprintf(stderr, "qvl_dev_backend: --%s wants a number of seconds\n", qPrintable(o.names().first()));
            std::exit(2);
        }
        return s < 0 ? -1 : int(s * 1000);
    };
    qvl::dev::DevBackendOptions options;
    bool ok = false;
    const uint p = parser.value(port).toUInt(&ok);
    // The limit is 65533 because the realtime channel uses port+1 and storage uses port+2, and
    // 65533+2 is the highest 16-bit port, 65535.
    if (!ok || p > 65533) {
        std::fprintf(stderr, "qvl_dev_backend: --port wants a port number up to 65533\n");
        return 2;
    }
    options.port = quint16(p);
    options.dataFile = parser.value(data);
    options.smsCode = parser.value(code);
    options.failAllHttp500 = parser.isSet(fail);
    options.qrScanAfterMs = seconds(scan);
    options.qrConfirmAfterMs = seconds(confirm);
    // A negative push interval would come back as -1, so it is clamped to 0, which means no pushes
    // at all.
    options.pushIntervalMs = std::max(0, seconds(push));
    options.commentAfterMs = seconds(comment);
    options.log = !parser.isSet(quiet);

    qvl::dev::DevBackend backend(options);
    // On failure the process exits with status 1, after printing the reason reported by the
    // backend, before any console or signal handling is set up.
    if (!backend.start()) {
        std::fprintf(stderr, "qvl_dev_backend: %s\n", qPrintable(backend.error()));
        return 1;
    }
    std::printf("[dev-backend] REST      %s\n", qPrintable(backend.baseUrl()));
    std::printf("[dev-backend] realtime  %s\n", qPrintable(backend.wsUrl()));
    std::printf("[dev-backend] storage   %s\n", qPrintable(backend.storageUrl()));
    std::printf("[dev-backend] 短信验证码（开发登录）：%s\n", qPrintable(backend.smsCode()));
    if (options.failAllHttp500)
        std::printf("[dev-backend] every client call answers HTTP 500\n");
    std::printf("[dev-backend] ready; type \"help\" for commands\n");
    // Flushed so a process reading stdout through a pipe sees the URLs and sign-in code at once
    // instead of when the buffer fills.
    std::fflush(stdout);

    // Both ways of stopping, the quit command and SIGINT or SIGTERM, go through this lambda, so
    // the demo data is always saved before the event loop ends.
    auto quit = [&backend] {
        backend.save();
        QCoreApplication::quit();
    };
    // Queued, so the quit runs only after the backend code that emitted quitRequested has returned
    // to the event loop.
    QObject::connect(&backend, &qvl::dev::DevBackend::quitRequested, &app, quit, Qt::QueuedConnection);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    QTimer stopWatch;
    QObject::connect(&stopWatch, &QTimer::timeout, &app, [quit] {
        if (g_stop)
            quit();
    });
    // The flag is checked every 100 ms, so a Ctrl+C takes effect within about a tenth of a second.
    stopWatch.start(100);

    // Console commands, one a line, while standard input is open.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&input, &backend] {
        char line[4096];
        // One byte is held back from the buffer size; a single read may carry several command
        // lines, which the split below handles.
        const ssize_t n = ::read(STDIN_FILENO, line, sizeof line - 1);
        if (n <= 0) {
            input.setEnabled(false); // end of input: keep serving
            return;
        }
        // Blank lines are dropped and each remaining line is trimmed before the backend runs it;
        // an empty reply prints nothing.
        const QStringList commands = QString::fromUtf8(line, int(n)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &c : commands) {
            const QString out = backend.command(c.trimmed());
            if (!out.isEmpty())
                std::printf("%s\n", qPrintable(out));
        }
        std::fflush(stdout);
    });
    // Runs until quit() is called from one of the two stop paths above.
    return app.exec();
}
