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
    _timer.setCallback([this] {
        if (_countdown > 1) {
            --_countdown;
        } else {
            _countdown = 0;
            _timer.stop();
        }
        emit changed();
    });
}

LoginController::~LoginController() { _timer.stop(); }

bool LoginController::phoneIsValid(const QString &phone)
{
    static const QRegularExpression re(QStringLiteral("^1[3-9]\\d{9}$"));
    return re.match(phone.trimmed()).hasMatch();
}

void LoginController::setPhone(const QString &v)
{
    if (v != _phone) {
        _phone = v;
        emit changed();
    }
}

void LoginController::setCode(const QString &v)
{
    if (v != _code) {
        _code = v;
        emit changed();
    }
}

void LoginController::setAgreed(bool v)
{
    if (v != _agreed) {
        _agreed = v;
        emit changed();
    }
}

void LoginController::startCountdown()
{
    _countdown = 60;
    _timer.start(1000, true);
    emit changed();
}

QCoro::Task<void> LoginController::runSendCode()
{
    if (!canSendCode())
        co_return;
    QPointer<LoginController> self(this);
    _errorText.clear();
    _sending = true;
    emit changed();
    try {
        const SendCodeResponse r = co_await UserService::sendVerificationCode(_phone.trimmed());
        if (!self)
            co_return;
        if (r.code == 200 && r.rst) {
            startCountdown();
            Toast::success(QString::fromUtf8("验证码已发送"));
        } else {
            const QString msg = r.msg.value_or(QString());
            _errorText = msg.isEmpty() ? QString::fromUtf8("验证码发送失败，请稍后重试") : msg;
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        _errorText = QString::fromUtf8("验证码发送失败：") + QString::fromUtf8(e.what());
    }
    _sending = false;
    emit changed();
}

QCoro::Task<void> LoginController::runLogin()
{
    if (!canLogin())
        co_return;
    QPointer<LoginController> self(this);
    _errorText.clear();
    _loading = true;
    emit changed();
    try {
        const LoginResponse r = co_await UserService::login(_phone.trimmed(), _code.trimmed());
        if (!self)
            co_return;
        // A success without a token is no session.
        if (r.code != 200 || r.validToken().isEmpty()) {
            _errorText = (r.code != 200 && !r.msg.isEmpty()) ? r.msg : QString::fromUtf8("登录失败，请检查验证码");
        } else {
            co_await SessionBootstrap::afterLoginQuick();
            if (!self)
                co_return;
            _loading = false;
            emit changed();
            Navigator::instance().replaceAll(QString::fromUtf8("/")); // deletes this controller with the route
            co_return;
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        _errorText = QString::fromUtf8("登录失败：") + QString::fromUtf8(e.what());
    }
    _loading = false;
    emit changed();
}

} // namespace qvl
