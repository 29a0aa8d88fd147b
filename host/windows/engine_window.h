// The top-level window with the UI engine inside: starts the engine with the project once the window
// exists, embeds the engine's view, registers the plug-ins, shows the window at the engine's first frame
// unless the module's window set-up shows it (after restoring its place and state),
// hands every top-level message to the engine first and shuts the engine down with the window.
#pragma once

#include <windows.h>

#include "engine_project.h"
#include "qvl_engine.h"
#include "win32_window.h"

class EngineWindow : public Win32Window {
public:
    explicit EngineWindow(const EngineProject &project);
    ~EngineWindow() override;

protected:
    bool OnCreate() override;
    void OnDestroy() override;
    LRESULT MessageHandler(HWND window, UINT const message, WPARAM const wparam,
                           LPARAM const lparam) noexcept override;

private:
    static void OnFirstFrame(void *user_data);
    void DestroyViewController();

    EngineProject project_;
    QvlViewControllerRef view_controller_ = nullptr;
};
