// The host's top-level window: a plain Win32 window, created hidden at a size scaled to the monitor's DPI,
// that follows the user's light or dark choice in its title bar, keeps one child window (the engine's view)
// filling its client area and posts the quit message when it is destroyed when asked to.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

class Win32Window {
public:
    struct Point {
        unsigned int x;
        unsigned int y;
        Point(unsigned int x, unsigned int y) : x(x), y(y) {}
    };

    struct Size {
        unsigned int width;
        unsigned int height;
        Size(unsigned int width, unsigned int height) : width(width), height(height) {}
    };

    Win32Window();
    virtual ~Win32Window();

    Win32Window(const Win32Window &) = delete;
    Win32Window &operator=(const Win32Window &) = delete;

    // Creates the window, hidden, with origin and size in logical pixels scaled by the DPI of the monitor
    // nearest to the origin. Returns whether the window and OnCreate succeeded.
    bool Create(const std::wstring &title, const Point &origin, const Size &size);

    // Shows the window in its normal state and activates it.
    void Show();

    // Destroys the window (if any) and unregisters the window class after the last window object.
    void Destroy();

    // Makes content a child of this window filling the client area, with the keyboard focus.
    void SetChildContent(HWND content);

    HWND GetHandle() const { return window_handle_; }

    // When true, destroying the window posts the quit message with exit code 0.
    void SetQuitOnClose(bool quit_on_close) { quit_on_close_ = quit_on_close; }

    RECT GetClientArea() const;

    // The stored app theme choice: the DWORD "AppsUseLightTheme" of the current user, or none when it is
    // missing or not a DWORD.
    static std::optional<DWORD> ReadAppsUseLightTheme();
    // The immersive-dark-mode attribute for that choice: dark exactly when apps use the dark theme (0).
    static BOOL ImmersiveDarkModeFor(DWORD apps_use_light_theme) { return apps_use_light_theme == 0 ? TRUE : FALSE; }

protected:
    // Handles the window's messages; the base handles destruction, DPI and size changes, activation and
    // theme changes and leaves the rest to the default procedure.
    virtual LRESULT MessageHandler(HWND window, UINT const message, WPARAM const wparam,
                                   LPARAM const lparam) noexcept;

    // Called once the window exists; a false result makes Create fail.
    virtual bool OnCreate();

    // Called when the window is being destroyed.
    virtual void OnDestroy();

private:
    friend class WindowClassRegistrar;

    static LRESULT CALLBACK WndProc(HWND const window, UINT const message, WPARAM const wparam,
                                    LPARAM const lparam) noexcept;
    static Win32Window *GetThisFromHandle(HWND const window) noexcept;

    // Sets the title bar's dark mode from the user's app theme; leaves it alone when the choice is unknown.
    static void UpdateTheme(HWND const window);

    bool quit_on_close_ = false;
    HWND window_handle_ = nullptr;
    HWND child_content_ = nullptr;
};
