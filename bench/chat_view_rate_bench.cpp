// Messages coming at 50 a second into the open, shown conversation of the real chat page (the realtime
// frame, the message list, its rows, the cache write, the read marks, the conversation list's reloads),
// against a plain ListView of text rows appending the same texts at the same pace, under the same renderer.
// The figure is the CPU the process spends per message, all its threads (UI, render, the rasteriser's)
// but the backend's, from the first message until a while after the last: what a busy conversation costs
// the machine. The two sides run in turn (the first alternating between runs), each in the window on top,
// the other hidden. Each run opens the conversation anew; min/median/max of the runs' ratios are printed,
// and beside them what a frame without change costs each window: every message costs a frame at least.
//   chat_view_rate_bench [runs] [--display :N]
#include "bench_timing.h"
#include "chat_page_fixture.h"

#include <QGuiApplication>
#include <QTimer>

using namespace qvl;
using namespace qvl::bench;

namespace {

constexpr int kCached = 500;
constexpr int kMessages = 250;  // five seconds of them
constexpr int kSpacingMs = 20;  // 50 a second
constexpr int kTailMs = 1500;   // after the last: the read mark, the list's reload, what the frames leave

struct Spent {
    double process = 0; // microseconds, the backend's thread taken out
    double ui = 0;
    int frames = 0;
};

// Runs send(i) for i in [0, kMessages) every kSpacingMs, waits until shown(i) for the last, then kTailMs;
// what the process spent meanwhile.
Spent paced(QQuickWindow *window, ThreadedBackend &backend, const std::function<void(int)> &send,
            const std::function<bool()> &allShown)
{
    int frames = 0;
    auto counting = std::make_unique<OnFrames>(window, [&] { ++frames; });
    const double p0 = processCpuUs() - backend.cpuUs(), u0 = threadCpuUs();
    int next = 0;
    QTimer pace;
    pace.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pace, &QTimer::timeout, [&] {
        if (next < kMessages)
            send(next++);
        if (next == kMessages)
            pace.stop();
    });
    send(next++);
    pace.start(kSpacingMs);
    if (!turnUntil([&] { return next == kMessages && allShown(); }, QDeadlineTimer(kMessages * kSpacingMs + 30000))) {
        std::fprintf(stderr, "the messages were not shown in time\n");
        std::exit(1);
    }
    turnFor(kTailMs);
    Spent s;
    s.process = processCpuUs() - backend.cpuUs() - p0;
    s.ui = threadCpuUs() - u0;
    counting.reset();
    s.frames = frames;
    return s;
}

// The process's CPU per frame the window draws with nothing changed in it (asked for with update()), the
// backend's thread taken out: what repainting that whole window costs under this renderer.
double unchangedFrameUs(QQuickWindow *window, ThreadedBackend &backend)
{
    constexpr int kFrames = 100;
    const double p0 = processCpuUs() - backend.cpuUs();
    for (int i = 0; i < kFrames; ++i) {
        window->update();
        untilFrameShows(window, [] { return true; }, "a frame without change");
    }
    return (processCpuUs() - backend.cpuUs() - p0) / kFrames;
}

} // namespace

