// Protects the toast rules: the kind chosen from a title, each kind's colour, the duration of a message,
// and that one toast shows at a time, waits up to 20 × 50 ms for the overlay, and leaves after its duration.
#include "shared/services/toast.h"
#include "shared/utils/clock.h"
#include "shared/utils/log.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QSet>
#include <QTest>

using namespace qvl;
using namespace qvl::test;

// Registers ToastKind with the meta-type system so it can serve as a QTest data column.
Q_DECLARE_METATYPE(qvl::ToastKind)

class ToastTest : public QObject {
    Q_OBJECT

    static ToastHost &host() { return ToastHost::instance(); }

private slots:
    // Resetting in both init and cleanup means a test that fails and returns early still leaves
    // the reset state behind.
    void init() { TestEnv::resetAppState(); }
    void cleanup() { TestEnv::resetAppState(); }

    void kindForTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<ToastKind>("kind");
        QTest::addColumn<QColor>("color");
        // The expected colour of each kind, given as ARGB values for QColor::fromRgba.
        const QColor green = QColor::fromRgba(0xFF4CD07D), red = QColor::fromRgba(0xFFFF6B6B),
                     amber = QColor::fromRgba(0xFFFFB74D), blue = QColor::fromRgba(0xFF6FA8FF);
        QTest::newRow("成功") << "成功" << ToastKind::success << green;
        QTest::newRow("错误") << "错误" << ToastKind::error << red;
        QTest::newRow("失败") << "失败" << ToastKind::error << red;
        QTest::newRow("警告") << "警告" << ToastKind::warning << amber;
        QTest::newRow("通知") << "通知" << ToastKind::info << blue;
        // Only an exact title selects a kind: a longer title, a leading blank or an empty title
        // all fall back to info.
        QTest::newRow("begins with 成功") << "成功了" << ToastKind::info << blue;
        QTest::newRow("blank before 失败") << " 失败" << ToastKind::info << blue;
        QTest::newRow("empty") << "" << ToastKind::info << blue;
    }
    void kindForTitle()
    {
        QFETCH(QString, title);
        QFETCH(ToastKind, kind);
        QFETCH(QColor, color);
        QCOMPARE(Toast::kindForTitle(title), kind);
        // Toast.show draws the message (not the title) in the kind's colour.
        ManualClock clock;
        Clock::install(&clock);
        // Mounting first lets the toast appear on the first attempt instead of waiting for
        // retries.
        host().setMounted(true);
        Toast::show(title, "内容");
        QVERIFY(host().hasToast());
        QCOMPARE(host().message(), QString("内容"));
        QCOMPARE(host().color(), color);
        QCOMPARE(host().icon(), Toast::iconOf(kind));
        // Dismissing before the next row makes every row see only its own toast.
        InAppToast::dismiss();
        Clock::install(nullptr);
    }

    void entryPointsUseTheirKind()
    {
        ManualClock clock;
        Clock::install(&clock);
        host().setMounted(true);
        // Pairs each entry point with the kind it must use; calling through a plain function
        // pointer also fixes each entry point to a single message argument.
        const QList<std::pair<void (*)(const QString &), ToastKind>> entries{
            {&Toast::success, ToastKind::success}, {&Toast::error, ToastKind::error},
            {&Toast::warning, ToastKind::warning}, {&Toast::info, ToastKind::info}};
        QSet<QString> icons;
        for (const auto &[show, kind] : entries) {
            // Each call replaces the previous toast, so the host shows the one just requested.
            show("x");
            QCOMPARE(host().color(), Toast::colorOf(kind));
            QCOMPARE(host().icon(), Toast::iconOf(kind));
            icons << host().icon();
        }
        // Four distinct icons: no two kinds share one.
        QCOMPARE(icons.size(), 4);
        Clock::install(nullptr);
    }

    void durationMs_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("ms");
        // Rows trace 1600 ms plus 45 ms per UTF-16 code unit, capped at 3000: one unit gives 1645,
        // 20 give 2500, 31 give 2995, and 32 would give 3040, so they get 3000.
        QTest::newRow("empty") << "" << 1600;
        QTest::newRow("1 unit") << "好" << 1645;
        QTest::newRow("20 units") << QString(20, 'a') << 2500;
        QTest::newRow("31 units") << QString(31, QChar(0x4E2D)) << 2995;
        QTest::newRow("32 units") << QString(32, 'a') << 3000;
        QTest::newRow("very long") << QString(100000, 'a') << 3000;
        // Ten emoji are ten characters but twenty UTF-16 code units.
        QTest::newRow("surrogate pairs") << QString("😀").repeated(10) << 2500;
        // Four CJK characters plus one emoji of two code units make six units: 1600 + 270.
        QTest::newRow("mixed") << "发送失败😢" << 1600 + 45 * 6;
    }
    void durationMs()
    {
        QFETCH(QString, message);
        QFETCH(int, ms);
        QCOMPARE(Toast::durationMs(message), ms);
    }

    // The overlay mounts some time after the request; attempts run at 0, 50, ..., 950 ms.
    void waitsForTheOverlay_data()
    {
        QTest::addColumn<int>("mountAtMs");
        QTest::addColumn<int>("shownAtMs"); // -1: dropped
        // Row 0 mounts the overlay before the request is made.
        QTest::newRow("mounted already") << 0 << 0;
        // A mount at 30 ms is picked up by the attempt at 50 ms.
        QTest::newRow("before the 2nd attempt") << 30 << 50;
        QTest::newRow("just before an attempt") << 490 << 500;
        // The attempt due at 500 ms runs during clock.advance, before the loop mounts, so it fails
        // and the one at 550 ms succeeds.
        QTest::newRow("at an attempt, after it ran") << 500 << 550;
        QTest::newRow("before the 20th attempt") << 930 << 950;
        // 960 ms comes after the last attempt at 950 ms, so the toast is dropped with one log
        // line.
        QTest::newRow("after the 20th attempt") << 960 << -1;
    }
    void waitsForTheOverlay()
    {
        QFETCH(int, mountAtMs);
        QFETCH(int, shownAtMs);
        ManualClock clock;
        Clock::install(&clock);
        LogCapture log;
        const QString message = "稍后出现";
        if (mountAtMs == 0)
            host().setMounted(true);
        Toast::info(message);
        // 0 when Toast::info showed the toast synchronously, -1 otherwise.
        int shownAt = host().hasToast() ? 0 : -1;
        // The clock moves in 10 ms steps and the mount happens after each step, so an attempt due
        // at that moment has already run; 3000 ms also covers the toast's whole stay.
        for (int t = 10; t <= 3000; t += 10) {
            clock.advance(10);
            if (t == mountAtMs)
                host().setMounted(true);
            if (shownAt < 0 && host().hasToast())
                shownAt = t;
        }
        const QString dropped = "[InAppToast] overlay 重试 20 次仍不可用（ToastHost 就绪=false），降级到 NativeToast: \"" +
                                message + "\"";
        if (shownAtMs < 0) {
            QCOMPARE(shownAt, -1);
            QCOMPARE(log.lines(), QStringList{dropped});
        } else {
            QCOMPARE(shownAt, shownAtMs);
            QVERIFY(log.lines().isEmpty());
            QCOMPARE(host().message(), message);
            // Gone again after its duration, within the 3 s just run.
            QVERIFY(shownAtMs + Toast::durationMs(message) <= 3000);
            QVERIFY(!host().hasToast());
        }
        // Neither a shown nor a dropped toast leaves a retry or removal timer behind.
        QCOMPARE(clock.pendingTimers(), 0);
        Clock::install(nullptr);
    }

    void staysForItsDuration()
    {
        ManualClock clock;
        Clock::install(&clock);
        host().setMounted(true);
        const QString message = "已保存";
        Toast::success(message);
        // The three-unit message lasts 1735 ms: at 1734 ms it is still shown, and the last
        // millisecond removes it.
        clock.advance(Toast::durationMs(message) - 1);
        QVERIFY(host().hasToast());
        clock.advance(1);
        QVERIFY(!host().hasToast());
        Clock::install(nullptr);
    }

    void secondToastReplacesTheFirst()
    {
        ManualClock clock;
        Clock::install(&clock);
        host().setMounted(true);
        const QString first = QString(32, 'a'), second = "第二条"; // 3000 ms and 1735 ms
        Toast::error(first);
        // The first toast is 500 ms into its 3000 ms when the second arrives.
        clock.advance(500);
        Toast::success(second);
        QCOMPARE(host().message(), second);
        QCOMPARE(host().color(), Toast::colorOf(ToastKind::success));
        // The first toast's timer is gone: the second stays its own full duration.
        clock.advance(Toast::durationMs(second) - 1);
        QVERIFY(host().hasToast());
        QCOMPARE(host().message(), second);
        clock.advance(1);
        QVERIFY(!host().hasToast());
        // Running well past 3000 ms after the first request checks that the first toast's old
        // timer never fires against anything.
        clock.advance(5000);
        QVERIFY(!host().hasToast());
        QCOMPARE(clock.pendingTimers(), 0);
        Clock::install(nullptr);
    }

    // A toast still waiting for the overlay must not later replace a newer one.
    void waitingToastDoesNotReplaceANewerOne()
    {
        ManualClock clock;
        Clock::install(&clock);
        LogCapture log;
        // No overlay yet, so this request starts retrying; by 120 ms its attempts at 0, 50 and 100
        // ms have failed.
        Toast::info("早的");
        clock.advance(120);
        host().setMounted(true);
        Toast::info("新的");
        QCOMPARE(host().message(), QString("新的"));
        // 1000 ms covers every remaining retry slot up to 950 ms; the older request neither
        // replaces the shown toast nor logs a drop.
        clock.advance(1000);
        QCOMPARE(host().message(), QString("新的"));
        QVERIFY(log.lines().isEmpty());
        Clock::install(nullptr);
    }

    void dismissRemovesAtOnce()
    {
        ManualClock clock;
        Clock::install(&clock);
        host().setMounted(true);
        Toast::warning("注意");
        InAppToast::dismiss();
        QVERIFY(!host().hasToast());
        // Dismissing also cancels the toast's removal timer.
        QCOMPARE(clock.pendingTimers(), 0);
        InAppToast::dismiss(); // nothing current: no effect
        QVERIFY(!host().hasToast());
        Clock::install(nullptr);
    }
};

QVL_TEST_MAIN(ToastTest)
#include "toast_test.moc"
