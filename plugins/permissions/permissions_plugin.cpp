/*
 * Registration passes the registrar's messenger to servePermissions, which serves the permissions
 * channel through serveUnsupported.
 */
#include "permissions_plugin.h"

void qvl::servePermissions(ChannelMessenger *messenger)
{
    serveUnsupported(messenger, QStringLiteral("qvl/permissions"));
}

void PermissionsPluginRegisterWithRegistrar(QvlPluginRegistrarRef registrar)
{
    qvl::servePermissions(qvl::messengerOf(registrar));
}
