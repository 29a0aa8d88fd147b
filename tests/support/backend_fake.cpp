/*
 * Runs a scripted local backend for tests. Two HTTP listeners, one for REST and one flagged as
 * storage, pass every request to onHttp, which records it, picks a handler by "METHOD path" and
 * writes the reply at once or after a delay. A WebSocket server numbers each accepted connection,
 * records its text frames, lets frameHandler claim them and otherwise answers AUTH and HEARTBEAT
 * itself. start must run before the URL getters, push or the refuse methods, since they use the
 * servers and ports it sets. _clients keeps arrival order, so push, closeClient and abortClient
 * act on the last one still connected.
 */
#include "backend_fake.h"

#include <QHostAddress>
#include <QMetaEnum>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

namespace qvl::test {

// Linear scan where the first match wins; an absent header and an empty-valued one both return
// empty, so use hasHeader to tell them apart.
QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &[k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

FakeJson RecordedRequest::json() const
{
    // Exceptions are off, so an empty or malformed body yields a discarded value instead of
    // throwing.
    return FakeJson::parse(body.constData(), body.constData() + body.size(), nullptr, false);
}

FakeReply FakeReply::json(const FakeJson &body, int status)
{
    // Serialises compactly and reuses the text overload, so the Content-Type header is set in one
    // place only.
    return json(QByteArray::fromStdString(body.dump()), status);
}

FakeReply FakeReply::json(const QByteArray &text, int status)
{
    FakeReply r;
    r.status = status;
    // Appended, not set: adding another Content-Type to the reply afterwards sends two.
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    r.body = text;
    return r;
}

FakeReply FakeReply::raw(const QByteArray &body, const QByteArray &contentType, int status)
{
    FakeReply r;
    r.status = status;
    // An empty contentType sends no Content-Type header at all.
    if (!contentType.isEmpty())
        r.headers.append(qMakePair(QByteArray("Content-Type"), contentType));
    r.body = body;
    return r;
}

FakeReply FakeReply::ok(const FakeJson &data)
{
    FakeJson body = FakeJson::object();
    body["code"] = 200;
    body["msg"] = "ok";
    // A null data leaves the key out: ok() gives {"code":200,"msg":"ok"}, while ok(true) adds
    // "data":true.
    if (!data.is_null())
        body["data"] = data;
    return json(body);
}

// One HTTP listener; every request goes to the fake.
class BackendFake::Http : public QAbstractHttpServer {
public:
    Http(BackendFake *owner, bool storage) : _owner(owner), _storage(storage) {}

protected:
    // Keeps both the encoded and the decoded path so routes can match either form, e.g. "/a%20b"
    // and "/a b". Returning true marks every request as handled.
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        RecordedRequest r;
        const QUrl url = request.url();
        // The method's enum key, upper-cased, e.g. Post becomes "POST", which is the form route
        // keys use.
        r.method = QByteArray(QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(request.method()))).toUpper();
        r.rawPath = url.path(QUrl::FullyEncoded);
        r.path = url.path(QUrl::FullyDecoded);
        r.query = url.query(QUrl::FullyEncoded);
        r.headers = request.headers();
        r.body = request.body();
        r.storage = _storage;
        // Shared because the write lambda in onHttp copies it and may run later from a timer.
        auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
        _owner->onHttp(r, std::move(responder));
        return true;
    }
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}

private:
    BackendFake *_owner;
    bool _storage;
};

BackendFake::BackendFake(QObject *parent) : QObject(parent) {}

BackendFake::~BackendFake()
{
    // QPointer entries become null once a socket is deleted, so only live sockets are aborted.
    for (const auto &c : std::as_const(_clients))
        if (c)
            c->abort();
}

bool BackendFake::start(quint16 httpPort, quint16 wsPort, quint16 storagePort)
{
    _http = std::make_unique<Http>(this, false);
    _storage = std::make_unique<Http>(this, true);
    // listen returns the bound port, or 0 on failure; passing 0 lets the system choose.
    _httpPort = _http->listen(QHostAddress::LocalHost, httpPort);
    _storagePort = _storage->listen(QHostAddress::LocalHost, storagePort);
    _ws = new QWebSocketServer(QStringLiteral("backend-fake"), QWebSocketServer::NonSecureMode, this);
    if (!_ws->listen(QHostAddress::LocalHost, wsPort))
        return false;
    // Read back because a requested port of 0 means the system chose one; refuseConnections
    // listens again on this same port.
    _wsPort = _ws->serverPort();
    connect(_ws, &QWebSocketServer::newConnection, this, &BackendFake::onWsConnection);
    // True only when all three listeners got a nonzero port.
    return _httpPort != 0 && _storagePort != 0 && _wsPort != 0;
}

