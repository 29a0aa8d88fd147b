// Ties a session to the long-lived services: the check of a stored session after start-up, the quick
// set-up after a sign-in, and the clean-up at logout. SessionEvents turns each authentication as another
// user into one more session generation, which the per-user controllers watch.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

class QQmlEngine;
class QJSEngine;

namespace qvl {

class SessionBootstrap {
public:
    static QCoro::Task<void> afterStartup();
    // Waits at most 8 s for the user information and never for the connection.
    static QCoro::Task<void> afterLoginQuick();
    static QCoro::Task<void> logout();
    // Ends the session when the REST base address answers HTTP 401: the realtime connection closes and
    // the forced-logout notice shows, before the failing call returns. Once per process; later calls do
    // nothing.
    static void watchUnauthorized();

private:
    static QCoro::Task<void> connect();
    static QCoro::Task<void> syncCacheOwner();
};

class SessionEvents : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int generation READ generation NOTIFY generationChanged)
public:
    static SessionEvents &instance();
    static SessionEvents *create(QQmlEngine *, QJSEngine *);

    // Subscribes once to the realtime service's states; later calls do nothing.
    static void start();
    int generation() const { return _generation; }
    qint64 lastUserId() const { return _lastUserId; }
    void setLastUserId(qint64 id) { _lastUserId = id; }
    void resetForTests();

signals:
    void generationChanged();

private:
    explicit SessionEvents(QObject *parent = nullptr) : QObject(parent) {}
    void onState(int state);

    int _generation = 0;
    qint64 _lastUserId = 0;
    QMetaObject::Connection _stateSub;
};

} // namespace qvl
