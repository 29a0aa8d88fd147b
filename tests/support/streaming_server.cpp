#include "streaming_server.h"

#include <QTcpSocket>

namespace qvl::test {

namespace {
constexpr qint64 kPiece = 256 * 1024;
// What may wait in the socket's own buffer: the rest is written as the client reads.
constexpr qint64 kQueued = 1024 * 1024;
} // namespace

StreamingServer::StreamingServer(Framing framing, qint64 declaredLength, QObject *parent)
    : QObject(parent), _framing(framing), _declared(declaredLength)
{
    connect(&_server, &QTcpServer::newConnection, this, &StreamingServer::onConnection);
}

bool StreamingServer::start() { return _server.listen(QHostAddress::LocalHost, 0); }

QString StreamingServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(_server.serverPort()) + path;
}

void StreamingServer::onConnection()
{
    while (QTcpSocket *socket = _server.nextPendingConnection()) {
        ++_connections;
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            _hungUp = true;
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            _head += socket->readAll();
            if (_answered || !_head.contains("\r\n\r\n"))
                return;
            _answered = true;
            QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n";
            if (_framing == Framing::declared)
                head += "Content-Length: " + QByteArray::number(_declared) + "\r\n";
            else if (_framing == Framing::chunked)
                head += "Transfer-Encoding: chunked\r\n";
            else
                head += "Connection: close\r\n";
            socket->write(head + "\r\n");
            pump(socket);
        });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { pump(socket); });
    }
}

void StreamingServer::pump(QTcpSocket *socket)
{
    static const QByteArray piece(kPiece, 'x');
    while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < kQueued &&
           _written < bodyLimit) {
        if (_framing == Framing::chunked)
            socket->write(QByteArray::number(kPiece, 16) + "\r\n" + piece + "\r\n");
        else
            socket->write(piece);
        _written += kPiece;
    }
}

} // namespace qvl::test
