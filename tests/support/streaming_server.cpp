/*
 * Answers each accepted connection once its request head is complete, then feeds the body from
 * pump() whenever the socket drains. At most about kQueued bytes wait in the socket's own buffer,
 * so the writing rate follows the client's reading. _written, _head and _hungUp are shared across
 * all connections. The per-socket properties "qvlHead" and "qvlAnswered" keep one connection's
 * partial head and answered flag apart from another's. With dripEveryMs above zero, a timer owned
 * by the socket writes one byte per tick instead.
 */
#include "streaming_server.h"

#include <QTcpSocket>
#include <QTimer>

namespace qvl::test {

namespace {
// One body piece is 262144 bytes, which is 40000 in hex: the size line of each chunk in chunked
// framing.
constexpr qint64 kPiece = 256 * 1024;
// What may wait in the socket's own buffer: the rest is written as the client reads.
constexpr qint64 kQueued = 1024 * 1024;
} // namespace

StreamingServer::StreamingServer(Framing framing, qint64 declaredLength, QObject *parent)
    : QObject(parent), _framing(framing), _declared(declaredLength)
{
    connect(&_server, &QTcpServer::newConnection, this, &StreamingServer::onConnection);
}

// Port 0 lets the system pick a free port, which url() reads back through serverPort().
bool StreamingServer::start() { return _server.listen(QHostAddress::LocalHost, 0); }

QString StreamingServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(_server.serverPort()) + path;
}

void StreamingServer::onConnection()
{
    // Drains every pending connection, since one newConnection signal can cover several.
    while (QTcpSocket *socket = _server.nextPendingConnection()) {
        ++_connections;
        // A disconnect of any connection sets the server-wide hang-up flag. The socket is deleted
        // later, and with it any drip timer parented to it.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            _hungUp = true;
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            const QByteArray got = socket->readAll();
            // _head collects the bytes of all connections, while the property below holds only
            // this socket's bytes.
            _head += got;
            QByteArray own = socket->property("qvlHead").toByteArray() + got;
            socket->setProperty("qvlHead", own);
            // Waits for the blank line that ends the head and answers only once per socket; bytes
            // after that are read and dropped.
            if (socket->property("qvlAnswered").toBool() || !own.contains("\r\n\r\n"))
                return;
            socket->setProperty("qvlAnswered", true);
            QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n";
            // Content-Length states _declared regardless of how much the pump later writes.
            // untilClose asks for the connection's end to mark the body's end.
            if (_framing == Framing::declared)
                head += "Content-Length: " + QByteArray::number(_declared) + "\r\n";
            else if (_framing == Framing::chunked)
                head += "Transfer-Encoding: chunked\r\n";
            else
                head += "Connection: close\r\n";
            socket->write(head + "\r\n");
            // Three modes: above 0 drips, exactly 0 pumps, and below 0 sends the head with no
            // body.
            if (dripEveryMs > 0) {
                auto *drip = new QTimer(socket);
                connect(drip, &QTimer::timeout, socket, [this, socket] {
                    // A drip in chunked framing is the one-byte chunk "1\r\nx\r\n"; _written
                    // counts only its body byte.
                    if (_framing == Framing::chunked)
                        socket->write("1\r\nx\r\n");
                    else
                        socket->write("x");
                    ++_written;
                });
                drip->start(dripEveryMs);
            } else if (dripEveryMs == 0) {
                pump(socket);
            }
        });
        // In pump mode, each drained write refills the queue; drip mode ignores this signal.
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
            if (dripEveryMs == 0)
                pump(socket);
        });
    }
}

void StreamingServer::pump(QTcpSocket *socket)
{
    // One shared piece of 'x' bytes is reused for every write.
    static const QByteArray piece(kPiece, 'x');
    // Stops on disconnect, when about kQueued bytes wait, or at bodyLimit. With 1 MiB over 256 KiB
    // pieces, three pieces plus framing stay under 1 MiB and the fourth reaches it, so at most
    // four pieces queue. The default limit of 256 MiB is 1024 pieces.
    while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < kQueued &&
           _written < bodyLimit) {
        if (_framing == Framing::chunked)
            socket->write(QByteArray::number(kPiece, 16) + "\r\n" + piece + "\r\n");
        else
            socket->write(piece);
        // Counts only body bytes; chunk size lines and CRLFs are left out.
        _written += kPiece;
    }
}

} // namespace qvl::test
