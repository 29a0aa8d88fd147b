// The window-control plug-in's stand-in: records its registration like the other stubs and, with
// QVL_TEST_MODULE_WINDOW=normal|maximized, does to the host's window what the module's start-up does
// through the real plug-in, with the same first-show code: it prepares the first show as soon as the window
// exists, then, once the event named by QVL_TEST_MODULE_RESTORE is set, sets the saved bounds (100, 80,
// 1000 x 700), maximises for "maximized" and shows. Every time the window is shown it reports
// "shown zoomed=<0|1> normal=<left> <top> <right> <bottom>".
#include "qvl_engine.h"

#include <windows.h>

#include <commctrl.h>

#include <string>

#include "test_report.h"
#include "win32_first_show.h"

namespace {

constexpr UINT_PTR kSubclassId = 0x51564D;

QvlPluginRegistrarRef g_registrar = nullptr;
HWND g_window = nullptr;
HANDLE g_restore = nullptr;
std::string g_mode;

LRESULT CALLBACK WatchShows(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR)
{
    if (message == WM_WINDOWPOSCHANGED && (reinterpret_cast<WINDOWPOS *>(lparam)->flags & SWP_SHOWWINDOW)) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof(placement);
        GetWindowPlacement(window, &placement);
        const RECT &r = placement.rcNormalPosition;
        qvl_test::AppendReportLine("shown zoomed=" + std::to_string(IsZoomed(window) ? 1 : 0) + " normal=" +
                                   std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                                   std::to_string(r.right) + " " + std::to_string(r.bottom));
    } else if (message == WM_NCDESTROY) {
        qvl::win32::ForgetFirstShow(window);
        RemoveWindowSubclass(window, &WatchShows, kSubclassId);
    }
    return DefSubclassProc(window, message, wparam, lparam);
}

void CALLBACK Step(HWND, UINT, UINT_PTR timer, DWORD)
{
    if (!g_window) {
        // The host makes the engine's view its child after the plug-ins are registered.
        HWND top = reinterpret_cast<HWND>(QvlPluginRegistrarGetTopLevelWindow(g_registrar));
        wchar_t name[64] = {};
        if (!top || !GetClassNameW(top, name, 64) || std::wstring(name) != L"RUNNER_WIN32_WINDOW")
            return;
        g_window = top;
        SetWindowSubclass(top, &WatchShows, kSubclassId, 0);
        qvl::win32::PrepareFirstShow(top);
        qvl_test::AppendReportLine("module_prepared");
        return;
    }
    if (!g_restore || WaitForSingleObject(g_restore, 0) != WAIT_OBJECT_0)
        return;
    KillTimer(nullptr, timer);
    SetWindowPos(g_window, nullptr, 100, 80, 1000, 700, SWP_NOZORDER | SWP_NOACTIVATE);
    if (g_mode == "maximized")
        qvl::win32::Maximize(g_window);
    qvl_test::AppendReportLine(std::string("module_restored maximized=") +
                               (qvl::win32::IsMaximized(g_window) ? "1" : "0") +
                               " visible=" + (IsWindowVisible(g_window) ? "1" : "0"));
    qvl::win32::Show(g_window);
    qvl_test::AppendReportLine("module_shown");
}

} // namespace

extern "C" __declspec(dllexport) void WindowControlPluginRegisterWithRegistrar(QvlPluginRegistrarRef registrar)
{
    qvl_test::AppendReportLine(std::string("plugin window_control registrar=") + QvlPluginRegistrarGetName(registrar));
    g_mode = qvl_test::EnvironmentValue(L"QVL_TEST_MODULE_WINDOW");
    if (g_mode.empty())
        return;
    g_registrar = registrar;
    const std::string restore = qvl_test::EnvironmentValue(L"QVL_TEST_MODULE_RESTORE");
    if (!restore.empty())
        g_restore = OpenEventA(SYNCHRONIZE, FALSE, restore.c_str());
    SetTimer(nullptr, 0, 10, &Step);
}
