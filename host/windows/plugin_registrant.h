// Registers the eight native plug-ins with the engine, in their fixed order.
#pragma once

#include "qvl_engine.h"

void RegisterPlugins(QvlViewControllerRef controller);
