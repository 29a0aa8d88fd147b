// Protects the HTTP request service over loopback: the bearer header and where it goes, the log blocks and
// their cuts and masks, decoding, the query builder, the 401 reaction, the restriction codes, and the
// Chinese failure texts with the network stack's own words in the log only.
#include "core/app_env.h"
#include "shared/api/url_builder.h"
#include "shared/services/session_kick_handler.h"
#include "transport_rig.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QNetworkProxy>
#include <QPromise>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace qvl;
using namespace qvl::test;

namespace {

// Holds what one call produced, either a body on success or an error, plus three state snapshots
// that are only written when an error is caught. On success the defaults stay: route empty,
// loggedIn true and wsState disconnected.
struct Outcome {
    std::optional<Json> body;
    std::optional<HttpError> error;
    // Seen by the caller at the moment the failure reaches it.
    QString route;
    // Defaults to true so a call that never failed reads as still logged in; only the catch below
    // overwrites it.
    bool loggedIn = true;
    WsConnectionState wsState = WsConnectionState::disconnected;
};

// Picks the service method from the verb string. Anything other than GET, POST or PUT goes to del,
// so "DELETE" and any unknown verb end up there. GET drops the body. Only HttpError is caught; any
// other exception leaves the task.
QCoro::Task<void> call(Outcome &o, QByteArray method, QString path, std::optional<Json> body, Query query)
{
    try {
        RequestService &rs = RequestService::instance();
        if (method == "GET")
            o.body = co_await rs.get(path, query);
        else if (method == "POST")
            o.body = co_await rs.post(path, body, query);
        else if (method == "PUT")
            o.body = co_await rs.put(path, body, query);
        else
            o.body = co_await rs.del(path, body, query);
    } catch (const HttpError &e) {
        o.error = e;
        // Read inside the catch, so these three values show the app state at the moment the
        // failure arrives, before any later event loop turn can change it. The 401 test depends on
        // this to prove logout already happened.
        o.route = Navigator::instance().route();
        o.loggedIn = StorageService::to().isLoggedIn();
        o.wsState = NettyWebSocketService::to().connectionState();
    }
}

// Turns the coroutine into a plain call. waitFor runs the event loop until the task ends, so the
// loopback servers and the service's signals are served while it waits.
Outcome run(const QByteArray &method, const QString &path, std::optional<Json> body = std::nullopt, Query query = {})
{
    Outcome o;
    QCoro::waitFor(call(o, method, path, std::move(body), std::move(query)));
    return o;
}

// Returns the first captured log line that contains the marker, or an empty string. Each log block
// is stored as one multi-line entry, so a match gives the whole framed block and callers can check
// its inner lines.
QString block(const LogCapture &log, const QString &marker)
{
    for (const QString &l : log.lines())
        if (l.contains(marker))
            return l;
    return {};
}

// A bare HTTP server that answers every request with a 200 whose body of the given size is streamed
// without a length, ending with the connection.
class StreamingServer : public QTcpServer {
public:
    // Listens on a free loopback port that url() reports. The result of listen is not checked
    // here.
    explicit StreamingServer(qint64 bodySize) : _left(bodySize)
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *s = nextPendingConnection();
            // Each read drains the request. _answered is shared by the whole server, so only the
            // first request across all connections gets an answer.
            connect(s, &QTcpSocket::readyRead, s, [this, s] {
                s->readAll();
                if (_answered)
                    return;
                _answered = true;
                // No Content-Length and Connection: close, so the client can only see the end of
                // the body when the socket closes. Any size cap has to act while the bytes are
                // still arriving.
                s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n");
                feed(s);
                // Re-feeds each time written bytes drain, so a large body is pumped in pieces
                // rather than queued whole. The "far over" row is 8 × 16 MiB = 128 MiB.
                connect(s, &QTcpSocket::bytesWritten, s, [this, s] { feed(s); });
            });
        });
    }
    QString url() const { return QString("http://127.0.0.1:%1").arg(serverPort()); }

private:
    void feed(QTcpSocket *s)
    {
        // Back-pressure: no more is added while over 1 MiB is still unsent. The next bytesWritten
        // resumes feeding.
        if (s->bytesToWrite() > 1048576)
            return;
        // With nothing left, disconnectFromHost closes the socket after pending data flushes, and
        // that close is what ends the body.
        if (_left <= 0) {
            s->disconnectFromHost();
            return;
        }
        // Chunks are at most 256 KiB. For example, 16 MiB + 1 byte goes out as 64 full chunks and
        // then a single byte.
        const qint64 n = qMin(_left, qint64(262144));
        _left -= n;
        s->write(QByteArray(n, ' '));
    }
    qint64 _left;
    bool _answered = false;
};

// Calls the lower-level send with a full HttpRequest, so a caller can set an absolute URL as the
// path and its own timeout. Unlike call, it records no route, login or socket state.
QCoro::Task<void> sendInto(Outcome &o, HttpRequest r)
{
    try {
        HttpResponse res = co_await RequestService::instance().send(std::move(r));
        o.body = std::move(res.body);
    } catch (const HttpError &e) {
        o.error = e;
    }
}

// The whole URL goes in path, scheme and host included. The timeout defaults to 30000 ms.
Outcome send(const QString &url, int timeoutMs = 30000)
{
    HttpRequest r;
    r.path = url;
    r.timeoutMs = timeoutMs;
    Outcome o;
    QCoro::waitFor(sendInto(o, r));
    return o;
}

} // namespace

