// The backend in tests: REST over QHttpServer and the realtime channel over QWebSocketServer, both on
// 127.0.0.1 with ports chosen by the system. Each test registers answers per method and path; every request
// and every text frame is recorded exactly. A second HTTP port stands in for the object-storage host.
#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

class QWebSocket;
class QWebSocketServer;

namespace qvl::test {

using FakeJson = nlohmann::ordered_json;

struct RecordedRequest {
    QByteArray method;
    QString path;      // decoded path
    QString rawPath;   // as sent
    QString query;     // as sent, without "?"
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool storage = false; // served on the object-storage port

    QByteArray header(const QByteArray &name) const; // case-insensitive; empty when absent
    bool hasHeader(const QByteArray &name) const;
    FakeJson json() const; // the body as JSON (discarded value when it is not)
};

struct FakeReply {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;

    static FakeReply json(const FakeJson &body, int status = 200);
    static FakeReply json(const QByteArray &text, int status = 200); // declared as JSON, sent as written
    static FakeReply raw(const QByteArray &body, const QByteArray &contentType = "text/plain", int status = 200);
    // The REST envelope {"code":200,"msg":"ok","data":...}.
    static FakeReply ok(const FakeJson &data = nullptr);
};

class BackendFake : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<FakeReply(const RecordedRequest &)>;

    explicit BackendFake(QObject *parent = nullptr);
    ~BackendFake() override;

    // Listens on 127.0.0.1 (REST, storage and realtime); false when a port cannot be opened. Port 0 lets the
    // system choose (what tests do); the local development backend asks for fixed ports.
    bool start(quint16 httpPort = 0, quint16 wsPort = 0, quint16 storagePort = 0);

    QString baseUrl() const;    // "http://127.0.0.1:<port>"
    QString storageUrl() const; // another port: not the REST base address
    QString wsUrl() const;      // "ws://127.0.0.1:<port>/ws"

    // Answers for a method and an exact path (later registrations replace earlier ones).
    void route(const QByteArray &method, const QString &path, FakeReply reply);
    void route(const QByteArray &method, const QString &path, Handler handler);
    // Asked for every request without an exact route (before the 404).
    void fallback(Handler handler) { _fallback = std::move(handler); }
    // Unrouted requests get 404 with {"code":404,"msg":"no route"}.

    // A long-running backend keeps no record of requests and frames.
    bool recording = true;

    QList<RecordedRequest> requests;
    QList<RecordedRequest> requestsTo(const QString &path) const;

    // ---- The realtime side.
    enum class AuthMode { succeed, fail, silent };
    AuthMode authMode = AuthMode::succeed;
    QString authFailErrorMsg;   // AUTH_FAIL's errorMsg (left out when empty)
    QString authFailReason;     // AUTH_FAIL's reason (left out when empty)
    bool ackHeartbeats = true;
    // Connections opened while set are closed right after the handshake.
    bool closeOnConnect = false;
    // Given every frame that parses as a JSON object, with its connection's number; true when it handled the
    // frame, so the built-in AUTH and HEARTBEAT answers are skipped.
    std::function<bool(int connection, const FakeJson &frame)> frameHandler;

    struct Frame {
        int connection; // 1-based, in order of arrival
        QString text;
    };
    QList<Frame> frames;          // every text frame received, exactly
    QStringList frameTexts() const;
    int connectionCount() const { return _connections; }
    int openConnections() const;

    // Sends a text frame on the newest open connection; false when there is none.
    bool push(const QString &text);
    bool push(const FakeJson &frame) { return push(QString::fromStdString(frame.dump())); }
    // Sends a text frame on one connection; false when it is not open.
    bool pushTo(int connection, const QString &text);
    bool pushTo(int connection, const FakeJson &frame) { return pushTo(connection, QString::fromStdString(frame.dump())); }
    // Closes one connection (a close frame, then the socket ends).
    void closeConnection(int connection);
    // Closes the newest open connection (a close frame, then the socket ends).
    void closeClient();
    // Drops the newest open connection without a close frame, as a crashed server or a cut cable does.
    void abortClient();
    // While refusing, the realtime port does not listen: opening fails at once.
    void refuseConnections(bool refuse);
    // While refusing, the REST port does not listen either: a request fails with "连接被拒绝".
    void refuseRequests(bool refuse);

signals:
    void requestReceived();
    void frameReceived(const QString &text);
    void clientConnected();
    void clientDisconnected();
    void connectionClosed(int connection);

private:
    class Http;
    friend class Http;
    void onHttp(const RecordedRequest &r, std::shared_ptr<class QHttpServerResponder> responder);
    void onWsConnection();
    void onFrame(int connection, QWebSocket *socket, const QString &text);

    std::unique_ptr<Http> _http;
    std::unique_ptr<Http> _storage;
    QWebSocketServer *_ws = nullptr;
    quint16 _httpPort = 0, _storagePort = 0, _wsPort = 0;
    QHash<QString, Handler> _routes; // "METHOD path"
    Handler _fallback;
    QList<QPointer<QWebSocket>> _clients;
    QHash<int, QPointer<QWebSocket>> _byNumber;
    int _connections = 0;
};

} // namespace qvl::test
