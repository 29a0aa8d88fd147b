// Permissions: a desktop program holds no run-time permissions that Qt could ask for.
// Every call on the channel "qvl/permissions" is answered with the error "unsupported" ("not supported on this
// platform").
#pragma once
#include "plugin_support.h"

namespace qvl {
void servePermissions(ChannelMessenger *messenger);
} // namespace qvl

QVL_PLUGIN_EXPORT void PermissionsPluginRegisterWithRegistrar(QvlPluginRegistrarRef registrar);