// Slots run in the order they are declared, and the first slot relies on that order.
class RequestServiceTest : public QObject {
    Q_OBJECT
private slots:
    // Until the first https request has gone out, the server's name is looked up first: a name that gives
    // no address (not found, or no network to ask: the resolver's temporary failure) fails the request as
    // the network stack would, without reaching it (and so without its TLS libraries). Through a proxy, and once TLS is in use, requests go out as before. First in the
    // class: no request of this process may have gone out over https before it.
    void httpsWaitsForTheServersNameBeforeLoadingTls()
    {
        TransportRig rig;
        QStringList looked;
        // Captured by reference below, so the fake lookup always answers with whatever the loop
        // assigned last.
        RequestService::HostLookup answer = RequestService::HostLookup::NotFound;
        // Replaces name resolution with a fake that records every host it is asked about and
        // returns a future that has already finished.
        RequestService::instance().setHostLookup([&](const QString &host, int) {
            looked << host;
            QPromise<RequestService::HostLookup> p;
            p.start();
            p.addResult(answer);
            p.finish();
            return p.future();
        });
        // The destructor puts back the real lookup and the default proxy even when a QVERIFY
        // returns early, so later slots inherit neither.
        struct Reset {
            ~Reset()
            {
                RequestService::instance().setHostLookup({});
                QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
            }
        } reset;
        // What the network stack was given.
        QSignalSpy handled(RequestService::instance().client(), &QNetworkAccessManager::finished);

        // Not found, or no answer in time: the caller's text and the log as for the network stack's failure.
        const struct {
            // The answer the fake lookup gives, the caller's expected message, and the English
            // line expected under it in the log.
            RequestService::HostLookup answer;
            QString message;
            QString detail;
        } failures[] = {{RequestService::HostLookup::NotFound, "无法解析服务器地址", "Host nohost.example not found"},
                        {RequestService::HostLookup::Failed, "无法解析服务器地址", "Host nohost.example not found"},
                        {RequestService::HostLookup::TimedOut, "请求超时（1 秒）", "Operation canceled"}};
        // Each case uses a 300 ms timeout. The timed-out case still expects a message naming 1
        // second.
        for (const auto &f : failures) {
            answer = f.answer;
            // Cleared per case so the contains checks below see only this request's blocks.
            rig.log.clear();
            const Outcome o = send("https://nohost.example/app/x", 300);
            QVERIFY(o.error);
            QCOMPARE(o.error->message, f.message);
            QCOMPARE(o.error->status, 0);
            // The request block is still logged even though the request never reaches the network
            // stack.
            QVERIFY2(rig.log.contains("│ 🌐 REQUEST  GET  https://nohost.example/app/x"), qPrintable(rig.log.lines().join('\n')));
            // With status 0 the error line shows N/A. The caller's message comes next, then the
            // English detail on its own line.
            QVERIFY2(rig.log.contains("│ ❌ ERROR  N/A  https://nohost.example/app/x\n│ " + f.message + "\n│ " + f.detail),
                     qPrintable(rig.log.lines().join('\n')));
        }
        // One lookup per case, each for the bare host name without the port.
        QCOMPARE(looked, QStringList({"nohost.example", "nohost.example", "nohost.example"}));
        // QNetworkAccessManager::finished never fired, which shows none of the three failures came
        // from the manager.
        QCOMPARE(handled.size(), 0);
        // The name of a plain http request is not looked up first.
        QCOMPARE(send("http://localhost:1/app/x").error->message, QString("连接被拒绝"));
        // Still three: the http request went out without asking the fake lookup.
        QCOMPARE(looked.size(), 3);
        // This request did reach the manager and was refused, since nothing listens on port 1.
        QCOMPARE(handled.size(), 1);

        // Through a proxy the name is the proxy's to resolve: the request goes to it as before.
        QTcpServer proxy;
        // The fake proxy keeps whatever the client sends, then aborts. The request fails, but its
        // first bytes stay in asked.
        QVERIFY(proxy.listen(QHostAddress::LocalHost));
        QByteArray asked;
        connect(&proxy, &QTcpServer::newConnection, &proxy, [&] {
            QTcpSocket *s = proxy.nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [&asked, s] {
                asked += s->readAll();
                s->abort();
            });
        });
        // An application-wide HTTP proxy, so https goes out as a CONNECT tunnel through it.
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", proxy.serverPort()));
        answer = RequestService::HostLookup::NotFound;
        const Outcome viaProxy = send("https://nohost.example/app/x");
        QVERIFY(viaProxy.error);
        // The CONNECT line carries the unresolved name and port 443. The request went to the proxy
        // even though the lookup would have said NotFound.
        QVERIFY2(asked.startsWith("CONNECT nohost.example:443 "), asked.constData());
        // The fake lookup was asked once more, yet its NotFound answer did not stop the request.
        QCOMPARE(looked.size(), 4);
        // Reset here, not just in Reset, so the next request goes direct.
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));

        // Once an https request has gone out, the network stack looks names up itself.
        looked.clear();
        // The proxied attempt above already sent an https request. This one skips the lookup and
        // fails with the stack's own refusal.
        const Outcome later = send("https://localhost:1/app/x");
        QVERIFY(later.error);
        QCOMPARE(later.error->message, QString("连接被拒绝"));
        QVERIFY(looked.isEmpty());
    }

    // The system resolver's answers, for names it settles without asking a server.
    void theSystemResolverSettlesLocalNames_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("answer");
        // Enum values are stored as int in the columns and compared as int below.
        QTest::newRow("a name of the hosts file") << "localhost" << int(RequestService::HostLookup::Found);
        // An empty name must come back NotFound, not hang or report Found.
        QTest::newRow("no name") << "" << int(RequestService::HostLookup::NotFound);
    }
    void theSystemResolverSettlesLocalNames()
    {
        QFETCH(QString, host);
        QFETCH(int, answer);
        // The real static resolver with a 5000 ms limit. QTRY_VERIFY keeps the event loop turning
        // until the future finishes.
        QFuture<RequestService::HostLookup> f = RequestService::lookUpHostName(host, 5000);
        QTRY_VERIFY(f.isFinished());
        QCOMPARE(int(f.result()), answer);
    }

    // An invalid QVariant means no token is stored at all. An empty string means a token is stored
    // but empty.
    void bearerOnlyWithAStoredToken_data()
    {
        QTest::addColumn<QVariant>("token");
        QTest::addColumn<QByteArray>("header");
        QTest::newRow("no token") << QVariant() << QByteArray();
        QTest::newRow("empty token") << QVariant(QString("")) << QByteArray();
        QTest::newRow("token") << QVariant(QString("tok-secret")) << QByteArray("Bearer tok-secret");
    }
    void bearerOnlyWithAStoredToken()
    {
        QFETCH(QVariant, token);
        QFETCH(QByteArray, header);
        // An invalid variant becomes nullopt, so the rig stores no token.
        TransportRig rig(token.isValid() ? std::optional<QString>(token.toString()) : std::nullopt);
        rig.fake.route("GET", "/app/user/getInfo", FakeReply::ok());
        const QList<QByteArray> methods{"GET", "POST", "PUT", "DELETE"};
        for (const QByteArray &method : methods) {
            // Routed per verb just before the call, so every verb gets an answer.
            rig.fake.route(method, "/im/x", FakeReply::ok());
            const Outcome o = run(method, "/im/x");
            QVERIFY(o.body);
            QCOMPARE(rig.fake.requests.last().method, method);
            // header() gives an empty array when the header is absent, so the no-token and
            // empty-token rows both expect no bearer.
            QCOMPARE(rig.fake.requests.last().header("Authorization"), header);
        }
        const Outcome o = run("GET", "/app/user/getInfo");
        QVERIFY(o.body);
        // Finds the request block by its first line, which carries the full base URL.
        const QString request = block(rig.log, "🌐 REQUEST  GET  " + rig.fake.baseUrl() + "/app/user/getInfo");
        // The Headers section is only logged when Authorization is sent, and the token is shown as
        // ***.
        QCOMPARE(request.contains("│   Authorization: Bearer ***"), !header.isEmpty());
        QCOMPARE(request.contains("│ Headers:"), !header.isEmpty());
        QVERIFY(!rig.log.lines().join("\n").contains("tok-secret"));
        // A block opens with a rule line, then the request line; it closes with a matching bottom
        // rule.
        QVERIFY(request.startsWith("┌──────────────────────────────────────────────\n│ 🌐 REQUEST  GET  " +
                                   rig.fake.baseUrl() + "/app/user/getInfo"));
        QVERIFY(request.endsWith("\n└──────────────────────────────────────────────"));
    }

    void otherHostsNeverGetTheSession()
    {
        TransportRig rig;
        // The storage server answers 401 with an empty body.
        rig.fake.route("PUT", "/bucket/a.png", FakeReply::raw("", "", 401));
        // An absolute URL on the storage host, with a signature in its query.
        const Outcome o = run("PUT", rig.fake.storageUrl() + "/bucket/a.png?X-Signature=s3cr3t");
        QVERIFY(o.error);
        QCOMPARE(o.error->status, 401);
        const RecordedRequest &r = rig.fake.requests.last();
        // storage marks that the request reached the storage server, not the REST server.
        QVERIFY(r.storage);
        QVERIFY(!r.hasHeader("Authorization"));
        // The signed query reaches the wire unchanged; it is only hidden in the log.
        QCOMPARE(r.query, QString("X-Signature=s3cr3t"));
        // A 401 from another host only fails the call.
        QCOMPARE(o.route, QString("/"));
        QVERIFY(o.loggedIn);
        QVERIFY(!rig.log.contains("SessionKick"));
        // The whole query is replaced by *** in the log, so the signature value never appears.
        QVERIFY(!rig.log.lines().join("\n").contains("s3cr3t"));
        QVERIFY(rig.log.contains("/bucket/a.png?***"));
    }

    // A redirect of a request with the bearer is followed only within the REST origin; the header never
    // reaches another host or port.
    void redirectsStayWithinTheOrigin_data()
    {
        QTest::addColumn<QString>("target"); // "{rest}" and "{other}" stand for the two servers' ports
        QTest::addColumn<bool>("followed");
        QTest::newRow("same origin") << "http://127.0.0.1:{rest}/app/user/moved" << true;
        QTest::newRow("same origin, relative") << "/app/user/moved" << true;
        QTest::newRow("other port") << "http://127.0.0.1:{other}/x" << false;
        QTest::newRow("other host name, same port") << "http://localhost:{rest}/app/user/moved" << false;
    }
    void redirectsStayWithinTheOrigin()
    {
        QFETCH(QString, target);
        QFETCH(bool, followed);
        TransportRig rig(QString("tok-secret"));
        // Both ports are read from the fake servers' base URLs so the placeholders can be filled
        // in.
        const QString restPort = QString::number(QUrl(rig.fake.baseUrl()).port());
        const QString otherPort = QString::number(QUrl(rig.fake.storageUrl()).port());
        // The placeholders are replaced before the Location header is built from target.
        target.replace("{rest}", restPort).replace("{other}", otherPort);
        FakeReply moved = FakeReply::raw("moved", "text/plain", 302);
        moved.headers.append({"Location", target.toUtf8()});
        rig.fake.route("GET", "/app/user/getInfo", moved);
        rig.fake.route("GET", "/app/user/moved", FakeReply::ok(FakeJson::parse(R"({"id":5})")));
        rig.fake.route("GET", "/x", FakeReply::ok());
        const Outcome o = run("GET", "/app/user/getInfo");
        // Every request after the first must carry the bearer exactly when the redirect is
        // followed.
        for (const RecordedRequest &r : rig.fake.requests)
            if (r.path != "/app/user/getInfo")
                QCOMPARE(r.header("Authorization"), followed ? QByteArray("Bearer tok-secret") : QByteArray());
        if (followed) {
            QVERIFY(o.body);
            QCOMPARE((*o.body)["data"]["id"].get<int>(), 5);
            QStringList seen;
            for (const RecordedRequest &r : rig.fake.requests)
                seen << QString(r.storage ? "storage " : "rest ") + r.method + " " + r.rawPath;
            // Exactly two requests, both to the REST server, in this order.
            QCOMPARE(seen, QStringList({"rest GET /app/user/getInfo", "rest GET /app/user/moved"}));
            return;
        }
        QVERIFY(o.error);
        QCOMPARE(o.error->status, 0);
        QVERIFY2(o.error->message.startsWith("重定向到其他来源，已拒绝: "), qPrintable(o.error->message));
        // Only the original request: the redirect was refused before anything was sent.
        QCOMPARE(rig.fake.requests.size(), 1); // the other server never saw a request
        QVERIFY(rig.log.contains("│ ❌ ERROR  N/A  /app/user/getInfo\n│ 重定向到其他来源，已拒绝: "));
        // A refused redirect is not a 401, so the session stays.
        QVERIFY(o.loggedIn);
    }

    // Answers are capped at 16 MiB while they are read, with or without a declared length.
    void oversizedAnswersFailUndecoded_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("declared");
        QTest::addColumn<bool>("accepted");
        // The cap is 16 × 1024 × 1024 = 16777216 bytes.
        const qint64 cap = 16 * 1024 * 1024;
        QTest::newRow("at the cap") << cap << true << true;
        QTest::newRow("one byte over, declared") << cap + 1 << true << false;
        QTest::newRow("one byte over, streamed") << cap + 1 << false << false;
        QTest::newRow("far over, streamed") << 8 * cap << false << false;
    }
    void oversizedAnswersFailUndecoded()
    {
        QFETCH(qint64, size);
        QFETCH(bool, declared);
        QFETCH(bool, accepted);
        TransportRig rig;
        std::unique_ptr<StreamingServer> streaming;
        if (declared) {
            // The prefix is 20 bytes and the closing quote and brace are 2. For example, at the
            // cap the string holds 16777216 − 22 = 16777194 letters, and the body is exactly size
            // bytes.
            QByteArray body = "{\"code\":200,\"data\":\"";
            body += QByteArray(size - body.size() - 2, 'a');
            body += "\"}";
            rig.fake.route("GET", "/app/user/getInfo", FakeReply::json(body));
        } else {
            // The streamed rows point the service at the length-less server instead of the fake.
            streaming = std::make_unique<StreamingServer>(size);
            RequestService::instance().init(streaming->url());
        }
        const Outcome o = run("GET", "/app/user/getInfo");
        if (accepted) {
            QVERIFY(o.body);
            // The decoded string is size − 22 long, which shows nothing was cut at the cap.
            QCOMPARE(qint64((*o.body)["data"].get<std::string>().size()), size - 22);
            return;
        }
        QVERIFY(o.error);
        QCOMPARE(o.error->message, QString("HTTP 响应过大"));
        QCOMPARE(o.error->status, 0);
        // A rejected answer keeps neither raw bytes nor decoded JSON.
        QVERIFY(o.error->body.isEmpty());
        QVERIFY(!o.error->json);
        QVERIFY(rig.log.contains("│ ❌ ERROR  N/A  /app/user/getInfo\n│ HTTP 响应过大"));
    }

    // A path segment "." or ".." would be resolved away on the wire: it is encoded, and the request refused.
    void dotSegmentsNeverReachAnotherPath_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("encoded"); // empty: refused
        QTest::newRow("..") << ".." << "";
        QTest::newRow(".") << "." << "";
        // Only a segment that is exactly "." or ".." is refused. Longer dot runs and dots mixed
        // with other characters pass as written.
        QTest::newRow("...") << "..." << "/im/conversations/.../mute";
        QTest::newRow("a..b") << "a..b" << "/im/conversations/a..b/mute";
        // "../" is not a dot segment once the slash becomes %2F, so it goes out.
        QTest::newRow("..%2F") << "../" << "/im/conversations/..%2F/mute";
    }
    void dotSegmentsNeverReachAnotherPath()
    {
        QFETCH(QString, id);
        QFETCH(QString, encoded);
        TransportRig rig;
        // Each segment is encoded on its own before "/mute" is appended.
        const QString path = UrlBuilder::path("/im/conversations", {id}) + "/mute";
        // The fallback answers any path, so every accepted row succeeds whatever its encoding.
        rig.fake.fallback([](const RecordedRequest &) { return FakeReply::ok(); });
        const Outcome o = run("PUT", path, Json::object());
        if (!encoded.isEmpty()) {
            QCOMPARE(path, encoded);
            QVERIFY(o.body);
            QCOMPARE(rig.fake.requests.size(), 1);
            QCOMPARE(rig.fake.requests.last().rawPath, encoded);
            return;
        }
        // The builder still encodes the dots, "." as %2E and ".." as %2E%2E. The service refuses
        // the path anyway.
        QCOMPARE(path, QString("/im/conversations/%1/mute").arg(id == "." ? "%2E" : "%2E%2E"));
        QVERIFY(o.error);
        QCOMPARE(o.error->status, 0);
        QCOMPARE(o.error->message, QString("请求路径含有 \".\" 或 \"..\" 段，已拒绝发送"));
        // A refused path never reaches the server.
        QVERIFY(rig.fake.requests.isEmpty());
        // The error block logs the encoded path the caller passed.
        QVERIFY(rig.log.contains("│ ❌ ERROR  N/A  " + path));
    }

    void unauthorizedLogsOutBeforeTheCallerSeesIt()
    {
        TransportRig rig;
        // Logs in first, so the 401 has a session to end.
        QVERIFY(rig.authenticate());
        // Stored so the check below can show logout keeps this profile field.
        StorageService::to().saveUserNickName("小明");
        rig.fake.route("GET", "/app/dynamic/list", FakeReply::json(FakeJson::parse(R"({"code":401,"msg":"expired"})"), 401));
        const Outcome o = run("GET", "/app/dynamic/list");
        QVERIFY(o.error);
        QCOMPARE(o.error->status, 401);
        // Snapshots taken in the catch already show the login route, a logged-out state and a
        // closed socket. Logout finished before the error reached the caller.
        QCOMPARE(o.route, QString("/login"));
        QVERIFY(!o.loggedIn);
        QCOMPARE(o.wsState, WsConnectionState::disconnected);
        QVERIFY(o.error->json);
        // The 401's JSON body still reaches the caller decoded.
        QCOMPARE(QString::fromStdString((*o.error->json)["msg"].get<std::string>()), QString("expired"));
        QVERIFY(rig.log.contains("📡 [WS] 🛑 主动断开"));
        QVERIFY(rig.log.contains("🚪 [SessionKick] 账号被强制下线: reason=tokenExpired 服务端文案=登录已过期，请重新登录"));
        QCOMPARE(StorageService::to().userNickName(), std::optional<QString>("小明"));
        // Waits for the fake server's open connections to drop to zero after logout.
        QVERIFY(waitFor([&] { return rig.fake.openConnections() == 0; }));
        QVERIFY(rig.ws->manualClose());
        // A second 401 while "/login" is shown only logs.
        const Outcome again = run("GET", "/app/dynamic/list");
        QVERIFY(again.error);
        // The repeat 401 only writes a skip line to the log.
        QVERIFY(rig.log.contains("🚪 [SessionKick] 当前已在登录页，跳过重复提示（reason=tokenExpired"));
    }

    void logCuts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("tail");
        // Answers are cut at 2000 chars and failures at 1000. The tail counts what was dropped:
        // 3000 − 2000 = 1000.
        QTest::newRow("answer of 3000") << 200 << 3000 << "... [truncated 1000 chars]";
        QTest::newRow("answer of exactly 2000") << 200 << 2000 << "";
        QTest::newRow("failure of 1500") << 500 << 1500 << "... [truncated 500 chars]";
        // Read off the UI thread, logged the same way.
        QTest::newRow("answer of 300000") << 200 << 300000 << "... [truncated 298000 chars]";
        // 300000 − 1000 = 299000 dropped from a failure.
        QTest::newRow("failure of 300000") << 500 << 300000 << "... [truncated 299000 chars]";
        // A body exactly at the limit is not cut and gets no marker.
        QTest::newRow("failure of exactly 1000") << 500 << 1000 << "";
    }
    void logCuts()
    {
        QFETCH(int, status);
        QFETCH(int, length);
        QFETCH(QString, tail);
        TransportRig rig;
        const QByteArray body(length, 'a');
        rig.fake.route("POST", "/app/echo", FakeReply::raw(body, "text/plain", status));
        Json sent = Json::object();
        // 3000 chars is past both limits, yet the request body is logged whole.
        sent["text"] = std::string(3000, 'b');
        const Outcome o = run("POST", "/app/echo", sent);
        QCOMPARE(bool(o.error), status != 200);
        const int limit = status == 200 ? 2000 : 1000;
        const QString answer = block(rig.log, status == 200 ? "✅ RESPONSE  200  /app/echo" : "❌ ERROR  500  /app/echo");
        QVERIFY(!answer.isEmpty());
        // The expected line is the first min(length, limit) letters, then the tail, then the end
        // of the line.
        const QString expected = "│ " + QString(std::min(length, limit), 'a') + tail + "\n";
        QVERIFY2(answer.contains(expected), qPrintable(answer.right(80)));
        // The request body goes whole.
        QVERIFY(block(rig.log, "🌐 REQUEST  POST").contains("│ Body:\n│   {text: " + QString(3000, 'b') + "}"));
    }

    // A JSON answer large enough to be decoded off the UI thread reaches its caller whole, and its log
    // block is the one a small answer gets: secrets masked, the text cut with the count of what was cut.
    void aLargeAnswerIsReadWholeAndLoggedMasked()
    {
        TransportRig rig;
        FakeJson list = FakeJson::array();
        // 3000 entries of over 100 chars each push the masked text past 300000 chars.
        for (int i = 0; i < 3000; ++i)
            list.push_back(FakeJson{{"id", i}, {"name", "会话" + std::to_string(i) + std::string(100, 'n')}});
        const FakeJson data{{"token", "secret-token"}, {"list", list}};
        rig.fake.route("GET", "/app/big", FakeReply::ok(data));
        const Outcome o = run("GET", "/app/big");
        QVERIFY(!o.error);
        QVERIFY(o.body);
        // The large answer decodes to the same content the server sent.
        QCOMPARE((*o.body)["data"].dump(), data.dump());
        const QString answer = block(rig.log, "✅ RESPONSE  200  /app/big");
        QVERIFY(!answer.isEmpty());
        const QString whole = RequestService::maskedBodyText(*o.body, false);
        QVERIFY(whole.size() > 300000);
        // The log holds exactly what cut gives for the masked text at 2000 chars, marker included.
        QVERIFY(answer.contains("│ " + RequestService::cut(whole, 2000) + "\n"));
        QVERIFY(answer.contains("token: ***"));
        QVERIFY(!rig.log.contains("secret-token"));
    }

    void cutsNeverSplitASurrogatePair()
    {
        // Length in UTF-16 units: 1999 + 2 for the emoji + 2 = 2003.
        const QString text = QString(1999, 'a') + QString::fromUtf8("😀") + "bb";
        // Cutting at 2000 would split the emoji's pair, so the cut moves back to 1999. That
        // reports 4 cut: two surrogate units plus "bb".
        QCOMPARE(RequestService::cut(text, 2000), QString(1999, 'a') + "... [truncated 4 chars]");
        // Text exactly at the limit comes back unchanged, with no marker.
        QCOMPARE(RequestService::cut(QString(5, 'x'), 5), QString(5, 'x'));
    }

    void secretsAreMaskedInBodies()
    {
        TransportRig rig(std::nullopt);
        FakeJson answer = FakeJson::parse(
            "{\"code\":200,\"msg\":\"ok\",\"data\":{\"token\":\"T-SECRET\",\"user\":{\"imToken\":\"IM-SECRET\"},"
            "\"uploadUrl\":\"https://oss/x.png?Signature=SIG\",\"n\":[{\"code\":\"9999\"}]}}");
        rig.fake.route("POST", "/app/user/login", FakeReply::json(answer));
        Json sent = Json::parse("{\"username\":\"13800000000\",\"code\":\"246810\",\"deviceId\":\"d\"}");
        const Outcome o = run("POST", "/app/user/login", sent);
        QVERIFY(o.body);
        // The caller gets everything unmasked.
        QCOMPARE(QString::fromStdString((*o.body)["data"]["token"].get<std::string>()), QString("T-SECRET"));
        // The fake server received the request's code unmasked.
        QCOMPARE(rig.fake.requests.last().json()["code"].get<std::string>(), std::string("246810"));
        const QString all = rig.log.lines().join("\n");
        // The top-level numeric code 200 stays visible in the expected log line, while these
        // string code values are hidden.
        const QStringList secrets{"T-SECRET", "IM-SECRET", "Signature=SIG", "246810", "9999"};
        for (const QString &secret : secrets)
            QVERIFY2(!all.contains(secret), qPrintable(secret));
        // The log renders JSON without quotes.
        QVERIFY(all.contains("│   {username: 13800000000, code: ***, deviceId: d}"));
        QVERIFY(all.contains("{code: 200, msg: ok, data: {token: ***, user: {imToken: ***}, uploadUrl: https://oss/x.png?***, n: [{code: ***}]}}"));
    }

    void decodesOnlyDeclaredJson_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("object");
        QTest::newRow("json") << QByteArray("application/json") << QByteArray(R"({"code":200})") << true;
        QTest::newRow("json with charset") << QByteArray("application/json; charset=utf-8") << QByteArray(R"({"code":200})") << true;
        // JSON text under a non-JSON type is not decoded.
        QTest::newRow("plain text holding json") << QByteArray("text/plain") << QByteArray(R"({"code":200})") << false;
        QTest::newRow("html") << QByteArray("text/html") << QByteArray("<html>维护中</html>") << false;
        // Broken or empty JSON under a JSON type does not fail the call.
        QTest::newRow("broken json") << QByteArray("application/json") << QByteArray(R"({"code":)") << false;
        QTest::newRow("empty json") << QByteArray("application/json") << QByteArray() << false;
    }
    void decodesOnlyDeclaredJson()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, object);
        TransportRig rig;
        rig.fake.route("GET", "/app/x", FakeReply::raw(body, contentType));
        const Outcome o = run("GET", "/app/x");
        QVERIFY(o.body);
        QCOMPARE(o.body->is_object(), object);
        // Anything not decoded comes back as a JSON string holding the raw text.
        if (!object)
            QCOMPARE(QString::fromStdString(o.body->get<std::string>()), QString::fromUtf8(body));
    }

    void queryAndPathAreEncoded()
    {
        TransportRig rig;
        // '/', '?' and '#' in a segment are percent-encoded, while '_' is kept.
        const QString path = UrlBuilder::path("/im/conversation", {"5_9", "a/b?c#d"});
        QCOMPARE(path, QString("/im/conversation/5_9/a%2Fb%3Fc%23d"));
        rig.fake.route("GET", path, FakeReply::ok());
        // '+' becomes %2B and a space becomes %20, not '+'. '&' and '=' are escaped, and non-ASCII
        // keys and values are UTF-8 percent-encoded, in the order given.
        const Outcome o = run("GET", path, std::nullopt, Query{{"q", "a+b c&d=e"}, {"pageNum", "1"}, {"名", "小明"}});
        QVERIFY(o.body);
        const RecordedRequest &r = rig.fake.requests.last();
        QCOMPARE(r.rawPath, path);
        QCOMPARE(r.query, QString("q=a%2Bb%20c%26d%3De&pageNum=1&%E5%90%8D=%E5%B0%8F%E6%98%8E"));
        const QString request = block(rig.log, "🌐 REQUEST  GET");
        // The log shows the parameters unencoded.
        QVERIFY(request.contains("│ Query Params:\n│   q: a+b c&d=e\n│   pageNum: 1\n│   名: 小明"));
        QCOMPARE(UrlBuilder::segment("g_12"), QString("g_12"));
        QCOMPARE(UrlBuilder::segment("..."), QString("..."));
        QCOMPARE(UrlBuilder::query({{"a", "1"}}), QString("a=1"));
    }

    void restrictionCodesReachTheGuard_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("guardLine");
        // Codes 40301 and 40310 to 40312 reach the guard, whether the status is 200 or 403.
        QTest::newRow("40311 on 200") << 200 << QByteArray(R"({"code":40311,"msg":"账号已被限制发言"})")
                                      << "⚠️ [AuthGuard] 账号受限: code=40311 msg=账号已被限制发言";
        QTest::newRow("40301 on 403") << 403 << QByteArray(R"({"code":40301,"msg":"青少年模式"})")
                                      << "⚠️ [AuthGuard] 账号受限: code=40301 msg=青少年模式";
        // A missing msg is logged as the placeholder text, and a numeric msg is logged as its
        // number.
        QTest::newRow("40310 without msg") << 200 << QByteArray(R"({"code":40310})") << "⚠️ [AuthGuard] 账号受限: code=40310 msg=(空)";
        QTest::newRow("40312 with numeric msg") << 200 << QByteArray(R"({"code":40312,"msg":5})") << "⚠️ [AuthGuard] 账号受限: code=40312 msg=5";
        // Only an integer code counts: the same value as text or as a real is ignored, and so is
        // 40302.
        QTest::newRow("code as text") << 200 << QByteArray(R"({"code":"40311","msg":"x"})") << "";
        QTest::newRow("other code") << 200 << QByteArray(R"({"code":40302,"msg":"x"})") << "";
        QTest::newRow("code as real") << 200 << QByteArray(R"({"code":40311.0,"msg":"x"})") << "";
    }
    void restrictionCodesReachTheGuard()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, guardLine);
        TransportRig rig;
        // Mounted so a toast can show. It is unmounted at the end so the state does not leak.
        ToastHost::instance().setMounted(true);
        rig.fake.route("GET", "/app/x", FakeReply::json(body, status));
        const Outcome o = run("GET", "/app/x");
        QCOMPARE(bool(o.error), status != 200);
        // The 403 row arrives as an error carrying JSON; the 200 rows arrive as a body.
        const Json seen = o.body ? *o.body : *o.error->json;
        // The restriction envelope reaches the caller unchanged either way.
        QCOMPARE(QByteArray::fromStdString(seen.dump()), QByteArray::fromStdString(Json::parse(body).dump()));
        QCOMPARE(rig.log.count("[AuthGuard]"), guardLine.isEmpty() ? 0 : 1);
        if (!guardLine.isEmpty()) {
            QVERIFY(rig.log.contains(guardLine));
            QVERIFY(ToastHost::instance().hasToast());
            // Once every 3 seconds at most.
            const QString first = ToastHost::instance().message();
            // After dismissing, a second hit within 3 s is logged but shows no toast.
            InAppToast::dismiss();
            run("GET", "/app/x");
            QCOMPARE(rig.log.count("[AuthGuard]"), 2);
            QVERIFY(!ToastHost::instance().hasToast());
            // Advances the rig's clock by 3000 ms, so the next hit shows the same toast again.
            rig.clock.advance(3000);
            run("GET", "/app/x");
            QVERIFY(ToastHost::instance().hasToast());
            QCOMPARE(ToastHost::instance().message(), first);
        }
        ToastHost::instance().setMounted(false);
    }

    // The caller gets a Chinese text for every kind of failure; the network stack's English (its error text,
    // the status line's reason phrase) is only in the log, on the line under the message.
    void failuresReachTheCallerInChinese_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("detail"); // the start of the log line under the message
        // The detail is "HTTP", the status and a space, followed by the status line's reason
        // phrase.
        QTest::newRow("HTTP 404 without a body") << "status" << 404 << "请求的地址不存在（404）" << "HTTP 404 ";
        QTest::newRow("HTTP 500 with an envelope") << "status" << 500 << "服务器错误（500）" << "HTTP 500 ";
        QTest::newRow("HTTP 503") << "status" << 503 << "服务暂不可用（503）" << "HTTP 503 ";
        QTest::newRow("HTTP 429") << "status" << 429 << "请求过于频繁（429）" << "HTTP 429 ";
        QTest::newRow("nothing listens") << "refused" << 0 << "连接被拒绝" << "Connection refused";
        // An empty detail checks only the head.
        QTest::newRow("the server hangs up") << "hangUp" << 0 << "连接被服务器断开" << "";
        QTest::newRow("no answer in time") << "slow" << 0 << "请求超时（1 秒）" << "";
    }
    void failuresReachTheCallerInChinese()
    {
        QFETCH(QString, fault);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QString, detail);
        TransportRig rig;
        // Declared outside the branches so it outlives the request.
        QTcpServer hangUp;
        Outcome o;
        if (fault == "status") {
            // The 500 body carries an English msg, yet the caller still gets the Chinese text.
            const FakeReply answer = status == 500 ? FakeReply::json(FakeJson{{"code", 500}, {"msg", "Internal Server Error"}}, 500)
                                                   : FakeReply::raw("", "", status);
            rig.fake.route("GET", "/app/x", answer);
        } else if (fault == "refused") {
            RequestService::instance().init("http://127.0.0.1:1");
        } else if (fault == "hangUp") {
            QVERIFY(hangUp.listen(QHostAddress::LocalHost));
            connect(&hangUp, &QTcpServer::newConnection, &hangUp, [&hangUp] {
                QTcpSocket *s = hangUp.nextPendingConnection();
                // Reads the request and drops the connection before any response.
                connect(s, &QTcpSocket::readyRead, s, [s] { s->readAll(); s->abort(); });
            });
            RequestService::instance().init(QString("http://127.0.0.1:%1").arg(hangUp.serverPort()));
        } else {
            FakeReply late = FakeReply::ok();
            // The 3000 ms delay is well past the 300 ms timeout set below.
            late.delayMs = 3000;
            rig.fake.route("GET", "/app/x", late);
        }
        if (fault == "slow") {
            HttpRequest r;
            r.path = "/app/x";
            r.timeoutMs = 300;
            // Uses send directly to set the timeout; no route or login state is recorded.
            QCoro::waitFor([](Outcome &o, HttpRequest r) -> QCoro::Task<void> {
                try {
                    co_await RequestService::instance().send(std::move(r));
                } catch (const HttpError &e) {
                    o.error = e;
                }
            }(o, r));
        } else {
            o = run("GET", "/app/x");
        }
        QVERIFY(o.error);
        QCOMPARE(o.error->status, status);
        QCOMPARE(o.error->message, message);
        // what() gives the same text as message, in UTF-8.
        QCOMPARE(QString::fromUtf8(o.error->what()), message);
        // Status 0 appears as N/A in the error line.
        const QString head = QString("│ ❌ ERROR  %1  /app/x\n│ ").arg(status ? QString::number(status) : QString("N/A")) + message;
        // The block is found by the path line followed by the message.
        const QString entry = block(rig.log, "/app/x\n│ " + message);
        QVERIFY2(entry.contains(head), qPrintable(rig.log.lines().join('\n')));
        if (!detail.isEmpty())
            QVERIFY2(entry.contains(head + "\n│ " + detail), qPrintable(entry));
    }

    void uploadSendsOneFilePart()
    {
        TransportRig rig;
        const QString dir = rig.env.home() + "/media";
        QDir().mkpath(dir);
        // A Windows path as one file name here, with a quote in the base name.
        const QChar bs('\\');
        // On this platform the whole thing is a single file name containing backslashes and a
        // quote.
        const QString path = dir + "/C:" + bs + "Users" + bs + "me" + bs + "pic" + QChar('"') + ".png";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("PNGDATA");
        f.close();
        rig.fake.route("POST", "/common/uploadFile", FakeReply::ok(FakeJson::parse("{\"fileUrl\":\"https://cdn/x.png\"}")));
        // uploadFile is awaited directly and returns the decoded envelope.
        const Json body = QCoro::waitFor(RequestService::instance().uploadFile(path));
        QCOMPARE(QString::fromStdString(body["data"]["fileUrl"].get<std::string>()), QString("https://cdn/x.png"));
        const RecordedRequest &r = rig.fake.requests.last();
        QVERIFY(r.header("Content-Type").startsWith("multipart/form-data; boundary="));
        // Only the part after the last backslash is sent as the filename, with the quote encoded
        // as %22.
        QVERIFY(r.body.contains("Content-Disposition: form-data; name=\"file\"; filename=\"pic%22.png\""));
        QVERIFY(r.body.contains("PNGDATA"));
        // The log shows a FormData summary, never the file's bytes.
        QVERIFY(rig.log.contains("│ Body:\n│   FormData(fields: {}, files: {file: <file>})"));
    }
};

QVL_TEST_MAIN(RequestServiceTest)
#include "request_service_test.moc"
