// Session-level values that the services read and the layers above them write, so that a service never
// includes the controller or the navigation it asks about.
#pragma once

#include <QObject>

namespace qvl {

class SessionState : public QObject {
    Q_OBJECT
public:
    static SessionState &instance();

    // A QR sign-in attempt runs, from its start to its end (the sign-in controller sets it): the realtime
    // service ignores forced logouts meanwhile.
    bool signInInProgress() const { return _signInInProgress; }
    void setSignInInProgress(bool value) { _signInInProgress = value; }

    // The sign-in page is the current route (the navigator keeps it).
    bool signInPageShown() const { return _signInPageShown; }
    void setSignInPageShown(bool value) { _signInPageShown = value; }

    // Asks for the sign-in page in place of every route; the navigator goes there before this returns.
    void requestSignInPage() { emit signInPageRequested(); }

signals:
    void signInPageRequested();

private:
    explicit SessionState(QObject *parent = nullptr) : QObject(parent) {}
    bool _signInInProgress = false;
    bool _signInPageShown = false;
};

} // namespace qvl
