// Protects what the client keeps on disk when the disk is full: every file written whole (the store and its
// backup, the session token, errors.log when it is halved, a picture's cache file) keeps its old content
// when the new one cannot be written whole, and the failure is logged once; SQLite fails its transaction
// and loses nothing. On a real tmpfs that runs full (or a file size limit where mounting is refused).
#include "core/error_reporting.h"
#include "core/picture_cache.h"
#include "full_disk.h"
#include "shared/services/chat_local_cache.h"
#include "shared/services/key_value_store.h"
#include "shared/services/registry.h"
#include "shared/services/storage_service.h"
#include "shared/utils/clock.h"
#include "shared/utils/log.h"
#include "test_env.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QNetworkRequest>
#include <QTest>
#include <memory>

#include <QCoro/QCoroTask>

using namespace qvl;
using namespace qvl::test;

namespace {

QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QByteArray pngOf(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QNetworkCacheMetaData pictureAnswer(const QUrl &url, qint64 length)
{
    QNetworkCacheMetaData m;
    m.setUrl(url);
    m.setSaveToDisk(true);
    m.setAttributes({{QNetworkRequest::HttpStatusCodeAttribute, 200}});
    m.setRawHeaders({{"Content-Type", "image/png"}, {"Content-Length", QByteArray::number(length)}});
    return m;
}

bool putPicture(PictureCache &cache, const QUrl &url, const QByteArray &png)
{
    QIODevice *d = cache.prepare(pictureAnswer(url, png.size()));
    if (!d)
        return false;
    d->write(png);
    cache.insert(d);
    return true;
}

QStringList filesIn(const QString &dir)
{
    QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    names.removeAll(QStringLiteral("filler"));
    return names;
}

} // namespace

class FullDiskTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { TestEnv::resetAppState(); }

