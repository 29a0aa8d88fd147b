#include "navigator.h"

#include "shared/services/registry.h"
#include "shared/services/session_state.h"

#include <QJSEngine>

namespace qvl {

Navigator &Navigator::instance()
{
    static Navigator *n = [] {
        auto *navigator = new Navigator;
        // A forced logout in a service below asks for the sign-in page.
        QObject::connect(&SessionState::instance(), &SessionState::signInPageRequested, navigator,
                         [navigator] { navigator->replaceAll(QStringLiteral("/login")); }, Qt::DirectConnection);
        return navigator;
    }();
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
    SessionState::instance().setSignInPageShown(_route == QLatin1String("/login"));
    Registry::setCurrentRoute(routeKey());
    emit routeChanged();
}

void Navigator::replaceAll(const QString &route)
{
    const QString oldKey = routeKey();
    _route = route;
    ++_serial;
    SessionState::instance().setSignInPageShown(_route == QLatin1String("/login"));
    // The old route's controllers leave the look-up before the new route's view is built (while its key is
    // current), so that view never gets one of them; they are deleted in a later turn, after the old view
    // (deleted in the event loop) can no longer read them.
    Registry::removeRoute(oldKey);
    Registry::setCurrentRoute(routeKey());
    emit routeChanged();
}

void Navigator::resetForTests()
{
    _route.clear();
    SessionState::instance().setSignInPageShown(false);
    Registry::setCurrentRoute({});
}

QString Navigator::viewUrl(const QString &route)
{
    if (route == QLatin1String("/"))
        return QStringLiteral("qrc:/qt/qml/Quorvel/app/AppShell.qml");
    if (route == QLatin1String("/login"))
        return QStringLiteral("qrc:/qt/qml/Quorvel/features/auth/LoginPage.qml");
    return {};
}

} // namespace qvl
