#include "engine_window.h"

#include "plugin_registrant.h"
#include "win32_first_show.h"

EngineWindow::EngineWindow(const EngineProject &project) : project_(project) {}

EngineWindow::~EngineWindow()
{
    // The base destructor no longer reaches OnDestroy of this class.
    DestroyViewController();
}

void EngineWindow::DestroyViewController()
{
    if (view_controller_ == nullptr)
        return;
    QvlViewControllerRef controller = view_controller_;
    view_controller_ = nullptr;
    QvlViewControllerDestroy(controller);
}

bool EngineWindow::OnCreate()
{
    if (!Win32Window::OnCreate())
        return false;

    const RECT frame = GetClientArea();

    DestroyViewController();
    QvlEngineProjectRef project = project_.CreateEngineProject();
    if (project == nullptr)
        return false;
    view_controller_ = QvlViewControllerCreate(frame.right - frame.left, frame.bottom - frame.top, project);
    QvlEngineProjectDestroy(project);
    if (view_controller_ == nullptr || !QvlViewControllerHasEngine(view_controller_) ||
        !QvlViewControllerHasView(view_controller_))
        return false;

    RegisterPlugins(view_controller_);
    SetChildContent(reinterpret_cast<HWND>(QvlViewControllerGetNativeWindow(view_controller_)));

    QvlEngineSetNextFrameCallback(view_controller_, &EngineWindow::OnFirstFrame, this);
    // The engine may have drawn its first frame before the callback was set: ask for another one.
    QvlViewControllerForceRedraw(view_controller_);

    return true;
}

// static
void EngineWindow::OnFirstFrame(void *user_data)
{
    auto *self = static_cast<EngineWindow *>(user_data);
    HWND window = self->GetHandle();
    if (window == nullptr)
        return;
    // Once the window control has prepared the first show, the module shows the window itself, after it
    // has set the saved place and state (maximised with SW_SHOWMAXIMIZED): showing it here would show it
    // at the start-up place first. The host shows it only when the module's window set-up did not get
    // that far, and never undoes a state the module has shown.
    if (qvl::win32::ModuleShowsWindow(window) || IsWindowVisible(window))
        return;
    self->Show();
}

void EngineWindow::OnDestroy()
{
    DestroyViewController();
    Win32Window::OnDestroy();
}

LRESULT
EngineWindow::MessageHandler(HWND hwnd, UINT const message, WPARAM const wparam, LPARAM const lparam) noexcept
{
    // The engine sees every top-level message first.
    if (view_controller_ != nullptr) {
        intptr_t result = 0;
        if (QvlViewControllerHandleTopLevelWindowProc(view_controller_, reinterpret_cast<intptr_t>(hwnd), message,
                                                      static_cast<uintptr_t>(wparam),
                                                      static_cast<intptr_t>(lparam), &result))
            return static_cast<LRESULT>(result);
    }

    switch (message) {
    case WM_FONTCHANGE:
        if (view_controller_ != nullptr)
            QvlEngineReloadSystemFonts(view_controller_);
        break;
    }

    return Win32Window::MessageHandler(hwnd, message, wparam, lparam);
}
