// Protects the timers on a replaceable clock: stopping a timer never cancels another clock's timer, and a
// run scheduled on a clock that has been replaced since never fires after its timer was stopped.
#include "shared/utils/clock.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QTest>

using namespace qvl;

class ClockTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { Clock::install(nullptr); }

    void timersOfTwoClocks_data()
    {
        QTest::addColumn<bool>("stopOld");    // stop the timer of the first clock after the switch
        QTest::addColumn<bool>("restartOld"); // or start it again on the second clock
        QTest::addColumn<int>("oldRuns");     // runs of the first timer after both clocks advanced
        QTest::newRow("left running") << false << false << 1;
        QTest::newRow("stopped after the switch") << true << false << 0;
        QTest::newRow("restarted on the new clock") << false << true << 1;
    }
    void timersOfTwoClocks()
    {
        QFETCH(bool, stopOld);
        QFETCH(bool, restartOld);
        QFETCH(int, oldRuns);
        ManualClock first, second;
        int oldFired = 0, newFired = 0;
        Timer old([&] { ++oldFired; });
        Timer fresh([&] { ++newFired; });
        Clock::install(&first);
        old.start(100);
        Clock::install(&second);
        fresh.start(100); // the same id on its own clock
        if (stopOld)
            old.stop();
        if (restartOld)
            old.start(50);
        QCOMPARE(old.isActive(), !stopOld);
        second.advance(100);
        first.advance(100);
        QCOMPARE(newFired, 1);
        QCOMPARE(oldFired, oldRuns);
        second.advance(1000);
        first.advance(1000);
        QCOMPARE(oldFired, oldRuns);
        QCOMPARE(newFired, 1);
    }

    void repeatingTimerStopsForGood()
    {
        ManualClock clock;
        Clock::install(&clock);
        int fired = 0;
        Timer t([&] { ++fired; });
        t.start(30, true);
        clock.advance(95);
        QCOMPARE(fired, 3);
        Clock::install(nullptr);
        t.stop(); // the manual clock is no longer current
        Clock::install(&clock);
        clock.advance(1000);
        QCOMPARE(fired, 3);
    }
};

QVL_TEST_MAIN(ClockTest)
#include "clock_test.moc"
