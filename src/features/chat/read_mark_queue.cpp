/*
 * Spaces read-mark requests through one timer and an in-flight flag. mark queues each conversation
 * once. sendWhenDue either waits out the spacing or sends. Each finished request calls sendWhenDue
 * again, so the queue drains in order and emits settled once it is empty.
 */
#include "features/chat/read_mark_queue.h"

#include "shared/api/im_api.h"

#include <QPointer>

namespace qvl {

ReadMarkQueue::ReadMarkQueue(QObject *parent, Send send)
    : QObject(parent), _send(send ? std::move(send) : Send([](QString id) { return ImApi::markRead(std::move(id)); }))
{
    _spacing.setCallback([this] { sendNext(); });
}

void ReadMarkQueue::mark(const QString &conversationId)
{
    if (conversationId.isEmpty())
        return;
    if (!_waiting.contains(conversationId))
        _waiting.append(conversationId);
    if (!busy())
        sendWhenDue();
}

void ReadMarkQueue::dropWaiting()
{
    _waiting.clear();
    if (_spacing.isActive()) {
        _spacing.stop();
        emit settled();
    }
}

void ReadMarkQueue::sendWhenDue()
{
    if (_waiting.isEmpty()) {
        emit settled();
        return;
    }
    // Example: a last send at 1000 ms with the clock now at 1200 ms gives a 300 ms wait. The first
    // request ever goes at once.
    const qint64 wait = _sentBefore ? _lastSentMs + kSpacingMs - Clock::current().monotonicMs() : 0;
    if (wait > 0)
        _spacing.start(wait);
    else
        sendNext();
}

void ReadMarkQueue::sendNext()
{
    if (_waiting.isEmpty()) {
        emit settled();
        return;
    }
    _inFlight = true;
    _sentBefore = true;
    _lastSentMs = Clock::current().monotonicMs();
    // The coroutine holds its own copies of send and the id, plus a guarded pointer, so it can
    // finish after the queue is destroyed without touching it.
    [](QPointer<ReadMarkQueue> self, Send send, QString id) -> QCoro::Task<void> {
        try {
            co_await send(id); // a failed mark is logged by the call; the next one covers it
        } catch (...) {
        }
        if (!self)
            co_return;
        self->_inFlight = false;
        self->sendWhenDue();
    }(this, _send, _waiting.takeFirst());
}

} // namespace qvl
