// What the platform's own engine files reach of the engine's state.
#pragma once

#include "qvl_engine.h"

class QQuickWindow;

// The view's window of the controller, or null.
QQuickWindow *qvlViewWindow(QvlViewControllerRef controller);
// The controller that handed out the registrar, or null.
QvlViewControllerRef qvlRegistrarController(QvlPluginRegistrarRef registrar);
