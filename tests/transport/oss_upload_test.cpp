// Protects the object-storage upload: the presign call, content types, the streamed PUT without the
// session, and every failure text.
#include "shared/services/network_error_text.h"
#include "shared/api/dynamic_api.h"
#include "shared/services/oss_upload_service.h"
#include "shared/utils/field_limits.h"
#include "transport_rig.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QGuiApplication>
#include <QTest>
#include <memory>

using namespace qvl;
using namespace qvl::test;

namespace {

// Holds the outcome of one upload: url on success, otherwise the error text. httpStatus stays -1
// unless an HttpError carried a status.
struct Result {
    QString url;
    QString error;
    int httpStatus = -1;
};

// path is taken by value so the coroutine keeps its own copy across suspension. r is a reference,
// which holds because run() waits for the task before r goes out of scope.
QCoro::Task<void> upload(Result &r, QString path)
{
    try {
        r.url = co_await OssUploadService::uploadFile(path);
    } catch (const OssUploadError &e) {
        r.error = e.message;
    } catch (const HttpError &e) {
        r.error = e.message;
        r.httpStatus = e.status;
    }
}

// Shared: a publish still running when its test gave up writes into its own answer, not a later test's.
QCoro::Task<void> publishInto(std::shared_ptr<Json> out, QStringList images)
{
    *out = co_await DynamicApi::publishDynamic("周末", 1, images, 0, std::nullopt, QString());
}

Result run(const QString &path)
{
    Result r;
    // Runs the event loop until the task finishes, so the upload is synchronous for the test.
    QCoro::waitFor(upload(r, path));
    return r;
}

// The answer of publishing a post with these pictures.
Json publish(const QStringList &images)
{
    // Blocks like run(). The answer is the envelope publishDynamic returns, including failures it
    // reports as code 500.
    return QCoro::waitFor(DynamicApi::publishDynamic("周末", 1, images, 0, std::nullopt, QString()));
}

// A port on 127.0.0.1 where nothing listens.
quint16 closedPort()
{
    // Listening on port 0 and then closing yields a system-chosen port with nothing bound to it.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 port = s.serverPort();
    s.close();
    return port;
}

QString makeFile(const TestEnv &env, const QString &name, const QByteArray &bytes = "0123456789")
{
    // Files go into the TestEnv's temporary home; open and write results are not checked.
    const QString path = env.home() + "/" + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

FakeJson presign(const QString &uploadUrl, const std::optional<QString> &contentType = std::nullopt)
{
    // Builds a code 200 presign envelope with a fixed fileUrl. contentType is added only when
    // given, so without it the service chooses the type itself.
    FakeJson data = FakeJson::object();
    data["uploadUrl"] = uploadUrl.toStdString();
    data["fileUrl"] = "https://cdn.example/dynamic/f.bin";
    if (contentType)
        data["contentType"] = contentType->toStdString();
    FakeJson body = FakeJson::object();
    body["code"] = 200;
    body["msg"] = "ok";
    body["data"] = data;
    return body;
}

} // namespace

class OssUploadTest : public QObject {
    Q_OBJECT
private slots:
    void contentTypes_data()
    {
        // answered is the presign's contentType, an invalid QVariant meaning none. sent is the
        // Content-Type the PUT must carry.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("answered");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("capital JPG") << "A.JPG" << QVariant() << QByteArray("image/jpeg");
        QTest::newRow("jpeg") << "b.jpeg" << QVariant() << QByteArray("image/jpeg");
        QTest::newRow("png") << "c.png" << QVariant() << QByteArray("image/png");
        QTest::newRow("webp") << "d.webp" << QVariant() << QByteArray("image/webp");
        QTest::newRow("mov") << "e.mov" << QVariant() << QByteArray("video/quicktime");
        QTest::newRow("m4a") << "f.m4a" << QVariant() << QByteArray("audio/mp4");
        QTest::newRow("mkv") << "g.mkv" << QVariant() << QByteArray("application/octet-stream");
        QTest::newRow("no extension") << "noext" << QVariant() << QByteArray("application/octet-stream");
        // A type given in the presign answer overrides the one derived from the extension.
        QTest::newRow("answer wins") << "h.png" << QVariant(QString("image/x-custom")) << QByteArray("image/x-custom");
    }
    void contentTypes()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, answered);
        QFETCH(QByteArray, sent);
        TransportRig rig;
        // A 70000-byte file gives a non-trivial body and Content-Length to compare byte for byte.
        const QString path = makeFile(rig.env, name, QByteArray(70000, 'x'));
        // The signature in the query string must never reach the log; this is checked at the end.
        const QString put = rig.fake.storageUrl() + "/bucket/" + name + "?X-Sig=s3cr3t";
        rig.fake.route("POST", "/app/oss/presign",
                       FakeReply::json(presign(put, answered.isValid() ? std::optional<QString>(answered.toString()) : std::nullopt)));
        rig.fake.route("PUT", "/bucket/" + name, FakeReply::raw("", "", 200));
        const Result r = run(path);
        QCOMPARE(r.error, QString());
        QCOMPARE(r.url, QString("https://cdn.example/dynamic/f.bin"));
        // Exactly two requests are expected: the presign on the API host, then the PUT on the
        // storage host.
        QCOMPARE(rig.fake.requests.size(), 2);
        const RecordedRequest &p = rig.fake.requests.at(0);
        // The presign body is compared byte for byte: the bare file name, then folder "dynamic",
        // in that key order.
        QCOMPARE(p.body, QByteArray("{\"fileName\":\"") + name.toUtf8() + "\",\"folder\":\"dynamic\"}");
        // The presign carries the session's bearer token; the PUT below must not.
        QCOMPARE(p.header("Authorization"), QByteArray("Bearer tok-1"));
        const RecordedRequest &u = rig.fake.requests.at(1);
        QVERIFY(u.storage);
        QCOMPARE(u.method, QByteArray("PUT"));
        QCOMPARE(u.header("Content-Type"), sent);
        QCOMPARE(u.header("Content-Length"), QByteArray("70000"));
        QVERIFY(!u.hasHeader("Authorization"));
        QCOMPARE(u.body, QByteArray(70000, 'x'));
        // The joined log lines are searched for the signature value.
        QVERIFY(!rig.log.lines().join("\n").contains("s3cr3t"));
    }

    void putStatuses_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        // 200 and 201 succeed, while 202 and 204 are refused as abnormal answers even though they
        // are 2xx.
        QTest::newRow("200") << 200 << "";
        QTest::newRow("201") << 201 << "";
        QTest::newRow("204") << 204 << "OSS 上传失败: 服务器应答异常（204）";
        QTest::newRow("202") << 202 << "OSS 上传失败: 服务器应答异常（202）";
        QTest::newRow("403") << 403 << "没有访问权限（403）";
        QTest::newRow("401 from storage") << 401 << "身份验证失败（401）";
    }
    void putStatuses()
    {
        QFETCH(int, status);
        QFETCH(QString, error);
        TransportRig rig;
        const QString path = makeFile(rig.env, "a.png");
        rig.fake.route("POST", "/app/oss/presign", FakeReply::json(presign(rig.fake.storageUrl() + "/b/a.png")));
        rig.fake.route("PUT", "/b/a.png", FakeReply::raw("", "", status));
        // On success url is set and error empty; on failure the reverse.
        const Result r = run(path);
        QCOMPARE(r.error, error);
        QCOMPARE(r.url.isEmpty(), !error.isEmpty());
        // httpStatus is checked only from 300 up; the 2xx refusals are judged by their text alone.
        if (status >= 300)
            QCOMPARE(r.httpStatus, status);
        // A 401 from the storage host never logs the user out.
        QCOMPARE(Navigator::instance().route(), QString("/"));
        // The session also survives, besides the route staying at the root.
        QVERIFY(StorageService::to().isLoggedIn());
    }

    // A redirect of the PUT is not followed, to another host or to the same one: the file's bytes go to the
    // presigned address once and never on, and the upload fails with the storage host's answer.
    void aRedirectedPutIsNotFollowed_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("otherOrigin");
        QTest::newRow("307 to another origin") << 307 << true;
        QTest::newRow("308 to another origin") << 308 << true;
        QTest::newRow("302 to another origin") << 302 << true;
        QTest::newRow("301 to another origin") << 301 << true;
        QTest::newRow("307 on the storage host") << 307 << false;
    }
    void aRedirectedPutIsNotFollowed()
    {
        QFETCH(int, status);
        QFETCH(bool, otherOrigin);
        TransportRig rig;
        const QString path = makeFile(rig.env, "a.png", QByteArray(70000, 'x'));
        rig.fake.route("POST", "/app/oss/presign", FakeReply::json(presign(rig.fake.storageUrl() + "/b/a.png?X-Sig=s3cr3t")));
        FakeReply moved = FakeReply::raw("", "", status);
        // Location points either at the API host (baseUrl) or back at the storage host, at
        // /elsewhere in both cases.
        moved.headers.append({"Location", ((otherOrigin ? rig.fake.baseUrl() : rig.fake.storageUrl()) + "/elsewhere").toUtf8()});
        rig.fake.route("PUT", "/b/a.png", moved);
        // /elsewhere answers 200 for every method a followed redirect could use, so any following
        // would appear as a request there.
        for (const char *method : {"PUT", "POST", "GET"})
            rig.fake.route(method, "/elsewhere", FakeReply::raw("", "", 200));
        const Result r = run(path);
        QCOMPARE(r.httpStatus, status);
        // The error is the plain status text, as for any other failing status.
        QCOMPARE(r.error, NetworkErrorText::ofStatus(status));
        QVERIFY(r.url.isEmpty());
        QCOMPARE(rig.fake.requestsTo("/elsewhere").size(), 0);
        // Only the presign and the one PUT are made; there is no second PUT.
        QCOMPARE(rig.fake.requests.size(), 2);
        QVERIFY(!rig.log.lines().join("\n").contains("s3cr3t"));
    }

    // A storage host that refuses the connection or the file fails the upload with the client's failure,
    // and the post that waited on it is not sent.
    void aRefusingStorageHostPostsNothing_data()
    {
        QTest::addColumn<bool>("listening");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error"); // "" for the transport's own text
        // In the refused row the test expects an HttpError with status 0. Its text is the
        // transport's own, so only that it is non-empty is checked.
        QTest::newRow("connection refused") << false << 0 << "";
        QTest::newRow("403 with a body") << true << 403 << "没有访问权限（403）";
        QTest::newRow("507") << true << 507 << "服务器错误（507）";
    }
    void aRefusingStorageHostPostsNothing()
    {
        QFETCH(bool, listening);
        QFETCH(int, status);
        QFETCH(QString, error);
        TransportRig rig;
        const QString first = makeFile(rig.env, "1.png");
        const QString second = makeFile(rig.env, "2.png");
        // For the refused row the presign points at closedPort() on 127.0.0.1.
        const QString put = listening ? rig.fake.storageUrl() + "/b/x.png"
                                      : "http://127.0.0.1:" + QString::number(closedPort()) + "/b/x.png";
        rig.fake.route("POST", "/app/oss/presign", FakeReply::json(presign(put)));
        // The PUT route answers an XML error body with the row's status. In the refused row it is
        // never reached.
        rig.fake.route("PUT", "/b/x.png", FakeReply::raw("<Error><Code>AccessDenied</Code></Error>", "application/xml", status));
        rig.fake.route("POST", "/app/dynamic/add", FakeReply::ok());

        const Result r = run(first);
        QVERIFY(r.url.isEmpty());
        QCOMPARE(r.httpStatus, status);
        if (error.isEmpty())
            QVERIFY(!r.error.isEmpty());
        else
            QCOMPARE(r.error, error);

        // Publishing both pictures after the failed upload fails on the first picture with the
        // same reason behind the publish prefix.
        const Json answer = publish({first, second});
        QCOMPARE(answer.value("code", 0), 500);
        QCOMPARE(QString::fromStdString(answer.value("msg", "")), "发布失败: " + r.error);
        // Two presigns in total: one from run(first) and one for the publish's first picture.
        QCOMPARE(rig.fake.requestsTo("/app/oss/presign").size(), 2); // the second picture was never asked for
        QCOMPARE(rig.fake.requestsTo("/app/dynamic/add").size(), 0);
    }

    // A storage host that stops taking bytes held the publish dialog, which cannot close while it
    // publishes, for the whole 600 s: an upload without progress for 60 s fails (on the manual clock), and
    // the post fails with that reason.
    void aStalledStorageHostFailsTheUploadAfterAMinute_data()
    {
        // reads says whether the fake storage host drains what it receives. In neither row does it
        // ever answer.
        QTest::addColumn<bool>("reads");
        QTest::addColumn<int>("fileBytes");
        QTest::newRow("takes no byte") << false << 1000;
        QTest::newRow("takes the file, never answers") << true << 1000;
    }
    void aStalledStorageHostFailsTheUploadAfterAMinute()
    {
        QFETCH(bool, reads);
        QFETCH(int, fileBytes);
        TransportRig rig;
        QTcpServer storage;
        QVERIFY(storage.listen(QHostAddress::LocalHost, 0));
        int connections = 0;
        // Counts connections and either drains each socket or caps its read buffer at 1024 bytes.
        // It never writes an HTTP answer.
        connect(&storage, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *socket = storage.nextPendingConnection()) {
                ++connections;
                if (reads)
                    connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
                else
                    socket->setReadBufferSize(1024); // the system's buffers fill, and the sender stops
            }
        });
        const QString path = makeFile(rig.env, "1.png", QByteArray(fileBytes, 'p'));
        const QString put = "http://127.0.0.1:" + QString::number(storage.serverPort()) + "/b/x.png";
        rig.fake.route("POST", "/app/oss/presign", FakeReply::json(presign(put)));
        rig.fake.route("POST", "/app/dynamic/add", FakeReply::ok());

        // The answer lives in a shared_ptr the task also holds, and answer is a reference into it.
        // A publish still running after the test ends writes into its own object.
        const auto result = std::make_shared<Json>();
        const Json &answer = *result;
        auto task = publishInto(result, {path});
        // Waits in real time for the PUT's connection before the clock moves at all.
        QTRY_COMPARE_WITH_TIMEOUT(connections, 1, 20000);
        // A real-time pause lets the request bytes leave the client before the manual clock
        // advances.
        QTest::qWait(300); // the file goes into the system's buffers
        // 59 s on the manual clock is one second short of the 60 s limit, so the publish must
        // still be pending.
        rig.clock.advance(59000);
        QTest::qWait(200);
        QVERIFY2(answer.is_null(), answer.dump().c_str()); // still publishing
        // The last second reaches 60 s without progress. The upload fails with the timeout text,
        // which the publish reports behind its prefix.
        rig.clock.advance(1000);
        QTRY_VERIFY_WITH_TIMEOUT(answer.is_object(), 20000);
        QCOMPARE(answer.value("code", 0), 500);
        QCOMPARE(QString::fromStdString(answer.value("msg", "")), QString("发布失败: 请求超时（60 秒）"));
        QCOMPARE(rig.fake.requestsTo("/app/dynamic/add").size(), 0);
    }

    // Every picture of a post is checked before the first goes up: one that cannot be a picture of a post
    // fails the whole post with its reason and nothing is sent anywhere.
    void picturesAreCheckedBeforeAnyUpload_data()
    {
        QTest::addColumn<QString>("name");
        // A value of -1 means the file is not created, for the missing row.
        QTest::addColumn<qint64>("bytes"); // -1: no such file
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << "empty.png" << qint64(0) << "图片文件为空: empty.png";
        QTest::newRow("100 MB picture") << "big.jpg" << qint64(100) * 1024 * 1024 << "图片不能超过 20MB";
        // 20971521 is 20 × 1024 × 1024 + 1, one byte past 20 MiB.
        QTest::newRow("one byte above 20 MiB") << "big.png" << qint64(20971521) << "图片不能超过 20MB";
        QTest::newRow("not a picture") << "notes.txt" << qint64(10) << "不是图片文件: notes.txt";
        QTest::newRow("no extension") << "picture" << qint64(10) << "不是图片文件: picture";
        // <path> is replaced by the full path before comparison.
        QTest::newRow("missing") << "gone.png" << qint64(-1) << "文件不存在: <path>";
    }
    void picturesAreCheckedBeforeAnyUpload()
    {
        QFETCH(QString, name);
        QFETCH(qint64, bytes);
        QFETCH(QString, reason);
        TransportRig rig;
        // A valid picture is listed first, so a check made upload by upload would already have
        // sent its presign.
        const QString good = makeFile(rig.env, "good.png");
        const QString path = rig.env.home() + "/" + name;
        if (bytes >= 0) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // resize sets the size without writing the bytes one by one, which keeps the 100 MB
            // row cheap to prepare.
            QVERIFY(f.resize(bytes));
        }
        reason.replace("<path>", path);
        // imageRefusal gives the same reason the publish reports, and an empty string for an
        // acceptable picture, as in oddCharactersInThePath.
        QCOMPARE(OssUploadService::imageRefusal(path), reason);
        rig.fake.route("POST", "/app/oss/presign", FakeReply::json(presign(rig.fake.storageUrl() + "/b/x.png")));
        rig.fake.route("PUT", "/b/x.png", FakeReply::raw("", "", 200));
        const Json answer = publish({good, path});
        QCOMPARE(answer.value("code", 0), 500);
        QCOMPARE(QString::fromStdString(answer.value("msg", "")), "发布失败: " + reason);
        // No request at all is made, not even the presign for the good picture.
        QCOMPARE(rig.fake.requests.size(), 0);
    }

    // A path with blanks, Chinese, "#", "%", quotes and "&" is read as it stands and named exactly.
    void oddCharactersInThePath()
    {
        TransportRig rig;
        // The folder name holds blanks, Chinese characters and "#".
        const QString dir = rig.env.home() + "/我的 图片 #1";
        QVERIFY(QDir().mkpath(dir));
        // The upper-case .PNG must still map to image/png. The "#?" at the end must stay part of
        // the file name sent in the presign.
        const QString name = "周末 (50%) \"海\" & 'a'#?.PNG";
        const QString path = dir + "/" + name;
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(5000, 'p'));
        f.close();
        QCOMPARE(OssUploadService::imageRefusal(path), QString());
        rig.fake.route("POST", "/app/oss/presign", FakeReply::json(presign(rig.fake.storageUrl() + "/b/x.png")));
        rig.fake.route("PUT", "/b/x.png", FakeReply::raw("", "", 200));
        rig.fake.route("POST", "/app/dynamic/add", FakeReply::ok());
        const Json answer = publish({path});
        QCOMPARE(answer.value("code", 0), 200);
        // The presign's fileName equals the name exactly, quotes, percent sign and all.
        QCOMPARE(rig.fake.requestsTo("/app/oss/presign").first().json()["fileName"].get<std::string>(), name.toStdString());
        // Index 1 is the PUT, following the presign at index 0.
        const RecordedRequest &put = rig.fake.requests.at(1);
        QCOMPARE(put.header("Content-Type"), QByteArray("image/png"));
        QCOMPARE(put.body, QByteArray(5000, 'p'));
        QCOMPARE(rig.fake.requestsTo("/app/dynamic/add").size(), 1);
    }

    void presignFailures_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("error");
        QTest::newRow("code 500") << QByteArray(R"({"code":500,"msg":"服务繁忙"})") << "获取上传凭证失败: 服务繁忙";
        QTest::newRow("no msg") << QByteArray(R"({"code":500})") << "获取上传凭证失败: 未知错误";
        // A code sent as the text "200" is not taken as success; msg then serves as the reason.
        QTest::newRow("code as text") << QByteArray(R"({"code":"200","msg":"ok"})") << "获取上传凭证失败: ok";
        // A non-object answer has no msg, so the fallback reason follows the prefix.
        QTest::newRow("not an object") << QByteArray(R"([1])") << "获取上传凭证失败: 未知错误";
        // When data is not an object, the reason names its JSON type: array for a list, null when
        // absent.
        QTest::newRow("data a list") << QByteArray(R"({"code":200,"data":[]})") << "OSS 凭证数据格式异常: array";
        QTest::newRow("data absent") << QByteArray(R"({"code":200})") << "OSS 凭证数据格式异常: null";
        QTest::newRow("no uploadUrl") << QByteArray(R"({"code":200,"data":{"fileUrl":"f"}})") << "OSS uploadUrl 缺失";
        QTest::newRow("no fileUrl") << QByteArray("{\"code\":200,\"data\":{\"uploadUrl\":\"http:\\/\\/127.0.0.1:9\\/x\"}}") << "OSS fileUrl 缺失";
        // A file: upload address is refused as invalid.
        QTest::newRow("not http") << QByteArray("{\"code\":200,\"data\":{\"uploadUrl\":\"file:\\/\\/\\/tmp\\/evil\",\"fileUrl\":\"f\"}}") << "OSS uploadUrl 无效";
        // A content type that is not a text is as malformed as a missing address: no guess from the extension.
        QTest::newRow("contentType a number")
            << QByteArray("{\"code\":200,\"data\":{\"uploadUrl\":\"http:\\/\\/127.0.0.1:9\\/x\",\"fileUrl\":\"f\",\"contentType\":5}}")
            << "OSS contentType 格式异常: number";
        QTest::newRow("contentType an object")
            << QByteArray("{\"code\":200,\"data\":{\"uploadUrl\":\"http:\\/\\/127.0.0.1:9\\/x\",\"fileUrl\":\"f\",\"contentType\":{\"a\":1}}}")
            << "OSS contentType 格式异常: object";
        QTest::newRow("contentType a flag")
            << QByteArray("{\"code\":200,\"data\":{\"uploadUrl\":\"http:\\/\\/127.0.0.1:9\\/x\",\"fileUrl\":\"f\",\"contentType\":true}}")
            << "OSS contentType 格式异常: boolean";
    }
    void presignFailures()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, error);
        TransportRig rig;
        const QString path = makeFile(rig.env, "a.png");
        // FakeJson's raw bytes are served as the row gives them, malformed envelopes included.
        rig.fake.route("POST", "/app/oss/presign", FakeReply::json(answer));
        const Result r = run(path);
        QCOMPARE(r.error, error);
        // Nothing is uploaded.
        QCOMPARE(rig.fake.requests.size(), 1);
    }

    // An address longer than any address is refused with a line in the log, before anything is uploaded.
    void overLongAddressesAreRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("length");
        // One row is far above the limit; the other two are just one past FieldLimits::kAddress,
        // for each field.
        QTest::newRow("a 5 MB upload address") << "uploadUrl" << 5 * 1000 * 1000;
        QTest::newRow("an upload address one over") << "uploadUrl" << int(FieldLimits::kAddress) + 1;
        QTest::newRow("a file address one over") << "fileUrl" << int(FieldLimits::kAddress) + 1;
    }
    void overLongAddressesAreRefused()
    {
        QFETCH(QString, field);
        QFETCH(int, length);
        TransportRig rig;
        const QString path = makeFile(rig.env, "a.png");
        const QString prefix = "http://127.0.0.1:9/";
        // The address is exactly length characters long: the 19-character prefix plus length − 19
        // 'a's. For kAddress + 1 that is kAddress − 18 'a's.
        const QString address = prefix + QString(length - prefix.size(), 'a');
        // Only the field under test is too long; the other holds a short valid address.
        FakeJson answer = presign(field == "uploadUrl" ? address : QString("http://127.0.0.1:9/x"));
        if (field == "fileUrl")
            answer["data"]["fileUrl"] = address.toStdString();
        // ok(answer["data"]) wraps just the data part in a fresh envelope.
        rig.fake.route("POST", "/app/oss/presign", FakeReply::ok(answer["data"]));
        const Result r = run(path);
        QCOMPARE(r.error, "OSS " + field + " 过长");
        // The refusal line records the source, the field, the received length and the limit.
        QVERIFY(rig.log.contains(FieldLimits::refusalLine(u"OSS", field, length, FieldLimits::kAddress)));
        QCOMPARE(rig.fake.requests.size(), 1);
    }

    void presignTransportFailureReachesTheCaller()
    {
        TransportRig rig;
        const QString path = makeFile(rig.env, "a.png");
        // A 502 with a text body on the presign surfaces as an HttpError carrying that status
        // rather than an upload error.
        rig.fake.route("POST", "/app/oss/presign", FakeReply::raw("boom", "text/plain", 502));
        const Result r = run(path);
        QCOMPARE(r.httpStatus, 502);
    }

    void missingFileFailsWithoutARequest()
    {
        TransportRig rig;
        const QString path = rig.env.home() + "/nope.png";
        const Result r = run(path);
        // The missing-file reason carries the full path, and no presign is requested.
        QCOMPARE(r.error, "文件不存在: " + path);
        QCOMPARE(rig.fake.requests.size(), 0);
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("unix") << "/home/me/a.jpg" << "a.jpg";
        QTest::newRow("windows") << "C:\\Users\\me\\b.png" << "b.png";
        // Both separator kinds are accepted, and the last one of either kind ends the folder part.
        QTest::newRow("mixed") << "C:/Users\\me/c.gif" << "c.gif";
        // A bare name comes back as it is.
        QTest::newRow("bare") << "d.mp4" << "d.mp4";
    }
    void fileNames()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(OssUploadService::fileNameOf(path), name);
    }
};

// Expands into main(): prepareProcess, a QGuiApplication, then QTest::qExec on this class.
QVL_TEST_MAIN(OssUploadTest)
#include "oss_upload_test.moc"
