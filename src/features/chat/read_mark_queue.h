// Read marks of the open conversation during a burst of incoming messages: one request in flight at a
// time, at most two a second, and, per conversation, one more after it. A mark asked for while one is on
// its way, or within half a second of the last one sent, waits; marks asked for meanwhile are one request,
// sent after the last of them. The server ends in the same state as with a request per message, since each
// mark means "read up to now".
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include <QCoro/QCoroTask>

#include "shared/utils/clock.h"

namespace qvl {

class ReadMarkQueue : public QObject {
    Q_OBJECT
public:
    using Send = std::function<QCoro::Task<bool>(QString conversationId)>;
    // The least time between the starts of two requests.
    static constexpr qint64 kSpacingMs = 500;

    // send defaults to the backend's read mark.
    explicit ReadMarkQueue(QObject *parent = nullptr, Send send = {});

    void mark(const QString &conversationId);
    // Forgets the marks waiting behind the one in flight (the session ended).
    void dropWaiting();
    // A request is on its way, or marks wait for their turn.
    bool busy() const { return _inFlight || _spacing.isActive(); }

signals:
    // Every mark asked for has been sent and answered.
    void settled();

private:
    void sendNext();
    // Sends the next waiting mark now, or when half a second has passed since the last one went.
    void sendWhenDue();

    Send _send;
    bool _inFlight = false;
    bool _sentBefore = false;
    qint64 _lastSentMs = 0; // monotonic
    Timer _spacing;
    QStringList _waiting; // conversations marked while a request was on its way, in order, each once
};

} // namespace qvl
