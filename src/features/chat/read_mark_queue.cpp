#include "features/chat/read_mark_queue.h"

#include "shared/api/im_api.h"

#include <QPointer>

namespace qvl {

ReadMarkQueue::ReadMarkQueue(QObject *parent, Send send)
    : QObject(parent), _send(send ? std::move(send) : Send([](QString id) { return ImApi::markRead(std::move(id)); }))
{
}

void ReadMarkQueue::mark(const QString &conversationId)
{
    if (conversationId.isEmpty())
        return;
    if (_inFlight) {
        if (!_waiting.contains(conversationId))
            _waiting.append(conversationId);
        return;
    }
    _waiting.append(conversationId);
    sendNext();
}

void ReadMarkQueue::sendNext()
{
    if (_waiting.isEmpty()) {
        emit settled();
        return;
    }
    _inFlight = true;
    [](QPointer<ReadMarkQueue> self, Send send, QString id) -> QCoro::Task<void> {
        try {
            co_await send(id); // a failed mark is logged by the call; the next one covers it
        } catch (...) {
        }
        if (!self)
            co_return;
        self->_inFlight = false;
        self->sendNext();
    }(this, _send, _waiting.takeFirst());
}

} // namespace qvl
