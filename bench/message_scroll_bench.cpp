// Scrolling a conversation of 10k messages from the newest to the oldest in the real row delegates
// (mixed text, image and gift rows; the images' addresses are served by a local picture server, so they
// load and decode as they scroll by), against the same list of plain text rows: the delegates created
// against the rows visible at once (reuse keeps it near 1), and resident memory at the end against the
// start. Prints both ratios for the mixed list and for the reference.
#include "features/chat/message_list_model.h"
#include "module_harness.h"
#include "picture_server.h"

#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/wait.h>

using namespace qvl;
using namespace qvl::test;

namespace {
double rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble();
    return 0;
}

QList<ImMessage> conversation(int n, bool mixed, const QString &pictures)
{
    QList<ImMessage> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        ImMessage m;
        m.id = QStringLiteral("m%1").arg(i);
        m.conversationId = QStringLiteral("7_9");
        m.senderId = i % 3 == 0 ? 7 : 9;
        m.receiverId = m.senderId == 7 ? 9 : 7;
        m.status = 2;
        m.createdAt = 1714550000000000LL + qint64(n - i) * 1000000;
        const int kind = mixed ? i % 3 : 0;
        if (kind == 1) {
            m.type = QStringLiteral("IMAGE");
            // A real address: the picture server answers it with a JPEG that loads and decodes.
            m.content = QStringLiteral("{\"fileUrl\":\"%1/chat/%2.jpg\"}").arg(pictures).arg(i);
        } else if (kind == 2) {
            m.type = QStringLiteral("GIFT");
            m.content = QStringLiteral("{\"giftId\":1,\"name\":\"玫瑰\",\"count\":2,\"remark\":\"送给你\"}");
        } else {
            m.content = QStringLiteral("第 %1 条消息，看看滚动时的复用情况").arg(i);
        }
        out << m;
    }
    return out;
}

struct Run {
    double createdPerVisible = 0;
    double rssRatio = 0;
};

const char *kView = R"(
import QtQuick
import Qt.labs.qmlmodels
import Quorvel
ListView {
    id: list
    width: 900; height: 800
    reuseItems: true
    property int created: 0
    delegate: DelegateChooser {
        role: "bodyKind"
        DelegateChoice { roleValue: MessageListModel.ImageBody; ImageMessageRow { Component.onCompleted: list.created++ } }
        DelegateChoice { roleValue: MessageListModel.GiftBody; GiftMessageRow { Component.onCompleted: list.created++ } }
        DelegateChoice { TextMessageRow { Component.onCompleted: list.created++ } }
    }
}
)";

Run scroll(ModuleHarness &h, bool mixed, const QString &pictures)
{
    MessageListModel model;
    model.setViewer(7, false, QString(), QString());
    model.mergePage(conversation(10000, mixed, pictures));
    QQmlComponent c(h.engine.get());
    c.setData(kView, QUrl(QStringLiteral("qrc:/bench/View.qml")));
    QObject *o = c.createWithInitialProperties({{"model", QVariant::fromValue<QObject *>(&model)}},
                                               h.engine->rootContext());
    if (!o) {
        std::fprintf(stderr, "%s\n", qPrintable(c.errorString()));
        std::exit(1);
    }
    auto *view = qobject_cast<QQuickItem *>(o);
    view->setParentItem(h.window->contentItem());
    QMetaObject::invokeMethod(view, "positionViewAtEnd");
    waitFor([] { return false; }, 200);
    const double startRss = rssKb();
    // Visible rows: the children of the content item that are on screen now.
    int visible = 0;
    const qreal top = view->property("contentY").toReal(), bottom = top + view->height();
    for (QQuickItem *child : view->property("contentItem").value<QQuickItem *>()->childItems())
        if (child->y() + child->height() > top && child->y() < bottom)
            ++visible;
    const int createdAtStart = view->property("created").toInt();
    // From the newest to the oldest, a screen at a time, letting each frame be drawn.
    for (int step = 0; step < 100000; ++step) {
        const qreal y = view->property("contentY").toReal();
        const qreal origin = view->property("originY").toReal();
        if (y <= origin + 0.5)
            break;
        view->setProperty("contentY", std::max(origin, y - view->height() / 2));
        QCoreApplication::processEvents();
        if (step % 50 == 0)
            h.window->grabWindow();
    }
    // The image rows at the oldest end show their pictures: loaded and decoded from the picture server.
    auto shownPictures = [&](int status) {
        int n = 0;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (item->objectName() == QLatin1String("picture") && (status < 0 || item->property("status").toInt() == status))
                ++n;
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(view);
        return n;
    };
    if (mixed)
        waitFor([&] { return shownPictures(-1) > 0 && shownPictures(1) == shownPictures(-1); }, 20000);
    waitFor([] { return false; }, 200);
    if (mixed)
        std::printf("  pictures shown at the oldest end: %d of %d\n", shownPictures(1), shownPictures(-1));
    Run r;
    r.createdPerVisible = double(view->property("created").toInt()) / std::max(1, visible);
    r.rssRatio = rssKb() / startRss;
    std::printf("  %s: visible rows %d, delegates created %d (%d at the start), rss %.0f -> %.0f kB\n",
                mixed ? "mixed" : "plain text", visible, view->property("created").toInt(), createdAtStart,
                startRss, rssKb());
    delete o;
    return r;
}
} // namespace

int main(int argc, char **argv)
{
    quint16 port = 0;
    const pid_t server = bench::startPictureServer(argc, argv, port); // before the application object
    if (server < 0) {
        std::fprintf(stderr, "cannot start the picture server on 127.0.0.1\n");
        return 1;
    }
    const QString pictures = QStringLiteral("http://127.0.0.1:%1").arg(port);
    TestEnv::prepareProcess();
    QGuiApplication app(argc, argv);
    TestEnv env;
    ModuleHarness h(env);
    if (!h.start() || !h.showAndWaitForFrame())
        return 1;
    const Run plain = scroll(h, false, pictures);
    const Run mixed = scroll(h, true, pictures);
    std::printf("message_scroll_bench: delegates created / visible rows ratio %.2f (plain text %.2f, target <= 2)\n",
                mixed.createdPerVisible, plain.createdPerVisible);
    std::printf("message_scroll_bench: resident memory end / start ratio %.2f (plain text %.2f, target <= 1.2)\n",
                mixed.rssRatio, plain.rssRatio);
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    return 0;
}
