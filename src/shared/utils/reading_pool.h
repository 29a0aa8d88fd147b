// The client's own threads for reading what is too large to read on the UI thread in one turn: a large
// realtime frame, a large REST answer. A pool of its own: the global pool serves the network stack (host
// name and proxy look-ups), which must never wait behind a 15 MiB parse, and a test may hold this one.
#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <memory>
#include <utility>

namespace qvl {

class ReadingPool {
public:
    // A text above this many characters (a frame) or bytes (an answer) is read on the pool.
    static constexpr qsizetype kOffThreadSize = 128 * 1024;

    static QThreadPool &pool();

    // Runs fn on the pool; its future gives fn's result, which the caller awaits on its own thread. fn must
    // not throw. The result is handed over behind a shared pointer: a future's result is copied.
    template <class F> static auto run(F fn) -> QFuture<std::shared_ptr<decltype(fn())>>
    {
        using R = std::shared_ptr<decltype(fn())>;
        auto promise = std::make_shared<QPromise<R>>();
        promise->start();
        QFuture<R> future = promise->future();
        pool().start([promise, fn = std::move(fn)]() mutable {
            promise->addResult(std::make_shared<decltype(fn())>(fn()));
            promise->finish();
        });
        return future;
    }
};

} // namespace qvl
