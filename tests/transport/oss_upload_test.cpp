// Protects the object-storage upload: the presign call, content types, the streamed PUT without the
// session, and every failure text.
#include "shared/services/oss_upload_service.h"
#include "transport_rig.h"

#include <QFile>
#include <QGuiApplication>
#include <QTest>

using namespace qvl;
using namespace qvl::test;

namespace {

struct Result {
    QString url;
    QString error;
    int httpStatus = -1;
};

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

Result run(const QString &path)
{
    Result r;
    QCoro::waitFor(upload(r, path));
    return r;
}

QString makeFile(const TestEnv &env, const QString &name, const QByteArray &bytes = "0123456789")
{
    const QString path = env.home() + "/" + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

FakeJson presign(const QString &uploadUrl, const std::optional<QString> &contentType = std::nullopt)
{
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
        QTest::newRow("answer wins") << "h.png" << QVariant(QString("image/x-custom")) << QByteArray("image/x-custom");
    }
    void contentTypes()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, answered);
        QFETCH(QByteArray, sent);
        TransportRig rig;
        const QString path = makeFile(rig.env, name, QByteArray(70000, 'x'));
        const QString put = rig.fake.storageUrl() + "/bucket/" + name + "?X-Sig=s3cr3t";
        rig.fake.route("POST", "/app/oss/presign",
                       FakeReply::json(presign(put, answered.isValid() ? std::optional<QString>(answered.toString()) : std::nullopt)));
        rig.fake.route("PUT", "/bucket/" + name, FakeReply::raw("", "", 200));
        const Result r = run(path);
        QCOMPARE(r.error, QString());
        QCOMPARE(r.url, QString("https://cdn.example/dynamic/f.bin"));
        QCOMPARE(rig.fake.requests.size(), 2);
        const RecordedRequest &p = rig.fake.requests.at(0);
        QCOMPARE(p.body, QByteArray("{\"fileName\":\"") + name.toUtf8() + "\",\"folder\":\"dynamic\"}");
        QCOMPARE(p.header("Authorization"), QByteArray("Bearer tok-1"));
        const RecordedRequest &u = rig.fake.requests.at(1);
        QVERIFY(u.storage);
        QCOMPARE(u.method, QByteArray("PUT"));
        QCOMPARE(u.header("Content-Type"), sent);
        QCOMPARE(u.header("Content-Length"), QByteArray("70000"));
        QVERIFY(!u.hasHeader("Authorization"));
        QCOMPARE(u.body, QByteArray(70000, 'x'));
        QVERIFY(!rig.log.lines().join("\n").contains("s3cr3t"));
    }

    void putStatuses_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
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
        const Result r = run(path);
        QCOMPARE(r.error, error);
        QCOMPARE(r.url.isEmpty(), !error.isEmpty());
        if (status >= 300)
            QCOMPARE(r.httpStatus, status);
        // A 401 from the storage host never logs the user out.
        QCOMPARE(Navigator::instance().route(), QString("/"));
        QVERIFY(StorageService::to().isLoggedIn());
    }

    void presignFailures_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("error");
        QTest::newRow("code 500") << QByteArray(R"({"code":500,"msg":"服务繁忙"})") << "获取上传凭证失败: 服务繁忙";
        QTest::newRow("no msg") << QByteArray(R"({"code":500})") << "获取上传凭证失败: 未知错误";
        QTest::newRow("code as text") << QByteArray(R"({"code":"200","msg":"ok"})") << "获取上传凭证失败: ok";
        QTest::newRow("not an object") << QByteArray(R"([1])") << "获取上传凭证失败: 未知错误";
        QTest::newRow("data a list") << QByteArray(R"({"code":200,"data":[]})") << "OSS 凭证数据格式异常: array";
        QTest::newRow("data absent") << QByteArray(R"({"code":200})") << "OSS 凭证数据格式异常: null";
        QTest::newRow("no uploadUrl") << QByteArray(R"({"code":200,"data":{"fileUrl":"f"}})") << "OSS uploadUrl 缺失";
        QTest::newRow("no fileUrl") << QByteArray("{\"code\":200,\"data\":{\"uploadUrl\":\"http:\\/\\/127.0.0.1:9\\/x\"}}") << "OSS fileUrl 缺失";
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
        rig.fake.route("POST", "/app/oss/presign", FakeReply::json(answer));
        const Result r = run(path);
        QCOMPARE(r.error, error);
        // Nothing is uploaded.
        QCOMPARE(rig.fake.requests.size(), 1);
    }

    void presignTransportFailureReachesTheCaller()
    {
        TransportRig rig;
        const QString path = makeFile(rig.env, "a.png");
        rig.fake.route("POST", "/app/oss/presign", FakeReply::raw("boom", "text/plain", 502));
        const Result r = run(path);
        QCOMPARE(r.httpStatus, 502);
    }

    void missingFileFailsWithoutARequest()
    {
        TransportRig rig;
        const QString path = rig.env.home() + "/nope.png";
        const Result r = run(path);
        QCOMPARE(r.error, "文件不存在: " + path);
        QCOMPARE(rig.fake.requests.size(), 0);
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("unix") << "/home/me/a.jpg" << "a.jpg";
        QTest::newRow("windows") << "C:\\Users\\me\\b.png" << "b.png";
        QTest::newRow("mixed") << "C:/Users\\me/c.gif" << "c.gif";
        QTest::newRow("bare") << "d.mp4" << "d.mp4";
    }
    void fileNames()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(OssUploadService::fileNameOf(path), name);
    }
};

QVL_TEST_MAIN(OssUploadTest)
#include "oss_upload_test.moc"
