// Runs qvl_windows.exe (beside this program, with the test engine and the stub plug-ins) the way a user
// or the desktop shell would, and checks what it does from outside: its window, its exit code, and what the
// test engine and the plug-ins reported. Every wait is bounded, so a broken host fails instead of hanging.
//
//   host_probe no-view | first-frame | module-show <normal|maximized> | arguments | startup | resources |
//              dpi <dpi> <x> <y> <width> <height>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "check.h"

namespace {

// Class of the host's top-level window; Window() finds it by this name within the host's process.
constexpr const wchar_t kHostClass[] = L"RUNNER_WIN32_WINDOW";
// Class of the child view the test engine creates inside the top-level window.
constexpr const wchar_t kViewClass[] = L"QVL_TEST_ENGINE_VIEW";
// A private message the test engine answers itself; FirstFrame sends it and expects 4242 back.
constexpr UINT kEngineOwnMessage = WM_APP + 0x51;
// Generous bounds for a loaded machine: they only keep a broken host from hanging the run.
constexpr DWORD kStartBoundMs = 90000;
// Bound for one step after startup, such as a close or a sent message.
constexpr DWORD kStepBoundMs = 30000;

// qvl_windows.exe and its files are looked up beside this program, so the probe works from any
// current directory.
std::wstring ExeDirectory()
{
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p(path, n);
    // Cutting at the last backslash or slash drops the file name and the separator.
    return p.substr(0, p.find_last_of(L"\\/"));
}

std::string Narrow(const std::wstring &text)
{
    // Empty input returns at once, since a zero-length conversion is reported as a failure.
    if (text.empty())
        return std::string();
    // A first call with no buffer returns the UTF-8 size; the second fills a string of that size.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Polls every 20 ms; the condition is checked at least once, and the result is false only when the
// bound passed while it was still false.
bool WaitUntil(const std::function<bool()> &condition, DWORD bound_ms)
{
    const ULONGLONG end = GetTickCount64() + bound_ms;
    while (!condition()) {
        if (GetTickCount64() > end)
            return false;
        Sleep(20);
    }
    return true;
}

// One run of the host: the constructor starts it, the file named in QVL_TEST_REPORT is where the
// test engine and plug-ins write their lines, and the destructor ends a run still alive and
// removes the report.
class HostRun {
public:
    // Starts the host with the given command-line tail and environment additions.
    HostRun(const std::wstring &arguments, const std::map<std::wstring, std::wstring> &environment)
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // Together with the process id, the counter gives each run in this probe its own report
        // file.
        static int counter = 0;
        report_path_ = std::wstring(temp) + L"qvl_host_report_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                       std::to_wstring(++counter) + L".txt";
        // A leftover report from an earlier run would let Find see old lines.
        DeleteFileW(report_path_.c_str());

        std::map<std::wstring, std::wstring> variables = environment;
        variables[L"QVL_TEST_REPORT"] = report_path_;
        std::vector<wchar_t> block;
        if (wchar_t *strings = GetEnvironmentStringsW()) {
            for (const wchar_t *entry = strings; *entry; entry += wcslen(entry) + 1) {
                const std::wstring e(entry);
                // The search for = starts at 1 because Windows keeps hidden entries whose name
                // begins with =; those are kept unless an override has the same name.
                const size_t eq = e.find(L'=', 1);
                // Overridden variables are skipped here and added with their new value below, so
                // each name appears once.
                if (eq != std::wstring::npos && variables.count(e.substr(0, eq)))
                    continue;
                block.insert(block.end(), e.begin(), e.end());
                block.push_back(L'\0');
            }
            FreeEnvironmentStringsW(strings);
        }
        for (const auto &[name, value] : variables) {
            const std::wstring e = name + L"=" + value;
            block.insert(block.end(), e.begin(), e.end());
            block.push_back(L'\0');
        }
        // An environment block ends with an extra NUL after the last entry's own terminator.
        block.push_back(L'\0');

        const std::wstring directory = ExeDirectory();
        const std::wstring program = directory + L"\\qvl_windows.exe";
        std::wstring command_line = L"\"" + program + L"\"";
        if (!arguments.empty())
            command_line += L" " + arguments;
        // CreateProcessW may write to the command-line buffer, so it gets a writable copy.
        std::vector<wchar_t> mutable_command_line(command_line.begin(), command_line.end());
        mutable_command_line.push_back(L'\0');

        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        // CREATE_UNICODE_ENVIRONMENT matches the wide block; the host starts in its own directory,
        // and no handles are inherited.
        started_ = CreateProcessW(program.c_str(), mutable_command_line.data(), nullptr, nullptr, FALSE,
                                  CREATE_UNICODE_ENVIRONMENT, block.data(), directory.c_str(), &startup, &process_);
        if (!started_)
            std::printf("cannot start %s: error %lu\n", Narrow(program).c_str(), GetLastError());
    }

    ~HostRun()
    {
        if (started_) {
            // A host still running when the case ends is terminated with exit code 99 so no
            // process outlives the probe.
            if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT)
                TerminateProcess(process_.hProcess, 99);
            CloseHandle(process_.hThread);
            CloseHandle(process_.hProcess);
        }
        DeleteFileW(report_path_.c_str());
    }

