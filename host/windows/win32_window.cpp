/*
 * Implements the host's top-level window. It registers one window class with the theme's
 * background brush, creates the window scaled for the DPI of the monitor at its origin, and routes
 * each message through a static window procedure to the object stored in the window's user data.
 * Create destroys any earlier window, creates the new one, applies the title-bar theme and then
 * runs the subclass's OnCreate. WM_DESTROY and the destructor both lead to Destroy, which runs
 * OnDestroy, destroys the handle and unregisters the class once no object is left.
 */
#include "win32_window.h"

#include <dwmapi.h>

#include "qvl_engine.h"
#include "resources/resource.h"

namespace {

// The immersive-dark-mode attribute of the Desktop Window Manager (Windows 10 20H1 and later).
constexpr DWORD kDwmUseImmersiveDarkMode = 20;

// Every window object shares this class name; it is both registered and unregistered under it.
constexpr const wchar_t kWindowClassName[] = L"RUNNER_WIN32_WINDOW";

// The module's page background (0xFF0B1622): the window shows it from its first paint, before the engine's
// first frame, instead of a white or black client area.
constexpr COLORREF kBackgroundColour = RGB(0x0B, 0x16, 0x22);

// The per-user app theme setting, read at creation and again on each colourisation change.
constexpr const wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr const wchar_t kAppsUseLightThemeValue[] = L"AppsUseLightTheme";

// How many Win32Window objects exist; the window class goes away with the last one.
int g_active_window_count = 0;

using EnableNonClientDpiScaling = BOOL __stdcall(HWND hwnd);

// Truncates toward zero: 1280 at 144 dpi (factor 1.5) gives 1920, and 10 at 120 dpi (factor 1.25)
// gives 12.
int Scale(int source, double scale_factor) { return static_cast<int>(source * scale_factor); }

// Lets Windows scale the non-client area (title bar, borders) for per-monitor DPI. The entry point exists
// only from Windows 10 1607 on, so it is looked up at run time.
void EnableFullDpiSupportIfAvailable(HWND hwnd)
{
    // User32 is already loaded in a GUI process, so this only adds a reference, which FreeLibrary
    // drops again.
    HMODULE user32_module = LoadLibraryA("User32.dll");
    if (!user32_module)
        return;
    auto enable_non_client_dpi_scaling = reinterpret_cast<EnableNonClientDpiScaling *>(
        reinterpret_cast<void *>(GetProcAddress(user32_module, "EnableNonClientDpiScaling")));
    if (enable_non_client_dpi_scaling != nullptr)
        enable_non_client_dpi_scaling(hwnd);
    FreeLibrary(user32_module);
}

} // namespace

// Registers the window class once and unregisters it when the last window object is gone.
class WindowClassRegistrar {
public:
    // Created on first use and never deleted; only its class registration and brush are ever
    // released.
    static WindowClassRegistrar *GetInstance()
    {
        if (!instance_)
            instance_ = new WindowClassRegistrar();
        return instance_;
    }

    // The class name, registering the class first if needed.
    const wchar_t *GetWindowClass();

    void UnregisterWindowClass();

private:
    WindowClassRegistrar() = default;

    static WindowClassRegistrar *instance_;

    bool class_registered_ = false;
    // The class paints every window's background with this brush, so it lives as long as the class
    // is registered.
    HBRUSH background_ = nullptr;
};

WindowClassRegistrar *WindowClassRegistrar::instance_ = nullptr;

