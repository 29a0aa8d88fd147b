/*
 * A QML singleton that hands the sign-in page its two controllers. Each accessor returns the
 * controller already in the Registry, or creates, registers and returns a new one. Every object
 * here is marked as C++-owned so the QML engine does not delete it. The QR controller's onInit
 * runs once, when it is created.
 */
#include "auth_controllers.h"

#include "shared/services/registry.h"
#include "login_controller.h"
#include "qr_login_controller.h"

#include <QJSEngine>

namespace qvl {

AuthControllers *AuthControllers::create(QQmlEngine *, QJSEngine *)
{
    static AuthControllers *instance = new AuthControllers;
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

QrLoginController *AuthControllers::qrLogin()
{
    if (auto *c = Registry::find<QrLoginController>())
        return c;
    auto *c = Registry::put(new QrLoginController);
    QJSEngine::setObjectOwnership(c, QJSEngine::CppOwnership);
    c->onInit();
    return c;
}

LoginController *AuthControllers::smsLogin()
{
    if (auto *c = Registry::find<LoginController>())
        return c;
    auto *c = Registry::put(new LoginController);
    QJSEngine::setObjectOwnership(c, QJSEngine::CppOwnership);
    return c;
}

} // namespace qvl
