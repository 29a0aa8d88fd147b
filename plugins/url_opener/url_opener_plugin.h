// Opens an address with the system's handler, over the channel "qvl/url_opener" ("launch" {url} -> bool).
#pragma once
#include "plugin_support.h"

QVL_PLUGIN_EXPORT void UrlOpenerPluginRegisterWithRegistrar(QvlPluginRegistrarRef registrar);
