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

struct Outcome {
    std::optional<Json> body;
    std::optional<HttpError> error;
    // Seen by the caller at the moment the failure reaches it.
    QString route;
    bool loggedIn = true;
    WsConnectionState wsState = WsConnectionState::disconnected;
};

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
        o.route = Navigator::instance().route();
        o.loggedIn = StorageService::to().isLoggedIn();
        o.wsState = NettyWebSocketService::to().connectionState();
    }
}

Outcome run(const QByteArray &method, const QString &path, std::optional<Json> body = std::nullopt, Query query = {})
{
    Outcome o;
    QCoro::waitFor(call(o, method, path, std::move(body), std::move(query)));
    return o;
}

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
    explicit StreamingServer(qint64 bodySize) : _left(bodySize)
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *s = nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [this, s] {
                s->readAll();
                if (_answered)
                    return;
                _answered = true;
                s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n");
                feed(s);
                connect(s, &QTcpSocket::bytesWritten, s, [this, s] { feed(s); });
            });
        });
    }
    QString url() const { return QString("http://127.0.0.1:%1").arg(serverPort()); }

private:
    void feed(QTcpSocket *s)
    {
        if (s->bytesToWrite() > 1048576)
            return;
        if (_left <= 0) {
            s->disconnectFromHost();
            return;
        }
        const qint64 n = qMin(_left, qint64(262144));
        _left -= n;
        s->write(QByteArray(n, ' '));
    }
    qint64 _left;
    bool _answered = false;
};

QCoro::Task<void> sendInto(Outcome &o, HttpRequest r)
{
    try {
        HttpResponse res = co_await RequestService::instance().send(std::move(r));
        o.body = std::move(res.body);
    } catch (const HttpError &e) {
        o.error = e;
    }
}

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

class RequestServiceTest : public QObject {
    Q_OBJECT
private slots:
    // Until the first https request has gone out, the server's name is looked up first: a name that is not
    // found (no network) fails the request as the network stack would, without reaching it (and so without
    // its TLS libraries). Through a proxy, and once TLS is in use, requests go out as before. First in the
    // class: no request of this process may have gone out over https before it.
    void httpsWaitsForTheServersNameBeforeLoadingTls()
    {
        TransportRig rig;
        QStringList looked;
        RequestService::HostLookup answer = RequestService::HostLookup::NotFound;
        RequestService::instance().setHostLookup([&](const QString &host, int) {
            looked << host;
            QPromise<RequestService::HostLookup> p;
            p.start();
            p.addResult(answer);
            p.finish();
            return p.future();
        });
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
            RequestService::HostLookup answer;
            QString message;
            QString detail;
        } failures[] = {{RequestService::HostLookup::NotFound, "无法解析服务器地址", "Host nohost.example not found"},
                        {RequestService::HostLookup::TimedOut, "请求超时（1 秒）", "Operation canceled"}};
        for (const auto &f : failures) {
            answer = f.answer;
            rig.log.clear();
            const Outcome o = send("https://nohost.example/app/x", 300);
            QVERIFY(o.error);
            QCOMPARE(o.error->message, f.message);
            QCOMPARE(o.error->status, 0);
            QVERIFY2(rig.log.contains("│ 🌐 REQUEST  GET  https://nohost.example/app/x"), qPrintable(rig.log.lines().join('\n')));
            QVERIFY2(rig.log.contains("│ ❌ ERROR  N/A  https://nohost.example/app/x\n│ " + f.message + "\n│ " + f.detail),
                     qPrintable(rig.log.lines().join('\n')));
        }
        QCOMPARE(looked, QStringList({"nohost.example", "nohost.example"}));
        QCOMPARE(handled.size(), 0);
        // The name of a plain http request is not looked up first.
        QCOMPARE(send("http://localhost:1/app/x").error->message, QString("连接被拒绝"));
        QCOMPARE(looked.size(), 2);
        QCOMPARE(handled.size(), 1);

