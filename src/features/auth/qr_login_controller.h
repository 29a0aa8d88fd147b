// Runs one QR sign-in attempt after another: creates a session, shows its code, counts its lifetime down
// every second, polls its state every 2 seconds, and on confirmation stores the token, sets the session up
// and opens the shell.
#pragma once

#include "shared/services/session_state.h"
#include "shared/utils/clock.h"

#include <QObject>
#include <QString>
#include <optional>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

namespace qvl {

class QrLoginController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("obtained from AuthControllers")
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString qrContent READ qrContent NOTIFY qrContentChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(int secondsLeft READ secondsLeft NOTIFY secondsLeftChanged)
    Q_PROPERTY(QString diagnostic READ diagnostic NOTIFY diagnosticChanged)
    Q_PROPERTY(QString remainText READ remainText NOTIFY secondsLeftChanged)
public:
    // The attempt's state; the server speaks the same states by name (statusName).
    enum Status { Loading, Waiting, Scanned, Confirmed, Expired, Rejected, Failed };
    Q_ENUM(Status)
    static QString statusName(Status status);
    // The state a server name stands for; none for a name this client does not know.
    static std::optional<Status> statusFromName(const QString &name);

    explicit QrLoginController(QObject *parent = nullptr);
    ~QrLoginController() override; // the close hook: stops both timers and ends the attempt

    // Set from the start of an attempt until it ends; the realtime service ignores forced logouts meanwhile.
    static bool qrLoginInProgress() { return SessionState::instance().signInInProgress(); }
    static void setQrLoginInProgress(bool value) { SessionState::instance().setSignInInProgress(value); }

    // The registry's start hook.
    void onInit();
    Q_INVOKABLE void renew();

    Status status() const { return _status; }
    QString statusName() const { return statusName(_status); }
    QString qrContent() const { return _qrContent; }
    QString errorText() const { return _errorText; }
    int secondsLeft() const { return _secondsLeft; }
    QString diagnostic() const { return _diagnostic; }
    QString qrId() const { return _qrId; }
    QString remainText() const { return remainTextFor(_secondsLeft); }
    static QString remainTextFor(int seconds);

signals:
    void statusChanged();
    void qrContentChanged();
    void errorTextChanged();
    void secondsLeftChanged();
    void diagnosticChanged();

private:
    QCoro::Task<void> runRenew();
    QCoro::Task<void> check();
    QCoro::Task<void> confirm(QString token);
    void tick();
    void endAttempt();
    void setStatus(Status status);
    void setQrContent(const QString &text);
    void setErrorText(const QString &text);
    void setSecondsLeft(int seconds);
    void setDiagnostic(const QString &text);

    Status _status = Loading;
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
