// The Windows host: prepares the console and COM, starts the engine with the application module in "data"
// inside its window and runs the message loop until the window is destroyed.
#include <windows.h>

#include <objbase.h>

#include <cstdlib>

#include "engine_project.h"
#include "engine_window.h"
#include "utils.h"

int APIENTRY wWinMain(_In_ HINSTANCE instance, _In_opt_ HINSTANCE prev, _In_ wchar_t *command_line, _In_ int show_command)
{
    (void)instance;
    (void)prev;
    (void)command_line;
    (void)show_command;

    // Started from a console: print there. Under a debugger without one: open a console of our own.
    // Otherwise diagnostics go nowhere.
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent())
        CreateAndAttachConsole();

    // The engine and the plug-ins use COM on this thread.
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    EngineProject project("data");
    project.set_entrypoint_arguments(GetCommandLineArguments());

    EngineWindow window(project);
    const Win32Window::Point origin(10, 10);
    const Win32Window::Size size(1280, 720);
    if (!window.Create(L"qvl_windows", origin, size))
        return EXIT_FAILURE;
    window.SetQuitOnClose(true);

    ::MSG msg;
    // GetMessage gives -1 only for an invalid window handle or message pointer, never for this loop's
    // arguments; stop on it instead of spinning.
    while (::GetMessage(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }

    ::CoUninitialize();
    return EXIT_SUCCESS;
}