QString BackendFake::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(_httpPort); }

QString BackendFake::storageUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(_storagePort); }

QString BackendFake::wsUrl() const { return QStringLiteral("ws://127.0.0.1:%1/ws").arg(_wsPort); }

void BackendFake::route(const QByteArray &method, const QString &path, FakeReply reply)
{
    // The reply is captured by value, so the route answers the same reply to every request.
    route(method, path, [reply](const RecordedRequest &) { return reply; });
}

void BackendFake::route(const QByteArray &method, const QString &path, Handler handler)
{
    // The method is upper-cased, so route("get", "/x") and route("GET", "/x") share the key "GET
    // /x"; QHash::insert replaces an earlier handler.
    _routes.insert(QString::fromLatin1(method.toUpper()) + QLatin1Char(' ') + path, std::move(handler));
}

QList<RecordedRequest> BackendFake::requestsTo(const QString &path) const
{
    QList<RecordedRequest> out;
    for (const auto &r : requests)
        if (r.path == path || r.rawPath == path)
            out << r;
    return out;
}

void BackendFake::onHttp(const RecordedRequest &r, std::shared_ptr<QHttpServerResponder> responder)
{
    // Recorded before the handler runs, so a handler sees earlier requests but not this one in
    // requests.
    if (recording)
        requests << r;
    const QString method = QString::fromLatin1(r.method);
    // Lookup order: the raw path, then the decoded path, then the fallback, then the built-in 404.
    Handler handler = _routes.value(method + QLatin1Char(' ') + r.rawPath);
    if (!handler)
        handler = _routes.value(method + QLatin1Char(' ') + r.path);
    if (!handler)
        handler = _fallback;
    FakeReply reply = handler ? handler(r) : FakeReply::json(QByteArray(R"({"code":404,"msg":"no route"})"), 404);
    // Emitted after the handler runs but, for a delayed reply, before anything is written.
    emit requestReceived();
    auto write = [responder, reply]() {
        // The client may have gone by the time a delayed write runs; nothing is written then.
        if (!responder->socket() || !responder->socket()->isOpen())
            return;
        responder->writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
        for (const auto &[k, v] : reply.headers)
            responder->writeHeader(k, v);
        // 204 and 304 always send Content-Length 0 and no body, whatever reply.body holds.
        const bool noBody = reply.status == 204 || reply.status == 304;
        responder->writeHeader("Content-Length", noBody ? QByteArray("0") : QByteArray::number(reply.body.size()));
        responder->writeBody(noBody ? QByteArray() : reply.body);
    };
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, this, write);
    else
        write();
}

void BackendFake::onWsConnection()
{
    // Drains every pending connection. The number is taken before the closeOnConnect check, so
    // closed-at-once connections still use a number and count in connectionCount.
    while (_ws->hasPendingConnections()) {
        QWebSocket *socket = _ws->nextPendingConnection();
        socket->setParent(this);
        const int n = ++_connections;
        emit clientConnected();
        if (closeOnConnect) {
            // Such sockets are kept out of _clients and _byNumber, so push and pushTo never reach
            // them; they delete themselves once disconnected.
            connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
            socket->close();
            continue;
        }
        _clients << socket;
        _byNumber.insert(n, socket);
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, n, socket](const QString &text) { onFrame(n, socket, text); });
        // Removes the socket from both lookups before emitting, so handlers of these signals no
        // longer see it as open.
        connect(socket, &QWebSocket::disconnected, this, [this, n, socket] {
            _clients.removeAll(socket);
            _byNumber.remove(n);
            socket->deleteLater();
            emit clientDisconnected();
            emit connectionClosed(n);
        });
    }
}