const wchar_t *WindowClassRegistrar::GetWindowClass()
{
    if (!class_registered_) {
        WNDCLASSW window_class{};
        window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
        window_class.lpszClassName = kWindowClassName;
        window_class.style = CS_HREDRAW | CS_VREDRAW;
        window_class.cbClsExtra = 0;
        window_class.cbWndExtra = 0;
        window_class.hInstance = GetModuleHandle(nullptr);
        window_class.hIcon = LoadIcon(window_class.hInstance, MAKEINTRESOURCE(IDI_APP_ICON));
        if (!background_)
            background_ = CreateSolidBrush(kBackgroundColour);
        window_class.hbrBackground = background_;
        window_class.lpszMenuName = nullptr;
        // Every window of the class enters through the static WndProc, which finds its object from
        // the handle.
        window_class.lpfnWndProc = Win32Window::WndProc;
        RegisterClassW(&window_class);
        class_registered_ = true;
    }
    return kWindowClassName;
}

void WindowClassRegistrar::UnregisterWindowClass()
{
    // Called only when no Win32Window object remains; the next GetWindowClass registers the class
    // again.
    UnregisterClassW(kWindowClassName, nullptr);
    class_registered_ = false;
    if (background_) {
        DeleteObject(background_);
        background_ = nullptr;
    }
}

Win32Window::Win32Window() { ++g_active_window_count; }

Win32Window::~Win32Window()
{
    --g_active_window_count;
    // The destructor runs Destroy from the base class, where a subclass's OnDestroy override is no
    // longer reached. This is why EngineWindow's destructor destroys its view controller itself.
    Destroy();
}

bool Win32Window::Create(const std::wstring &title, const Point &origin, const Size &size)
{
    // A window from an earlier Create is destroyed first, and OnDestroy runs for it.
    Destroy();

    const wchar_t *window_class = WindowClassRegistrar::GetInstance()->GetWindowClass();

    const POINT target_point = {static_cast<LONG>(origin.x), static_cast<LONG>(origin.y)};
    HMONITOR monitor = MonitorFromPoint(target_point, MONITOR_DEFAULTTONEAREST);
    // At 96 dpi the factor is 1.0 and origin and size stay as given.
    const UINT dpi = QvlGetDpiForMonitor(reinterpret_cast<intptr_t>(monitor));
    const double scale_factor = dpi / 96.0;

    HWND window = CreateWindowW(window_class, title.c_str(), WS_OVERLAPPEDWINDOW, Scale(origin.x, scale_factor),
                                Scale(origin.y, scale_factor), Scale(size.width, scale_factor),
                                Scale(size.height, scale_factor), nullptr, nullptr, GetModuleHandle(nullptr), this);

    if (!window)
        return false;

    UpdateTheme(window);

    // By now WM_NCCREATE has stored the handle, so OnCreate can read the client area. Create
    // returns OnCreate's result.
    return OnCreate();
}

// SW_SHOWNORMAL shows the window restored. EngineWindow calls this only when neither the module
// nor anything else has shown the window yet.
void Win32Window::Show() { ShowWindow(window_handle_, SW_SHOWNORMAL); }

// static
LRESULT CALLBACK Win32Window::WndProc(HWND const window, UINT const message, WPARAM const wparam,
                                      LPARAM const lparam) noexcept
{
    // WM_NCCREATE arrives before the other creation messages. Storing the object here lets
    // GetThisFromHandle find it for every later message. Messages before WM_NCCREATE, and after
    // the user data is cleared, go straight to DefWindowProc.
    if (message == WM_NCCREATE) {
        auto window_struct = reinterpret_cast<CREATESTRUCT *>(lparam);
        SetWindowLongPtr(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window_struct->lpCreateParams));

        auto that = static_cast<Win32Window *>(window_struct->lpCreateParams);
        EnableFullDpiSupportIfAvailable(window);
        that->window_handle_ = window;
    } else if (Win32Window *that = GetThisFromHandle(window)) {
        const LRESULT result = that->MessageHandler(window, message, wparam, lparam);
        // Nothing reaches the object after its window is gone.
        if (message == WM_NCDESTROY)
            SetWindowLongPtr(window, GWLP_USERDATA, 0);
        return result;
    }

    return DefWindowProc(window, message, wparam, lparam);
}

