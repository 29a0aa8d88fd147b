// Display information over the channel "qvl/display_info": the displays with their work areas, the primary
// display and the cursor's position.
#pragma once
#include "plugin_support.h"

QVL_PLUGIN_EXPORT void DisplayInfoPluginRegisterWithRegistrar(QvlPluginRegistrarRef registrar);
