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
    _pollTimer.setCallback([this] { check(); });
    _countdownTimer.setCallback([this] { tick(); });
}

QrLoginController::~QrLoginController() { endAttempt(); }

QString QrLoginController::remainTextFor(int s)
{
    if (s < 1)
        return {};
    return QString::number(s / 60) + QLatin1Char(':') + QStringLiteral("%1").arg(s % 60, 2, 10, QLatin1Char('0'));
}

// The first code is asked for once the sign-in page is on screen: the first secure connection is slow
// to set up and would hold the page back. The page shows "loading" meanwhile.
void QrLoginController::onInit()
{
    setQrLoginInProgress(true);
    FirstFrame::after(this, [this] { renew(); });
}

void QrLoginController::set(QString &field, const QString &value)
{
    if (field != value) {
        field = value;
        emit changed();
    }
}

void QrLoginController::endAttempt()
{
    _pollTimer.stop();
    _countdownTimer.stop();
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
    _errorText.clear();
    _qrContent.clear();
    _status = QString::fromUtf8("LOADING");
    _secondsLeft = 0;
    _qrId.clear();
    const quint64 attempt = ++_attempt;
    _attemptLive = true;
    setQrLoginInProgress(true);
    emit changed();

    const auto session = co_await QrLoginService::create();
    if (!self || attempt != _attempt)
        co_return; // gone, or a newer attempt started meanwhile
    if (!session) {
        _attemptLive = false;
        setQrLoginInProgress(false);
        _status = QString::fromUtf8("FAILED");
        _errorText = QString::fromUtf8("无法获取二维码，请检查网络后重试");
        emit changed();
        co_return;
    }
    _qrId = session->qrId;
    _qrContent = session->qrContent;
    _status = QString::fromUtf8("WAITING");
    _secondsLeft = int(qBound<qint64>(0, session->expireSeconds, qint64(24 * 3600)));
    emit changed();
    _countdownTimer.start(1000, true);
    _pollTimer.start(2000, true);
    check();
}

void QrLoginController::tick()
{
    if (_secondsLeft > 0)
        --_secondsLeft;
    if (_secondsLeft < 1 && _status != QLatin1String("CONFIRMED")) {
        _status = QStringLiteral("EXPIRED");
        endAttempt();
    }
    emit changed();
}

QCoro::Task<void> QrLoginController::check()
{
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
    _polling = false;
    if (!state)
        co_return;
    const QString s = state->status;
    if (s == QLatin1String("WAITING")) {
        if (_status == QLatin1String("LOADING"))
            set(_status, s);
    } else if (s == QLatin1String("SCANNED")) {
        set(_status, s);
    } else if (s == QLatin1String("REJECTED") || s == QLatin1String("EXPIRED")) {
        endAttempt();
        set(_status, s);
    } else if (s == QLatin1String("CONFIRMED") && !state->hasToken()) {
        endAttempt();
        _status = QString::fromUtf8("EXPIRED");
        _errorText = QString::fromUtf8("登录凭证获取失败，请重新扫码");
        _diagnostic = QString::fromUtf8("status=CONFIRMED 但 token 为空");
        emit changed();
    } else if (s == QLatin1String("CONFIRMED")) {
        co_await confirm(state->token);
    } else {
        set(_diagnostic, QString::fromUtf8("未知状态: ") + s);
        Log::line(QString::fromUtf8("[QrLogin] 未知状态: ") + s);
    }
}

QCoro::Task<void> QrLoginController::confirm(QString token)
{
    if (_confirmed)
        co_return;
    QPointer<QrLoginController> self(this);
    _confirmed = true;
    _pollTimer.stop();
    _countdownTimer.stop();
    _status = QString::fromUtf8("CONFIRMED");
    _diagnostic = QString::fromUtf8("status=CONFIRMED, token 长度=") + QString::number(token.size());
    emit changed();
    try {
        co_await StorageService::to().saveToken(token);
        if (!self)
            co_return;
        _diagnostic += QString::fromUtf8(" → 已保存 token");
        emit changed();
        co_await SessionBootstrap::afterLoginQuick();
        if (!self)
            co_return;
        _diagnostic += QString::fromUtf8(" → 收尾完成，正在进入主界面");
        _attemptLive = false;
        setQrLoginInProgress(false);
        emit changed();
        Navigator::instance().replaceAll(QString::fromUtf8("/")); // deletes this controller with the route
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        setQrLoginInProgress(false);
        _attemptLive = false;
        _errorText = QString::fromUtf8("登录后初始化失败：") + QString::fromUtf8(e.what());
        _diagnostic += QString::fromUtf8(" → 收尾异常");
        _status = QString::fromUtf8("FAILED");
        _confirmed = false;
        emit changed();
    }
}

} // namespace qvl
