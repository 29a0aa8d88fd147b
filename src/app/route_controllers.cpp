/*
 * Maps a route to its page's controller: "/login" gets the QR login controller from
 * AuthControllers, and every other route gets null.
 */
#include "route_controllers.h"

#include "features/auth/auth_controllers.h"

#include <QJSEngine>

namespace qvl {

RouteControllers *RouteControllers::create(QQmlEngine *, QJSEngine *)
{
    static RouteControllers *instance = new RouteControllers;
    // C++ owns the singleton, so the QML engine never deletes it.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

QObject *RouteControllers::of(const QString &route)
{
    if (route == QLatin1String("/login"))
        return AuthControllers::create(nullptr, nullptr)->qrLogin();
    return nullptr;
}

} // namespace qvl
