/*
 * Drives the QR-code sign-in. Each renew starts a numbered attempt: it clears state, asks
 * QrLoginService for a code, then runs a one-second countdown timer and a two-second poll timer.
 * check polls the code's status and moves the page through Waiting, Scanned, Expired or Rejected.
 * A Confirmed status with a token goes to confirm, which saves the token, runs the post-login
 * setup and replaces the route. The attempt counter, _attemptLive and _polling keep late answers
 * from an earlier or ended attempt from changing state. QPointer checks after each await cover the
 * controller being deleted with its route.
 */
#include "qr_login_controller.h"

#include "core/first_frame.h"
#include "core/navigator.h"
#include "core/session_bootstrap.h"
#include "shared/api/qr_login_service.h"
#include "shared/services/storage_service.h"
#include "shared/utils/log.h"

#include <QPointer>

namespace qvl {

QrLoginController::QrLoginController(QObject *parent) : QObject(parent)
{
    // Both timers call back into this object. The destructor's endAttempt stops them.
    _pollTimer.setCallback([this] { check(); });
    _countdownTimer.setCallback([this] { tick(); });
}

QrLoginController::~QrLoginController() { endAttempt(); }

QString QrLoginController::remainTextFor(int s)
{
    // Seconds below 1 give empty text, and 125 gives "2:05".
    if (s < 1)
        return {};
    return QString::number(s / 60) + QLatin1Char(':') + QStringLiteral("%1").arg(s % 60, 2, 10, QLatin1Char('0'));
}

// The first code is asked for once the sign-in page is on screen: the first secure connection is slow
// to set up and would hold the page back. The page shows "loading" meanwhile.
void QrLoginController::onInit()
{
    // The attempt counts as in progress from now, so the page shows loading before the first code
    // request starts.
    setQrLoginInProgress(true);
    FirstFrame::after(this, [this] { renew(); });
}

QString QrLoginController::statusName(Status status)
{
    switch (status) {
    case Loading: return QStringLiteral("LOADING");
    case Waiting: return QStringLiteral("WAITING");
    case Scanned: return QStringLiteral("SCANNED");
    case Confirmed: return QStringLiteral("CONFIRMED");
    case Expired: return QStringLiteral("EXPIRED");
    case Rejected: return QStringLiteral("REJECTED");
    case Failed: return QStringLiteral("FAILED");
    }
    // Reached only for a value outside the enum.
    return {};
}

std::optional<QrLoginController::Status> QrLoginController::statusFromName(const QString &name)
{
    // Server status names are matched exactly. An unknown name gives none and falls to the
    // diagnostic branch of check.
    for (Status s : {Loading, Waiting, Scanned, Confirmed, Expired, Rejected, Failed})
        if (name == statusName(s))
            return s;
    return std::nullopt;
}

void QrLoginController::setStatus(Status status)
{
    if (_status != status) {
        _status = status;
        emit statusChanged();
    }
}

void QrLoginController::setQrContent(const QString &text)
{
    if (_qrContent != text) {
        _qrContent = text;
        emit qrContentChanged();
    }
}

void QrLoginController::setErrorText(const QString &text)
{
    if (_errorText != text) {
        _errorText = text;
        emit errorTextChanged();
    }
}

void QrLoginController::setSecondsLeft(int seconds)
{
    if (_secondsLeft != seconds) {
        _secondsLeft = seconds;
        emit secondsLeftChanged();
    }
}

void QrLoginController::setDiagnostic(const QString &text)
{
    if (_diagnostic != text) {
        _diagnostic = text;
        emit diagnosticChanged();
    }
}

void QrLoginController::endAttempt()
{
    _pollTimer.stop();
    _countdownTimer.stop();
    // With _attemptLive false, check ignores any poll answer still on its way.
    _attemptLive = false;
    setQrLoginInProgress(false);
}

void QrLoginController::renew() { runRenew(); }

QCoro::Task<void> QrLoginController::runRenew()
{
    QPointer<QrLoginController> self(this);
    _pollTimer.stop();
    _countdownTimer.stop();
    _confirmed = false;
    _polling = false;
    setErrorText({});
    setQrContent({});
    setStatus(Loading);
    setSecondsLeft(0);
    _qrId.clear();
    // The counter is raised before the await, so a create answer for an older renew compares
    // unequal and is dropped.
    const quint64 attempt = ++_attempt;
    _attemptLive = true;
    setQrLoginInProgress(true);

    const auto session = co_await QrLoginService::create();
    if (!self || attempt != _attempt)
        co_return; // gone, or a newer attempt started meanwhile
    if (!session) {
        _attemptLive = false;
        setQrLoginInProgress(false);
        setErrorText(QString::fromUtf8("无法获取二维码，请检查网络后重试"));
        setStatus(Failed);
        co_return;
    }
    _qrId = session->qrId;
    setQrContent(session->qrContent);
    // The server's expiry is held between 0 and one day. A value of 300 shows as 5:00.
    setSecondsLeft(int(qBound<qint64>(0, session->expireSeconds, qint64(24 * 3600))));
    setStatus(Waiting);
    _countdownTimer.start(1000, true);
    _pollTimer.start(2000, true);
    // The first poll runs now, without waiting for the poll timer.
    check();
}

void QrLoginController::tick()
{
    if (_secondsLeft > 0)
        setSecondsLeft(_secondsLeft - 1);
    // At zero the attempt ends as Expired unless confirm has already set Confirmed. confirm also
    // stops this timer.
    if (_secondsLeft < 1 && _status != Confirmed) {
        endAttempt();
        setStatus(Expired);
    }
}

QCoro::Task<void> QrLoginController::check()
{
    // _polling keeps one poll in flight at a time. After confirm, without a code, or once the
    // attempt has ended, a tick does nothing.
    if (_polling || _confirmed || _qrId.isEmpty() || !_attemptLive)
        co_return;
    QPointer<QrLoginController> self(this);
    const quint64 attempt = _attempt;
    _polling = true;
    const auto state = co_await QrLoginService::poll(_qrId);
    if (!self)
        co_return;
    if (attempt != _attempt || !_attemptLive) {
        // An answer for an attempt that was renewed or has ended.
        if (attempt == _attempt)
            _polling = false;
        co_return;
    }
    // An empty state, from a failed poll, is ignored, and the next timer tick polls again.
    _polling = false;
    if (!state)
        co_return;
    const QString s = state->status;
    const std::optional<Status> named = statusFromName(s);
    // Waiting only moves the page off Loading; it never takes a Scanned page back.
    if (named == Waiting) {
        if (_status == Loading)
            setStatus(Waiting);
    } else if (named == Scanned) {
        setStatus(Scanned);
    } else if (named == Rejected || named == Expired) {
        endAttempt();
        setStatus(*named);
    } else if (named == Confirmed && !state->hasToken()) {
        endAttempt();
        setErrorText(QString::fromUtf8("登录凭证获取失败，请重新扫码"));
        setDiagnostic(QString::fromUtf8("status=CONFIRMED 但 token 为空"));
        setStatus(Expired);
    } else if (named == Confirmed) {
        // Awaited with _polling already false. confirm's _confirmed flag makes later ticks return
        // at once.
        co_await confirm(state->token);
    } else {
        setDiagnostic(QString::fromUtf8("未知状态: ") + s);
        Log::line(QString::fromUtf8("[QrLogin] 未知状态: ") + s);
    }
}

QCoro::Task<void> QrLoginController::confirm(QString token)
{
    // A second Confirmed answer does nothing.
    if (_confirmed)
        co_return;
    QPointer<QrLoginController> self(this);
    // Set before the first await, so polls during the token save return early.
    _confirmed = true;
    _pollTimer.stop();
    _countdownTimer.stop();
    setDiagnostic(QString::fromUtf8("status=CONFIRMED, token 长度=") + QString::number(token.size()));
    setStatus(Confirmed);
    try {
        co_await StorageService::to().saveToken(token);
        if (!self)
            co_return;
        setDiagnostic(_diagnostic + QString::fromUtf8(" → 已保存 token"));
        co_await SessionBootstrap::afterLoginQuick();
        if (!self)
            co_return;
        setDiagnostic(_diagnostic + QString::fromUtf8(" → 收尾完成，正在进入主界面"));
        // The attempt ends before navigating, since replaceAll deletes this controller.
        _attemptLive = false;
        setQrLoginInProgress(false);
        Navigator::instance().replaceAll(QString::fromUtf8("/")); // deletes this controller with the route
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        setQrLoginInProgress(false);
        _attemptLive = false;
        // _confirmed is cleared and the attempt has ended, so the page shows Failed and a renew
        // starts over cleanly.
        _confirmed = false;
        setErrorText(QString::fromUtf8("登录后初始化失败：") + QString::fromUtf8(e.what()));
        setDiagnostic(_diagnostic + QString::fromUtf8(" → 收尾异常"));
        setStatus(Failed);
    }
}

} // namespace qvl