int main(int argc, char **argv)
{
    keepFreedMemory();
    TestEnv::prepareProcess();
    const QString display = useDisplayFrom(argc, argv);
    QGuiApplication app(argc, argv);
    const int runs = runsAndSizes(argc, argv, {}).runs;
    std::printf("%s; %d messages at %d a second per run\n", qPrintable(rendererOf(display)), kMessages,
                1000 / kSpacingMs);

    // The conversation with partner 11 is measured; the one with 12 is opened between runs.
    ChatPageFixture page;
    if (!page.start(2, kCached)) {
        std::fprintf(stderr, "the chat page did not start\n");
        return 1;
    }
    ReferenceView reference(page.h->engine.get(), page.h->window->size());
    reference.hide();
    const QString cid = FakeConversations::singleId(kSelf, 11);

    std::vector<double> ratios, uiRatios, frameRatios;
    for (int run = 0; run < runs; ++run) {
        page.select(12);
        waitFor([&] { return page.detail()->property("conversationId").toString() == FakeConversations::singleId(kSelf, 12); });
        page.select(11);
        auto *model = page.detail()->property("messages").value<MessageListModel *>();
        waitFor([&] {
            return page.detail()->property("conversationId").toString() == cid && model->rowCount() > 0 &&
                   !page.detail()->property("loadingMore").toBool();
        });
        const int before = model->rowCount();
        untilFrameShows(page.h->window.get(), [&] { return showsNewest(page.messageList(), before); }, "the opened conversation");
        QStringList frames;
        for (int i = 0; i < kMessages; ++i)
            frames << QString::fromStdString(
                FakeConversations::chatFrame(QStringLiteral("rate%1_%2").arg(run).arg(i), 11, kSelf, messageText(i)).dump());
        QQuickItem *list = page.messageList();
        double ourFrameUs = 0, plainFrameUs = 0;
        auto measureOurs = [&] {
            bringUp(page.h->window.get());
            untilQuiet({page.h->window.get()});
            ourFrameUs = unchangedFrameUs(page.h->window.get(), page.backend);
            untilQuiet({page.h->window.get()});
            return paced(
                page.h->window.get(), page.backend, [&](int i) { page.backend.pushText(frames[i]); },
                [&] { return model->rowCount() == before + kMessages && showsNewest(list, before + kMessages); });
        };
        auto measurePlain = [&] {
            QStringList texts;
            for (int i = 0; i < before; ++i)
                texts << messageText(i);
            bringUp(&reference.window);
            // Set once the window is up, so that the frame that shows them comes while they are waited for.
            reference.rows.reset(texts);
            untilFrameShows(&reference.window, [&] { return showsNewest(reference.list, before); }, "the reference's rows");
            untilQuiet({&reference.window});
            plainFrameUs = unchangedFrameUs(&reference.window, page.backend);
            untilQuiet({&reference.window});
            const Spent spent = paced(
                &reference.window, page.backend, [&](int i) { reference.rows.append(messageText(i)); },
                [&] { return showsNewest(reference.list, before + kMessages); });
            reference.hide();
            return spent;
        };
        // In turn, the first side alternating between runs; each side's tail is inside its own figure.
        Spent ours, plain;
        if (run % 2 == 0) {
            ours = measureOurs();
            plain = measurePlain();
        } else {
            plain = measurePlain();
            ours = measureOurs();
        }

        ratios.push_back(ours.process / plain.process);
        uiRatios.push_back(ours.ui / plain.ui);
        frameRatios.push_back(ourFrameUs / plainFrameUs);
        std::printf("run %d: CPU per message %.0f us (UI thread %.0f us, %.2f frames a message); plain ListView append "
                    "%.0f us (UI thread %.0f us, %.2f frames); ratio %.2f (UI thread %.2f); a frame without change "
                    "%.0f us against %.0f us (%.2f)\n",
                    run + 1, ours.process / kMessages, ours.ui / kMessages, double(ours.frames) / kMessages,
                    plain.process / kMessages, plain.ui / kMessages, double(plain.frames) / kMessages,
                    ours.process / plain.process, ours.ui / plain.ui, ourFrameUs, plainFrameUs, ourFrameUs / plainFrameUs);
        std::fflush(stdout);
    }
    std::printf("chat view at 50 a second: CPU per message ratio min %.2f median %.2f max %.2f over %d runs (target <= "
                "1.3)%s; UI thread alone min %.2f median %.2f max %.2f; a frame without change, the window against "
                "the plain list's, median %.2f\n",
                *std::min_element(ratios.begin(), ratios.end()), median(ratios),
                *std::max_element(ratios.begin(), ratios.end()), int(ratios.size()), median(ratios) > 1.3 ? " MISSED" : "",
                *std::min_element(uiRatios.begin(), uiRatios.end()), median(uiRatios),
                *std::max_element(uiRatios.begin(), uiRatios.end()), median(frameRatios));
    return 0;
}