    bool started() const { return started_; }
    bool running() const { return started_ && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }

    // Reads the whole report again on each call, so callers always see the latest lines.
    std::vector<std::string> Report() const
    {
        std::vector<std::string> lines;
        // The sharing flags allow reading while the host still has the file open for writing.
        HANDLE file = CreateFileW(report_path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return lines;
        std::string text;
        char buffer[4096];
        DWORD read = 0;
        while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0)
            text.append(buffer, read);
        CloseHandle(file);
        size_t start = 0;
        // Only lines ended by a newline are taken, so a line still being written is skipped until
        // it is complete.
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }

    // Index of the first report line equal to (or, with prefix, starting with) text; -1 when none.
    int Find(const std::string &text, bool prefix = false) const
    {
        const std::vector<std::string> lines = Report();
        // rfind at position 0 tests for a prefix.
        for (size_t i = 0; i < lines.size(); ++i)
            if (prefix ? lines[i].rfind(text, 0) == 0 : lines[i] == text)
                return static_cast<int>(i);
        return -1;
    }

    bool WaitForLine(const std::string &text, DWORD bound_ms = kStartBoundMs) const
    {
        // The wait also stops when the host exits, and the second Find tells a found line apart
        // from an exit without it.
        return WaitUntil([&] { return Find(text) >= 0 || !running(); }, bound_ms) && Find(text) >= 0;
    }

