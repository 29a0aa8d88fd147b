// The engine's Windows side: the view lives in a child window that the host makes part of its own
// top-level window, the host hands top-level messages here first, and monitor DPI, font changes and a newly
// allocated console are followed.
//
// The view's QQuickWindow is a Qt child of a foreign window (a plain Win32 container created here). The
// container starts inside a message-only parent, so nothing shows until the host sets its own window as
// the container's parent; the container keeps the Qt window at its size and passes the focus on.
#include "engine_internal.h"

#include <windows.h>

#include <QGuiApplication>
#include <QQuickWindow>
#include <QWindow>
#include <cstdio>
#include <iostream>
#include <map>

namespace {

constexpr const wchar_t kContainerClass[] = L"QVL_ENGINE_VIEW";

struct Embedding {
    HWND container = nullptr;
    QWindow *foreign = nullptr; // the container as Qt sees it: the view's parent
};

std::map<QvlViewControllerRef, Embedding> g_embeddings;

HMODULE thisModule()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&thisModule), &module);
    return module;
}

// The Qt window inside the container.
HWND viewHandle(HWND container) { return GetWindow(container, GW_CHILD); }

LRESULT CALLBACK containerProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_SIZE:
        if (HWND view = viewHandle(window))
            SetWindowPos(view, nullptr, 0, 0, LOWORD(lparam), HIWORD(lparam), SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    case WM_SETFOCUS:
        if (HWND view = viewHandle(window))
            SetFocus(view);
        return 0;
    case WM_ERASEBKGND:
        return 1; // the view paints all of it
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

bool registerContainerClass()
{
    static bool registered = false;
    if (registered)
        return true;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = containerProc;
    windowClass.hInstance = thisModule();
    windowClass.lpszClassName = kContainerClass;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    registered = RegisterClassW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    return registered;
}

// Creates the container and puts the view into it, once per controller.
HWND embed(QvlViewControllerRef controller)
{
    auto found = g_embeddings.find(controller);
    if (found != g_embeddings.end())
        return found->second.container;
    QQuickWindow *view = qvlViewWindow(controller);
    if (!view || !registerContainerClass())
        return nullptr;

    const qreal dpr = view->devicePixelRatio();
    const int width = qMax(1, qRound(view->width() * dpr));
    const int height = qMax(1, qRound(view->height() * dpr));
    HWND container = CreateWindowExW(0, kContainerClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width,
                                     height, HWND_MESSAGE, nullptr, thisModule(), nullptr);
    if (!container)
        return nullptr;
    QWindow *foreign = QWindow::fromWinId(WId(container));
    if (!foreign) {
        DestroyWindow(container);
        return nullptr;
    }
    view->setParent(foreign);
    view->setPosition(0, 0);
    view->show();
    if (HWND handle = HWND(view->winId()))
        SetWindowPos(handle, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);

    g_embeddings[controller] = Embedding{container, foreign};
    // The engine deletes the view when the controller goes; the container and its Qt side go with it.
    QObject::connect(view, &QObject::destroyed, [controller]() {
        auto it = g_embeddings.find(controller);
        if (it == g_embeddings.end())
            return;
        const Embedding embedding = it->second;
        g_embeddings.erase(it);
        delete embedding.foreign;
        if (IsWindow(embedding.container))
            DestroyWindow(embedding.container);
    });
    return container;
}

// Windows broadcasts these to top-level windows only; Qt's window is a child, so it is handed them here.
bool forwardedToView(UINT message)
{
    switch (message) {
    case WM_SETTINGCHANGE:
    case WM_THEMECHANGED:
    case WM_SYSCOLORCHANGE:
    case WM_DISPLAYCHANGE:
        return true;
    }
    return false;
}

using GetDpiForMonitorFunction = HRESULT __stdcall(HMONITOR, int, UINT *, UINT *);
constexpr int kEffectiveDpi = 0; // MDT_EFFECTIVE_DPI

} // namespace

extern "C" {

intptr_t QvlViewControllerGetNativeWindow(QvlViewControllerRef controller)
{
    return reinterpret_cast<intptr_t>(embed(controller));
}

int QvlViewControllerHandleTopLevelWindowProc(QvlViewControllerRef controller, intptr_t, unsigned int message,
                                              uintptr_t wparam, intptr_t lparam, intptr_t *)
{
    if (!controller || !forwardedToView(message))
        return 0;
    auto found = g_embeddings.find(controller);
    if (found != g_embeddings.end())
        if (HWND view = viewHandle(found->second.container))
            SendMessageW(view, message, WPARAM(wparam), LPARAM(lparam));
    // The host's own handling goes on.
    return 0;
}

void QvlEngineReloadSystemFonts(QvlViewControllerRef controller)
{
    auto found = g_embeddings.find(controller);
    if (found != g_embeddings.end())
        if (HWND view = viewHandle(found->second.container))
            SendMessageW(view, WM_FONTCHANGE, 0, 0);
    if (QQuickWindow *view = qvlViewWindow(controller))
        view->update();
}

intptr_t QvlPluginRegistrarGetTopLevelWindow(QvlPluginRegistrarRef registrar)
{
    auto found = g_embeddings.find(qvlRegistrarController(registrar));
    if (found == g_embeddings.end())
        return 0;
    // None until the host has taken the container into its window.
    HWND root = GetAncestor(found->second.container, GA_ROOT);
    return root && root != found->second.container ? reinterpret_cast<intptr_t>(root) : 0;
}

unsigned int QvlGetDpiForMonitor(intptr_t monitor)
{
    // Shcore exists from Windows 8.1 on; looked up at run time all the same.
    static GetDpiForMonitorFunction *getDpiForMonitor = []() -> GetDpiForMonitorFunction * {
        HMODULE shcore = LoadLibraryW(L"Shcore.dll");
        return shcore ? reinterpret_cast<GetDpiForMonitorFunction *>(
                            reinterpret_cast<void *>(GetProcAddress(shcore, "GetDpiForMonitor")))
                      : nullptr;
    }();
    UINT dpiX = 0, dpiY = 0;
    if (monitor && getDpiForMonitor &&
        SUCCEEDED(getDpiForMonitor(reinterpret_cast<HMONITOR>(monitor), kEffectiveDpi, &dpiX, &dpiY)) && dpiX > 0)
        return dpiX;
    HDC screen = GetDC(nullptr);
    const int systemDpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    return systemDpi > 0 ? unsigned(systemDpi) : 96u;
}

void QvlEngineResyncOutputStreams(void)
{
    // This library's C runtime keeps its own stream objects: point them at the new console too.
    if (!GetConsoleWindow())
        return;
    FILE *unused = nullptr;
    freopen_s(&unused, "CONOUT$", "w", stdout);
    freopen_s(&unused, "CONOUT$", "w", stderr);
    std::ios::sync_with_stdio();
}

} // extern "C"
