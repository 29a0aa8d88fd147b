// Protects the HTTP request service over loopback: the bearer header and where it goes, the log blocks and
// their cuts and masks, decoding, the query builder, the 401 reaction and the restriction codes.
#include "core/app_env.h"
#include "shared/api/url_builder.h"
#include "shared/services/session_kick_handler.h"
#include "transport_rig.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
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

} // namespace

class RequestServiceTest : public QObject {
    Q_OBJECT
private slots:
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
        TransportRig rig(token.isValid() ? std::optional<QString>(token.toString()) : std::nullopt);
        rig.fake.route("GET", "/app/user/getInfo", FakeReply::ok());
        const QList<QByteArray> methods{"GET", "POST", "PUT", "DELETE"};
        for (const QByteArray &method : methods) {
            rig.fake.route(method, "/im/x", FakeReply::ok());
            const Outcome o = run(method, "/im/x");
            QVERIFY(o.body);
            QCOMPARE(rig.fake.requests.last().method, method);
            QCOMPARE(rig.fake.requests.last().header("Authorization"), header);
        }
        const Outcome o = run("GET", "/app/user/getInfo");
        QVERIFY(o.body);
        const QString request = block(rig.log, "🌐 REQUEST  GET  " + rig.fake.baseUrl() + "/app/user/getInfo");
        QCOMPARE(request.contains("│   Authorization: Bearer ***"), !header.isEmpty());
        QCOMPARE(request.contains("│ Headers:"), !header.isEmpty());
        QVERIFY(!rig.log.lines().join("\n").contains("tok-secret"));
        QVERIFY(request.startsWith("┌──────────────────────────────────────────────\n│ 🌐 REQUEST  GET  " +
                                   rig.fake.baseUrl() + "/app/user/getInfo"));
        QVERIFY(request.endsWith("\n└──────────────────────────────────────────────"));
    }

    void otherHostsNeverGetTheSession()
    {
        TransportRig rig;
        rig.fake.route("PUT", "/bucket/a.png", FakeReply::raw("", "", 401));
        const Outcome o = run("PUT", rig.fake.storageUrl() + "/bucket/a.png?X-Signature=s3cr3t");
        QVERIFY(o.error);
        QCOMPARE(o.error->status, 401);
        const RecordedRequest &r = rig.fake.requests.last();
        QVERIFY(r.storage);
        QVERIFY(!r.hasHeader("Authorization"));
        QCOMPARE(r.query, QString("X-Signature=s3cr3t"));
        // A 401 from another host only fails the call.
        QCOMPARE(o.route, QString("/"));
        QVERIFY(o.loggedIn);
        QVERIFY(!rig.log.contains("SessionKick"));
        QVERIFY(!rig.log.lines().join("\n").contains("s3cr3t"));
        QVERIFY(rig.log.contains("/bucket/a.png?***"));
    }

    void unauthorizedLogsOutBeforeTheCallerSeesIt()
    {
        TransportRig rig;
        QVERIFY(rig.authenticate());
        StorageService::to().saveUserNickName("小明");
        rig.fake.route("GET", "/app/dynamic/list", FakeReply::json(FakeJson::parse(R"({"code":401,"msg":"expired"})"), 401));
        const Outcome o = run("GET", "/app/dynamic/list");
        QVERIFY(o.error);
        QCOMPARE(o.error->status, 401);
        QCOMPARE(o.route, QString("/login"));
        QVERIFY(!o.loggedIn);
        QCOMPARE(o.wsState, WsConnectionState::disconnected);
        QVERIFY(o.error->json);
        QCOMPARE(QString::fromStdString((*o.error->json)["msg"].get<std::string>()), QString("expired"));
        QVERIFY(rig.log.contains("📡 [WS] 🛑 主动断开"));
        QVERIFY(rig.log.contains("🚪 [SessionKick] 账号被强制下线: reason=tokenExpired 服务端文案=登录已过期，请重新登录"));
        QCOMPARE(StorageService::to().userNickName(), std::optional<QString>("小明"));
        QVERIFY(waitFor([&] { return rig.fake.openConnections() == 0; }));
        QVERIFY(rig.ws->manualClose());
        // A second 401 while "/login" is shown only logs.
        const Outcome again = run("GET", "/app/dynamic/list");
        QVERIFY(again.error);
        QVERIFY(rig.log.contains("🚪 [SessionKick] 当前已在登录页，跳过重复提示（reason=tokenExpired"));
    }

    void logCuts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("tail");
        QTest::newRow("answer of 3000") << 200 << 3000 << "... [truncated 1000 chars]";
        QTest::newRow("answer of exactly 2000") << 200 << 2000 << "";
        QTest::newRow("failure of 1500") << 500 << 1500 << "... [truncated 500 chars]";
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
        sent["text"] = std::string(3000, 'b');
        const Outcome o = run("POST", "/app/echo", sent);
        QCOMPARE(bool(o.error), status != 200);
        const int limit = status == 200 ? 2000 : 1000;
        const QString answer = block(rig.log, status == 200 ? "✅ RESPONSE  200  /app/echo" : "❌ ERROR  500  /app/echo");
        QVERIFY(!answer.isEmpty());
        const QString expected = "│ " + QString(std::min(length, limit), 'a') + tail + "\n";
        QVERIFY2(answer.contains(expected), qPrintable(answer.right(80)));
        // The request body goes whole.
        QVERIFY(block(rig.log, "🌐 REQUEST  POST").contains("│ Body:\n│   {text: " + QString(3000, 'b') + "}"));
    }

    void cutsNeverSplitASurrogatePair()
    {
        const QString text = QString(1999, 'a') + QString::fromUtf8("😀") + "bb";
        QCOMPARE(RequestService::cut(text, 2000), QString(1999, 'a') + "... [truncated 4 chars]");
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
        QCOMPARE(rig.fake.requests.last().json()["code"].get<std::string>(), std::string("246810"));
        const QString all = rig.log.lines().join("\n");
        const QStringList secrets{"T-SECRET", "IM-SECRET", "Signature=SIG", "246810", "9999"};
        for (const QString &secret : secrets)
            QVERIFY2(!all.contains(secret), qPrintable(secret));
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
        QTest::newRow("plain text holding json") << QByteArray("text/plain") << QByteArray(R"({"code":200})") << false;
        QTest::newRow("html") << QByteArray("text/html") << QByteArray("<html>维护中</html>") << false;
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
        if (!object)
            QCOMPARE(QString::fromStdString(o.body->get<std::string>()), QString::fromUtf8(body));
    }

    void queryAndPathAreEncoded()
    {
        TransportRig rig;
        const QString path = UrlBuilder::path("/im/conversation", {"5_9", "a/b?c#d"});
        QCOMPARE(path, QString("/im/conversation/5_9/a%2Fb%3Fc%23d"));
        rig.fake.route("GET", path, FakeReply::ok());
        const Outcome o = run("GET", path, std::nullopt, Query{{"q", "a+b c&d=e"}, {"pageNum", "1"}, {"名", "小明"}});
        QVERIFY(o.body);
        const RecordedRequest &r = rig.fake.requests.last();
        QCOMPARE(r.rawPath, path);
        QCOMPARE(r.query, QString("q=a%2Bb%20c%26d%3De&pageNum=1&%E5%90%8D=%E5%B0%8F%E6%98%8E"));
        const QString request = block(rig.log, "🌐 REQUEST  GET");
        QVERIFY(request.contains("│ Query Params:\n│   q: a+b c&d=e\n│   pageNum: 1\n│   名: 小明"));
        QCOMPARE(UrlBuilder::segment("g_12"), QString("g_12"));
        QCOMPARE(UrlBuilder::segment(".."), QString(".."));
        QCOMPARE(UrlBuilder::query({{"a", "1"}}), QString("a=1"));
    }

    void restrictionCodesReachTheGuard_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("guardLine");
        QTest::newRow("40311 on 200") << 200 << QByteArray(R"({"code":40311,"msg":"账号已被限制发言"})")
                                      << "⚠️ [AuthGuard] 账号受限: code=40311 msg=账号已被限制发言";
        QTest::newRow("40301 on 403") << 403 << QByteArray(R"({"code":40301,"msg":"青少年模式"})")
                                      << "⚠️ [AuthGuard] 账号受限: code=40301 msg=青少年模式";
        QTest::newRow("40310 without msg") << 200 << QByteArray(R"({"code":40310})") << "⚠️ [AuthGuard] 账号受限: code=40310 msg=(空)";
        QTest::newRow("40312 with numeric msg") << 200 << QByteArray(R"({"code":40312,"msg":5})") << "⚠️ [AuthGuard] 账号受限: code=40312 msg=5";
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
        ToastHost::instance().setMounted(true);
        rig.fake.route("GET", "/app/x", FakeReply::json(body, status));
        const Outcome o = run("GET", "/app/x");
        QCOMPARE(bool(o.error), status != 200);
        const Json seen = o.body ? *o.body : *o.error->json;
        QCOMPARE(QByteArray::fromStdString(seen.dump()), QByteArray::fromStdString(Json::parse(body).dump()));
        QCOMPARE(rig.log.count("[AuthGuard]"), guardLine.isEmpty() ? 0 : 1);
        if (!guardLine.isEmpty()) {
            QVERIFY(rig.log.contains(guardLine));
            QVERIFY(ToastHost::instance().hasToast());
            // Once every 3 seconds at most.
            const QString first = ToastHost::instance().message();
            InAppToast::dismiss();
            run("GET", "/app/x");
            QCOMPARE(rig.log.count("[AuthGuard]"), 2);
            QVERIFY(!ToastHost::instance().hasToast());
            rig.clock.advance(3000);
            run("GET", "/app/x");
            QVERIFY(ToastHost::instance().hasToast());
            QCOMPARE(ToastHost::instance().message(), first);
        }
        ToastHost::instance().setMounted(false);
    }

    void failuresCarryStatusAndMessage()
    {
        TransportRig rig;
        rig.fake.route("GET", "/app/missing-body", FakeReply::raw("", "", 404));
        Outcome o = run("GET", "/app/missing-body");
        QVERIFY(o.error);
        QCOMPARE(o.error->status, 404);
        QVERIFY(rig.log.contains("│ ❌ ERROR  404  /app/missing-body\n│ HTTP 404"));
        // No server at all: no status.
        RequestService::instance().init("http://127.0.0.1:1");
        o = run("GET", "/app/x");
        QVERIFY(o.error);
        QCOMPARE(o.error->status, 0);
        QVERIFY(rig.log.contains("│ ❌ ERROR  N/A  /app/x"));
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
