// Protects the read marks of a burst of incoming messages over the backend fake: marks asked for while one is
// on its way become one request after it (per conversation, in the order first asked), a failed mark does not
// stop the next, a mark after the burst has settled is sent at once, and marks left waiting when the session
// ends are not sent.
#include "backend_fake.h"
#include "features/chat/read_mark_queue.h"
#include "shared/services/registry.h"
#include "shared/services/request_service.h"
#include "shared/services/storage_service.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

using namespace qvl;
using namespace qvl::test;

class ReadMarkQueueTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<BackendFake> fake;

    // The conversations of the read marks the backend received, in order.
    QStringList marked() const
    {
        QStringList out;
        for (const RecordedRequest &r : fake->requests)
            if (r.method == "PUT" && r.path.startsWith("/im/messages/") && r.path.endsWith("/read"))
                out << r.path.section('/', 3, 3);
        return out;
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        fake = std::make_unique<BackendFake>();
        QVERIFY(fake->start());
        Registry::putAsync<StorageService>(false, env->documentsDir(), env->supportDir());
        QVERIFY(waitFor([] { return Registry::isRegistered<StorageService>(); }));
        StorageService::to().saveToken("tok");
        RequestService::instance().init(fake->baseUrl());
        fake->route("PUT", "/im/messages/5_9/read", FakeReply::ok(true));
        fake->route("PUT", "/im/messages/5_12/read", FakeReply::ok(true));
        fake->route("PUT", "/im/messages/5_13/read", FakeReply::json(FakeJson{{"code", 500}, {"msg", "服务繁忙"}}, 500));
    }
    void cleanup()
    {
        TestEnv::resetAppState();
        fake.reset();
        env.reset();
    }

    // Marks asked for in one go (no answer can arrive between them), and the requests the backend gets.
    void burst_data()
    {
        QTest::addColumn<QStringList>("marks");
        QTest::addColumn<QStringList>("requests");
        QTest::newRow("one") << QStringList{"5_9"} << QStringList{"5_9"};
        QStringList twenty;
        for (int i = 0; i < 20; ++i)
            twenty << "5_9";
        QTest::newRow("twenty in one conversation") << twenty << QStringList{"5_9", "5_9"};
        QTest::newRow("two conversations") << QStringList{"5_9", "5_12", "5_9", "5_12", "5_9"}
                                           << QStringList{"5_9", "5_12", "5_9"};
        QTest::newRow("a failed mark does not stop the next") << QStringList{"5_13", "5_13", "5_9", "5_13"}
                                                              << QStringList{"5_13", "5_13", "5_9"};
        QTest::newRow("no conversation") << QStringList{"", "5_9", ""} << QStringList{"5_9"};
    }
    void burst()
    {
        QFETCH(QStringList, marks);
        QFETCH(QStringList, requests);
        ReadMarkQueue queue;
        QSignalSpy settled(&queue, &ReadMarkQueue::settled);
        for (const QString &m : marks)
            queue.mark(m);
        QVERIFY(waitFor([&] { return settled.count() == 1; }));
        QCOMPARE(marked(), requests);
        QVERIFY(!queue.busy());
        // Once settled, the next mark goes at once, alone.
        queue.mark("5_9");
        QVERIFY(queue.busy());
        QVERIFY(waitFor([&] { return settled.count() == 2; }));
        QCOMPARE(marked(), requests + QStringList{"5_9"});
    }

    // Marks waiting when the session ends are not sent; the one in flight ends, and the queue settles.
    void droppedWaiting()
    {
        ReadMarkQueue queue;
        QSignalSpy settled(&queue, &ReadMarkQueue::settled);
        queue.mark("5_9");
        queue.mark("5_12");
        queue.mark("5_9");
        queue.dropWaiting();
        QVERIFY(waitFor([&] { return settled.count() == 1; }));
        QCOMPARE(marked(), QStringList{"5_9"});
    }

    // A queue that goes away with a request on its way is not touched when the answer comes.
    void goneWhileInFlight()
    {
        auto *queue = new ReadMarkQueue;
        queue->mark("5_9");
        queue->mark("5_9");
        delete queue;
        QVERIFY(waitFor([&] { return marked() == QStringList{"5_9"}; }));
        ReadMarkQueue next; // the event loop goes on; the answer to the first lands on nothing
        QSignalSpy settled(&next, &ReadMarkQueue::settled);
        next.mark("5_12");
        QVERIFY(waitFor([&] { return settled.count() == 1; }));
        QCOMPARE(marked(), (QStringList{"5_9", "5_12"}));
    }
};

QVL_TEST_MAIN(ReadMarkQueueTest)
#include "read_mark_queue_test.moc"
