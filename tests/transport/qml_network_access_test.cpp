// Protects what QML fetches by itself (avatars, pictures, covers): an answer above 20 MiB is given up while
// it arrives, declared or not; only http(s) is asked for and only http(s) redirects are followed; the
// session's bearer never goes along; a transfer that never ends is given up; the disk cache keeps only
// whole pictures and drops a kept file cut short. Real Image items over 127.0.0.1.
#include "backend_fake.h"
#include "core/qml_network_access.h"
#include "shared/utils/log.h"
#include "streaming_server.h"
#include "test_env.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QImage>
#include <QNetworkReply>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace qvl;
using namespace qvl::test;

namespace {
// Image.status
constexpr int kReady = 1;
constexpr int kError = 3;
constexpr qint64 kMiB = 1024 * 1024;

// A picture whose PNG is about 110 KB: noise does not compress.
QByteArray noisePng()
{
    QImage image(200, 180, QImage::Format_RGB32);
    quint32 x = 12345;
    for (int y = 0; y < image.height(); ++y)
        for (int i = 0; i < image.width(); ++i) {
            x = x * 1664525u + 1013904223u;
            image.setPixel(i, y, x >> 8);
        }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The largest file below a folder (the kept picture).
QString largestFileIn(const QString &folder)
{
    QString best;
    qint64 size = -1;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.fileInfo().size() > size) {
            size = it.fileInfo().size();
            best = it.filePath();
        }
    }
    return best;
}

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
    // A new engine with the disk cache in the test's home, as the application has it (a start).
    void startWithDiskCache()
    {
        qDeleteAll(images);
        images.clear();
        engine.reset();
        engine = std::make_unique<QQmlEngine>();
        QmlNetworkAccess::install(engine.get(), env->home() + "/image_cache");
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
        QmlNetworkAccess::setTransferLimitsForTests(0, 0);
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

    // A sender that drips (a byte now and then, or nothing after the head) once kept a picture loading for
    // the whole run: the transfer is given up after its limits (shortened here), the picture shows its
    // failure, and the next showing asks again.
    void aTransferThatNeverEndsIsGivenUp_data()
    {
        QTest::addColumn<int>("dripEveryMs");
        QTest::addColumn<QString>("why");
        QTest::newRow("a byte every 300 ms") << 300 << "图片传输超时";
        QTest::newRow("nothing after the head") << -1 << "图片传输停滞";
    }
    void aTransferThatNeverEndsIsGivenUp()
    {
        QFETCH(int, dripEveryMs);
        QFETCH(QString, why);
        QmlNetworkAccess::setTransferLimitsForTests(3000, 1500);
        StreamingServer server(StreamingServer::Framing::declared, 110113);
        server.dripEveryMs = dripEveryMs;
        QVERIFY(server.start());
        LogCapture log;
        QObject *img = image(server.url());
        QVERIFY(img);
        QTRY_COMPARE_WITH_TIMEOUT(status(img), kError, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("⚠️ [Image] " + why + "，已中止: " + server.url()), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(server.clientHungUp(), 10000);
        // Shown again: asked again.
        QObject *again = image(server.url());
        QTRY_VERIFY_WITH_TIMEOUT(server.connections() >= 2, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(status(again), kError, 20000);
    }

    // A bad answer to a picture (a page, a picture cut short) was kept in the disk cache and shown for
    // ever; a kept file that a full disk cut short (4,096 of 110,113 bytes) showed white at every start.
    // Only whole pictures are kept, a kept file cut short is dropped, and the picture is fetched again.
    void onlyWholePicturesAreKept_data()
    {
        QTest::addColumn<QString>("first"); // what the server answers first
        QTest::newRow("an HTML page") << "html";
        QTest::newRow("an HTML page said to be a PNG") << "html as png";
        QTest::newRow("a PNG cut short") << "cut png";
        QTest::newRow("a kept file cut short on disk") << "cut file";
    }
    void onlyWholePicturesAreKept()
    {
        QFETCH(QString, first);
        BackendFake fake;
        QVERIFY(fake.start());
        const QByteArray png = noisePng();
        QVERIFY(png.size() > 50000);
        const QByteArray page = "<!DOCTYPE html><html><body>维护中</body></html>";
        if (first == "html")
            fake.route("GET", "/p.png", FakeReply::raw(page, "text/html"));
        else if (first == "html as png")
            fake.route("GET", "/p.png", FakeReply::raw(page, "image/png"));
        else if (first == "cut png")
            fake.route("GET", "/p.png", FakeReply::raw(png.left(png.size() / 2), "image/png"));
        else
            fake.route("GET", "/p.png", FakeReply::raw(png, "image/png"));
        const QString url = fake.baseUrl() + "/p.png";
        startWithDiskCache();
        QObject *img = image(url);
        QTRY_COMPARE_WITH_TIMEOUT(status(img), first == "cut file" ? kReady : kError, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(fake.requestsTo("/p.png").size(), 1, 10000);
        if (first == "cut file") {
            // The disk filled while the kept file was written.
            const QString kept = largestFileIn(env->home() + "/image_cache");
            QVERIFY(!kept.isEmpty());
            QVERIFY(QFile::resize(kept, 4096));
        }
        fake.route("GET", "/p.png", FakeReply::raw(png, "image/png"));
        // The next start shows the picture, fetched again.
        startWithDiskCache();
        QObject *again = image(url);
        QTRY_COMPARE_WITH_TIMEOUT(status(again), kReady, 30000);
        QCOMPARE(fake.requestsTo("/p.png").size(), 2);
        QCOMPARE(again->property("implicitWidth").toReal(), 200.0);
        // Kept now: a third start shows it without asking (and the kept copy is not started twice).
        QTest::failOnWarning(QRegularExpression("called more than once"));
        startWithDiskCache();
        QObject *third = image(url);
        QTRY_COMPARE_WITH_TIMEOUT(status(third), kReady, 30000);
        QCOMPARE(fake.requestsTo("/p.png").size(), 2);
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
