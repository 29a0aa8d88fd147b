// An HTTP server on 127.0.0.1 that answers every request with an endless body, written only as fast as the
// client takes it: with a declared Content-Length, chunked, or up to the connection's end. It records the
// request's head, what it wrote and whether the client hung up, so a test sees a download given up early.
// Each connection is answered; a dripping sender writes a byte now and then instead.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

namespace qvl::test {

class StreamingServer : public QObject {
    Q_OBJECT
public:
    enum class Framing { declared, chunked, untilClose };

    explicit StreamingServer(Framing framing, qint64 declaredLength = 0, QObject *parent = nullptr);

    bool start();
    QString url(const QString &path = QStringLiteral("/big.png")) const;

    // Body bytes written to the socket so far (without chunk framing).
    qint64 bodyBytesWritten() const { return _written; }
    bool clientHungUp() const { return _hungUp; }
    int connections() const { return _connections; }
    QByteArray requestHead() const { return _head; }

    // The writer stops here whatever happens (a client that never gives up).
    qint64 bodyLimit = qint64(256) * 1024 * 1024;
    // Above 0: a sender that drips, one body byte every so many milliseconds; below 0: the head and no
    // body byte at all.
    int dripEveryMs = 0;

private:
    void onConnection();
    void pump(QTcpSocket *socket);

    QTcpServer _server;
    Framing _framing;
    qint64 _declared;
    qint64 _written = 0;
    bool _hungUp = false;
    int _connections = 0;
    QByteArray _head;
};

} // namespace qvl::test
