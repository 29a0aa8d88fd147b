// 1000 incoming messages into the open, shown conversation of the real chat page (the realtime frame, the
// message list, its delegates and layout, the cache write and the read mark), a frame drawn after each,
// against a plain ListView of text rows appending the same texts, a frame drawn after each, the two sides
// in turn (the first alternating between runs), each in the window on top. The figures are the CPU time per
// message of the UI thread and of the whole process but the backend's thread (the backend runs in a thread
// of its own). The conversation holds 1k or 10k messages beforehand: a flat cost per message gives the same
// figure at both sizes. Each run
// opens the conversation anew; min/median/max of the runs' ratios are printed per size, then the cost per
// message at the largest size against the smallest, and the read marks the backend received.
// Each message is sent once the one before it shows, and incoming messages are shown at most once per
// turn of the open conversation (50 ms): the client's side runs at 20 messages a second, so what goes by
// the clock (the conversation list's reload once a second, the read marks twice a second) falls on fewer
// messages than the plain list's side, which shows one per frame.
// Offscreen the software renderer rasterises on the UI thread, which swamps both sides; with --display on
// an X server with OpenGL the threaded render loop draws on its own thread, so the UI thread's time is
// what the list, its rows and the controller cost.
//   chat_view_realtime_bench [runs] [1k|10k ...] [--display :N]
#include "bench_timing.h"
#include "chat_page_fixture.h"

#include <QGuiApplication>

using namespace qvl;
using namespace qvl::bench;

namespace {

constexpr int kCached = 500;
constexpr int kMessages = 1000;

} // namespace

