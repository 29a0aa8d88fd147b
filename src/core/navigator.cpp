#include "navigator.h"

#include "registry.h"

#include <QJSEngine>

namespace qvl {

Navigator &Navigator::instance()
{
    static Navigator *n = new Navigator;
    return *n;
}

Navigator *Navigator::create(QQmlEngine *, QJSEngine *)
{
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void Navigator::start(const QString &route)
{
    _route = route;
    ++_serial;
    Registry::setCurrentRoute(routeKey());
    emit routeChanged();
}

void Navigator::replaceAll(const QString &route)
{
    const QString oldKey = routeKey();
    _route = route;
    ++_serial;
    // The new route's view is built while its key is current; then the old route's controllers go.
    Registry::setCurrentRoute(routeKey());
    emit routeChanged();
    Registry::removeRoute(oldKey);
}

void Navigator::resetForTests()
{
    _route.clear();
    Registry::setCurrentRoute({});
}

} // namespace qvl
