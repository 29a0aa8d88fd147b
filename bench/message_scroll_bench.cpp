// Scrolling the open conversation's own message list (the chat page's, its rows shown through ReversedRows
// and laid out from the bottom) over 10k messages from the newest to the oldest, a frame drawn at each
// step: text, image and gift rows in turn, the images' addresses served by a local picture server so that
// they load and decode as they scroll by. For each kind of row, the delegates made against the most rows
// of that kind shown at once (on screen or in the list's cache buffer, where rows are made before they
// scroll in; reuse keeps it near 1; the figure against the rows on screen alone is printed beside it),
// and resident memory at the end against the start.
//   message_scroll_bench [--display :N]
#include "bench_timing.h"
#include "chat_page_fixture.h"
#include "picture_server.h"

#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QSet>
#include <csignal>
#include <cstdio>
#include <map>
#include <sys/wait.h>

using namespace qvl;
using namespace qvl::bench;

namespace {

constexpr int kRows = 10000;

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

// The conversation's history, oldest first: text, image and gift messages in turn.
QList<ImMessage> mixedHistory(const QString &cid, qint64 partner, const QString &pictures)
{
    QList<ImMessage> out = history(cid, partner, kNewest - 20 - kRows, kRows);
    for (int i = 0; i < out.size(); ++i) {
        ImMessage &m = out[i];
        if (i % 3 == 1) {
            m.type = QStringLiteral("IMAGE");
            m.content = QStringLiteral("{\"fileUrl\":\"%1/chat/%2.jpg\"}").arg(pictures).arg(i);
        } else if (i % 3 == 2) {
            m.type = QStringLiteral("GIFT");
            m.content = QStringLiteral("{\"giftId\":1,\"name\":\"玫瑰\",\"count\":2,\"remark\":\"送给你\"}");
        }
    }
    return out;
}

// The kind of a row item: its QML type's name ("ImageMessageRow"), empty for what is no message row (the
// list's header and footer).
QString kindOf(const QObject *item)
{
    const QString name = QString::fromLatin1(item->metaObject()->className()).section(QStringLiteral("_QML"), 0, 0);
    return name.endsWith(QLatin1String("MessageRow")) ? name : QString();
}

// Every row item the list makes, by kind: an item is counted when it first shows up in the content item.
class RowCensus : public QObject {
public:
    explicit RowCensus(QQuickItem *list) : _list(list), _content(list->property("contentItem").value<QQuickItem *>())
    {
        connect(_content, &QQuickItem::childrenChanged, this, &RowCensus::look);
        look();
    }
    void look()
    {
        for (QQuickItem *child : _content->childItems()) {
            if (_seen.contains(child))
                continue;
            const QString kind = kindOf(child);
            if (kind.isEmpty())
                continue;
            _seen.insert(child);
            ++made[kind];
            // An item destroyed and another made at its address counts again.
            connect(child, &QObject::destroyed, this, [this, child] { _seen.remove(child); });
        }
    }
    // The rows of each kind the list holds now (shown: on screen or in its cache buffer above and below,
    // pooled ones are hidden) and those on screen; the most seen at once is kept.
    void countVisible()
    {
        look();
        const qreal top = _list->property("contentY").toReal(), bottom = top + _list->height();
        std::map<QString, int> held, onScreen;
        for (QQuickItem *child : _content->childItems()) {
            const QString kind = kindOf(child);
            if (kind.isEmpty() || !child->isVisible())
                continue;
            ++held[kind];
            if (child->y() + child->height() > top && child->y() < bottom)
                ++onScreen[kind];
        }
        for (const auto &[kind, n] : held)
            mostHeld[kind] = std::max(mostHeld[kind], n);
        for (const auto &[kind, n] : onScreen)
            mostOnScreen[kind] = std::max(mostOnScreen[kind], n);
    }
    std::map<QString, int> made, mostHeld, mostOnScreen;

private:
    QQuickItem *_list;
    QQuickItem *_content;
    QSet<QObject *> _seen;
};

int shownPictures(QQuickItem *item, int status)
{
    int n = item->objectName() == QLatin1String("picture") && item->isVisible() &&
                    (status < 0 || item->property("status").toInt() == status)
                ? 1
                : 0;
    for (QQuickItem *child : item->childItems())
        n += shownPictures(child, status);
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    quint16 port = 0;
    const pid_t server = startPictureServer(argc, argv, port); // before the application object and its threads
    if (server < 0) {
        std::fprintf(stderr, "cannot start the picture server on 127.0.0.1\n");
        return 1;
    }
    const QString pictures = QStringLiteral("http://127.0.0.1:%1").arg(port);
    keepFreedMemory();
    TestEnv::prepareProcess();
    const QString display = useDisplayFrom(argc, argv);
    QGuiApplication app(argc, argv);
    std::printf("%s\n", qPrintable(rendererOf(display)));

    int rc = 0;
    {
        ChatPageFixture page;
        if (!page.start(1, 20)) {
            std::fprintf(stderr, "the chat page did not start\n");
            kill(server, SIGTERM);
            return 1;
        }
        const QString cid = FakeConversations::singleId(kSelf, 11);
        page.select(11);
        auto *model = page.detail()->property("messages").value<MessageListModel *>();
        waitFor([&] {
            return page.detail()->property("conversationId").toString() == cid && model->rowCount() > 0 &&
                   !page.detail()->property("loadingMore").toBool();
        });
        QQuickItem *list = page.messageList();
        RowCensus census(list);
        model->mergePage(mixedHistory(cid, 11, pictures));
        const int rows = model->rowCount();
        untilFrameShows(page.h->window.get(), [&] { return showsNewest(list, rows); }, "the newest message");
        waitFor([&] { return shownPictures(list, -1) > 0 && shownPictures(list, 1) == shownPictures(list, -1); }, 20000);
        untilQuiet({page.h->window.get()});
        const double startRss = rssKb();
        census.countVisible();
        std::map<QString, int> madeAtStart = census.made;

        // From the newest to the oldest, half a screen at a time, a frame drawn at each step.
        int steps = 0;
        for (; steps < 100000; ++steps) {
            const qreal y = list->property("contentY").toReal();
            const qreal origin = list->property("originY").toReal();
            if (y <= origin + 0.5)
                break;
            list->setProperty("contentY", std::max(origin, y - list->height() / 2));
            page.h->window->update();
            untilFrameShows(page.h->window.get(), [] { return true; }, "a scrolled frame");
            census.countVisible();
        }
        // The image rows at the oldest end show their pictures, loaded and decoded.
        waitFor([&] { return shownPictures(list, -1) > 0 && shownPictures(list, 1) == shownPictures(list, -1); }, 20000);
        untilQuiet({page.h->window.get()});
        census.countVisible();
        const double endRss = rssKb();
        std::printf("%d rows scrolled in %d steps; pictures shown at the oldest end: %d of %d\n", rows, steps,
                    shownPictures(list, 1), shownPictures(list, -1));
        double worst = 0;
        for (const auto &[kind, made] : census.made) {
            const int held = std::max(1, census.mostHeld[kind]);
            const double ratio = double(made) / held;
            worst = std::max(worst, ratio);
            std::printf("  %s: %d delegates made (%d at the start); at most %d shown at once, %d of them on screen: "
                        "%.2f per row shown (%.2f per row on screen)%s\n",
                        qPrintable(kind), made, madeAtStart[kind], held, census.mostOnScreen[kind], ratio,
                        double(made) / std::max(1, census.mostOnScreen[kind]), ratio > 1.5 ? " MISSED" : "");
        }
        if (census.made.size() < 3) {
            std::fprintf(stderr, "not every kind of row was shown\n");
            rc = 1;
        }
        std::printf("message_scroll_bench: delegates made per row shown (on screen or in the cache buffer), the worst "
                    "kind %.2f (target <= 1.5)%s\n",
                    worst, worst > 1.5 ? " MISSED" : "");
        std::printf("message_scroll_bench: resident memory end / start %.2f (%.0f -> %.0f kB; target <= 1.2)%s\n",
                    endRss / startRss, startRss, endRss, endRss / startRss > 1.2 ? " MISSED" : "");
    }
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    return rc;
}