int main(int argc, char **argv)
{
    keepFreedMemory();
    TestEnv::prepareProcess();
    const QString display = useDisplayFrom(argc, argv);
    QGuiApplication app(argc, argv);
    std::printf("%s\n", qPrintable(rendererOf(display)));
    const auto [runs, sizes] = runsAndSizes(argc, argv, {1000, 10000});

    // One conversation per size, with partners 11, 12, ...; one more to switch to between runs.
    ChatPageFixture page;
    if (!page.start(int(sizes.size()) + 1, kCached)) {
        std::fprintf(stderr, "the chat page did not start\n");
        return 1;
    }
    ReferenceView reference(page.h->engine.get(), page.h->window->size());
    reference.hide();

    // The conversation with that partner opened anew and holding `size` messages.
    auto openWith = [&](qint64 partner, int size) {
        page.select(qint64(11 + sizes.size())); // away, so that the next select opens anew
        waitFor([&] { return !page.detail()->property("loadingMore").toBool() && page.detail()->property("conversationId").toString() == FakeConversations::singleId(kSelf, qint64(11 + sizes.size())); });
        page.select(partner);
        const QString cid = FakeConversations::singleId(kSelf, partner);
        auto *model = page.detail()->property("messages").value<MessageListModel *>();
        waitFor([&] {
            return page.detail()->property("conversationId").toString() == cid && model->rowCount() > 0 &&
                   !page.detail()->property("loadingMore").toBool();
        });
        model->mergePage(history(cid, partner, kNewest - kCached - size, size - model->rowCount()));
        untilFrameShows(page.h->window.get(), [&] { return showsNewest(page.messageList(), size); }, "the opened conversation");
        return model;
    };

    std::vector<std::pair<int, double>> perMessage; // size, median microseconds per message
    for (size_t s = 0; s < sizes.size(); ++s) {
        const int size = sizes[s];
        const qint64 partner = qint64(11 + s);
        std::vector<double> ratios, processRatios, costs;
        int marksBefore = page.readMarks(partner);
        for (int run = 0; run < runs; ++run) {
            MessageListModel *model = openWith(partner, size);
            QQuickItem *list = page.messageList();

            // The client: 1000 messages into the open conversation, a frame shown after each.
            auto measureOurs = [&](int &frames) {
                bringUp(page.h->window.get());
                untilQuiet({page.h->window.get()});
                frames = 0;
                auto counting = std::make_unique<OnFrames>(page.h->window.get(), [&] { ++frames; });
                const CpuSpent c0 = cpuSpent(page.backend);
                for (int i = 0; i < kMessages; ++i) {
                    const QString id = QStringLiteral("rt%1_%2_%3").arg(size).arg(run).arg(i);
                    page.backend.push(FakeConversations::chatFrame(id, partner, kSelf, messageText(i)));
                    const int want = size + i + 1;
                    untilFrameShows(page.h->window.get(), [&] { return model->rowCount() == want && showsNewest(list, want); },
                                    "an incoming message");
                }
                const CpuSpent spent = cpuSpent(page.backend) - c0;
                counting.reset();
                // What the burst leaves (the last read mark, the conversation list's reload, the cache's
                // writes) is done before the other side is measured.
                turnFor(1500);
                untilQuiet({page.h->window.get()});
                return spent;
            };
            // The reference: the same texts appended to the plain list, a frame shown after each.
            auto measurePlain = [&](int &frames) {
                QStringList texts;
                texts.reserve(size);
                for (int i = 0; i < size; ++i)
                    texts << messageText(i);
                bringUp(&reference.window);
                // Set once the window is up, so that the frame that shows them comes while they are waited for.
                reference.rows.reset(texts);
                untilFrameShows(&reference.window, [&] { return showsNewest(reference.list, size); }, "the reference's rows");
                untilQuiet({&reference.window});
                const int before = reference.frames;
                const CpuSpent c0 = cpuSpent(page.backend);
                for (int i = 0; i < kMessages; ++i) {
                    reference.rows.append(messageText(i));
                    const int want = size + i + 1;
                    untilFrameShows(&reference.window, [&] { return showsNewest(reference.list, want); }, "a reference row");
                }
                const CpuSpent spent = cpuSpent(page.backend) - c0;
                frames = reference.frames - before;
                reference.hide();
                return spent;
            };
            // In turn, the first side alternating between runs.
            int ourFrames = 0, plainFrames = 0;
            CpuSpent ours, plain;
            if (run % 2 == 0) {
                ours = measureOurs(ourFrames);
                plain = measurePlain(plainFrames);
            } else {
                plain = measurePlain(plainFrames);
                ours = measureOurs(ourFrames);
            }
            ratios.push_back(ours.ui / plain.ui);
            processRatios.push_back(ours.process / plain.process);
            costs.push_back(ours.ui / kMessages);
            std::printf("%dk open, run %d: per incoming message UI thread %.0f us, process %.0f us (%.2f frames); plain "
                        "ListView append UI thread %.0f us, process %.0f us (%.2f frames); ratio UI thread %.2f, process %.2f\n",
                        size / 1000, run + 1, ours.ui / kMessages, ours.process / kMessages, double(ourFrames) / kMessages,
                        plain.ui / kMessages, plain.process / kMessages, double(plainFrames) / kMessages, ours.ui / plain.ui,
                        ours.process / plain.process);
            std::fflush(stdout);
        }
        // The read marks of the last burst have all been answered.
        waitFor([&] { return !page.detail()->property("loadingMore").toBool(); });
        const int marks = page.readMarks(partner) - marksBefore;
        std::printf("chat view realtime %dk: UI thread ratio min %.2f median %.2f max %.2f over %d runs (target <= 2)%s; "
                    "whole process min %.2f median %.2f max %.2f; %d read marks for %d messages\n",
                    size / 1000, *std::min_element(ratios.begin(), ratios.end()), median(ratios),
                    *std::max_element(ratios.begin(), ratios.end()), int(ratios.size()), median(ratios) > 2 ? " MISSED" : "",
                    *std::min_element(processRatios.begin(), processRatios.end()), median(processRatios),
                    *std::max_element(processRatios.begin(), processRatios.end()), marks, runs * kMessages);
        perMessage.emplace_back(size, median(costs));
    }
    if (perMessage.size() > 1)
        std::printf("chat view realtime cost per message %dk against %dk: %.1f us / %.1f us; ratio %.2f "
                    "(target <= 1.25)%s\n",
                    perMessage.back().first / 1000, perMessage.front().first / 1000, perMessage.back().second,
                    perMessage.front().second, perMessage.back().second / perMessage.front().second,
                    perMessage.back().second / perMessage.front().second > 1.25 ? " MISSED" : "");
    return 0;
}