LRESULT
Win32Window::MessageHandler(HWND hwnd, UINT const message, WPARAM const wparam, LPARAM const lparam) noexcept
{
    switch (message) {
    case WM_DESTROY:
        // The handle is cleared first, so Destroy runs OnDestroy but does not call DestroyWindow
        // on a window already being destroyed.
        window_handle_ = nullptr;
        Destroy();
        // PostQuitMessage(0) makes GetMessage return 0, which ends the host's message loop.
        if (quit_on_close_)
            PostQuitMessage(0);
        return 0;

    case WM_DPICHANGED: {
        // The lparam rectangle is the place and size Windows suggests for the new DPI.
        auto new_rect_size = reinterpret_cast<RECT *>(lparam);
        const LONG new_width = new_rect_size->right - new_rect_size->left;
        const LONG new_height = new_rect_size->bottom - new_rect_size->top;
        SetWindowPos(hwnd, nullptr, new_rect_size->left, new_rect_size->top, new_width, new_height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_SIZE: {
        const RECT rect = GetClientArea();
        // Keeps the embedded engine view filling the whole client area after each resize.
        if (child_content_ != nullptr)
            MoveWindow(child_content_, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
        return 0;
    }

    case WM_ACTIVATE:
        // On activation the keyboard focus goes to the engine's view rather than the empty frame.
        if (child_content_ != nullptr)
            SetFocus(child_content_);
        return 0;

    case WM_DWMCOLORIZATIONCOLORCHANGED:
        UpdateTheme(hwnd);
        return 0;
    }

    return DefWindowProc(hwnd, message, wparam, lparam);
}

void Win32Window::Destroy()
{
    OnDestroy();

    if (window_handle_) {
        DestroyWindow(window_handle_);
        window_handle_ = nullptr;
    }
    // The destructor decrements the count before calling Destroy, so destroying the last object
    // unregisters the class.
    if (g_active_window_count == 0)
        WindowClassRegistrar::GetInstance()->UnregisterWindowClass();
}

Win32Window *Win32Window::GetThisFromHandle(HWND const window) noexcept
{
    return reinterpret_cast<Win32Window *>(GetWindowLongPtr(window, GWLP_USERDATA));
}

void Win32Window::SetChildContent(HWND content)
{
    child_content_ = content;
    // SetParent makes the engine's native window a child, so it moves and closes with this one.
    SetParent(content, window_handle_);
    const RECT frame = GetClientArea();

    MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, true);

    SetFocus(child_content_);
}

RECT Win32Window::GetClientArea() const
{
    RECT frame{};
    // Without a handle the rectangle stays all zeros, and so does the size derived from it.
    if (window_handle_)
        GetClientRect(window_handle_, &frame);
    return frame;
}

bool Win32Window::OnCreate() { return true; }

void Win32Window::OnDestroy() {}

// static
std::optional<DWORD> Win32Window::ReadAppsUseLightTheme()
{
    DWORD light_mode = 0;
    DWORD light_mode_size = sizeof(light_mode);
    // RRF_RT_REG_DWORD makes a value of any other type fail the read.
    const LSTATUS result = RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kAppsUseLightThemeValue, RRF_RT_REG_DWORD,
                                        nullptr, &light_mode, &light_mode_size);
    // A missing key or value gives nullopt, and UpdateTheme then leaves the title bar unchanged.
    if (result != ERROR_SUCCESS)
        return std::nullopt;
    return light_mode;
}

// static
void Win32Window::UpdateTheme(HWND const window)
{
    const std::optional<DWORD> apps_use_light_theme = ReadAppsUseLightTheme();
    if (!apps_use_light_theme)
        return;
    const BOOL enable_dark_mode = ImmersiveDarkModeFor(*apps_use_light_theme);
    DwmSetWindowAttribute(window, kDwmUseImmersiveDarkMode, &enable_dark_mode, sizeof(enable_dark_mode));
}