void BackendFake::onFrame(int connection, QWebSocket *socket, const QString &text)
{
    // Frames are recorded and announced before parsing, so non-JSON text is kept too.
    if (recording)
        frames << Frame{connection, text};
    emit frameReceived(text);
    const FakeJson frame = FakeJson::parse(text.toStdString(), nullptr, false);
    // frameHandler only sees JSON objects; returning true skips the built-in answers below.
    if (frame.is_object() && frameHandler && frameHandler(connection, frame))
        return;
    // The built-ins need a string "type"; any other frame is ignored.
    if (!frame.is_object() || !frame.contains("type") || !frame["type"].is_string())
        return;
    const std::string type = frame["type"].get<std::string>();
    if (type == "AUTH") {
        // AuthMode::silent falls through both branches and sends nothing.
        if (authMode == AuthMode::succeed) {
            socket->sendTextMessage(QStringLiteral(R"({"type":"AUTH_SUCCESS"})"));
        } else if (authMode == AuthMode::fail) {
            FakeJson answer = FakeJson::object();
            answer["type"] = "AUTH_FAIL";
            // E.g. an empty authFailErrorMsg and reason "x" send
            // {"type":"AUTH_FAIL","reason":"x"}.
            if (!authFailErrorMsg.isEmpty())
                answer["errorMsg"] = authFailErrorMsg.toStdString();
            if (!authFailReason.isEmpty())
                answer["reason"] = authFailReason.toStdString();
            socket->sendTextMessage(QString::fromStdString(answer.dump()));
        }
    } else if (type == "HEARTBEAT" && ackHeartbeats) {
        socket->sendTextMessage(QStringLiteral(R"({"type":"HEARTBEAT_ACK"})"));
    }
}

QStringList BackendFake::frameTexts() const
{
    QStringList out;
    for (const auto &f : frames)
        out << f.text;
    return out;
}

int BackendFake::openConnections() const
{
    int n = 0;
    // Only sockets in ConnectedState count; one that is closing but not yet disconnected does not.
    for (const auto &c : _clients)
        if (c && c->state() == QAbstractSocket::ConnectedState)
            ++n;
    return n;
}

bool BackendFake::push(const QString &text)
{
    // Scans from the newest; if the newest is not connected, the next older connected one receives
    // the frame.
    for (int i = _clients.size() - 1; i >= 0; --i) {
        if (QWebSocket *c = _clients.at(i); c && c->state() == QAbstractSocket::ConnectedState) {
            c->sendTextMessage(text);
            return true;
        }
    }
    return false;
}

bool BackendFake::pushTo(int connection, const QString &text)
{
    // An unknown or already removed number gives null, so this returns false.
    QWebSocket *c = _byNumber.value(connection);
    if (!c || c->state() != QAbstractSocket::ConnectedState)
        return false;
    c->sendTextMessage(text);
    return true;
}

void BackendFake::closeConnection(int connection)
{
    // Does nothing when the connection is unknown or not open.
    if (QWebSocket *c = _byNumber.value(connection); c && c->state() == QAbstractSocket::ConnectedState)
        c->close();
}

void BackendFake::closeClient()
{
    for (int i = _clients.size() - 1; i >= 0; --i) {
        if (QWebSocket *c = _clients.at(i); c && c->state() == QAbstractSocket::ConnectedState) {
            c->close();
            return;
        }
    }
}

void BackendFake::abortClient()
{
    for (int i = _clients.size() - 1; i >= 0; --i) {
        if (QWebSocket *c = _clients.at(i); c && c->state() == QAbstractSocket::ConnectedState) {
            c->abort();
            return;
        }
    }
}

void BackendFake::refuseConnections(bool refuse)
{
    // Only stops listening for new connections; listening again uses _wsPort, so wsUrl stays
    // valid.
    if (refuse)
        _ws->close();
    else if (!_ws->isListening())
        _ws->listen(QHostAddress::LocalHost, _wsPort);
}

void BackendFake::refuseRequests(bool refuse)
{
    // Touches only the REST listener; the storage listener keeps answering. Listening again reuses
    // _httpPort, so baseUrl stays valid.
    for (QTcpServer *server : _http->servers()) {
        if (refuse)
            server->close();
        else if (!server->isListening())
            server->listen(QHostAddress::LocalHost, _httpPort);
    }
}

} // namespace qvl::test
