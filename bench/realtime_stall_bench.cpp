// The longest stall of the UI thread while one large realtime chat frame arrives in the open, shown
// conversation of the real chat page (the frame read, its record, the message list, the row's layout, the
// cache write), and while an 11 MB conversation list answer and an 11 MB answer of the mine tab's posts are
// read and shown (the answer decoded, its records, the list, its rows, the cache write), beside a 1 KiB
// message in the same run. A timer on the
// UI thread ticks every 2 ms; the longest gap between two ticks from the frame's push (the list's reload)
// until the message (the list) shows, and 300 ms after, is the stall. The backend runs in a thread of its
// own. min / median / max over the runs, per case; the target is a median stall of at most 200 ms for the
// 15 MiB frame, and no case within the caps (16 MiB a frame or an answer) should come near a second.
//   realtime_stall_bench [runs]
#include "bench_timing.h"
#include "chat_page_fixture.h"
#include "features/chat/chat_controller.h"
#include "feed_backend.h"
#include "features/mine/mine_controller.h"
#include "shared/services/registry.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>

using namespace qvl;
using namespace qvl::bench;

int main(int argc, char **argv)
{
    keepFreedMemory();
    TestEnv::prepareProcess();
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 6;

    ChatPageFixture page;
    if (!page.start(2, 50)) {
        std::fprintf(stderr, "the chat page did not start\n");
        return 1;
    }
    const qint64 partner = 11;
    page.select(partner);
    const QString cid = FakeConversations::singleId(kSelf, partner);
    auto *model = page.detail()->property("messages").value<MessageListModel *>();
    waitFor([&] { return page.detail()->property("conversationId").toString() == cid && model->rowCount() > 0; });
    untilQuiet({page.h->window.get()});

    // The longest gap between the ticks of a 2 ms timer from start() until shown() holds after a frame
    // of the window, and 300 ms after (the turn that showed it and the cache write after it count too).
    const auto longestStall = [&](const std::function<void()> &start, const std::function<bool()> &shown, const char *what) {
        QElapsedTimer clock;
        qint64 last = 0, longest = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        untilQuiet({page.h->window.get()});
        clock.start();
        ticker.start(2);
        start();
        untilFrameShows(page.h->window.get(), shown, what);
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ticker.stop();
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        return double(longest) / 1e6;
    };
    const auto print = [](const char *name, std::vector<double> &stalls) {
        std::sort(stalls.begin(), stalls.end());
        std::printf("  %-22s longest stall min / median / max: %.0f / %.0f / %.0f ms\n", name, stalls.front(),
                    median(stalls), stalls.back());
        return median(stalls);
    };

    struct Size {
        const char *name;
        qsizetype bytes;
    };
    const Size sizes[] = {{"1 KiB frame", 1024}, {"4 MiB frame", 4 * 1024 * 1024}, {"15 MiB frame", 15 * 1024 * 1024}};
    std::printf("realtime_stall_bench: longest UI-thread stall while one chat frame arrives in the open conversation "
                "and while 11 MB answers are read, %d runs\n", runs);
    double frameMedian = 0;
    for (const Size &size : sizes) {
        std::vector<double> stalls;
        for (int run = 0; run < runs; ++run) {
            // A frame of about the size in bytes: the frame carries the text twice (UTF-8: ASCII with a link
            // and a Chinese word now and then).
            const QString piece = QStringLiteral("message text with a link https://example.com/a and words 你好 ");
            const QString text = piece.repeated(std::max(1, int((size.bytes / 2 - 400) / piece.toUtf8().size())));
            const int want = model->rowCount() + 1;
            const QString id = QStringLiteral("stall_%1_%2").arg(size.bytes).arg(run);
            // Written before the clock starts: the server's work is not the client's.
            const QString frame = QString::fromStdString(FakeConversations::chatFrame(id, partner, kSelf, text).dump());
            BackendFake *fake = page.backend.fake;
            stalls.push_back(longestStall([&] { QMetaObject::invokeMethod(fake, [fake, frame] { fake->push(frame); }); },
                                          [&] { return model->rowCount() == want; }, "the large message"));
        }
        frameMedian = print(size.name, stalls);
    }

    // The conversation list answer of about 11 MB: the open conversation's last message is a long text
    // (as the server answers after one), beside 49 plain conversations.
    {
        auto *chat = Registry::find<ChatController>();
        std::vector<double> stalls;
        for (int run = 0; run < runs; ++run) {
            const QString name = QStringLiteral("好友长消息%1").arg(run);
            QList<FakeJson> list;
            for (int i = 0; i < 50; ++i)
                list << FakeConversations::single(kSelf, 11 + i, i == 0 ? name : QStringLiteral("好友%1").arg(i + 1));
            const QString piece = QStringLiteral("message text with a link https://example.com/a and words 你好 ");
            list[0]["lastMessage"]["content"] = piece.repeated(int(11 * 1000 * 1000 / piece.toUtf8().size())).toStdString();
            QMetaObject::invokeMethod(page.backend.fake, [&] { page.backend.im.setConversations(list); },
                                      Qt::BlockingQueuedConnection);
            const QString cid = FakeConversations::singleId(kSelf, partner);
            stalls.push_back(longestStall([&] { chat->reload(); },
                                          [&] {
                                              const ImConversation *c = chat->conversations()->find(cid);
                                              return c && c->name == name && chat->conversations()->rowCount() == 50;
                                          },
                                          "the long list"));
        }
        print("11 MB list answer", stalls);
    }

    // The mine tab's answer of about 11 MB: the user's own posts, one of them a long text, read while the
    // tab is shown.
    {
        ShellTabs::to().go(3);
        waitFor([] { return Registry::find<MineController>() != nullptr; });
        auto *mine = Registry::find<MineController>();
        std::vector<double> stalls;
        for (int run = 0; run < runs; ++run) {
            const QString piece = QStringLiteral("post text with a link https://example.com/a and words 你好 ");
            const QString content = QString::number(run) + piece.repeated(int(11 * 1000 * 1000 / piece.toUtf8().size()));
            FakeJson rows = FakeJson::array();
            for (int i = 0; i < 20; ++i) {
                FakeJson post = FeedBackend::post(100 * run + i + 1, i == 0 ? content : QString(), kSelf);
                post["isSelf"] = true;
                rows.push_back(post);
            }
            const FakeJson answer{{"code", 200}, {"msg", "ok"}, {"rows", rows}, {"total", 20}};
            BackendFake *fake = page.backend.fake;
            QMetaObject::invokeMethod(fake, [&] { fake->route("GET", "/app/dynamic/myList", FakeReply::json(answer)); },
                                      Qt::BlockingQueuedConnection);
            waitFor([&] { return !mine->loading(); });
            const qint64 first = 100 * run + 1;
            stalls.push_back(longestStall([&] { mine->reload(); },
                                          [&] {
                                              const QList<DynamicItem> items = mine->items();
                                              return items.size() == 20 && items.first().id == first;
                                          },
                                          "the long post list"));
        }
        print("11 MB mine-tab answer", stalls);
    }
    std::printf("target: the 15 MiB frame's median stall at most 200 ms: %s\n", frameMedian <= 200 ? "met" : "NOT met");
    return 0;
}