    // Each file the client writes whole, on a disk that has no byte left.
    void aFileWrittenWholeKeepsItsOldContentOnAFullDisk_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("logged"); // the line told once; "" for none of its own
        QTest::newRow("the store") << "store" << "⚠️ [Storage] 写入存储文件失败，已保留原文件: ";
        QTest::newRow("the store's backup") << "backup" << "⚠️ [Storage] 写入存储文件失败，已保留原文件: ";
        QTest::newRow("the session token") << "token" << "⚠️ [Storage] 登录凭据写入失败";
        QTest::newRow("errors.log when it is halved") << "errors.log" << "⚠️ [ErrorReporting] 无法写入错误日志，已保留原文件: ";
        QTest::newRow("a picture's cache file") << "picture" << "";
    }
    void aFileWrittenWholeKeepsItsOldContentOnAFullDisk()
    {
        QFETCH(QString, file);
        QFETCH(QString, logged);
        TestEnv env;
        FullDisk disk(env.home() + "/disk");
        if (!disk.mounted())
            qInfo("tmpfs not permitted here: the disk runs full as %s", qPrintable(disk.kind()));
        const QString dir = disk.path();
        const QUrl url("http://127.0.0.1:9/a.png");
        const QByteArray oldPicture = pngOf(40, 30, QColor("#3366CC"));
        std::unique_ptr<StorageService> storage;
        std::unique_ptr<PictureCache> pictures;
        QString path;

        // The good file as a run before left it.
        if (file == "store" || file == "backup" || file == "token") {
            storage = std::make_unique<StorageService>(dir, dir);
            QCoro::waitFor(storage->init());
            QCoro::waitFor(storage->saveToken("tok-old"));
            QCoro::waitFor(storage->saveUserId(5));
            QCoro::waitFor(storage->saveUserNickName("小明"));
            storage->flushNow();
            path = file == "store" ? storage->storePath()
                   : file == "backup" ? storage->store()->backupPath()
                                      : storage->tokenPath();
        } else if (file == "errors.log") {
            path = dir + "/errors.log";
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(3000, 'x') + "\n" + QByteArray(3000, 'y') + "\n");
        } else {
            pictures = std::make_unique<PictureCache>(dir + "/pictures", 1 << 20);
            QVERIFY(putPicture(*pictures, url, oldPicture));
            path = pictures->fileOf(url);
        }
        const QByteArray before = read(path);
        QVERIFY(before.size() > 0);
        const QStringList filesBefore = filesIn(QFileInfo(path).absolutePath());

        LogCapture log;
        disk.fill();
        // Two writes: the failure is told once.
        for (int i = 0; i < 2; ++i) {
            const QString nick = QString("小红").repeated(200 + i);
            if (storage && file != "token") {
                QCoro::waitFor(storage->saveUserNickName(nick));
                storage->flushNow();
            } else if (storage) {
                QCoro::waitFor(storage->saveToken("tok-new-" + QString::number(i)));
            } else if (file == "errors.log") {
                ErrorReporting::writeEntry(path, "===== entry =====\n" + nick + "\n\n", 4096);
            } else {
                putPicture(*pictures, url, pngOf(400 + i, 300, QColor("#CC6633")));
            }
        }
        Log::flush();
        // While the disk is full: the old content, whole, and no temporary file left behind.
        QCOMPARE(read(path), before);
        QCOMPARE(filesIn(QFileInfo(path).absolutePath()), filesBefore);
        if (!logged.isEmpty())
            QCOMPARE(log.count(logged), file == "token" ? 2 : 1);
        disk.release();

        if (file == "store" || file == "backup") {
            // Nothing is lost: with room again, the values kept in memory reach both files.
            QTRY_VERIFY(read(storage->storePath()).contains("小红"));
            QTRY_VERIFY(read(storage->store()->backupPath()).contains("小红"));
        } else if (file == "token") {
            StorageService again(dir, dir);
            QCoro::waitFor(again.init());
            QCOMPARE(again.token(), std::optional<QString>("tok-old"));
        } else if (file == "picture") {
            std::unique_ptr<QIODevice> kept(pictures->data(url));
            QVERIFY(kept);
            QCOMPARE(kept->readAll(), oldPicture);
        } else {
            QCOMPARE(read(path), before);
        }
    }

    // SQLite at a full disk fails the batch and keeps every row it had.
    void theChatCacheLosesNothingOnAFullDisk()
    {
        TestEnv env;
        ManualClock clock;
        Clock::install(&clock);
        FullDisk disk(env.home() + "/disk", 1024 * 1024);
        auto *s = new StorageService(env.documentsDir(), env.supportDir());
        QCoro::waitFor(s->init());
        Registry::put<StorageService>(s);
        QCoro::waitFor(s->saveUserId(5));
        QCoro::waitFor(s->setChatCacheOwner(QStringLiteral("5")));
        auto *cache = new ChatLocalCache(disk.path());
        QCoro::waitFor(cache->init());
        Registry::put<ChatLocalCache>(cache, true);
        QVERIFY(cache->isOpen());
        const auto batch = [&clock](const QString &prefix, int n, int bytes) {
            QList<ImMessage> out;
            for (int i = 0; i < n; ++i) {
                ImMessage m;
                m.id = prefix + QString::number(i);
                m.conversationId = QStringLiteral("5_9");
                m.senderId = 9;
                m.content = QString(bytes, QLatin1Char('m'));
                m.status = 2;
                m.createdAt = clock.nowUs() + i;
                out << m;
            }
            return out;
        };
        QCoro::waitFor(cache->cacheMessages("5_9", batch("old", 24, 100)));
        QCOMPARE(QCoro::waitFor(cache->getCachedMessages("5_9")).size(), 24);

        LogCapture log;
        disk.fill();
        QCoro::waitFor(cache->cacheMessages("5_9", batch("new", 200, 20000)));
        disk.release();
        QTRY_VERIFY(log.contains("⚠️ [ChatLocalCache] cacheMessages 失败"));
        const QList<ImMessage> kept = QCoro::waitFor(cache->getCachedMessages("5_9"));
        QCOMPARE(kept.size(), 24);
        QVERIFY(kept.first().id.startsWith("old"));
        Registry::reset();
        Clock::install(nullptr);
    }
};

QVL_TEST_MAIN(FullDiskTest)
#include "full_disk_test.moc"
