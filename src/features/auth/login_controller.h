// The development builds' sign-in by phone number and text-message code.
#pragma once

#include "shared/utils/clock.h"

#include <QObject>
#include <QString>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

namespace qvl {

// QML-facing state of the sign-in by code. Setters emit only on a real change. Every setter except
// setErrorText also emits actionsChanged, so canSendCode and canLogin are read again. sending and
// loading are written only by runSendCode and runLogin, and countdown only by startCountdown and
// the timer.
class LoginController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("obtained from AuthControllers")
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY phoneChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(bool agreed READ agreed WRITE setAgreed NOTIFY agreedChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(int countdown READ countdown NOTIFY countdownChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(bool isPhoneValid READ isPhoneValid NOTIFY phoneChanged)
    // Both follow every field above; they change together with any of them.
    Q_PROPERTY(bool canSendCode READ canSendCode NOTIFY actionsChanged)
    Q_PROPERTY(bool canLogin READ canLogin NOTIFY actionsChanged)
public:
    explicit LoginController(QObject *parent = nullptr);
    ~LoginController() override; // the close hook: the countdown stops

    QString phone() const { return _phone; }
    void setPhone(const QString &v);
    QString code() const { return _code; }
    void setCode(const QString &v);
    bool agreed() const { return _agreed; }
    void setAgreed(bool v);
    bool sending() const { return _sending; }
    bool loading() const { return _loading; }
    int countdown() const { return _countdown; }
    QString errorText() const { return _errorText; }

    static bool phoneIsValid(const QString &phone);
    bool isPhoneValid() const { return phoneIsValid(_phone); }
    // Sending needs neither a code nor the agreement. A countdown of 0 means the previous code's
    // 60 seconds have run out.
    bool canSendCode() const { return !_sending && _countdown == 0 && isPhoneValid(); }
    // Signing in needs at least four characters of code once blanks are trimmed, a valid phone and
    // the agreement box.
    bool canLogin() const { return !_loading && isPhoneValid() && _code.trimmed().size() >= 4 && _agreed; }

    // The returned task is dropped, so results reach the page only through the properties.
    Q_INVOKABLE void sendCode() { runSendCode(); }
    Q_INVOKABLE void login() { runLogin(); }
    QCoro::Task<void> runSendCode();
    QCoro::Task<void> runLogin();

signals:
    void phoneChanged();
    void codeChanged();
    void agreedChanged();
    void sendingChanged();
    void loadingChanged();
    void countdownChanged();
    void errorTextChanged();
    void actionsChanged();

private:
    void startCountdown();
    void setSending(bool v);
    void setLoading(bool v);
    void setCountdown(int v);
    void setErrorText(const QString &v);

    QString _phone, _code, _errorText;
    bool _agreed = false, _sending = false, _loading = false;
    int _countdown = 0;
    // Drives the one-second countdown; the destructor stops it.
    Timer _timer;
};

} // namespace qvl
