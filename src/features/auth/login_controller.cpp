/*
 * Runs the sign-in by phone and code. The page binds phone, code and agreed and reads canSendCode
 * and canLogin, which actionsChanged refreshes after every field change. runSendCode asks
 * UserService for a code and starts a 60-second countdown on success. runLogin trades phone and
 * code for a session, runs the quick post-login setup and replaces the route stack with "/". Both
 * check a QPointer after each await, because the controller can be deleted with its route
 * meanwhile.
 */
#include "login_controller.h"

#include "core/navigator.h"
#include "core/session_bootstrap.h"
#include "shared/api/user_service.h"
#include "shared/services/toast.h"

#include <QPointer>
#include <QRegularExpression>

namespace qvl {

LoginController::LoginController(QObject *parent) : QObject(parent)
{
    // Ticks from 60 downward. At 1 the timer stops and the value becomes 0, which lets a code be
    // sent again: 2 → 1 → stop, 0.
    _timer.setCallback([this] {
        if (_countdown > 1) {
            setCountdown(_countdown - 1);
        } else {
            _timer.stop();
            setCountdown(0);
        }
    });
}

LoginController::~LoginController() { _timer.stop(); }

bool LoginController::phoneIsValid(const QString &phone)
{
    // Eleven digits: a 1, a digit from 3 to 9, then nine more. Blanks around the number are
    // ignored.
    static const QRegularExpression re(QStringLiteral("^1[3-9]\\d{9}$"));
    return re.match(phone.trimmed()).hasMatch();
}

void LoginController::setPhone(const QString &v)
{
    if (v != _phone) {
        _phone = v;
        emit phoneChanged();
        emit actionsChanged();
    }
}

void LoginController::setCode(const QString &v)
{
    if (v != _code) {
        _code = v;
        emit codeChanged();
        emit actionsChanged();
    }
}

void LoginController::setAgreed(bool v)
{
    if (v != _agreed) {
        _agreed = v;
        emit agreedChanged();
        emit actionsChanged();
    }
}

void LoginController::setSending(bool v)
{
    if (v != _sending) {
        _sending = v;
        emit sendingChanged();
        emit actionsChanged();
    }
}

void LoginController::setLoading(bool v)
{
    if (v != _loading) {
        _loading = v;
        emit loadingChanged();
        emit actionsChanged();
    }
}

void LoginController::setCountdown(int v)
{
    if (v != _countdown) {
        _countdown = v;
        emit countdownChanged();
        emit actionsChanged();
    }
}

void LoginController::setErrorText(const QString &v)
{
    if (v != _errorText) {
        _errorText = v;
        emit errorTextChanged();
    }
}

void LoginController::startCountdown()
{
    _timer.start(1000, true);
    // Setting 60 keeps canSendCode false until the countdown reaches 0.
    setCountdown(60);
}

QCoro::Task<void> LoginController::runSendCode()
{
    // This repeats the property check, so a call from QML while sending or during the countdown
    // does nothing.
    if (!canSendCode())
        co_return;
    QPointer<LoginController> self(this);
    setErrorText({});
    setSending(true);
    try {
        const SendCodeResponse r = co_await UserService::sendVerificationCode(_phone.trimmed());
        // The controller may have been deleted during the await, so no member is touched after
        // that.
        if (!self)
            co_return;
        // Success needs both code 200 and rst. On failure the server's message is shown when
        // present, otherwise a fixed text.
        if (r.code == 200 && r.rst) {
            startCountdown();
            Toast::success(QString::fromUtf8("验证码已发送"));
        } else {
            const QString msg = r.msg.value_or(QString());
            setErrorText(msg.isEmpty() ? QString::fromUtf8("验证码发送失败，请稍后重试") : msg);
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        setErrorText(QString::fromUtf8("验证码发送失败：") + QString::fromUtf8(e.what()));
    }
    // Reached after success, failure or an exception, unless the controller is gone.
    setSending(false);
}

QCoro::Task<void> LoginController::runLogin()
{
    if (!canLogin())
        co_return;
    QPointer<LoginController> self(this);
    setErrorText({});
    setLoading(true);
    try {
        const LoginResponse r = co_await UserService::login(_phone.trimmed(), _code.trimmed());
        if (!self)
            co_return;
        // A success without a token is no session.
        if (r.code != 200 || r.validToken().isEmpty()) {
            // The server's message is shown only for a code other than 200. A 200 without a token
            // gets the fixed text.
            setErrorText((r.code != 200 && !r.msg.isEmpty()) ? r.msg : QString::fromUtf8("登录失败，请检查验证码"));
        } else {
            co_await SessionBootstrap::afterLoginQuick();
            if (!self)
                co_return;
            // loading is cleared before navigating, since replaceAll deletes this controller.
            setLoading(false);
            Navigator::instance().replaceAll(QString::fromUtf8("/")); // deletes this controller with the route
            co_return;
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        setErrorText(QString::fromUtf8("登录失败：") + QString::fromUtf8(e.what()));
    }
    setLoading(false);
}

} // namespace qvl
