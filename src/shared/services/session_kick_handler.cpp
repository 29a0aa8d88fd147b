/*
 * Turns a forced logout into one notice and a return to the sign-in page. onKicked drops kicks
 * while the sign-in page shows or within about three seconds of the last one. It clears the stored
 * session, then passes the notice to showNotice and asks SessionState for the sign-in page. The
 * notice waits for the overlay view to report itself mounted, polling through _retryTimer. If the
 * overlay never appears, it falls back to a toast. The QML properties read only _showing, _title
 * and _message, which change together under a single noticeChanged.
 */
#include "session_kick_handler.h"

#include "shared/services/session_state.h"

#include "shared/services/storage_service.h"
#include "shared/services/toast.h"
#include "shared/utils/log.h"

#include <QJSEngine>

namespace qvl {

namespace {
const QString kTag = QStringLiteral("🚪 [SessionKick] ");
// Log placeholder used when the server sent no text.
QString orEmpty(const std::optional<QString> &t) { return t ? *t : QStringLiteral("(空)"); }
} // namespace

KickReason KickReasons::fromServerToken(const std::optional<QString> &token)
{
    if (!token)
        return KickReason::unknown;
    const QString t = token->trimmed();
    if (t == QLatin1String("device_conflict"))
        return KickReason::deviceConflict;
    if (t == QLatin1String("token_expired"))
        return KickReason::tokenExpired;
    if (t == QLatin1String("forced"))
        return KickReason::forced;
    return KickReason::unknown;
}

QString KickReasons::name(KickReason r)
{
    switch (r) {
    case KickReason::deviceConflict: return QStringLiteral("deviceConflict");
    case KickReason::tokenExpired: return QStringLiteral("tokenExpired");
    case KickReason::forced: return QStringLiteral("forced");
    case KickReason::unknown: break;
    }
    return QStringLiteral("unknown");
}

// forced and unknown share the generic title; only the first two reasons have their own.
QString KickReasons::title(KickReason r)
{
    switch (r) {
    case KickReason::deviceConflict: return QStringLiteral("账号已在其他设备登录");
    case KickReason::tokenExpired: return QStringLiteral("登录已失效");
    case KickReason::forced:
    case KickReason::unknown: break;
    }
    return QStringLiteral("下线通知");
}

QString KickReasons::defaultText(KickReason r)
{
    switch (r) {
    case KickReason::deviceConflict:
        return QStringLiteral("你的账号已在另一台设备登录，当前设备已被迫下线。如非本人操作，请及时修改密码。");
    case KickReason::tokenExpired: return QStringLiteral("登录状态已失效，请重新登录。");
    case KickReason::forced: return QStringLiteral("你的账号已被限制使用，如有疑问请联系客服。");
    case KickReason::unknown: break;
    }
    return QStringLiteral("你的账号已下线，请重新登录。");
}

// Counts as displayable only if at least one character falls in the 0x4E00–0x9FA5 range. For
// example, "session expired" holds none, so the reason's default text is shown instead.
bool KickNotice::isDisplayable(const QString &text)
{
    const QString t = text.trimmed();
    for (QChar c : t)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5)
            return true;
    return false;
}

QString KickNotice::message() const
{
    if (text && isDisplayable(*text))
        return text->trimmed();
    return KickReasons::defaultText(reason);
}

SessionKickHandler::SessionKickHandler(QObject *parent) : QObject(parent)
{
    // A no-op callback, so the timer has something to run before attemptShow installs a real one.
    _retryTimer.setCallback([] {});
}

SessionKickHandler &SessionKickHandler::instance()
{
    static SessionKickHandler *h = new SessionKickHandler; // lives for the process
    return *h;
}

