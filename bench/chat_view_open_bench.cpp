// Opening a conversation with 500 cached messages in the real chat page (the module's page over the backend
// fake, rendered offscreen) until the frame that shows its newest message, against a plain ListView of text
// rows over the same 500 messages read from the same cache. Two conversations are opened in turn (opening the
// open one again does nothing), and the reference alternates the same way. Each run takes the median of its
// opens on both sides; min/median/max of the runs' ratios are printed.
//   chat_view_open_bench [runs] [opens per run]
#include "bench_timing.h"
#include "chat_page_fixture.h"

#include <QGuiApplication>
#include <chrono>

using namespace qvl;
using namespace qvl::bench;

namespace {

constexpr int kCached = 500;

double msSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main(int argc, char **argv)
{
    keepFreedMemory();
    TestEnv::prepareProcess();
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const int opens = argc > 2 ? std::max(2, atoi(argv[2])) : 10;

    ChatPageFixture page;
    if (!page.start(2, kCached)) {
        std::fprintf(stderr, "the chat page did not start\n");
        return 1;
    }
    ReferenceView reference(page.h->engine.get(), page.h->window->size());
    const QString cids[2] = {FakeConversations::singleId(kSelf, 11), FakeConversations::singleId(kSelf, 12)};

    auto openProduct = [&](int k) {
        const auto t0 = std::chrono::steady_clock::now();
        page.select(11 + k % 2);
        untilFrameShows(page.h->window.get(), [&] { return showsNewest(page.messageList(), kCached); });
        const double ms = msSince(t0);
        // The server's first page is merged before the next open, as a user reading the newest does.
        waitFor([&] { return !page.detail()->property("loadingMore").toBool(); });
        return ms;
    };
    auto openReference = [&](int k) {
        const auto t0 = std::chrono::steady_clock::now();
        const QList<ImMessage> read = QCoro::waitFor(ChatLocalCache::to().getCachedMessages(cids[k % 2]));
        QStringList texts;
        texts.reserve(read.size());
        for (const ImMessage &m : read)
            texts << m.content;
        reference.rows.reset(std::move(texts));
        untilFrameShows(&reference.window, [&] { return showsNewest(reference.list, kCached); });
        return msSince(t0);
    };
    // Warm-up: the detail panel and the delegates' components are made on the first open.
    for (int k = 0; k < 4; ++k) {
        openProduct(k);
        openReference(k);
    }

    std::vector<double> ratios;
    for (int run = 0; run < runs; ++run) {
        std::vector<double> ours, plain;
        for (int k = 0; k < opens; ++k) {
            ours.push_back(openProduct(k));
            plain.push_back(openReference(k));
        }
        const double o = median(ours), p = median(plain);
        ratios.push_back(o / p);
        std::printf("run %d: open with %d cached to the frame of the newest: %.2f ms; plain ListView of text rows: "
                    "%.2f ms; ratio %.2f\n",
                    run + 1, kCached, o, p, o / p);
        std::fflush(stdout);
    }
    std::printf("chat view open ratio min %.2f median %.2f max %.2f over %d runs (target <= 1.5)\n",
                *std::min_element(ratios.begin(), ratios.end()), median(ratios),
                *std::max_element(ratios.begin(), ratios.end()), int(ratios.size()));
    return 0;
}
