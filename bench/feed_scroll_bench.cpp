// Scrolling the feed: 500 posts with image grids (0 to 9 images each) in the feed's list of post cards,
// scrolled from top to bottom in an offscreen window. Prints, as ratios measured in this run: the post
// cards created against the most cards visible at once (reused delegates keep it near 1; at most 2), the
// resident memory at the end against the start (at most 1.3), and the largest decoded image against the
// size it is drawn at (images decode at display size: about 1; a cropped picture is drawn larger than its
// box, which clips it, a fitted one smaller). --frame FILE saves the first screen of cards.
#include "picture_server.h"
#include "core/post_list_model.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

using namespace qvl;

namespace {

void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

double residentMb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

void collect(QQuickItem *item, const char *className, QList<QQuickItem *> &out)
{
    if (item->inherits(className))
        out << item;
    for (QQuickItem *child : item->childItems())
        collect(child, className, out);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    quint16 port = 0;
    const pid_t server = bench::startPictureServer(argc, argv, port);
    if (server < 0) {
        std::fprintf(stderr, "cannot start the picture server on 127.0.0.1\n");
        return 1;
    }
    const QString base = QStringLiteral("http://127.0.0.1:") + QString::number(port);
    QGuiApplication app(argc, argv);

    QList<DynamicItem> posts;
    for (int i = 0; i < 500; ++i) {
        DynamicItem p;
        p.id = i + 1;
        p.userId = 100 + i % 40;
        p.nickName = QStringLiteral("用户%1").arg(p.userId);
        p.content = QStringLiteral("第 %1 条动态，今天天气不错").arg(i + 1);
        QStringList urls;
        for (int k = 0; k < i % 10; ++k)
            urls << base + QStringLiteral("/img/%1-%2.jpg").arg(i).arg(k);
        p.contentUrl = urls.join(QLatin1Char(','));
        p.likeCount = i % 50;
        p.createTime = QStringLiteral("2026-12-16 08:00:00");
        posts << p;
    }
    PostListModel model;
    model.resetRows(posts);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import Quorvel
ListView {
    id: list
    property int created: 0
    width: 460
    height: 800
    spacing: 10
    reuseItems: true
    delegate: FeedCard {
        width: ListView.view.width
        selected: false
        expanded: false
        deletable: false
        authorLinked: post.hasAuthor
        Component.onCompleted: list.created++
    }
}
)", QUrl(QStringLiteral("qrc:/bench/FeedScroll.qml")));
    QQuickWindow window;
    window.resize(460, 800);
    auto *list = qobject_cast<QQuickItem *>(component.create());
    if (!list) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        kill(server, SIGTERM);
        return 1;
    }
    list->setParentItem(window.contentItem());
    list->setProperty("model", QVariant::fromValue(static_cast<QObject *>(&model)));
    window.show();
    spin(1500);
    const double startMb = residentMb();
    // --frame FILE: the first screen of cards as a picture, to look at the pictures' sharpness.
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--frame")
            window.grabWindow().save(QString::fromLocal8Bit(argv[i + 1]));

    auto visibleCards = [&] {
        const double top = list->property("contentY").toDouble();
        const double bottom = top + list->height();
        int n = 0;
        QQuickItem *content = list->property("contentItem").value<QQuickItem *>();
        for (QQuickItem *c : content->childItems())
            if (c->isVisible() && c->objectName() == QLatin1String("feedCard") && c->y() + c->height() > top && c->y() < bottom)
                ++n;
        return n;
    };
    int mostVisible = visibleCards();
    double worstDecode = 0;
    QString worstImage;
    auto checkDecode = [&] {
        QList<QQuickItem *> images;
        collect(list, "QQuickImage", images);
        for (QQuickItem *img : images) {
            if (!img->isVisible() || img->property("status").toInt() != 1 || img->width() < 1 || img->height() < 1)
                continue;
            // Against the size the picture is drawn at: a fitted picture draws smaller than its item, a
            // cropped one larger (the item clips it), a stretched one at the item's size.
            const double decoded = img->implicitWidth() * img->implicitHeight();
            const double painted = img->property("paintedWidth").toDouble() * img->property("paintedHeight").toDouble();
            if (painted < 1)
                continue;
            const double ratio = decoded / painted;
            if (ratio > worstDecode) {
                worstDecode = ratio;
                const QSizeF source = img->property("sourceSize").toSizeF();
                worstImage = QStringLiteral("%1: decoded %2 x %3, box %4 x %5, painted %6 x %7, sourceSize %8 x %9, fill %10")
                                 .arg(img->objectName()).arg(img->implicitWidth()).arg(img->implicitHeight())
                                 .arg(img->width()).arg(img->height()).arg(img->property("paintedWidth").toDouble())
                                 .arg(img->property("paintedHeight").toDouble()).arg(source.width()).arg(source.height())
                                 .arg(img->property("fillMode").toInt());
            }
        }
    };
    while (!list->property("atYEnd").toBool()) {
        const double y = list->property("contentY").toDouble();
        list->setProperty("contentY", y + 120);
        spin(15);
        mostVisible = std::max(mostVisible, visibleCards());
        if (int(y) % 2400 < 120)
            checkDecode();
    }
    spin(1500);
    checkDecode();
    // What the engine would free on its own in time: the script heap and deleted items.
    engine.collectGarbage();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window.releaseResources();
    spin(500);
    const double endMb = residentMb();
    const int created = list->property("created").toInt();

    std::printf("feed_scroll_bench: 500 posts, %d cards created, at most %d visible at once\n", created, mostVisible);
    std::printf("delegates created / visible cards ratio: %.2f (at most 2)\n", double(created) / std::max(1, mostVisible));
    std::printf("resident memory end / start ratio: %.2f (%.1f MB / %.1f MB; at most 1.3)\n", endMb / startMb, endMb, startMb);
    std::printf("decoded / drawn image pixels ratio: %.2f (images decoded at display size; at most 1.1)\n", worstDecode);
    std::printf("  the largest: %s\n", qPrintable(worstImage));
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    return 0;
}
