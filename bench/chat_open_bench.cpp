// Opening a conversation whose 500 newest messages are in the local chat cache: the cache read, the merge
// into the (empty) message list and the list's rows being filled, as the open conversation does it,
// against the cache read alone in the same run. Five runs; each prints its ratio, then min/median/max.
//   chat_open_bench [runs]
#include "bench_timing.h"
#include "features/chat/message_actions.h"
#include "features/chat/message_list_model.h"
#include "shared/services/chat_local_cache.h"
#include "shared/services/registry.h"
#include "shared/services/storage_service.h"
#include "shared/utils/clock.h"
#include "shared/utils/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include <QCoro/QCoroTask>

using namespace qvl;

namespace {

QList<ImMessage> messages(const QString &conversationId, int count, qint64 nowUs)
{
    QList<ImMessage> out;
    for (int i = 0; i < count; ++i) {
        ImMessage m;
        m.id = QStringLiteral("m%1").arg(i);
        m.conversationId = conversationId;
        m.senderId = i % 2 ? 10001 : 20002;
        m.receiverId = i % 2 ? 20002 : 10001;
        m.content = QStringLiteral("你好，今天下午三点开会，记得带上资料 %1").arg(i);
        m.status = i % 3 ? 2 : 3;
        m.createdAt = nowUs - 60000000LL - qint64(count - i) * 1000000;
        out.append(m);
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    bench::keepFreedMemory();
    QCoreApplication app(argc, argv);
    Log::setSink([](const QString &) {});
    ManualClock clock(QDateTime::currentMSecsSinceEpoch() * 1000); // no timer of the cache fires
    Clock::install(&clock);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    QTemporaryDir dir;
    QDir().mkpath(dir.path() + "/docs");
    auto *storage = new StorageService(dir.path() + "/docs", dir.path() + "/support");
    QCoro::waitFor(storage->init());
    Registry::put<StorageService>(storage);
    QCoro::waitFor(storage->saveUserId(10001));
    QCoro::waitFor(storage->setChatCacheOwner("10001"));
    auto *cache = new ChatLocalCache(dir.path() + "/cache");
    QCoro::waitFor(cache->init());
    Registry::put<ChatLocalCache>(cache, true);
    const QString conv = QStringLiteral("10001_20002");
    QCoro::waitFor(cache->cacheMessages(conv, messages(conv, 500, clock.nowUs())));

    std::vector<double> ratios;
    int rc = 0;
    for (int run = 0; run < runs; ++run) {
        int shown = 0;
        const double readOnly = bench::bestOf(10, 5, [&] {
            const QList<ImMessage> read = QCoro::waitFor(cache->getCachedMessages(conv));
            shown = int(read.size());
        });
        // The open conversation keeps one list: opening empties it and merges the cached messages in.
        MessageListModel model;
        model.setViewer(10001, false, QString(), QString());
        const double opening = bench::bestOf(10, 5, [&] {
            model.clear();
            QList<ImMessage> read = QCoro::waitFor(cache->getCachedMessages(conv));
            read.removeIf([](const ImMessage &m) { return MessageActions::isPending(m); });
            model.mergePage(std::move(read));
            shown = model.rowCount();
        });
        if (shown != 500) {
            std::fprintf(stderr, "expected 500 rows, got %d\n", shown);
            rc = 1;
            break;
        }
        ratios.push_back(opening / readOnly);
        std::printf("run %d: open with 500 cached (read + merge + model fill): %.3f ms; cache read alone: %.3f ms; ratio %.2f\n",
                    run + 1, opening / 1000, readOnly / 1000, opening / readOnly);
    }
    if (!ratios.empty())
        std::printf("chat open ratio min %.2f median %.2f max %.2f over %d runs (target <= 2)\n",
                    *std::min_element(ratios.begin(), ratios.end()), bench::median(ratios),
                    *std::max_element(ratios.begin(), ratios.end()), int(ratios.size()));
    Registry::reset();
    Clock::install(nullptr);
    return rc;
}
