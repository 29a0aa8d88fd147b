// The host's window and conversion pieces driven directly, in one process, against the test engine.
#include <windows.h>

#include <string>
#include <vector>

#include "check.h"
#include "utils.h"
#include "win32_window.h"

namespace {

constexpr const wchar_t kClassName[] = L"RUNNER_WIN32_WINDOW";
constexpr const wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

bool ClassRegistered()
{
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    return GetClassInfoExW(GetModuleHandleW(nullptr), kClassName, &info) != FALSE;
}

// Drains this thread's queue and tells whether a quit message with exit code 0 was in it.
bool QuitPosted()
{
    MSG msg;
    bool quit = false;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.message == WM_QUIT && msg.wParam == 0)
            quit = true;
    return quit;
}

void Utf16ToUtf8()
{
    struct Case {
        const wchar_t *input;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {L"a", "a"},
        {L"b c", "b c"},
        {L"", ""},
        {L"\x4F60\x597D", "\xE4\xBD\xA0\xE5\xA5\xBD"},
        {L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {L"\xD800", ""},
        {L"\xDC00", ""},
        {L"ab\xD800", ""},
        {L"\xDE00\xD83D", ""}, // a pair in the wrong order
    };
    for (const Case &c : cases) {
        const std::string actual = Utf8FromUtf16(c.input);
        if (actual != c.expected)
            qvl_test::Fail(__FILE__, __LINE__, "conversion gave \"" + actual + "\", expected \"" + c.expected + "\"");
    }
    QVL_CHECK_EQ(Utf8FromUtf16(nullptr), std::string());

    // Only the first 32767 code units count: a longer text is cut there.
    const std::wstring long_text(40000, L'x');
    QVL_CHECK_EQ(Utf8FromUtf16(long_text.c_str()).size(), size_t(32767));
    // A cut through a surrogate pair leaves a lone surrogate: the whole text is invalid.
    std::wstring split_pair(32766, L'x');
    split_pair += L"\xD83D\xDE00";
    QVL_CHECK_EQ(Utf8FromUtf16(split_pair.c_str()), std::string());
}

// "AppsUseLightTheme" from the registry decides the immersive-dark-mode attribute; anything else than a
// DWORD leaves the title bar alone.
void ThemeRule()
{
    HKEY key = nullptr;
    QVL_CHECK(RegCreateKeyExW(HKEY_CURRENT_USER, kPersonalizeKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
              ERROR_SUCCESS);
    if (!key)
        return;
    RegDeleteValueW(key, L"AppsUseLightTheme");
    QVL_CHECK(!Win32Window::ReadAppsUseLightTheme().has_value());

    struct Case {
        DWORD value;
        BOOL dark;
    };
    for (const Case c : {Case{0, TRUE}, Case{1, FALSE}, Case{2, FALSE}}) {
        RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&c.value),
                       sizeof(c.value));
        const auto read = Win32Window::ReadAppsUseLightTheme();
        QVL_CHECK(read.has_value());
        if (read) {
            QVL_CHECK_EQ(static_cast<unsigned long>(*read), static_cast<unsigned long>(c.value));
            QVL_CHECK_EQ(Win32Window::ImmersiveDarkModeFor(*read), c.dark);
        }
    }

    const wchar_t text[] = L"0";
    RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_SZ, reinterpret_cast<const BYTE *>(text), sizeof(text));
    QVL_CHECK(!Win32Window::ReadAppsUseLightTheme().has_value());

    RegDeleteValueW(key, L"AppsUseLightTheme");
    RegCloseKey(key);
}

// One class for all windows, registered with the first and gone with the last object; windows start
// hidden; quit only when asked.
void WindowLifecycle()
{
    QVL_CHECK(!ClassRegistered());
    auto *first = new Win32Window();
    auto *second = new Win32Window();
    QVL_CHECK(first->Create(L"first", {10, 10}, {300, 200}));
    QVL_CHECK(second->Create(L"second", {20, 20}, {300, 200}));
    QVL_CHECK(ClassRegistered());
    QVL_CHECK(first->GetHandle() != nullptr && !IsWindowVisible(first->GetHandle()));
    first->Show();
    QVL_CHECK(IsWindowVisible(first->GetHandle()));

    HWND first_handle = first->GetHandle();
    delete first;
    QVL_CHECK(!IsWindow(first_handle));
    QVL_CHECK(ClassRegistered());
    QVL_CHECK(!QuitPosted());

    second->SetQuitOnClose(true);
    DestroyWindow(second->GetHandle());
    QVL_CHECK(second->GetHandle() == nullptr);
    QVL_CHECK(QuitPosted());
    // The object still exists, so its class stays.
    QVL_CHECK(ClassRegistered());
    delete second;
    QVL_CHECK(!ClassRegistered());

    // A later window registers the class again.
    Win32Window third;
    QVL_CHECK(third.Create(L"third", {10, 10}, {300, 200}));
    QVL_CHECK(ClassRegistered());
}

// The child content fills the client area, follows size changes, and the window takes the size that a DPI
// change suggests.
void ChildContentAndDpiChange()
{
    Win32Window window;
    QVL_CHECK(window.Create(L"content", {10, 10}, {400, 300}));
    HWND top = window.GetHandle();
    HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, HWND_MESSAGE, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    QVL_CHECK(child != nullptr);
    window.SetChildContent(child);
    QVL_CHECK(GetParent(child) == top);

    auto fills = [&] {
        RECT client{}, rect{};
        GetClientRect(top, &client);
        GetWindowRect(child, &rect);
        MapWindowPoints(HWND_DESKTOP, top, reinterpret_cast<POINT *>(&rect), 2);
        return EqualRect(&client, &rect) != FALSE && client.right > 0;
    };
    QVL_CHECK(fills());
    SetWindowPos(top, nullptr, 0, 0, 640, 480, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    QVL_CHECK(fills());

    RECT suggested{100, 120, 100 + 750, 120 + 520};
    SendMessageW(top, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    RECT now{};
    GetWindowRect(top, &now);
    QVL_CHECK(EqualRect(&now, &suggested));
    QVL_CHECK(fills());
}

// The window paints the page background (0x0B1622) from its first paint, before any content covers it:
// the class brush is that solid colour, and erasing the client area draws it.
void BackgroundFromTheFirstPaint()
{
    Win32Window window;
    QVL_CHECK(window.Create(L"background", {10, 10}, {300, 200}));
    HWND top = window.GetHandle();
    auto brush = reinterpret_cast<HBRUSH>(GetClassLongPtrW(top, GCLP_HBRBACKGROUND));
    LOGBRUSH info{};
    QVL_CHECK(brush != nullptr && GetObjectW(brush, sizeof(info), &info) == sizeof(info));
    QVL_CHECK_EQ(static_cast<int>(info.lbStyle), BS_SOLID);
    QVL_CHECK_EQ(static_cast<unsigned long>(info.lbColor), static_cast<unsigned long>(RGB(0x0B, 0x16, 0x22)));
    HDC screen = GetDC(top);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 300, 200);
    HGDIOBJ old = SelectObject(memory, bitmap);
    SendMessageW(top, WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory), 0);
    QVL_CHECK_EQ(static_cast<unsigned long>(GetPixel(memory, 4, 4)), static_cast<unsigned long>(RGB(0x0B, 0x16, 0x22)));
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(top, screen);
}

} // namespace

int main()
{
    Utf16ToUtf8();
    ThemeRule();
    WindowLifecycle();
    ChildContentAndDpiChange();
    BackgroundFromTheFirstPaint();
    return qvl_test::Finish("host_unit_tests");
}
