// A stand-in for the UI engine behind the engine's C interface, for testing the Windows host: its view is a
// plain Win32 child window, its "frame" is drawn in a later turn of the host's message loop, and it reports
// what the host asked of it to the test report.
//
// Switches (environment):
//   QVL_TEST_ENGINE_FAIL_VIEW=1       view creation fails
//   QVL_TEST_ENGINE_DPI=<n>           the DPI of every monitor (96 otherwise)
//   QVL_TEST_ENGINE_HOLD_FRAME=<name> the first frame waits until the named event is set
#include "qvl_engine.h"

#include <windows.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "test_report.h"

// A message that the engine answers itself when it reaches it through the top-level window.
constexpr UINT kEngineOwnMessage = WM_APP + 0x51;
// The value QvlViewControllerHandleTopLevelWindowProc writes to *result when it claims
// kEngineOwnMessage, so a test can tell the engine's answer from the host's default handling.
constexpr LRESULT kEngineOwnResult = 4242;

// Posted to the view by QvlViewControllerForceRedraw when no hold event is open, so ViewProc draws
// the frame in a later turn of the message loop and not inside the redraw call.
constexpr UINT kFrameMessage = WM_APP + 1;
// Timer id on the view window, used in place of kFrameMessage while a hold event is open; ViewProc
// polls the event on each tick.
constexpr UINT_PTR kHoldTimer = 1;
constexpr const wchar_t kViewClass[] = L"QVL_TEST_ENGINE_VIEW";

// Stores copies of the project paths, with null paths kept as empty strings, and the entry-point
// arguments; QvlViewControllerCreate writes all of them to the report.
struct QvlEngineProject_ {
    std::string assets, icu, module;
    std::vector<std::string> arguments;
};

// Made by QvlEngineGetRegistrarForPlugin and owned by its controller's registrars map, so a
// registrar can only be used while that controller exists.
struct QvlPluginRegistrar_ {
    QvlViewController_ *controller = nullptr;
    std::string name;
};

// State of one view. The callback pair is one-shot because DrawFrame clears it before calling it.
// frame_pending merges redraw requests until the next frame is drawn. hold_event is open only when
// QVL_TEST_ENGINE_HOLD_FRAME names an existing event, and it is closed on destroy.
struct QvlViewController_ {
    HWND view = nullptr;
    QvlNextFrameCallback callback = nullptr;
    void *callback_data = nullptr;
    bool frame_pending = false;
    // Keeps "frame_held" to a single report line per controller, however many timer ticks pass
    // while the frame waits.
    bool reported_hold = false;
    HANDLE hold_event = nullptr;
    std::map<std::string, std::unique_ptr<QvlPluginRegistrar_>> registrars;
};