    // The host's top-level window, or null.
    HWND Window() const
    {
        struct Search {
            DWORD pid;
            HWND found;
        } search{process_.dwProcessId, nullptr};
        // The lambda captures nothing, so it converts to the callback pointer; the search state
        // travels through the LPARAM.
        EnumWindows(
            [](HWND window, LPARAM data) -> BOOL {
                auto *s = reinterpret_cast<Search *>(data);
                DWORD pid = 0;
                GetWindowThreadProcessId(window, &pid);
                wchar_t name[64] = {};
                GetClassNameW(window, name, 64);
                if (pid == s->pid && wcscmp(name, kHostClass) == 0) {
                    s->found = window;
                    // Returning FALSE stops the enumeration at the first match.
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    bool WaitVisible(DWORD bound_ms = kStartBoundMs) const
    {
        // As in WaitForLine, the host's exit ends the wait, and visibility is checked again
        // afterwards.
        return WaitUntil([&] { HWND w = Window(); return (w && IsWindowVisible(w)) || !running(); }, bound_ms) &&
               Window() && IsWindowVisible(Window());
    }

    // The exit code, or -1 when the process does not end within the bound.
    long WaitForExit(DWORD bound_ms = kStartBoundMs) const
    {
        // -1 covers both a run that never started and one still alive after the bound.
        if (!started_ || WaitForSingleObject(process_.hProcess, bound_ms) != WAIT_OBJECT_0)
            return -1;
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        return static_cast<long>(code);
    }

    // Closes the window as the user would and returns the exit code (-1 when it does not end).
    long CloseWindow() const
    {
        HWND window = Window();
        if (!window)
            return -1;
        // WM_CLOSE is posted, not sent, so the probe does not block on the host's handler; the
        // exit is awaited afterwards.
        PostMessageW(window, WM_CLOSE, 0, 0);
        return WaitForExit(kStepBoundMs);
    }

    void PrintReport() const
    {
        for (const std::string &line : Report())
            std::printf("  report: %s\n", line.c_str());
    }

private:
    std::wstring report_path_;
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

bool ChildFillsClientArea(HWND top, HWND child)
{
    RECT client{};
    GetClientRect(top, &client);
    RECT child_rect{};
    GetWindowRect(child, &child_rect);
    // The window rectangle is in screen coordinates; mapping its two corners into the parent's
    // client coordinates lets it be compared with the client rectangle, whose origin is 0,0.
    MapWindowPoints(HWND_DESKTOP, top, reinterpret_cast<POINT *>(&child_rect), 2);
    return EqualRect(&client, &child_rect) != FALSE;
}

std::string ClientSize(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    // Formatted as widthxheight, the form the host reports after view_create.
    return std::to_string(client.right - client.left) + "x" + std::to_string(client.bottom - client.top);
}

// The engine's view cannot be created: exit code 1, and the window is never shown.
void NoView()
{
    // This variable makes the test engine fail to create its view.
    HostRun host(L"", {{L"QVL_TEST_ENGINE_FAIL_VIEW", L"1"}});
    QVL_CHECK(host.started());
    QVL_CHECK_EQ(host.WaitForExit(), 1L);
    QVL_CHECK(host.Find("view_create_failed visible_windows=0") >= 0);
    // Once the view has failed, no plug-in may be registered and no frame may arrive; the frame
    // prefix matches every frame line.
    QVL_CHECK(host.Find("plugin ", true) < 0);
    QVL_CHECK(host.Find("next_frame_callback") < 0);
    QVL_CHECK(host.Find("frame", true) < 0);
    if (qvl_test::FailureCount())
        host.PrintReport();
}

// Hidden until the engine's first frame, then visible; the view fills the client area; the engine sees
// messages first; closing ends the process with 0 after the engine is shut down.
void FirstFrame()
{
    // The process id keeps the named event apart from other probes running at the same time.
    const std::wstring event_name = L"qvl_hold_frame_" + std::to_wstring(GetCurrentProcessId());
    // A manual-reset event that starts unset; while it is unset the test engine holds its first
    // frame.
    HANDLE hold = CreateEventW(nullptr, TRUE, FALSE, event_name.c_str());
    QVL_CHECK(hold != nullptr);
    HostRun host(L"", {{L"QVL_TEST_ENGINE_HOLD_FRAME", event_name}});
    QVL_CHECK(host.started());

    // frame_held means the first frame is being held, so the window exists but must not be shown
    // yet.
    QVL_CHECK(host.WaitForLine("frame_held"));
    HWND top = host.Window();
    QVL_CHECK(top != nullptr);
    if (top) {
        QVL_CHECK(!IsWindowVisible(top));
        wchar_t title[64] = {};
        GetWindowTextW(top, title, 64);
        QVL_CHECK_EQ(Narrow(title), std::string("qvl_windows"));
        QVL_CHECK((GetWindowLongW(top, GWL_STYLE) & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW);
    }
    QVL_CHECK(host.Find("frame visible_before=", true) < 0);

    // Releasing the event lets the first frame arrive; the report must show the window hidden
    // before it and visible after its callback.
    SetEvent(hold);
    QVL_CHECK(host.WaitVisible());
    QVL_CHECK(host.Find("frame visible_before=0") >= 0);
    QVL_CHECK(host.WaitForLine("frame_callback_ran visible_after=1"));

    top = host.Window();
    if (top) {
        HWND view = FindWindowExW(top, nullptr, kViewClass, nullptr);
        QVL_CHECK(view != nullptr);
        if (view) {
            QVL_CHECK(GetParent(view) == top);
            QVL_CHECK(ChildFillsClientArea(top, view));
            QVL_CHECK(host.Find("view_create " + ClientSize(top)) >= 0);
        }

        DWORD_PTR result = 0;
        // SMTO_ABORTIFHUNG and the bound keep a hung host from blocking the probe; a result of
        // 4242 shows the test engine answered the message.
        QVL_CHECK(SendMessageTimeoutW(top, kEngineOwnMessage, 0, 0, SMTO_ABORTIFHUNG, kStepBoundMs, &result) != 0);
        QVL_CHECK_EQ(static_cast<long long>(result), 4242LL);

        // WM_FONTCHANGE must reach the engine, which reports fonts_reloaded.
        QVL_CHECK(SendMessageTimeoutW(top, WM_FONTCHANGE, 0, 0, SMTO_ABORTIFHUNG, kStepBoundMs, &result) != 0);
        QVL_CHECK(host.Find("fonts_reloaded") >= 0);

        // After the resize the view must fill the client area again; the wait covers the host
        // resizing it after the move.
        SetWindowPos(top, nullptr, 0, 0, 900, 640, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (view)
            QVL_CHECK(WaitUntil([&] { return ChildFillsClientArea(top, view) && ClientSize(top) != "0x0"; },
                                kStepBoundMs));
    }

    QVL_CHECK_EQ(host.CloseWindow(), 0L);
    // Exit code 0 alone is not enough: the report must also show the engine controller was
    // destroyed.
    QVL_CHECK(host.Find("controller_destroyed") >= 0);
    if (hold)
        CloseHandle(hold);
    if (qvl_test::FailureCount())
        host.PrintReport();
}

// Once the window control has prepared the first show, the host leaves the window hidden at the engine's
// first frame; the module shows it once, over the saved normal bounds, and a window closed maximised opens
// maximised (SW_SHOWMAXIMIZED) without first appearing at its normal size.
void ModuleShow(const std::string &mode)
{
    const bool maximized = mode == "maximized";
    const std::wstring suffix = std::to_wstring(GetCurrentProcessId());
    const std::wstring hold_name = L"qvl_hold_frame_" + suffix, restore_name = L"qvl_restore_" + suffix;
    HANDLE hold = CreateEventW(nullptr, TRUE, FALSE, hold_name.c_str());
    HANDLE restore = CreateEventW(nullptr, TRUE, FALSE, restore_name.c_str());
    QVL_CHECK(hold != nullptr && restore != nullptr);
    // The mode tells the window-control stub how the window was closed, and the restore event lets
    // the probe decide when the stub shows the window.
    HostRun host(L"", {{L"QVL_TEST_ENGINE_HOLD_FRAME", hold_name},
                       {L"QVL_TEST_MODULE_WINDOW", std::wstring(mode.begin(), mode.end())},
                       {L"QVL_TEST_MODULE_RESTORE", restore_name}});
    QVL_CHECK(host.started());
    // module_prepared is awaited before the frame is released, so the first show is prepared
    // before the first frame.
    QVL_CHECK(host.WaitForLine("module_prepared"));

    SetEvent(hold);
    // visible_after=0: with the show prepared, the host leaves the window hidden after the first
    // frame.
    QVL_CHECK(host.WaitForLine("frame_callback_ran visible_after=0"));
    HWND top = host.Window();
    QVL_CHECK(top != nullptr && !IsWindowVisible(top));

    SetEvent(restore);
    QVL_CHECK(host.WaitForLine("module_shown"));
    QVL_CHECK(host.WaitVisible());
    // The restore happens while the window is still hidden, in either mode.
    QVL_CHECK(host.Find(std::string("module_restored maximized=") + (maximized ? "1" : "0") + " visible=0") >= 0);
    std::vector<std::string> shows;
    for (const std::string &line : host.Report())
        if (line.rfind("shown ", 0) == 0)
            shows.push_back(line);
    // Exactly one show: a second line would mean the window appeared in another size or state
    // first.
    QVL_CHECK_EQ(shows.size(), size_t(1));
    // normal= gives the saved normal bounds, the same in both modes; zoomed= tells whether the
    // window opened maximised.
    if (!shows.empty())
        QVL_CHECK_EQ(shows.front(), std::string("shown zoomed=") + (maximized ? "1" : "0") + " normal=100 80 1100 780");
    top = host.Window();
    // Compared as bools, so any non-zero IsZoomed result counts as maximised.
    if (top)
        QVL_CHECK_EQ(IsZoomed(top) != FALSE, maximized);

    QVL_CHECK_EQ(host.CloseWindow(), 0L);
    if (hold)
        CloseHandle(hold);
    if (restore)
        CloseHandle(restore);
    if (qvl_test::FailureCount())
        host.PrintReport();
}

// The command line reaches the engine as UTF-8 texts without the program; invalid UTF-16 becomes "".
void Arguments()
{
    struct Case {
        std::wstring command_line_part;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {L"a", "a"},
        {L"\"b c\"", "b c"},
        {L"\xD800", ""},                       // a lone high surrogate
        {L"x\xDC00y", ""},                     // a lone low surrogate inside a word
        {L"\"\"", ""},                         // an empty argument
        {L"\xD83D\xDE00", "\xF0\x9F\x98\x80"}, // a surrogate pair: U+1F600
        {L"\x4F60\x597D", "\xE4\xBD\xA0\xE5\xA5\xBD"},
    };
    std::wstring tail;
    // The parts are joined with single spaces, so a quoted part like "b c" stays one argument and
    // "" gives an empty one.
    for (const Case &c : cases)
        tail += (tail.empty() ? L"" : L" ") + c.command_line_part;

    HostRun host(tail, {});
    QVL_CHECK(host.started());
    QVL_CHECK(host.WaitVisible());
    // The count excludes the program itself: seven parts give arguments 7.
    QVL_CHECK(host.Find("arguments " + std::to_string(cases.size())) >= 0);
    for (size_t i = 0; i < cases.size(); ++i) {
        // Each argument is looked up by index and value, and a miss is recorded with its index in
        // the message instead of through QVL_CHECK.
        const int at = host.Find("argument " + std::to_string(i) + "=" + cases[i].expected);
        if (at < 0)
            qvl_test::Fail(__FILE__, __LINE__, "argument " + std::to_string(i) + " is not \"" + cases[i].expected + "\"");
    }
    QVL_CHECK_EQ(host.CloseWindow(), 0L);
    if (qvl_test::FailureCount())
        host.PrintReport();
}

// The project from "data" and the eight plug-ins, registered in their order after the view exists and
// before the first-frame callback is set.
void Startup()
{
    HostRun host(L"", {});
    QVL_CHECK(host.started());
    QVL_CHECK(host.WaitVisible());
    // The host reports the project's paths relative to its data directory.
    QVL_CHECK(host.Find("project assets=data\\assets icu=data\\icudtl.dat module=data\\app.so") >= 0);
    QVL_CHECK(host.Find("arguments 0") >= 0);
    // Not under a debugger: no console of its own.
    QVL_CHECK(host.Find("resync_output_streams") < 0);

    const std::vector<std::string> expected = {
        "plugin connectivity registrar=ConnectivityPlugin",
        "plugin emoji_picker registrar=EmojiPickerPlugin",
        "plugin file_selector registrar=FileSelectorPlugin",
        "plugin permissions registrar=PermissionsPlugin",
        "plugin display_info registrar=DisplayInfoPlugin",
        "plugin share registrar=SharePlugin",
        "plugin url_opener registrar=UrlOpenerPlugin",
        "plugin window_control registrar=WindowControlPlugin",
    };
    std::vector<std::string> registered;
    for (const std::string &line : host.Report())
        if (line.rfind("plugin ", 0) == 0)
            registered.push_back(line);
    // Same lines in the same order, none missing or extra.
    QVL_CHECK(registered == expected);
    const int view = host.Find("view_create ", true);
    const int first = host.Find(expected.front());
    const int last = host.Find(expected.back());
    const int callback = host.Find("next_frame_callback");
    // Report indices must rise in this order: view created, first plug-in, last plug-in, then the
    // first-frame callback, with force_redraw after that.
    QVL_CHECK(view >= 0 && first > view && last > first && callback > last);
    QVL_CHECK(host.Find("force_redraw") > callback);

    QVL_CHECK_EQ(host.CloseWindow(), 0L);
    if (qvl_test::FailureCount())
        host.PrintReport();
}

// The window's position and size in physical pixels for the DPI of the monitor nearest to the origin.
void Dpi(int dpi, int x, int y, int width, int height)
{
    // The test engine reports this DPI for the monitor the host asks about.
    HostRun host(L"", {{L"QVL_TEST_ENGINE_DPI", std::to_wstring(dpi)}});
    QVL_CHECK(host.started());
    // force_redraw is the last startup line awaited, so the window has its size by then.
    QVL_CHECK(host.WaitForLine("force_redraw"));
    // dpi_asked shows the host asked for the DPI with a monitor, which the stub answered with the
    // set value.
    QVL_CHECK(host.Find("dpi_asked monitor=set dpi=" + std::to_string(dpi)) >= 0);
    HWND top = host.Window();
    QVL_CHECK(top != nullptr);
    if (top) {
        RECT rect{};
        GetWindowRect(top, &rect);
        // Expected values come from the command line and are physical pixels for that DPI.
        QVL_CHECK_EQ(static_cast<int>(rect.left), x);
        QVL_CHECK_EQ(static_cast<int>(rect.top), y);
        QVL_CHECK_EQ(static_cast<int>(rect.right - rect.left), width);
        QVL_CHECK_EQ(static_cast<int>(rect.bottom - rect.top), height);
        // The engine's view is created at the client area's size.
        QVL_CHECK(host.Find("view_create " + ClientSize(top)) >= 0);
    }
    QVL_CHECK(host.WaitVisible());
    QVL_CHECK_EQ(host.CloseWindow(), 0L);
    if (qvl_test::FailureCount())
        host.PrintReport();
}

// Reads one string from the version block's 040904e4 table; the Translation check in Resources
// expects the same two parts, 0x0409 and 0x04E4.
std::wstring VersionString(const std::vector<BYTE> &info, const std::wstring &name)
{
    wchar_t *value = nullptr;
    UINT length = 0;
    const std::wstring path = L"\\StringFileInfo\\040904e4\\" + name;
    // A missing entry yields <missing>, which then shows in the failure message.
    if (!VerQueryValueW(info.data(), path.c_str(), reinterpret_cast<void **>(&value), &length) || !value)
        return L"<missing>";
    // The reported length may include the terminating NUL, which is dropped so the text compares
    // equal.
    return std::wstring(value, length > 0 && value[length - 1] == L'\0' ? length - 1 : length);
}

// The version block, the icon group and the manifest of the executable.
void Resources()
{
    const std::wstring program = ExeDirectory() + L"\\qvl_windows.exe";
    DWORD handle = 0;
    // The first call gives the size of the version block, the second fills it.
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &handle);
    QVL_CHECK(size > 0);
    std::vector<BYTE> info(size);
    QVL_CHECK(GetFileVersionInfoW(program.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT fixed_length = 0;
    QVL_CHECK(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void **>(&fixed), &fixed_length) && fixed);
    // Each version is two DWORDs holding two 16-bit parts each, high word first: MS 0x00000001 is
    // parts 0 and 1, and LS 0x00000001 is parts 0 and 1 again.
    if (fixed) {
        // 0.1.0.1
        QVL_CHECK_EQ(static_cast<unsigned long>(fixed->dwFileVersionMS), 0x00000001UL);
        QVL_CHECK_EQ(static_cast<unsigned long>(fixed->dwFileVersionLS), 0x00000001UL);
        QVL_CHECK_EQ(static_cast<unsigned long>(fixed->dwProductVersionMS), 0x00000001UL);
        QVL_CHECK_EQ(static_cast<unsigned long>(fixed->dwProductVersionLS), 0x00000001UL);
    }

    WORD *translation = nullptr;
    UINT translation_length = 0;
    // Translation holds pairs of WORDs; at least 4 bytes means at least one pair, and only the
    // first is checked.
    QVL_CHECK(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void **>(&translation),
                             &translation_length) &&
              translation_length >= 4);
    if (translation && translation_length >= 4) {
        QVL_CHECK_EQ(static_cast<int>(translation[0]), 0x0409);
        QVL_CHECK_EQ(static_cast<int>(translation[1]), 0x04E4);
    }

    const std::vector<std::pair<std::wstring, std::string>> strings = {
        {L"FileVersion", "0.1.0+1"},      {L"ProductVersion", "0.1.0+1"},
        {L"CompanyName", "com.kesh"},     {L"FileDescription", "qvl_windows"},
        {L"InternalName", "qvl_windows"}, {L"ProductName", "qvl_windows"},
        {L"OriginalFilename", "qvl_windows.exe"},
    };
    for (const auto &[name, expected] : strings) {
        const std::string actual = Narrow(VersionString(info, name));
        if (actual != expected)
            qvl_test::Fail(__FILE__, __LINE__, Narrow(name) + " is \"" + actual + "\", expected \"" + expected + "\"");
    }

    // Loaded as a data file, so resources can be read without running the executable's code.
    HMODULE module = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    QVL_CHECK(module != nullptr);
    if (!module)
        return;

#pragma pack(push, 2)
    // Layout of an icon group resource: a 6-byte header followed by 14-byte entries, which is why
    // packing is set to 2.
    struct GroupIconEntry {
        BYTE width, height, colors, reserved;
        WORD planes, bit_count;
        DWORD bytes;
        WORD id;
    };
    struct GroupIconHeader {
        WORD reserved, type, count;
    };
#pragma pack(pop)
    HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */);
    QVL_CHECK(group != nullptr);
    if (group) {
        const auto *header = static_cast<const GroupIconHeader *>(LockResource(LoadResource(module, group)));
        QVL_CHECK_EQ(static_cast<int>(header->count), 7);
        // Entries start right after the header.
        const auto *entries = reinterpret_cast<const GroupIconEntry *>(header + 1);
        std::vector<int> sizes;
        // A width byte of 0 stands for 256, the largest icon size.
        for (int i = 0; i < header->count; ++i)
            sizes.push_back(entries[i].width == 0 ? 256 : entries[i].width);
        // Sorted, so the check does not depend on the order of the entries in the group.
        std::sort(sizes.begin(), sizes.end());
        QVL_CHECK((sizes == std::vector<int>{16, 24, 32, 48, 64, 128, 256}));
    }

    int manifests = 0;
    // The callback counts each manifest name through the pointer passed as LONG_PTR.
    EnumResourceNamesW(
        module, MAKEINTRESOURCEW(24) /* RT_MANIFEST */,
        [](HMODULE, LPCWSTR, LPWSTR, LONG_PTR count) -> BOOL {
            ++*reinterpret_cast<int *>(count);
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&manifests));
    QVL_CHECK_EQ(manifests, 1);
    // The manifest is looked up as id 1 within the manifest type.
    HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    QVL_CHECK(manifest != nullptr);
    if (manifest) {
        const auto *data = static_cast<const char *>(LockResource(LoadResource(module, manifest)));
        const std::string text(data, SizeofResource(module, manifest));
        // The manifest is checked as text for the asInvoker execution level, the PerMonitorV2 DPI
        // awareness and a fixed identifier.
        QVL_CHECK(text.find("level=\"asInvoker\"") != std::string::npos);
        QVL_CHECK(text.find(">PerMonitorV2<") != std::string::npos);
        QVL_CHECK(text.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}") != std::string::npos);
    }
    FreeLibrary(module);
}

} // namespace

// The first argument picks one case, whose failed checks set the exit code through Finish; usage
// errors return 2.
int wmain(int argc, wchar_t **argv)
{
    if (argc < 2) {
        std::printf("usage: host_probe <case> [arguments]\n");
        return 2;
    }
    const std::wstring name = argv[1];
    if (name == L"no-view") {
        NoView();
    } else if (name == L"first-frame") {
        FirstFrame();
    } else if (name == L"module-show" && argc == 3) {
        ModuleShow(Narrow(argv[2]));
    } else if (name == L"arguments") {
        Arguments();
    } else if (name == L"startup") {
        Startup();
    } else if (name == L"resources") {
        Resources();

    } else if (name == L"dpi" && argc == 7) {
        // _wtoi gives 0 for text that is not a number.
        Dpi(_wtoi(argv[2]), _wtoi(argv[3]), _wtoi(argv[4]), _wtoi(argv[5]), _wtoi(argv[6]));
    } else {
        std::printf("unknown case\n");
        return 2;
    }
    return qvl_test::Finish(Narrow(name).c_str());
}
