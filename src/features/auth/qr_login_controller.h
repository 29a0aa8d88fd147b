// Runs one QR sign-in attempt after another: creates a session, shows its code, counts its lifetime down
// every second, polls its state every 2 seconds, and on confirmation stores the token, sets the session up
// and opens the shell.
#pragma once

#include "shared/services/session_state.h"
#include "shared/utils/clock.h"

#include <QObject>
#include <QString>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

namespace qvl {

class QrLoginController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("obtained from AuthControllers")
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString qrContent READ qrContent NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(int secondsLeft READ secondsLeft NOTIFY changed)
    Q_PROPERTY(QString diagnostic READ diagnostic NOTIFY changed)
    Q_PROPERTY(QString remainText READ remainText NOTIFY changed)
public:
    explicit QrLoginController(QObject *parent = nullptr);
    ~QrLoginController() override; // the close hook: stops both timers and ends the attempt

    // Set from the start of an attempt until it ends; the realtime service ignores forced logouts meanwhile.
    static bool qrLoginInProgress() { return SessionState::instance().signInInProgress(); }
    static void setQrLoginInProgress(bool value) { SessionState::instance().setSignInInProgress(value); }

    // The registry's start hook.
    void onInit();
    Q_INVOKABLE void renew();

    QString status() const { return _status; }
    QString qrContent() const { return _qrContent; }
    QString errorText() const { return _errorText; }
    int secondsLeft() const { return _secondsLeft; }
    QString diagnostic() const { return _diagnostic; }
    QString qrId() const { return _qrId; }
    QString remainText() const { return remainTextFor(_secondsLeft); }
    static QString remainTextFor(int seconds);

signals:
    void changed();

private:
    QCoro::Task<void> runRenew();
    QCoro::Task<void> check();
    QCoro::Task<void> confirm(QString token);
    void tick();
    void endAttempt();
    void set(QString &field, const QString &value);

    QString _status = QStringLiteral("LOADING");
    QString _qrContent;
    QString _errorText;
    int _secondsLeft = 0;
    QString _diagnostic;
    QString _qrId;
    bool _polling = false;
    bool _confirmed = false;
    // Each attempt has its own number: an answer that belongs to an earlier or ended attempt is dropped.
    quint64 _attempt = 0;
    bool _attemptLive = false;
    Timer _pollTimer;
    Timer _countdownTimer;
};

} // namespace qvl