SessionKickHandler *SessionKickHandler::create(QQmlEngine *, QJSEngine *)
{
    // C++ ownership keeps the QML engine from deleting the process-lived singleton it is handed.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

// Only FORCE_LOGOUT frames are filtered; any other type is always handled.
bool SessionKickHandler::shouldIgnoreKick(bool onLoginRoute, bool qrSignInInProgress, const QString &type)
{
    if (type != QLatin1String("FORCE_LOGOUT"))
        return false;
    return qrSignInInProgress || onLoginRoute;
}

void SessionKickHandler::onKicked(const std::optional<QString> &text, KickReason reason)
{
    try {
        // Once the sign-in page is the route, a further kick would only repeat the notice.
        if (SessionState::instance().signInPageShown()) {
            Log::line(kTag + QStringLiteral("当前已在登录页，跳过重复提示（reason=") + KickReasons::name(reason) +
                      QStringLiteral("，服务端文案=") + orEmpty(text) + QStringLiteral("）"));
            return;
        }
        // Monotonic, so a clock set back cannot open or close the window.
        const qint64 now = Clock::current().monotonicMs();
        // Whole seconds, truncated. With the last kick at 10000 ms, a kick at 12999 gives 2 and is
        // skipped, while one at 13000 gives 3 and is handled.
        if (_lastKickAtMs && (now - *_lastKickAtMs) / 1000 <= 2) {
            Log::line(kTag + QStringLiteral("短时间内已处理过下线，跳过重复触发"));
            return;
        }
        // Stamped before any side effect, so even if the steps below fail, this kick still opens
        // the window.
        _lastKickAtMs = now;

        const KickNotice notice(reason, text);
        Log::line(kTag + QStringLiteral("账号被强制下线: reason=") + KickReasons::name(reason) +
                  QStringLiteral(" 服务端文案=") + orEmpty(text) + QStringLiteral(" → 展示「") + notice.message() +
                  QStringLiteral("」"));
        try {
            StorageService::to().clearAuth(); // completes at once; not awaited
        } catch (const std::exception &e) {
            // A failure to clear is logged, and the notice and navigation still follow.
            Log::line(kTag + QStringLiteral("清本地鉴权态失败（继续走提示 + 跳登录）: ") + QString::fromUtf8(e.what()));
        }
        // SessionState routes to the sign-in page before returning, so later kicks stop at the
        // first check.
        showNotice(notice);
        SessionState::instance().requestSignInPage();
    } catch (const std::exception &e) {
        Log::line(kTag + QStringLiteral("处理下线失败: ") + QString::fromUtf8(e.what()));
    }
}

void SessionKickHandler::showNotice(const KickNotice &notice)
{
    // A retry still pending for an earlier notice is cancelled.
    _retryTimer.stop();
    // While a notice is visible, it stays, and the new one is dropped.
    if (_showing)
        return;
    _pendingTitle = notice.title();
    _pendingMessage = notice.message();
    attemptShow(1);
}

// Retries every 100 ms from tries 1 to 49, about 4.9 s in all. At try 50 with no overlay it gives
// up and shows a toast.
void SessionKickHandler::attemptShow(int tries)
{
    if (_showing)
        return;
    if (_overlayMounted) {
        _showing = true;
        // The pending text is copied only once the notice can show, so title, message and
        // visibility change together.
        _title = _pendingTitle;
        _message = _pendingMessage;
        emit noticeChanged();
        return;
    }
    if (tries < 50) {
        _retryTimer.setCallback([this, tries] { attemptShow(tries + 1); });
        _retryTimer.start(100);
        return;
    }
    Log::line(kTag + QStringLiteral("overlay 不可用，PC 下线提示降级为常驻 Toast"));
    Toast::show(_pendingTitle, _pendingMessage);
}

void SessionKickHandler::dismissNotice()
{
    // Stopping the retry keeps a pending attempt from reopening a notice the user has closed.
    _retryTimer.stop();
    const bool had = _showing;
    _showing = false;
    // noticeChanged fires only when a notice was actually hidden.
    if (had)
        emit noticeChanged();
}

// Emits nothing; a pending retry sees the change on its next tick.
void SessionKickHandler::setOverlayMounted(bool mounted) { _overlayMounted = mounted; }

void SessionKickHandler::resetForTests()
{
    _retryTimer.stop();
    // Forgetting the last kick lets the next test's kick pass the window check.
    _lastKickAtMs.reset();
    dismissNotice();
}

} // namespace qvl
