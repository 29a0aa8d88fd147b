// Protects the read marks of a burst of incoming messages over the backend fake: marks asked for while one is
// on its way become one request after it (per conversation, in the order first asked), a failed mark does not
// stop the next, a mark after the burst has settled goes alone, marks left waiting when the session ends are
// not sent, and a steady stream of marks sends one request at a time, at most two a second, the last one
// after the last mark.
#include "backend_fake.h"
#include "features/chat/read_mark_queue.h"
#include "shared/services/registry.h"
#include "shared/services/request_service.h"
#include "shared/services/storage_service.h"
#include "shared/utils/clock.h"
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
        // Once settled, the next mark goes alone (half a second after the last one).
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

    void aSteadyStreamIsPaced_data()
    {
        QTest::addColumn<int>("everyMs");
        QTest::addColumn<int>("forMs");
        QTest::addColumn<int>("answerMs");
        QTest::newRow("50 a second, quick answers") << 20 << 2000 << 5;
        QTest::newRow("50 a second, answers slower than the spacing") << 20 << 2000 << 700;
        QTest::newRow("4 a second") << 250 << 2000 << 5;
        QTest::newRow("1000 a second") << 1 << 1000 << 5;
    }
    // Marks asked for while messages keep coming, on the manual clock: one request on its way at a time,
    // each starting at least half a second after the one before, and the last one after the last mark.
    void aSteadyStreamIsPaced()
    {
        QFETCH(int, everyMs);
        QFETCH(int, forMs);
        QFETCH(int, answerMs);
        ManualClock clock;
        Clock::install(&clock);
        QList<qint64> starts;
        int inFlight = 0;
        int mostInFlight = 0;
        ReadMarkQueue queue(nullptr, [&](QString) -> QCoro::Task<bool> {
            starts << clock.monotonicMs();
            mostInFlight = std::max(mostInFlight, ++inFlight);
            co_await sleepMs(answerMs);
            --inFlight;
            co_return true;
        });
        QSignalSpy settled(&queue, &ReadMarkQueue::settled);
        qint64 lastMark = 0;
        for (int t = 0; t < forMs; t += everyMs) {
            queue.mark("5_9");
            lastMark = clock.monotonicMs();
            clock.advance(everyMs);
        }
        clock.advance(2000);
        QVERIFY(settled.count() >= 1);
        QVERIFY(!queue.busy());
        QCOMPARE(mostInFlight, 1);
        QVERIFY(!starts.isEmpty());
        for (qsizetype i = 1; i < starts.size(); ++i)
            QVERIFY2(starts[i] - starts[i - 1] >= ReadMarkQueue::kSpacingMs,
                     qPrintable(QString("request %1 %2 ms after the one before").arg(i).arg(starts[i] - starts[i - 1])));
        QVERIFY2(starts.size() <= forMs / 500 + 2, qPrintable(QString::number(starts.size())));
        QVERIFY(starts.last() >= lastMark);
        Clock::install(nullptr);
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
