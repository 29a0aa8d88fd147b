// Read marks of the open conversation during a burst of incoming messages: one request in flight at a
// time and, per conversation, one more after it. A mark asked for while one is on its way waits for it;
// marks asked for meanwhile are one request. The server ends in the same state as with a request per
// message, since each mark means "read up to now".
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include <QCoro/QCoroTask>

namespace qvl {

class ReadMarkQueue : public QObject {
    Q_OBJECT
public:
    using Send = std::function<QCoro::Task<bool>(QString conversationId)>;

    // send defaults to the backend's read mark.
    explicit ReadMarkQueue(QObject *parent = nullptr, Send send = {});

    void mark(const QString &conversationId);
    // Forgets the marks waiting behind the one in flight (the session ended).
    void dropWaiting() { _waiting.clear(); }
    bool busy() const { return _inFlight; }

signals:
    // Every mark asked for has been sent and answered.
    void settled();

private:
    void sendNext();

    Send _send;
    bool _inFlight = false;
    QStringList _waiting; // conversations marked while a request was on its way, in order, each once
};

} // namespace qvl