namespace {

using qvl_test::AppendReportLine;
using qvl_test::EnvironmentValue;

// Finds the module that holds this code by looking up an address inside it, so the result is not
// the host executable. The unchanged-refcount flag means the handle needs no FreeLibrary. The
// result is the hInstance for both the class and the window.
HMODULE ThisModule()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

// EnumWindows visits every top-level window. The callback counts only visible ones owned by this
// process and returns TRUE, so the walk always runs to the end.
int CountVisibleTopLevelWindows()
{
    struct Count {
        DWORD pid;
        int visible;
    } count{GetCurrentProcessId(), 0};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto *c = reinterpret_cast<Count *>(data);
            DWORD pid = 0;
            GetWindowThreadProcessId(window, &pid);
            if (pid == c->pid && IsWindowVisible(window))
                ++c->visible;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count.visible;
}

// Clears frame_pending first so the next ForceRedraw can schedule again. It reports the top-level
// window's visibility before the callback and, if a callback was set, after it. The callback is
// taken and cleared before it runs, so it runs once and can set a new callback from inside without
// losing it.
void DrawFrame(QvlViewController_ *controller)
{
    controller->frame_pending = false;
    // GA_ROOT gives the window the view is embedded in. A null result is reported as 0.
    HWND top = GetAncestor(controller->view, GA_ROOT);
    AppendReportLine("frame visible_before=" + std::to_string(top && IsWindowVisible(top) ? 1 : 0));
    QvlNextFrameCallback callback = controller->callback;
    void *data = controller->callback_data;
    controller->callback = nullptr;
    controller->callback_data = nullptr;
    if (callback) {
        callback(data);
        AppendReportLine("frame_callback_ran visible_after=" + std::to_string(top && IsWindowVisible(top) ? 1 : 0));
    }
}

// The controller comes from GWLP_USERDATA. That is zero until QvlViewControllerCreate sets it and
// again after QvlViewControllerDestroy clears it, so each handler checks for null.
LRESULT CALLBACK ViewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto *controller = reinterpret_cast<QvlViewController_ *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case kFrameMessage:
        // A frame message that arrives when no frame is pending draws nothing.
        if (controller && controller->frame_pending)
            DrawFrame(controller);
        return 0;
    case WM_TIMER:
        // Each tick reports the hold once, then tests the event without waiting. The timer is
        // killed and the frame drawn only after the event is set, so the message loop keeps
        // turning while the frame is held.
        if (controller && wparam == kHoldTimer) {
            if (!controller->reported_hold) {
                controller->reported_hold = true;
                AppendReportLine("frame_held");
            }
            if (WaitForSingleObject(controller->hold_event, 0) == WAIT_OBJECT_0) {
                KillTimer(window, kHoldTimer);
                DrawFrame(controller);
            }
        }
        return 0;
    // Focus is reported and the message is consumed without calling DefWindowProcW.
    case WM_SETFOCUS:
        AppendReportLine("view_focused");
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// An existing class counts as success, so every later controller can still create its view. The
// arrow cursor is set so the pointer shows over the view.
bool RegisterViewClass()
{
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = ViewProc;
    window_class.hInstance = ThisModule();
    window_class.lpszClassName = kViewClass;
    window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
    return RegisterClassW(&window_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

} // namespace

extern "C" {

// Null properties give no project. Null paths become empty strings, so the project report line
// always has all three fields.
QvlEngineProjectRef QvlEngineProjectCreate(const QvlEngineProjectProperties *properties)
{
    if (!properties)
        return nullptr;
    auto *project = new QvlEngineProject_;
    project->assets = properties->assets_path ? properties->assets_path : "";
    project->icu = properties->icu_data_path ? properties->icu_data_path : "";
    project->module = properties->aot_library_path ? properties->aot_library_path : "";
    return project;
}

// Replaces any earlier arguments. A null argv or a null entry is stored as "", so the list size
// still equals argc. An argc of zero or less leaves the list empty.
void QvlEngineProjectSetEntrypointArguments(QvlEngineProjectRef project, int argc, const char **argv)
{
    if (!project)
        return;
    project->arguments.clear();
    for (int i = 0; i < argc; ++i)
        project->arguments.emplace_back(argv && argv[i] ? argv[i] : "");
}

void QvlEngineProjectDestroy(QvlEngineProjectRef project) { delete project; }

// The project is reported first, so the report has it even when creation fails. Each failure
// returns null. If the window can't be made, the unique_ptr frees the controller. The fail switch
// also reports how many top-level windows of this process are visible at that moment.
QvlViewControllerRef QvlViewControllerCreate(int width, int height, QvlEngineProjectRef project)
{
    if (!project)
        return nullptr;
    AppendReportLine("project assets=" + project->assets + " icu=" + project->icu + " module=" + project->module);
    AppendReportLine("arguments " + std::to_string(project->arguments.size()));
    for (size_t i = 0; i < project->arguments.size(); ++i)
        AppendReportLine("argument " + std::to_string(i) + "=" + project->arguments[i]);

    if (EnvironmentValue(L"QVL_TEST_ENGINE_FAIL_VIEW") == "1") {
        AppendReportLine("view_create_failed visible_windows=" + std::to_string(CountVisibleTopLevelWindows()));
        return nullptr;
    }
    if (!RegisterViewClass())
        return nullptr;
    auto controller = std::make_unique<QvlViewController_>();
    // Created visible inside a message-only parent: it shows once the host makes it a child of its window.
    controller->view = CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width,
                                       height, HWND_MESSAGE, nullptr, ThisModule(), nullptr);
    if (!controller->view)
        return nullptr;
    // Links the window to its controller for ViewProc. Messages sent during CreateWindowExW arrive
    // before this line and see no controller.
    SetWindowLongPtrW(controller->view, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(controller.get()));
    const std::string hold = EnvironmentValue(L"QVL_TEST_ENGINE_HOLD_FRAME");
    if (!hold.empty()) {
        // SYNCHRONIZE is enough for WaitForSingleObject. If the event is missing, the miss is
        // reported and frames go through kFrameMessage as if no hold were asked.
        controller->hold_event = OpenEventA(SYNCHRONIZE, FALSE, hold.c_str());
        if (!controller->hold_event)
            AppendReportLine("hold_event_missing");
    }
    AppendReportLine("view_create " + std::to_string(width) + "x" + std::to_string(height));
    return controller.release();
}

// The window's pointer is cleared before DestroyWindow, so messages sent during teardown reach
// ViewProc with no controller. Deleting the controller also frees its registrars.
void QvlViewControllerDestroy(QvlViewControllerRef controller)
{
    if (!controller)
        return;
    SetWindowLongPtrW(controller->view, GWLP_USERDATA, 0);
    DestroyWindow(controller->view);
    if (controller->hold_event)
        CloseHandle(controller->hold_event);
    delete controller;
    AppendReportLine("controller_destroyed");
}

// Any non-null controller counts as having an engine.
int QvlViewControllerHasEngine(QvlViewControllerRef controller) { return controller ? 1 : 0; }

int QvlViewControllerHasView(QvlViewControllerRef controller) { return controller && controller->view ? 1 : 0; }

// Returns the view HWND as an integer, or 0 for a null controller; this is the window the host
// makes a child of its own.
intptr_t QvlViewControllerGetNativeWindow(QvlViewControllerRef controller)
{
    return controller ? reinterpret_cast<intptr_t>(controller->view) : 0;
}

// Only kEngineOwnMessage is claimed, and only when result is non-null; the call then returns 1.
// Every other message returns 0 and is left to the host.
int QvlViewControllerHandleTopLevelWindowProc(QvlViewControllerRef controller, intptr_t, unsigned int message,
                                              uintptr_t, intptr_t, intptr_t *result)
{
    if (controller && message == kEngineOwnMessage && result) {
        *result = kEngineOwnResult;
        return 1;
    }
    return 0;
}

void QvlEngineReloadSystemFonts(QvlViewControllerRef controller)
{
    if (controller)
        AppendReportLine("fonts_reloaded");
}

// Overwrites any callback that hasn't run yet, and a null callback clears it. DrawFrame calls the
// stored callback at the next frame.
void QvlEngineSetNextFrameCallback(QvlViewControllerRef controller, QvlNextFrameCallback callback, void *user_data)
{
    if (!controller)
        return;
    controller->callback = callback;
    controller->callback_data = user_data;
    AppendReportLine("next_frame_callback");
}

// At most one frame is scheduled at a time: a call while a frame is pending returns with no report
// line. With a hold event, a 10 ms timer polls the event; otherwise a posted kFrameMessage draws
// the frame.
void QvlViewControllerForceRedraw(QvlViewControllerRef controller)
{
    if (!controller || controller->frame_pending)
        return;
    controller->frame_pending = true;
    AppendReportLine("force_redraw");
    if (controller->hold_event)
        SetTimer(controller->view, kHoldTimer, 10, nullptr);
    else
        PostMessageW(controller->view, kFrameMessage, 0, 0);
}

// Each controller keeps one registrar per plugin name. operator[] inserts an empty slot the first
// time and this code fills it; later calls with the same name return the same pointer.
QvlPluginRegistrarRef QvlEngineGetRegistrarForPlugin(QvlViewControllerRef controller, const char *plugin_name)
{
    if (!controller || !plugin_name)
        return nullptr;
    auto &slot = controller->registrars[plugin_name];
    if (!slot) {
        slot = std::make_unique<QvlPluginRegistrar_>();
        slot->controller = controller;
        slot->name = plugin_name;
    }
    return slot.get();
}

void *QvlPluginRegistrarGetMessenger(QvlPluginRegistrarRef) { return nullptr; }

void *QvlPluginRegistrarGetViewWindow(QvlPluginRegistrarRef) { return nullptr; }

// Returns the view's root ancestor, or 0 when there is no registrar or no view.
intptr_t QvlPluginRegistrarGetTopLevelWindow(QvlPluginRegistrarRef registrar)
{
    if (!registrar || !registrar->controller->view)
        return 0;
    return reinterpret_cast<intptr_t>(GetAncestor(registrar->controller->view, GA_ROOT));
}

// The returned pointer stays valid only as long as the registrar's controller.
const char *QvlPluginRegistrarGetName(QvlPluginRegistrarRef registrar) { return registrar ? registrar->name.c_str() : ""; }

// The switch is read on every call and applied to every monitor. Text that strtoul can't parse
// gives 0. The monitor handle is only reported as set or none.
unsigned int QvlGetDpiForMonitor(intptr_t monitor)
{
    const std::string value = EnvironmentValue(L"QVL_TEST_ENGINE_DPI");
    const unsigned int dpi = value.empty() ? 96u : static_cast<unsigned int>(std::strtoul(value.c_str(), nullptr, 10));
    AppendReportLine("dpi_asked monitor=" + std::string(monitor ? "set" : "none") + " dpi=" + std::to_string(dpi));
    return dpi;
}

void QvlEngineResyncOutputStreams(void) { AppendReportLine("resync_output_streams"); }

int QvlEngineRunLoop(QvlViewControllerRef) { return 1; }

} // extern "C"