        // Through a proxy the name is the proxy's to resolve: the request goes to it as before.
        QTcpServer proxy;
        QVERIFY(proxy.listen(QHostAddress::LocalHost));
        QByteArray asked;
        connect(&proxy, &QTcpServer::newConnection, &proxy, [&] {
            QTcpSocket *s = proxy.nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [&asked, s] {
                asked += s->readAll();
                s->abort();
            });
        });
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", proxy.serverPort()));
        answer = RequestService::HostLookup::NotFound;
        const Outcome viaProxy = send("https://nohost.example/app/x");
        QVERIFY(viaProxy.error);
        QVERIFY2(asked.startsWith("CONNECT nohost.example:443 "), asked.constData());
        QCOMPARE(looked.size(), 3);
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));

        // Once an https request has gone out, the network stack looks names up itself.
        looked.clear();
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
        QTest::newRow("a name of the hosts file") << "localhost" << int(RequestService::HostLookup::Found);
        QTest::newRow("no name") << "" << int(RequestService::HostLookup::NotFound);
    }
    void theSystemResolverSettlesLocalNames()
    {
        QFETCH(QString, host);
        QFETCH(int, answer);
        QFuture<RequestService::HostLookup> f = RequestService::lookUpHostName(host, 5000);
        QTRY_VERIFY(f.isFinished());
        QCOMPARE(int(f.result()), answer);
    }

    // The caller gets a Chinese text for every kind of failure; the network stack's English (its error text,
    // the status line's reason phrase) is only in the log, on the line under the message.
    void failuresReachTheCallerInChinese_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("detail"); // the start of the log line under the message
        QTest::newRow("HTTP 404 without a body") << "status" << 404 << "请求的地址不存在（404）" << "HTTP 404 ";
        QTest::newRow("HTTP 500 with an envelope") << "status" << 500 << "服务器错误（500）" << "HTTP 500 ";
        QTest::newRow("HTTP 503") << "status" << 503 << "服务暂不可用（503）" << "HTTP 503 ";
        QTest::newRow("HTTP 429") << "status" << 429 << "请求过于频繁（429）" << "HTTP 429 ";
        QTest::newRow("nothing listens") << "refused" << 0 << "连接被拒绝" << "Connection refused";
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
        QTcpServer hangUp;
        Outcome o;
        if (fault == "status") {
            const FakeReply answer = status == 500 ? FakeReply::json(FakeJson{{"code", 500}, {"msg", "Internal Server Error"}}, 500)
                                                   : FakeReply::raw("", "", status);
            rig.fake.route("GET", "/app/x", answer);
        } else if (fault == "refused") {
            RequestService::instance().init("http://127.0.0.1:1");
        } else if (fault == "hangUp") {
            QVERIFY(hangUp.listen(QHostAddress::LocalHost));
            connect(&hangUp, &QTcpServer::newConnection, &hangUp, [&hangUp] {
                QTcpSocket *s = hangUp.nextPendingConnection();
                connect(s, &QTcpSocket::readyRead, s, [s] { s->readAll(); s->abort(); });
            });
            RequestService::instance().init(QString("http://127.0.0.1:%1").arg(hangUp.serverPort()));
        } else {
            FakeReply late = FakeReply::ok();
            late.delayMs = 3000;
            rig.fake.route("GET", "/app/x", late);
        }
        if (fault == "slow") {
            HttpRequest r;
            r.path = "/app/x";
            r.timeoutMs = 300;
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
        QCOMPARE(QString::fromUtf8(o.error->what()), message);
        const QString head = QString("│ ❌ ERROR  %1  /app/x\n│ ").arg(status ? QString::number(status) : QString("N/A")) + message;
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
        const QString path = dir + "/C:" + bs + "Users" + bs + "me" + bs + "pic" + QChar('"') + ".png";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("PNGDATA");
        f.close();
        rig.fake.route("POST", "/common/uploadFile", FakeReply::ok(FakeJson::parse("{\"fileUrl\":\"https://cdn/x.png\"}")));
        const Json body = QCoro::waitFor(RequestService::instance().uploadFile(path));
        QCOMPARE(QString::fromStdString(body["data"]["fileUrl"].get<std::string>()), QString("https://cdn/x.png"));
        const RecordedRequest &r = rig.fake.requests.last();
        QVERIFY(r.header("Content-Type").startsWith("multipart/form-data; boundary="));
        QVERIFY(r.body.contains("Content-Disposition: form-data; name=\"file\"; filename=\"pic%22.png\""));
        QVERIFY(r.body.contains("PNGDATA"));
        QVERIFY(rig.log.contains("│ Body:\n│   FormData(fields: {}, files: {file: <file>})"));
    }
};

QVL_TEST_MAIN(RequestServiceTest)
#include "request_service_test.moc"
