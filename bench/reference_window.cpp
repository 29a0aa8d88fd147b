// The reference of the cold-start benchmark: a bare Qt Quick Controls window (Basic style) with one button,
// started like the client. At its first frame it prints "first-frame <ms since main>", "rss-kb <VmRSS>" and
// "complete-frame <ms since main>" (nothing in it loads) and quits with 0; with QVL_SETTLE_MS=<ms> it runs on, prints "settled-rss-kb <VmRSS>" at that time since
// main and quits with 0 once its standard input ends, as the client's host does, with "frames <n>" beside
// the settled lines and "frames-at-end <n>" at the end (frames swapped so far).
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {
QByteArray residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0);
    return "0";
}
} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QQmlApplicationEngine engine;
    engine.loadData(QByteArrayLiteral(R"(
import QtQuick
import QtQuick.Controls
Window {
    width: 1280; height: 820; visible: true; color: "#0B1622"; title: "reference"
    Button { anchors.centerIn: parent; text: "Button" }
}
)"));
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return 1;
    const int settleMs = qEnvironmentVariableIntValue("QVL_SETTLE_MS");
    auto swapped = std::make_shared<std::atomic<int>>(0);
    // Printed where the frame is swapped (the render thread on X), as the client's host does.
    auto afterFirst = [&sinceMain, window, settleMs, swapped] {
        if (settleMs <= 0) {
            QCoreApplication::exit(0);
            return;
        }
        QTimer::singleShot(std::max<qint64>(0, settleMs - sinceMain.elapsed()), window, [window, swapped] {
            std::printf("settled-rss-kb %s\nqr-shown 0\nframes %d\n", residentKb().constData(), swapped->load());
            std::fflush(stdout);
            auto *input = new QSocketNotifier(0, QSocketNotifier::Read, window);
            QObject::connect(input, &QSocketNotifier::activated, window, [input, swapped] {
                char buf[256];
                if (::read(0, buf, sizeof buf) <= 0) {
                    input->setEnabled(false);
                    std::printf("frames-at-end %d\n", swapped->load());
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                }
            });
        });
    };
    auto reported = std::make_shared<std::atomic<bool>>(false);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&sinceMain, window, reported, afterFirst, swapped] {
            ++*swapped;
            if (reported->exchange(true))
                return;
            // Nothing of the window loads: its first frame is complete.
            std::printf("first-frame %lld\nrss-kb %s\ncomplete-frame %lld\n", static_cast<long long>(sinceMain.elapsed()),
                        residentKb().constData(), static_cast<long long>(sinceMain.elapsed()));
            std::fflush(stdout);
            QMetaObject::invokeMethod(window, afterFirst, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    return app.exec();
}
