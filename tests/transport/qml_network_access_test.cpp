// Protects what QML fetches by itself (avatars, pictures, covers): an answer above 20 MiB is given up while
// it arrives, declared or not; only http(s) is asked for and only http(s) redirects are followed; the
// session's bearer never goes along. Real Image items over 127.0.0.1.
#include "backend_fake.h"
#include "core/qml_network_access.h"
#include "shared/utils/log.h"
#include "streaming_server.h"
#include "test_env.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QNetworkReply>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

#include <memory>

using namespace qvl;
using namespace qvl::test;

namespace {
// Image.status
constexpr int kReady = 1;
constexpr int kError = 3;
constexpr qint64 kMiB = 1024 * 1024;

QByteArray pngOf(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor("#3366CC"));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
} // namespace

class QmlNetworkAccessTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<QQmlEngine> engine;
    QList<QObject *> images;

    // An Image as the views have it, loading from the address.
    QObject *image(const QString &source)
    {
        QQmlComponent c(engine.get());
        c.setData("import QtQuick\nImage { asynchronous: true; cache: false }", QUrl());
        QObject *o = c.create();
        if (!o) {
            qWarning() << c.errorString();
            return nullptr;
        }
        images << o;
        o->setProperty("source", QUrl(source));
        return o;
    }
    static int status(QObject *image) { return image->property("status").toInt(); }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        engine = std::make_unique<QQmlEngine>();
        QmlNetworkAccess::install(engine.get());
    }
    void cleanup()
    {
        qDeleteAll(images);
        images.clear();
        engine.reset();
        env.reset();
    }

    // Two avatars of 2 GiB once took the client to gigabytes: the answer is given up near the limit, whether
    // its length is declared, it comes chunked, or it runs until the connection ends.
    void anAnswerAboveTheLimitIsGivenUp_data()
    {
        QTest::addColumn<int>("framing");
        QTest::newRow("declared 2 GiB") << int(StreamingServer::Framing::declared);
        QTest::newRow("chunked") << int(StreamingServer::Framing::chunked);
        QTest::newRow("no length, until the end") << int(StreamingServer::Framing::untilClose);
    }
    void anAnswerAboveTheLimitIsGivenUp()
    {
        QFETCH(int, framing);
        StreamingServer server(StreamingServer::Framing(framing), qint64(2048) * kMiB);
        QVERIFY(server.start());
        LogCapture log;
        QObject *img = image(server.url());
        QVERIFY(img);
        QTRY_COMPARE_WITH_TIMEOUT(status(img), kError, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(server.clientHungUp(), 30000);
        // What went out is the limit and what the sockets' buffers held, far from the 256 MiB on offer.
        QVERIFY2(server.bodyBytesWritten() < 48 * kMiB, qPrintable(QString::number(server.bodyBytesWritten())));
        // A declared length is refused on the headers, before the body is counted.
        const bool declared = StreamingServer::Framing(framing) == StreamingServer::Framing::declared;
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QString(declared ? "⚠️ [Image] 声明的长度超过 20 MiB，已中止: "
                                                               : "⚠️ [Image] 响应超过 20 MiB，已中止: ") +
                                              server.url()),
                                 10000);
    }

    // An answer within the limit loads, with a declared length or without one.
    void anAnswerWithinTheLimitLoads()
    {
        BackendFake fake;
        QVERIFY(fake.start());
        fake.route("GET", "/a.png", FakeReply::raw(pngOf(64, 32), "image/png"));
        QObject *img = image(fake.baseUrl() + "/a.png");
        QTRY_COMPARE_WITH_TIMEOUT(status(img), kReady, 30000);
        QCOMPARE(img->property("implicitWidth").toReal(), 64.0);
    }

    // Only http(s) is fetched: a data: blob or another scheme fails without a request.
    void otherSchemesAreRefused_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("data") << QString("data:image/png;base64,") + QString::fromLatin1(pngOf(8, 8).toBase64());
        QTest::newRow("ftp") << QString("ftp://127.0.0.1:9/a.png");
    }
    void otherSchemesAreRefused()
    {
        QFETCH(QString, source);
        LogCapture log;
        QObject *img = image(source);
        QTRY_COMPARE_WITH_TIMEOUT(status(img), kError, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("⚠️ [Image] 拒绝非 http(s) 地址: " + source.section(':', 0, 0) + ":"), 10000);
        QVERIFY(!log.contains("base64"));
    }

    // A redirect is followed to http(s) only: a picture that redirects to a local file fails although the
    // file is a readable picture.
    void redirectsGoToHttpOnly_data()
    {
        QTest::addColumn<QString>("target"); // "<home>" is the test's home folder, "<base>" the backend
        QTest::addColumn<int>("expected");
        QTest::newRow("to a local file") << "file://<home>/secret.png" << kError;
        QTest::newRow("to data") << QString("data:image/png;base64,") + QString::fromLatin1(pngOf(8, 8).toBase64()) << kError;
        QTest::newRow("to http") << "<base>/a.png" << kReady;
    }
    void redirectsGoToHttpOnly()
    {
        QFETCH(QString, target);
        QFETCH(int, expected);
        BackendFake fake;
        QVERIFY(fake.start());
        const QByteArray png = pngOf(16, 16);
        QFile secret(env->home() + "/secret.png");
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write(png);
        secret.close();
        target.replace("<home>", env->home()).replace("<base>", fake.baseUrl());
        fake.route("GET", "/a.png", FakeReply::raw(png, "image/png"));
        FakeReply moved = FakeReply::raw("", "text/plain", 302);
        moved.headers.append({"Location", target.toUtf8()});
        fake.route("GET", "/moved.png", moved);
        QObject *img = image(fake.baseUrl() + "/moved.png");
        QTRY_COMPARE_WITH_TIMEOUT(status(img), expected, 30000);
        // Followed to the web address (the network layer may send a GET again on a reused connection that
        // the server had closed), or not at all.
        if (expected == kReady)
            QVERIFY(!fake.requestsTo("/a.png").isEmpty());
        else
            QCOMPARE(fake.requestsTo("/a.png").size(), 0);
    }

    // The session's bearer belongs to the REST calls: a request of QML's that carries one sends none.
    void theBearerIsNeverSent()
    {
        BackendFake fake;
        QVERIFY(fake.start());
        fake.route("GET", "/a.png", FakeReply::raw(pngOf(4, 4), "image/png"));
        std::unique_ptr<QNetworkAccessManager> nam(QmlNetworkAccess::instance()->create(nullptr));
        QNetworkRequest request(QUrl(fake.baseUrl() + "/a.png"));
        request.setRawHeader("Authorization", "Bearer tok-1");
        std::unique_ptr<QNetworkReply> reply(nam->get(request));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 30000);
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QObject *img = image(fake.baseUrl() + "/a.png");
        QTRY_COMPARE_WITH_TIMEOUT(status(img), kReady, 30000);
        QCOMPARE(fake.requests.size(), 2);
        for (const RecordedRequest &r : std::as_const(fake.requests))
            QVERIFY(!r.hasHeader("Authorization"));
    }
};

QVL_TEST_MAIN(QmlNetworkAccessTest)
#include "qml_network_access_test.moc"
