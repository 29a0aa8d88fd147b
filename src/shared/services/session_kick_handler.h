// Forced logout: every path that ends the user's session (a FORCE_LOGOUT frame, a failed realtime
// authentication, HTTP 401, a session rejected at start-up) lands in SessionKickHandler::onKicked, which
// clears the stored session, shows a notice above everything and returns to the sign-in page.
#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <qqmlintegration.h>

#include "shared/utils/clock.h"

class QQmlEngine;
class QJSEngine;

namespace qvl {

enum class KickReason { deviceConflict, tokenExpired, forced, unknown };

class KickReasons {
public:
    // The server token, trimmed, compared exactly; anything else and none give unknown.
    static KickReason fromServerToken(const std::optional<QString> &token);
    static QString name(KickReason reason);
    static QString title(KickReason reason);
    static QString defaultText(KickReason reason);
};

// A reason and the server's optional text.
struct KickNotice {
    KickReason reason = KickReason::unknown;
    std::optional<QString> text;

    KickNotice(KickReason reason, std::optional<QString> text) : reason(reason), text(std::move(text)) {}
    QString title() const { return KickReasons::title(reason); }
    // The server text trimmed when it holds a common CJK ideograph, else the reason's default text.
    QString message() const;
    static bool isDisplayable(const QString &text);
};

class SessionKickHandler : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool noticeVisible READ noticeVisible NOTIFY noticeChanged)
    Q_PROPERTY(QString noticeTitle READ noticeTitle NOTIFY noticeChanged)
    Q_PROPERTY(QString noticeMessage READ noticeMessage NOTIFY noticeChanged)
public:
    static SessionKickHandler &instance();
    static SessionKickHandler *create(QQmlEngine *, QJSEngine *);

    // Handles one kick; returns at once, never throws.
    void onKicked(const std::optional<QString> &text, KickReason reason);
    Q_INVOKABLE void dismissNotice();

    // The filter the realtime service applies to FORCE_LOGOUT.
    static bool shouldIgnoreKick(bool onLoginRoute, bool qrSignInInProgress, const QString &type);

    // The notice view inside the overlay layer reports itself; while it is mounted the overlay is found.
    Q_INVOKABLE void setOverlayMounted(bool mounted);
    bool overlayMounted() const { return _overlayMounted; }

    bool noticeVisible() const { return _showing; }
    QString noticeTitle() const { return _title; }
    QString noticeMessage() const { return _message; }
    bool retryPending() const { return _retryTimer.isActive(); }

    // Tests: forget the last kick, the notice and a pending retry.
    void resetForTests();

signals:
    void noticeChanged();

private:
    explicit SessionKickHandler(QObject *parent = nullptr);
    void showNotice(const KickNotice &notice);
    void attemptShow(int tries);

    std::optional<qint64> _lastKickAtMs; // monotonic
    bool _showing = false;
    bool _overlayMounted = false;
    Timer _retryTimer;
    QString _pendingTitle, _pendingMessage;
    QString _title, _message;
};

} // namespace qvl
