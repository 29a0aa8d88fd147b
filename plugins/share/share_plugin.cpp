/*
 * Registration passes the registrar's messenger to serveShare, which serves the share channel
 * through serveUnsupported.
 */
#include "share_plugin.h"

void qvl::serveShare(ChannelMessenger *messenger)
{
    serveUnsupported(messenger, QStringLiteral("qvl/share"));
}

void SharePluginRegisterWithRegistrar(QvlPluginRegistrarRef registrar)
{
    qvl::serveShare(qvl::messengerOf(registrar));
}
