/*
 * Registers the eight plug-ins with the engine in one fixed order, each through the registrar the
 * controller returns for the plug-in's name string. These are the same names, in the same order,
 * that the Linux host uses.
 */
#include "plugin_registrant.h"

// Each plug-in library exports its registration function; the executable imports all eight at load time,
// so a missing library keeps it from starting.
extern "C" {
__declspec(dllimport) void ConnectivityPluginRegisterWithRegistrar(QvlPluginRegistrarRef registrar);
__declspec(dllimport) void EmojiPickerPluginRegisterWithRegistrar(QvlPluginRegistrarRef registrar);
__declspec(dllimport) void FileSelectorPluginRegisterWithRegistrar(QvlPluginRegistrarRef registrar);
__declspec(dllimport) void PermissionsPluginRegisterWithRegistrar(QvlPluginRegistrarRef registrar);
__declspec(dllimport) void DisplayInfoPluginRegisterWithRegistrar(QvlPluginRegistrarRef registrar);
__declspec(dllimport) void SharePluginRegisterWithRegistrar(QvlPluginRegistrarRef registrar);
__declspec(dllimport) void UrlOpenerPluginRegisterWithRegistrar(QvlPluginRegistrarRef registrar);
__declspec(dllimport) void WindowControlPluginRegisterWithRegistrar(QvlPluginRegistrarRef registrar);
}

// The controller must already have its engine and view. EngineWindow::OnCreate calls this only
// after checking both, and before it embeds the view and sets the first-frame callback, so every
// plug-in is registered before the engine's first frame is reported.
void RegisterPlugins(QvlViewControllerRef controller)
{
    ConnectivityPluginRegisterWithRegistrar(QvlEngineGetRegistrarForPlugin(controller, "ConnectivityPlugin"));
    EmojiPickerPluginRegisterWithRegistrar(QvlEngineGetRegistrarForPlugin(controller, "EmojiPickerPlugin"));
    FileSelectorPluginRegisterWithRegistrar(QvlEngineGetRegistrarForPlugin(controller, "FileSelectorPlugin"));
    PermissionsPluginRegisterWithRegistrar(QvlEngineGetRegistrarForPlugin(controller, "PermissionsPlugin"));
    DisplayInfoPluginRegisterWithRegistrar(QvlEngineGetRegistrarForPlugin(controller, "DisplayInfoPlugin"));
    SharePluginRegisterWithRegistrar(QvlEngineGetRegistrarForPlugin(controller, "SharePlugin"));
    UrlOpenerPluginRegisterWithRegistrar(QvlEngineGetRegistrarForPlugin(controller, "UrlOpenerPlugin"));
    // Registered last. The Linux host's first-frame callback looks up this registrar by the same
    // name to ask whether the module shows the window itself.
    WindowControlPluginRegisterWithRegistrar(QvlEngineGetRegistrarForPlugin(controller, "WindowControlPlugin"));
}
