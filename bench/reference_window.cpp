// The reference of the cold-start benchmark: a bare Qt Quick Controls window (Basic style) with one button,
// started like the client. At its first frame it prints "first-frame <ms since main>" and "rss-kb <VmRSS>"
// and quits with 0.
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <cstdio>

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
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &app,
        [&sinceMain, reported = false]() mutable {
            if (reported)
                return; // frames already queued still arrive after exit()
            reported = true;
            QByteArray rss = "0";
            QFile status(QStringLiteral("/proc/self/status"));
            if (status.open(QIODevice::ReadOnly))
                for (const QByteArray &line : status.readAll().split('\n'))
                    if (line.startsWith("VmRSS:"))
                        rss = line.mid(6).trimmed().split(' ').value(0);
            std::printf("first-frame %lld\nrss-kb %s\n", static_cast<long long>(sinceMain.elapsed()), rss.constData());
            std::fflush(stdout);
            QCoreApplication::exit(0);
        },
        Qt::QueuedConnection);
    return app.exec();
}
