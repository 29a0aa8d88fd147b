// Sharing: Qt offers no share sheet on the desktop.
// Every call on the channel "qvl/share" is answered with the error "unsupported" ("not supported on this
// platform").
#pragma once
#include "plugin_support.h"

namespace qvl {
void serveShare(ChannelMessenger *messenger);
} // namespace qvl

QVL_PLUGIN_EXPORT void SharePluginRegisterWithRegistrar(QvlPluginRegistrarRef registrar);
