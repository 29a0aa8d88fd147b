/*
 * Keeps the first-show state of a Win32 window in two window properties. PrepareFirstShow marks
 * the window as shown by the module and drops any kept maximise. Maximize on a hidden window
 * records a pending maximise, and Show consumes that record to choose SW_SHOWMAXIMIZED or
 * SW_SHOWNORMAL. ForgetFirstShow removes both properties and must run before the window is
 * destroyed.
 */
#include "win32_first_show.h"

namespace qvl::win32 {

namespace {
constexpr const wchar_t kModuleShows[] = L"QvlModuleShowsWindow";
constexpr const wchar_t kShowMaximized[] = L"QvlShowMaximized";

// Any non-null handle marks a property as present, since GetPropW returns null for one that is
// absent.
HANDLE Set() { return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(1)); }
} // namespace

void PrepareFirstShow(HWND window)
{
    SetPropW(window, kModuleShows, Set());
    RemovePropW(window, kShowMaximized);
}

bool ModuleShowsWindow(HWND window) { return window != nullptr && GetPropW(window, kModuleShows) != nullptr; }

void Maximize(HWND window)
{
    if (IsWindowVisible(window))
        ShowWindow(window, SW_MAXIMIZE);
    else
        SetPropW(window, kShowMaximized, Set());
}

void Show(HWND window)
{
    if (IsWindowVisible(window)) {
        ShowWindow(window, SW_SHOW);
        return;
    }
    const bool maximized = GetPropW(window, kShowMaximized) != nullptr;
    RemovePropW(window, kShowMaximized);
    ShowWindow(window, maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
}

bool IsMaximized(HWND window)
{
    if (IsZoomed(window))
        return true;
    return !IsWindowVisible(window) && GetPropW(window, kShowMaximized) != nullptr;
}

void ForgetFirstShow(HWND window)
{
    RemovePropW(window, kModuleShows);
    RemovePropW(window, kShowMaximized);
}

} // namespace qvl::win32
