// The longest stall of the UI thread while one large realtime chat frame arrives in the open, shown
// conversation of the real chat page (the frame read, its record, the message list, the row's layout, the
// cache write), beside a 1 KiB message in the same run. A timer on the UI thread ticks every 2 ms; the
// longest gap between two ticks from the frame's push until the message shows is the stall. The backend
// runs in a thread of its own. min / median / max over the runs, per size; the target is a stall of at
// most 200 ms for every size within the frame cap (16 MiB).
//   realtime_stall_bench [runs]
#include "bench_timing.h"
#include "chat_page_fixture.h"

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

    struct Size {
        const char *name;
        qsizetype bytes;
    };
    const Size sizes[] = {{"1 KiB", 1024}, {"4 MiB", 4 * 1024 * 1024}, {"15 MiB", 15 * 1024 * 1024}};
    std::printf("realtime_stall_bench: longest UI-thread stall while one chat frame arrives in the open conversation, %d runs\n", runs);
    bool met = true;
    for (const Size &size : sizes) {
        std::vector<double> stalls;
        for (int run = 0; run < runs; ++run) {
            // A frame of about the size in bytes: the frame carries the text twice (UTF-8: ASCII with a link
            // and a Chinese word now and then).
            const QString piece = QStringLiteral("message text with a link https://example.com/a and words 你好 ");
            const QString text = piece.repeated(std::max(1, int((size.bytes / 2 - 400) / piece.toUtf8().size())));
            const int want = model->rowCount() + 1;
            const QString id = QStringLiteral("stall_%1_%2").arg(size.bytes).arg(run);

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
            page.backend.push(FakeConversations::chatFrame(id, partner, kSelf, text));
            untilFrameShows(page.h->window.get(), [&] { return model->rowCount() == want; }, "the large message");
            // The turn that showed it and the cache write after it are counted too.
            QElapsedTimer settle;
            settle.start();
            while (settle.elapsed() < 300)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            ticker.stop();
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            stalls.push_back(double(longest) / 1e6);
        }
        std::sort(stalls.begin(), stalls.end());
        const double worst = stalls.back();
        if (worst > 200)
            met = false;
        std::printf("  %-7s frame: longest stall min / median / max: %.0f / %.0f / %.0f ms\n", size.name, stalls.front(),
                    median(stalls), worst);
    }
    std::printf("target: every stall at most 200 ms: %s\n", met ? "met" : "NOT met");
    return 0;
}
