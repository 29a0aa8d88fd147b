/*
 * Gives each test process a hermetic footing in two steps. prepareProcess() fixes the environment
 * variables that must be set before the Qt application object exists. Each TestEnv then points
 * HOME and the XDG folders into its own temporary directory. The constructor and destructor both
 * call resetAppState(), so process-wide singletons start and end each test clean. waitFor() pumps
 * the event loop, including deferred deletions, until a predicate holds or a real-time deadline
 * passes.
 */
#include "test_env.h"

#include "app/shell_tabs.h"
#include "core/error_reporting.h"
#include "core/navigator.h"
#include "shared/utils/app_version.h"
#include "core/session_bootstrap.h"
#include "features/auth/qr_login_controller.h"
#include "shared/services/registry.h"
#include "core/window_state_manager.h"
#include "shared/services/platform_channel.h"
#include "shared/services/session_kick_handler.h"
#include "shared/services/toast.h"
#include "shared/utils/clock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QtGlobal>
#include <ctime>

namespace qvl::test {

void TestEnv::prepareProcess()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    // An empty platform theme keeps the host desktop's theme out of the test.
    qputenv("QT_QPA_PLATFORMTHEME", "");
    // A TZ already set by the caller wins; otherwise the zone is pinned.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", "Asia/Shanghai");
    // tzset makes the C library's local-time functions pick up TZ now rather than at some later
    // call.
    tzset();
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
}

TestEnv::TestEnv()
{
    const QString h = _dir.path();
    // HOME is set before any directory is created, so everything below lands in the temporary
    // folder.
    qputenv("HOME", h.toUtf8());
    qputenv("XDG_DATA_HOME", (h + "/.local/share").toUtf8());
    qputenv("XDG_CONFIG_HOME", (h + "/.config").toUtf8());
    qputenv("XDG_CACHE_HOME", (h + "/.cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (h + "/runtime").toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (h + "/Documents").toUtf8());
    QDir().mkpath(h + "/runtime");
    // The runtime folder gets owner-only access, the mode the XDG base directory spec requires for
    // XDG_RUNTIME_DIR.
    QFile::setPermissions(h + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir().mkpath(documentsDir());
    QDir().mkpath(supportDir());
    // Clears state left by an earlier test in the same process before this one begins.
    resetAppState();
}

TestEnv::~TestEnv() { resetAppState(); }

QString TestEnv::documentsDir() const { return _dir.path() + "/Documents"; }

// Sits under the XDG_DATA_HOME set in the constructor, so it stays inside the temporary directory.
QString TestEnv::supportDir() const { return _dir.path() + "/.local/share/com.kesh/qvl_windows"; }

bool TestEnv::writeSessionToken(const QByteArray &token) const
{
    // Creates the folder again in case a test removed it after construction.
    QDir().mkpath(supportDir());
    QFile file(supportDir() + "/session.token");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as failure. The file is closed before its permissions are narrowed to
    // owner read and write.
    const bool written = file.write(token) == token.size();
    file.close();
    return written && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void TestEnv::resetAppState()
{
    Registry::reset();
    Navigator::instance().resetForTests();
    InAppToast::resetForTests();
    ErrorReporting::resetForTests();
    WindowStateManager::instance().resetForTests();
    SessionKickHandler::instance().resetForTests();
    SessionEvents::instance().resetForTests();
    QrLoginController::setQrLoginInProgress(false);
    AppVersion::resetForTests();
    Clock::install(nullptr);
}

bool waitFor(const std::function<bool()> &pred, int timeoutMs)
{
    // The deadline counts real time, whatever clock a test has installed.
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        // On expiry the predicate is checked once more, so a condition met during the last round
        // of events still counts.
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents alone may leave deleteLater objects alive outside a running event loop;
        // this destroys them while waiting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A short sleep between rounds avoids spinning the CPU at full speed.
        QThread::msleep(2);
    }
    return true;
}

} // namespace qvl::test
