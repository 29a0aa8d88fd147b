// Protects window geometry persistence: reading and normalising the stored rectangle, restoring it (a
// rectangle on no display is centred on the display under the cursor), saving it 800 ms after the last
// window event, keeping the normal bounds while maximised, and writing the store to disk on close.
#include "shared/services/registry.h"
#include "core/window_bounds.h"
#include "core/window_state_manager.h"
#include "fake_messenger.h"
#include "shared/services/platform_channel.h"
#include "shared/services/storage_service.h"
#include "shared/utils/clock.h"
#include "shared/utils/log.h"
#include "test_env.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <cmath>
#include <limits>

#include <QCoro/QCoroTask>

using namespace qvl;
using namespace qvl::test;

// Lets std::optional<QString> serve as a QTest column, so rows can tell an absent key from an
// empty text.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// NaN and infinity for the normalize rows, which take numbers rather than texts.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// One run of the client as far as the window is concerned: the fake plug-ins and a storage service over
// the store file in the test's documents folder.
class Run {
public:
    // Routes PlatformChannel through this fake messenger before the storage service starts, and
    // waits for init to finish, so a store file written beforehand with writeStore is what the
    // service starts from.
    explicit Run(const TestEnv &env)
    {
        messenger.installDefaultPlugins();
        PlatformChannel::setMessenger(&messenger);
        auto *s = new StorageService(env.documentsDir(), env.supportDir());
        QCoro::waitFor(s->init());
        // Registering the service lets storage() reach it through StorageService::to().
        Registry::put(s);
    }
    ~Run()
    {
        // Resetting app state here lets a second Run over the same TestEnv start fresh, as
        // maximizedCloseRestoresNormalBoundsThenMaximizes needs; the messenger is detached because
        // it is destroyed along with this object.
        TestEnv::resetAppState();
        PlatformChannel::setMessenger(nullptr);
    }
    StorageService &storage() { return StorageService::to(); }
    // Counts recorded calls to one window_control method; calls holds "channel/method" strings.
    int callCount(const QString &method) const { return int(messenger.calls.count("qvl/window_control/" + method)); }

    // Public so tests can set the cursor, the displays and the window state and inspect calls
    // directly.
    FakeMessenger messenger;
};

// Replaces the store file's whole content; a failed open records a test failure and leaves the
// file unwritten.
void writeStore(const TestEnv &env, const QByteArray &json)
{
    QFile f(env.documentsDir() + "/qvl_store.json");
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(json);
}

// A missing file, or text that is not a JSON object, gives an empty object, so later lookups
// return empty values.
QJsonObject storeOnDisk(const TestEnv &env)
{
    QFile f(env.documentsDir() + "/qvl_store.json");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Counts captured log lines that contain the window-state tag.
int windowStateLines(const LogCapture &log) { return log.count("[WindowState]"); }
} // namespace

class WindowStateTest : public QObject {
    Q_OBJECT

private slots:
    // Tests that build a Run also reset through its destructor; this hook resets before each test,
    // including the ones that build none.
    void init() { TestEnv::resetAppState(); }

