// Connectivity over the channel "qvl/connectivity": "check" gives the current state ("wifi", "ethernet",
// "mobile", "other", "none" or "unknown"); the event "changed" carries each new state. Without a backend
// the state is "unknown" and no events come.
#pragma once
#include "plugin_support.h"

QVL_PLUGIN_EXPORT void ConnectivityPluginRegisterWithRegistrar(QvlPluginRegistrarRef registrar);
