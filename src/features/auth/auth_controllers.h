// What the sign-in page asks for its controllers: the registered one, else a new one registered now, on
// the route that is current (so it goes when "/login" is replaced).
#pragma once

#include <QObject>
#include <qqmlintegration.h>

class QQmlEngine;
class QJSEngine;

#include "login_controller.h"
#include "qr_login_controller.h"

namespace qvl {

class AuthControllers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static AuthControllers *create(QQmlEngine *, QJSEngine *);
    Q_INVOKABLE qvl::QrLoginController *qrLogin();
    Q_INVOKABLE qvl::LoginController *smsLogin();

private:
    explicit AuthControllers(QObject *parent = nullptr) : QObject(parent) {}
};

} // namespace qvl
