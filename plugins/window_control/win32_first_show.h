// The main window's first show on Windows, shared by the window control and the host: from the window
// control's preparation for the first show on, the module shows the window itself once it has set the saved
// place and state, and the host does not show it at the engine's first frame. A maximise asked for while the
// window is still hidden is kept for that show, which then opens it maximised (SW_SHOWMAXIMIZED) over the
// normal bounds set before; the window never appears at its normal size first. The state lives in window
// properties, so both sides see it. Plain Win32, no Qt.
#pragma once

#include <windows.h>

namespace qvl::win32 {

// The preparation for the first show: the module will show the window; a kept maximise is dropped.
void PrepareFirstShow(HWND window);
// True after PrepareFirstShow.
bool ModuleShowsWindow(HWND window);
// Maximises a visible window; a hidden one keeps the state for its show.
void Maximize(HWND window);
// Shows a hidden window in its kept state (maximised, or normal) and activates it; a visible one stays as it is.
void Show(HWND window);
// Maximised, or hidden with a kept maximise.
bool IsMaximized(HWND window);
// Removes the properties; called before the window is gone (WM_NCDESTROY).
void ForgetFirstShow(HWND window);

} // namespace qvl::win32