    void numberText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // Whole values keep a ".0"; others use the shortest text that reads back exactly, such as
        // 0.1 and the sixteen digits of one third.
        QTest::newRow("whole") << 1280.0 << "1280.0";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("negative whole") << -8.0 << "-8.0";
        QTest::newRow("half") << 1300.5 << "1300.5";
        QTest::newRow("fraction") << 100.25 << "100.25";
        QTest::newRow("shortest form") << 0.1 << "0.1";
        QTest::newRow("one third") << 1.0 / 3 << "0.3333333333333333";
        // 1280 × 1.25 is exactly 1600 in binary floating point, so it prints as a whole number.
        QTest::newRow("scaled pixel") << 1280 * 1.25 << "1600.0";
    }
    void numberText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(WindowBounds::formatNumber(value), text);
        const auto back = WindowBounds::parseNumber(text);
        QVERIFY(back);
        QCOMPARE(*back, value); // exact: the text reads back as the same number
    }

    void tryFrom_data()
    {
        QTest::addColumn<std::optional<QString>>("width");
        QTest::addColumn<std::optional<QString>>("height");
        QTest::addColumn<std::optional<QString>>("x");
        QTest::addColumn<std::optional<QString>>("y");
        QTest::addColumn<qint64>("maximized"); // -1: absent
        QTest::addColumn<bool>("some");
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<bool>("isMaximized");
        using T = std::optional<QString>;
        const T none;
        // Texts as saveNow writes them, with maximized 0.
        QTest::newRow("saved texts") << T("1400.0") << T("900.0") << T("10.0") << T("20.0") << qint64(0) << true
                                     << QRectF(10, 20, 1400, 900) << false;
        // Texts are trimmed and may carry a sign, and an absent maximized flag means not
        // maximised.
        QTest::newRow("blank-padded") << T(" 1300.5 ") << T("\t900\n") << T(" -10 ") << T("+20") << qint64(-1) << true
                                      << QRectF(-10, 20, 1300.5, 900) << false;
        // Exponent notation is accepted in either case, and a flag of 1 is the only value read as
        // maximised (2 is not, see below).
        QTest::newRow("exponent") << T("1.5e3") << T("7E2") << T("0") << T("0") << qint64(1) << true
                                  << QRectF(0, 0, 1500, 700) << true;
        // A size below 1024 × 680 is raised to it while the position stays.
        QTest::newRow("too small") << T("800") << T("500") << T("100") << T("50") << qint64(0) << true
                                   << QRectF(100, 50, 1024, 680) << false;
        // A non-finite size falls back to 1280 × 820 and a non-finite position to 0, each
        // coordinate on its own: in the next row x drops to 0 while y keeps 5.
        QTest::newRow("not finite") << T("NaN") << T("Infinity") << T("-Infinity") << T(" NaN ") << qint64(0) << true
                                    << QRectF(0, 0, 1280, 820) << false;
        QTest::newRow("negative infinity width") << T("-Infinity") << T("+Infinity") << T("Infinity") << T("5")
                                                 << qint64(0) << true << QRectF(0, 5, 1280, 820) << false;
        QTest::newRow("maximized 2 is not 1") << T("1280.0") << T("820.0") << T("0.0") << T("0.0") << qint64(2) << true
                                              << QRectF(0, 0, 1280, 820) << false;
        // If any of the four texts is missing there are no bounds at all, whatever the maximized
        // flag.
        QTest::newRow("width absent") << none << T("820.0") << T("0.0") << T("0.0") << qint64(1) << false << QRectF()
                                      << false;
        QTest::newRow("y absent") << T("1280.0") << T("820.0") << T("0.0") << none << qint64(0) << false << QRectF()
                                  << false;
        // A text that is not wholly one number rejects the bounds: letters, units, commas, doubled
        // signs, empty or blank texts and full-width digits.
        QTest::newRow("not a number") << T("abc") << T("820.0") << T("0.0") << T("0.0") << qint64(0) << false
                                      << QRectF() << false;
        QTest::newRow("empty") << T("1280.0") << T("") << T("0.0") << T("0.0") << qint64(0) << false << QRectF()
                               << false;
        QTest::newRow("blanks only") << T("1280.0") << T("820.0") << T("  ") << T("0.0") << qint64(0) << false
                                     << QRectF() << false;
        QTest::newRow("trailing text") << T("1280px") << T("820.0") << T("0.0") << T("0.0") << qint64(0) << false
                                       << QRectF() << false;
        QTest::newRow("comma") << T("1280,5") << T("820.0") << T("0.0") << T("0.0") << qint64(0) << false << QRectF()
                               << false;
        QTest::newRow("two signs") << T("+-1280") << T("820.0") << T("0.0") << T("0.0") << qint64(0) << false
                                   << QRectF() << false;
        QTest::newRow("full-width digits") << T("１２８０") << T("820.0") << T("0.0") << T("0.0") << qint64(0) << false
                                           << QRectF() << false;
    }
    void tryFrom()
    {
        QFETCH(std::optional<QString>, width);
        QFETCH(std::optional<QString>, height);
        QFETCH(std::optional<QString>, x);
        QFETCH(std::optional<QString>, y);
        QFETCH(qint64, maximized);
        QFETCH(bool, some);
        QFETCH(QRectF, rect);
        QFETCH(bool, isMaximized);
        const auto b = WindowBounds::tryFrom(width, height, x, y,
                                             maximized < 0 ? std::nullopt : std::optional<qint64>(maximized));
        QCOMPARE(b.has_value(), some);
        if (some) {
            QCOMPARE(b->toRect(), rect);
            QCOMPARE(b->maximized, isMaximized);
        }
    }

    void normalize_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<QRectF>("rect");
        // normalize keeps a position however far off it lies; only restore checks it against the
        // displays.
        QTest::newRow("kept") << 1024.0 << 680.0 << -3000.0 << 5000.0 << QRectF(-3000, 5000, 1024, 680);
        // Each dimension below its minimum is raised separately: 1023.9 to 1024 and 0 to 680.
        QTest::newRow("below the minimum") << 1023.9 << 0.0 << 1.5 << 2.5 << QRectF(1.5, 2.5, 1024, 680);
        QTest::newRow("negative size") << -1.0 << -1.0 << 0.0 << 0.0 << QRectF(0, 0, 1024, 680);
        // NaN sizes take the default 1280 × 820 rather than the minimum that negative sizes get.
        QTest::newRow("NaN size") << kNaN << kNaN << 7.0 << 8.0 << QRectF(7, 8, 1280, 820);
        // All four values infinite: default size, position at the origin.
        QTest::newRow("infinite everything") << -kInf << kInf << kInf << -kInf << QRectF(0, 0, 1280, 820);
        QTest::newRow("NaN position") << 2000.0 << 1200.0 << kNaN << kNaN << QRectF(0, 0, 2000, 1200);
    }
    void normalize()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(QRectF, rect);
        // The maximized flag passes through unchanged.
        const WindowBounds b = WindowBounds::normalize(width, height, x, y, true);
        QCOMPARE(b.toRect(), rect);
        QVERIFY(b.maximized);
    }

    void restore_data()
    {
        QTest::addColumn<QByteArray>("store");
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<bool>("restored");
        QTest::addColumn<QRectF>("bounds");
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<QString>("log"); // empty: no line of the window state
        // The fake window starts at (100, 100) 1280 × 720; displays: (0,0 1920×1080) and (1920,0 1280×1024).
        const QRectF untouched(100, 100, 1280, 720);
        // A cursor on the first display, for rows where the saved rectangle is visible anyway.
        const QPoint onFirst(400, 300);
        // With no saved bounds restore returns false and leaves the fake window as it was.
        QTest::newRow("fresh store") << QByteArray("{}") << onFirst << false << untouched << false << "";
        QTest::newRow("width not a number")
            << QByteArray(R"({"win_width":"abc","win_height":"820.0","win_x":"0.0","win_y":"0.0"})") << onFirst
            << false << untouched << false << "";
        QTest::newRow("position missing") << QByteArray(R"({"win_width":"1400.0","win_height":"900.0","win_x":"0.0"})")
                                          << onFirst << false << untouched << false << "";
        // The values must be JSON strings: a numeric 1400 counts as missing.
        QTest::newRow("width of the wrong type")
            << QByteArray(R"({"win_width":1400,"win_height":"900.0","win_x":"0.0","win_y":"0.0"})") << onFirst
            << false << untouched << false << "";
        // Small sizes are raised before they are applied, and the log line prints each number in
        // formatNumber's form.
        QTest::newRow("too small")
            << QByteArray(R"({"win_width":"800","win_height":"500","win_x":"100","win_y":"50","win_maximized":0})")
            << onFirst << true << QRectF(100, 50, 1024, 680) << false
            << "🪟 [WindowState] 已恢复窗口: 1024.0x680.0 @(100.0,50.0) 最大化=false";
        QTest::newRow("not finite")
            << QByteArray(R"({"win_width":"NaN","win_height":"Infinity","win_x":"-Infinity","win_y":" NaN "})")
            << onFirst << true << QRectF(0, 0, 1280, 820) << false
            << "🪟 [WindowState] 已恢复窗口: 1280.0x820.0 @(0.0,0.0) 最大化=false";
        // Both displays together are 3200 × 1080: a larger saved size reads as absent.
        QTest::newRow("as large as all displays")
            << QByteArray(R"({"win_width":"3200.0","win_height":"1080.0","win_x":"0.0","win_y":"0.0"})") << onFirst
            << true << QRectF(0, 0, 3200, 1080) << false
            << "🪟 [WindowState] 已恢复窗口: 3200.0x1080.0 @(0.0,0.0) 最大化=false";
        // 1e308 is wider than the combined 3200, so the bounds are rejected and nothing is
        // applied.
        QTest::newRow("wider than all displays")
            << QByteArray(R"({"win_width":"1e308","win_height":"900.0","win_x":"0.0","win_y":"0.0"})") << onFirst
            << false << untouched << false << "";
        // Half a pixel taller than the combined 1080 is enough to reject the bounds, even with the
        // maximized flag set.
        QTest::newRow("taller than all displays")
            << QByteArray(R"({"win_width":"1400.0","win_height":"1080.5","win_x":"0.0","win_y":"0.0","win_maximized":1})")
            << onFirst << false << untouched << false << "";
        // A fractional width passes through unchanged, and the window ends maximised.
        QTest::newRow("maximized")
            << QByteArray(
                   R"({"win_width":"1400.5","win_height":"900.0","win_x":"30.0","win_y":"40.0","win_maximized":1})")
            << onFirst << true << QRectF(30, 40, 1400.5, 900) << true
            << "🪟 [WindowState] 已恢复窗口: 1400.5x900.0 @(30.0,40.0) 最大化=true";
        QTest::newRow("on the second display")
            << QByteArray(R"({"win_width":"1100.0","win_height":"700.0","win_x":"2000.0","win_y":"100.0"})")
            << onFirst << true << QRectF(2000, 100, 1100, 700) << false
            << "🪟 [WindowState] 已恢复窗口: 1100.0x700.0 @(2000.0,100.0) 最大化=false";
        // The rectangle from (−900, −600) to (200, 100) overlaps the first display's corner, so it
        // is kept as saved.
        QTest::newRow("partly visible")
            << QByteArray(R"({"win_width":"1100.0","win_height":"700.0","win_x":"-900.0","win_y":"-600.0"})")
            << onFirst << true << QRectF(-900, -600, 1100, 700) << false
            << "🪟 [WindowState] 已恢复窗口: 1100.0x700.0 @(-900.0,-600.0) 最大化=false";
        // Centred on the display under the cursor, the second one at (1920, 0) of 1280 × 1024: x =
        // 1920 + (1280 − 1100) / 2 = 2010 and y = (1024 − 700) / 2 = 162.
        QTest::newRow("on no display, cursor on the second")
            << QByteArray(R"({"win_width":"1100.0","win_height":"700.0","win_x":"5000.0","win_y":"5000.0"})")
            << QPoint(2000, 100) << true << QRectF(2010, 162, 1100, 700) << false
            << "🪟 [WindowState] 已恢复窗口: 1100.0x700.0 @(2010.0,162.0) 最大化=false";
        // With the cursor on no display the first display is used: x = (1920 − 1100) / 2 = 410 and
        // y = (1080 − 700) / 2 = 190.
        QTest::newRow("on no display, cursor on none")
            << QByteArray(R"({"win_width":"1100.0","win_height":"700.0","win_x":"-5000.0","win_y":"0.0"})")
            << QPoint(-500, -500) << true << QRectF(410, 190, 1100, 700) << false
            << "🪟 [WindowState] 已恢复窗口: 1100.0x700.0 @(410.0,190.0) 最大化=false";
    }
    void restore()
    {
        QFETCH(QByteArray, store);
        QFETCH(QPoint, cursor);
        QFETCH(bool, restored);
        QFETCH(QRectF, bounds);
        QFETCH(bool, maximized);
        QFETCH(QString, log);
        TestEnv env;
        // The store is written before Run, whose storage service starts from that file.
        writeStore(env, store);
        Run run(env);
        // The cursor is set before restore runs.
        run.messenger.cursor = cursor;
        LogCapture lines;
        QCOMPARE(QCoro::waitFor(WindowStateManager::instance().restore()), restored);
        QCOMPARE(run.messenger.window.bounds, bounds);
        QCOMPARE(run.messenger.window.maximized, maximized);
        if (log.isEmpty()) {
            QCOMPARE(windowStateLines(lines), 0);
            // When nothing is restored, not even a setBounds call is made.
            QCOMPARE(run.callCount("setBounds"), 0);
        } else {
            // Exactly one window-state line is logged, and it equals the expected text.
            QCOMPARE(lines.lines().filter("[WindowState]"), QStringList{log});
        }
        if (maximized) // the normal bounds first, so that un-maximising returns to them
            QVERIFY(run.messenger.calls.indexOf("qvl/window_control/setBounds") <
                    run.messenger.calls.indexOf("qvl/window_control/maximize"));
    }

    // A saved size below the minimum is raised no further than the display's visible area: at 150 % and
    // 200 % on a 1920 × 1080 screen the areas are 1280 × 720 and 960 × 540 logical pixels.
    void restoreRaisesASmallSizeNoFurtherThanTheVisibleArea_data()
    {
        QTest::addColumn<QList<QRectF>>("displays");
        QTest::addColumn<QByteArray>("store");
        QTest::addColumn<QRectF>("bounds");
        // The visible areas of one 1920 × 1080 screen at 150 % and at 200 %.
        const QList<QRectF> at150{QRectF(0, 0, 1280, 720)};
        const QList<QRectF> at200{QRectF(0, 0, 960, 540)};
        // A 200 % screen with a 100 % screen to its right.
        const QList<QRectF> mixed{QRectF(0, 0, 960, 540), QRectF(960, 0, 1920, 1080)};
        // Builds a store whose four texts are plain integers, as QString::arg formats them.
        const auto saved = [](int w, int h, int x, int y) {
            return QStringLiteral("{\"win_width\":\"%1\",\"win_height\":\"%2\",\"win_x\":\"%3\",\"win_y\":\"%4\"}")
                .arg(w)
                .arg(h)
                .arg(x)
                .arg(y)
                .toUtf8();
        };
        // At 150 % the 1024 × 680 minimum fits inside 1280 × 720, so it is used in full.
        QTest::newRow("150 %, saved below the minimum") << at150 << saved(800, 500, 10, 20) << QRectF(10, 20, 1024, 680);
        // At 200 % the minimum would not fit in 960 × 540, so each dimension stops at the area.
        QTest::newRow("200 %, saved below the minimum") << at200 << saved(800, 500, 0, 0) << QRectF(0, 0, 960, 540);
        // Any size below the minimum is raised to the same capped value, and a size equal to the
        // area stays.
        QTest::newRow("200 %, saved smaller than the area") << at200 << saved(700, 400, 5, 5) << QRectF(5, 5, 960, 540);
        QTest::newRow("200 %, saved as large as the area") << at200 << saved(960, 540, 0, 0) << QRectF(0, 0, 960, 540);
        // A window at the origin lies on the small display, so that area caps the size; at x =
        // 1000 in the next row it lies on the large one and gets the full minimum.
        QTest::newRow("mostly on the small display") << mixed << saved(800, 500, 0, 0) << QRectF(0, 0, 960, 540);
        QTest::newRow("mostly on the large display") << mixed << saved(800, 500, 1000, 0) << QRectF(1000, 0, 1024, 680);
    }
    void restoreRaisesASmallSizeNoFurtherThanTheVisibleArea()
    {
        QFETCH(QList<QRectF>, displays);
        QFETCH(QByteArray, store);
        QFETCH(QRectF, bounds);
        TestEnv env;
        writeStore(env, store);
        Run run(env);
        run.messenger.displays = displays;
        // A cursor on the first display in every row.
        run.messenger.cursor = QPoint(100, 100);
        QVERIFY(QCoro::waitFor(WindowStateManager::instance().restore()));
        QCOMPARE(run.messenger.window.bounds, bounds);
    }

    void restoreWithoutDisplayInformationKeepsThePosition()
    {
        TestEnv env;
        writeStore(env, R"({"win_width":"1100.0","win_height":"700.0","win_x":"5000.0","win_y":"5000.0"})");
        Run run(env);
        // With display_info failing, the saved position is applied unchanged, even though it lies
        // off every display in the fake's default layout.
        run.messenger.failChannel("qvl/display_info");
        QVERIFY(QCoro::waitFor(WindowStateManager::instance().restore()));
        QCOMPARE(run.messenger.window.bounds, QRectF(5000, 5000, 1100, 700));
    }

    void restoreWithoutDisplayInformationStillBoundsTheSize()
    {
        TestEnv env;
        // Even without display information the 1e308 width is rejected: restore returns false and
        // sets nothing.
        writeStore(env, R"({"win_width":"1e308","win_height":"700.0","win_x":"0.0","win_y":"0.0"})");
        Run run(env);
        run.messenger.failChannel("qvl/display_info");
        QVERIFY(!QCoro::waitFor(WindowStateManager::instance().restore()));
        QCOMPARE(run.callCount("setBounds"), 0);
    }

    void restoreFailureFallsBack()
    {
        TestEnv env;
        writeStore(env, R"({"win_width":"1100.0","win_height":"700.0","win_x":"0.0","win_y":"0.0"})");
        Run run(env);
        // With window_control failing, restore reports false and logs one warning that defaults
        // are used.
        run.messenger.failChannel("qvl/window_control");
        LogCapture lines;
        QVERIFY(!QCoro::waitFor(WindowStateManager::instance().restore()));
        QCOMPARE(lines.count("⚠️ [WindowState] 恢复窗口状态失败（用默认值）: "), 1);
    }

    void saveNow_data()
    {
        QTest::addColumn<QRectF>("bounds");
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<QStringList>("saved"); // width, height, x, y, maximized
        // Numbers are saved in formatNumber's form and the maximized flag as an integer.
        QTest::newRow("normal") << QRectF(10.5, 20, 1300, 800) << false
                                << QStringList{"1300.0", "800.0", "10.5", "20.0", "0"};
        QTest::newRow("negative position") << QRectF(-1920, -8, 1024, 680) << false
                                           << QStringList{"1024.0", "680.0", "-1920.0", "-8.0", "0"};
        // Maximised: the geometry keeps the last normal bounds.
        QTest::newRow("maximized") << QRectF(0, 0, 1920, 1080) << true
                                   << QStringList{"1400.0", "900.0", "1.0", "2.0", "1"};
    }
    void saveNow()
    {
        QFETCH(QRectF, bounds);
        QFETCH(bool, maximized);
        QFETCH(QStringList, saved);
        TestEnv env;
        // The store starts with normal bounds of 1400 × 900 at (1, 2), which the maximised row
        // expects back unchanged.
        writeStore(env,
                   R"({"win_width":"1400.0","win_height":"900.0","win_x":"1.0","win_y":"2.0","win_maximized":0})");
        Run run(env);
        // The fake window takes the row's state, which saveNow reads through the channel.
        run.messenger.window.bounds = bounds;
        run.messenger.window.maximized = maximized;
        QCoro::waitFor(WindowStateManager::instance().saveNow());
        StorageService &s = run.storage();
        QCOMPARE((QStringList{*s.getString("win_width"), *s.getString("win_height"), *s.getString("win_x"),
                              *s.getString("win_y"), QString::number(*s.getInt("win_maximized"))}),
                 saved);
    }

    void saveFailureIsLogged()
    {
        TestEnv env;
        Run run(env);
        // With window_control failing, the window's state cannot be read.
        run.messenger.failChannel("qvl/window_control");
        LogCapture lines;
        QCoro::waitFor(WindowStateManager::instance().saveNow());
        QCOMPARE(lines.count("⚠️ [WindowState] 保存窗口状态失败: "), 1);
        // The failed save leaves win_width absent from the fresh store.
        QVERIFY(!run.storage().getString("win_width"));
    }

    void eventsSaveOnce800msAfterTheLast()
    {
        TestEnv env;
        Run run(env);
        ManualClock clock;
        Clock::install(&clock);
        WindowStateManager &m = WindowStateManager::instance();
        // Subscribes to window events on the window_control channel, as the listener count in the
        // next test shows.
        m.attach();
        const QStringList events{"resized", "moved", "maximize", "unmaximize"};
        // Ten events 100 ms apart cycle through the four kinds that schedule a save; each restarts
        // the 800 ms wait, so only the last one, at 900 ms, counts.
        for (int i = 0; i < 10; ++i) {
            run.messenger.window.bounds = QRectF(10 * i, 5 * i, 1100 + i, 700 + i);
            run.messenger.windowEvent(events[i % events.size()]);
            clock.advance(100);
        }
        // 100 ms have passed since the last event.
        clock.advance(699);
        // Pending events are processed so that a save started too early would already have made
        // its calls.
        QCoreApplication::processEvents();
        // At 1699 ms, 799 ms after the last event, the window has not been read yet.
        QCOMPARE(run.callCount("isMaximized") + run.callCount("getBounds"), 0);
        QVERIFY(m.savePending());
        // The 800th millisecond fires the save.
        clock.advance(1);
        QVERIFY(!m.savePending());
        // The save completes asynchronously, so the stored value is polled for.
        QVERIFY(waitFor([&] { return run.storage().getString("win_width").has_value(); }));
        // One read of each kind: the ten events produce a single save.
        QCOMPARE(run.callCount("isMaximized"), 1);
        QCOMPARE(run.callCount("getBounds"), 1);
        // Values from the last event, i = 9: width 1100 + 9 and x = 10 × 9.
        QCOMPARE(*run.storage().getString("win_width"), QString("1109.0"));
        QCOMPARE(*run.storage().getString("win_x"), QString("90.0"));
        // Nothing further is pending.
        QCOMPARE(clock.pendingTimers(), 0);
        Clock::install(nullptr);
    }

    void eventsOfOtherKindsAndRepeatedAttachDoNotSave()
    {
        TestEnv env;
        Run run(env);
        ManualClock clock;
        Clock::install(&clock);
        WindowStateManager &m = WindowStateManager::instance();
        m.attach();
        // Attaching twice still registers one listener.
        m.attach();
        QCOMPARE(run.messenger.listenerCount("qvl/window_control"), 1);
        run.messenger.windowEvent("resize"); // a resize in progress: only its end counts
        // Only resized, moved, maximize and unmaximize schedule a save; move and focus do not.
        run.messenger.windowEvent("move");
        run.messenger.windowEvent("focus");
        QVERIFY(!m.savePending());
        Clock::install(nullptr);
    }

    void attachWithoutWindowControlIsLogged()
    {
        TestEnv env;
        // Without a messenger attach cannot register its listener.
        PlatformChannel::setMessenger(nullptr);
        LogCapture lines;
        WindowStateManager::instance().attach();
        QVERIFY(!WindowStateManager::instance().attached());
        QCOMPARE(lines.count("⚠️ [WindowState] 注册窗口监听失败: "), 1);
    }

    // Closing writes the store file before the event returns: the host destroys the window at once.
    void closeWritesTheFileAtOnce_data()
    {
        QTest::addColumn<bool>("maximized");
        QTest::newRow("normal") << false;
        QTest::newRow("maximized") << true;
    }
    void closeWritesTheFileAtOnce()
    {
        QFETCH(bool, maximized);
        TestEnv env;
        Run run(env);
        ManualClock clock;
        Clock::install(&clock);
        WindowStateManager &m = WindowStateManager::instance();
        m.attach();
        // The last normal bounds, saved by a debounced save.
        run.messenger.window.bounds = QRectF(50, 60, 1400, 900);
        run.messenger.windowEvent("resized");
        // The debounced save runs at 800 ms, and flushNow then puts those normal bounds on disk
        // before the second change.
        clock.advance(800);
        QVERIFY(waitFor([&] { return run.storage().getString("win_width").has_value(); }));
        run.storage().flushNow();
        // The maximised row makes the window report the full screen; the normal row gives it a new
        // normal rectangle.
        if (maximized) {
            run.messenger.window.maximized = true;
            run.messenger.window.bounds = QRectF(0, 0, 1920, 1080);
            run.messenger.windowEvent("maximize");
        } else {
            run.messenger.window.bounds = QRectF(70, 80, 1500, 950);
            run.messenger.windowEvent("moved");
        }
        // The change schedules a debounced save, which has not run because the clock is not
        // advanced.
        QVERIFY(m.savePending());
        run.messenger.windowEvent("close");
        // Close clears the pending save and the file is read straight after, with no clock advance
        // or event processing in between.
        QVERIFY(!m.savePending());
        const QJsonObject disk = storeOnDisk(env);
        if (maximized) {
            // When maximised the file keeps the earlier normal bounds with the flag set, not the
            // full-screen rectangle.
            QCOMPARE(disk.value("win_width").toString(), QString("1400.0"));
            QCOMPARE(disk.value("win_x").toString(), QString("50.0"));
            QCOMPARE(disk.value("win_maximized").toInt(), 1);
        } else {
            QCOMPARE(disk.value("win_width").toString(), QString("1500.0"));
            QCOMPARE(disk.value("win_height").toString(), QString("950.0"));
            QCOMPARE(disk.value("win_x").toString(), QString("70.0"));
            QCOMPARE(disk.value("win_y").toString(), QString("80.0"));
            QCOMPARE(disk.value("win_maximized").toInt(), 0);
        }
        Clock::install(nullptr);
    }

    // The next start sets the last normal bounds, then maximises.
    void maximizedCloseRestoresNormalBoundsThenMaximizes()
    {
        TestEnv env;
        {
            // The first run saves normal bounds, then closes while maximised; leaving this scope
            // destroys it before the next run starts.
            Run run(env);
            WindowStateManager::instance().attach();
            run.messenger.window.bounds = QRectF(50, 60, 1400, 900);
            QCoro::waitFor(WindowStateManager::instance().saveNow());
            run.messenger.window.maximized = true;
            run.messenger.window.bounds = QRectF(0, 0, 1920, 1080);
            run.messenger.windowEvent("close");
        }
        // A new Run over the same documents folder starts from what the close wrote.
        Run next(env);
        QVERIFY(QCoro::waitFor(WindowStateManager::instance().restore()));
        QCOMPARE(next.messenger.window.bounds, QRectF(50, 60, 1400, 900));
        QVERIFY(next.messenger.window.maximized);
        // The recorded call order shows the normal rectangle was applied before maximising.
        QVERIFY(next.messenger.calls.indexOf("qvl/window_control/setBounds") <
                next.messenger.calls.indexOf("qvl/window_control/maximize"));
    }
};

QVL_TEST_MAIN(WindowStateTest)
#include "window_state_test.moc"
