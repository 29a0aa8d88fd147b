// Hermetic test surroundings: a temporary HOME with the XDG folders inside it, a pinned time zone, Qt
// offscreen with the Basic style and software rendering, and a way back to a clean application state.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>

namespace qvl::test {

class TestEnv {
public:
    TestEnv();
    ~TestEnv();
    QString home() const { return _dir.path(); }
    QString documentsDir() const;
    QString supportDir() const;
    // A stored session, as a signed-in user leaves it: the token file in the support folder.
    bool writeSessionToken(const QByteArray &token = "token-1") const;

    // Deletes every registry entry and resets the module's process-wide state (route, toasts, hooks,
    // window listener, clock).
    static void resetAppState();

    // Sets the variables Qt reads before the application object exists (call from main()).
    static void prepareProcess();

private:
    QTemporaryDir _dir;
};

// Processes events until pred() holds or timeoutMs of real time passes; returns pred(). The limit is generous:
// it returns as soon as pred() holds, and a loaded machine can take seconds to serve one loopback request.
constexpr int kWaitMs = 20000;
bool waitFor(const std::function<bool()> &pred, int timeoutMs = kWaitMs);

} // namespace qvl::test

// A QtTest main with a GUI application object and the hermetic environment.
#define QVL_TEST_MAIN(TestClass)                                                                                   \
    int main(int argc, char **argv)                                                                                \
    {                                                                                                              \
        qvl::test::TestEnv::prepareProcess();                                                                      \
        QGuiApplication app(argc, argv);                                                                           \
        TestClass tc;                                                                                              \
        return QTest::qExec(&tc, argc, argv);                                                                      \
    }
