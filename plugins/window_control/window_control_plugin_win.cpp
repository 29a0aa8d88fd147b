// Window control on Windows: the window is the host's top-level Win32 window, not Qt's. Sizes and
// positions are the window's outer bounds in logical pixels (physical pixels divided by the window's DPI
// scale). The top-level window is looked up when it is first needed: the host takes the engine's view into
// its window only after the plug-ins are registered.
#include "window_control_plugin.h"

#include "win32_first_show.h"
#include "window_fit.h"

#include <windows.h>

#include <commctrl.h>

#include <QColor>
#include <QPointer>
#include <QWindow>
#include <cmath>

namespace {

const QString kChannel = QStringLiteral("qvl/window_control");
// Identifies this plug-in's subclass, so that SetWindowSubclass and both RemoveWindowSubclass
// calls refer to the same one.
constexpr UINT_PTR kSubclassId = 0x51564C;

using GetDpiForWindowFunction = UINT __stdcall(HWND);

// Looks up GetDpiForWindow once at run time and falls back to 96 DPI (scale 1.0) where user32
// lacks it. For example, 144 DPI gives 1.5. A DPI of 0 also gives 1.0, so later divisions never
// divide by zero.
double scaleOf(HWND window)
{
    static GetDpiForWindowFunction *getDpiForWindow = reinterpret_cast<GetDpiForWindowFunction *>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    const UINT dpi = getDpiForWindow ? getDpiForWindow(window) : 96;
    return dpi > 0 ? dpi / 96.0 : 1.0;
}

// The QObject parent is the engine's view, so this object is deleted with the view. The channel
// handler is set at construction, while the host's top-level window is found only on the first
// call that needs it.
class WindowControl : public QObject {
public:
    WindowControl(QvlPluginRegistrarRef registrar, qvl::ChannelMessenger *messenger, QWindow *view)
        : QObject(view), _registrar(registrar), _messenger(messenger), _view(view)
    {
        messenger->setMethodHandler(kChannel, [this](const QString &m, const QVariant &a, qvl::ChannelResult r) {
            handle(m, a.toMap(), std::move(r));
        });
    }

    // The subclass is removed only while the window still exists. After WM_NCDESTROY, _window is
    // already null.
    ~WindowControl() override
    {
        if (_window && IsWindow(_window))
            RemoveWindowSubclass(_window, &WindowControl::subclassProc, kSubclassId);
        _messenger->setMethodHandler(kChannel, {});
    }

private:
    // The host's window, with this plug-in listening to its messages from the first look-up on.
    HWND window()
    {
        if (_window && IsWindow(_window))
            return _window;
        // Each successful look-up subclasses the window with this object as the callback data.
        // _maximized is seeded from the current state so that the first WM_SIZE reports only a
        // real change.
        _window = reinterpret_cast<HWND>(QvlPluginRegistrarGetTopLevelWindow(_registrar));
        if (_window) {
            SetWindowSubclass(_window, &WindowControl::subclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
            _maximized = IsZoomed(_window) != FALSE;
        }
        return _window;
    }

    // Turns the physical outer rectangle into logical values as doubles. For example, 1920 pixels
    // wide at scale 1.5 is reported as width 1280.
    QVariantMap bounds(HWND window) const
    {
        RECT r{};
        GetWindowRect(window, &r);
        const double scale = scaleOf(window);
        return {{QStringLiteral("x"), r.left / scale},
                {QStringLiteral("y"), r.top / scale},
                {QStringLiteral("width"), (r.right - r.left) / scale},
                {QStringLiteral("height"), (r.bottom - r.top) / scale}};
    }

    // Sends nothing when no window is known, and sends nothing after WM_NCDESTROY has cleared it.
    void send(const QString &event)
    {
        if (_window)
            _messenger->sendEvent(kChannel, event, bounds(_window));
    }

    // The data argument is the WindowControl given at subclassing. Every message, handled or not,
    // is passed on to DefSubclassProc at the end.
    static LRESULT CALLBACK subclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                         DWORD_PTR data)
    {
        auto *self = reinterpret_cast<WindowControl *>(data);
        switch (message) {
        case WM_GETMINMAXINFO:
            // The minimum applies only once waitUntilReadyToShow has set one. It is stored in
            // logical pixels and scaled at the current DPI, so it stays the same logical size
            // across DPI changes. For example, 640 at scale 1.25 becomes 800.
            if (self->_minimum.width() > 0 || self->_minimum.height() > 0) {
                auto *info = reinterpret_cast<MINMAXINFO *>(lparam);
                const double scale = scaleOf(window);
                info->ptMinTrackSize.x = LONG(std::lround(self->_minimum.width() * scale));
                info->ptMinTrackSize.y = LONG(std::lround(self->_minimum.height() * scale));
            }
            break;
        case WM_SIZE:
            // Events are sent only on a transition. SIZE_MINIMIZED leaves _maximized unchanged and
            // sends no "resized".
            if (wparam == SIZE_MAXIMIZED && !self->_maximized) {
                self->_maximized = true;
                self->send(QStringLiteral("maximize"));
            } else if (wparam == SIZE_RESTORED && self->_maximized) {
                self->_maximized = false;
                self->send(QStringLiteral("unmaximize"));
            }
            if (wparam != SIZE_MINIMIZED)
                self->send(QStringLiteral("resized"));
            break;
        case WM_MOVE:
            self->send(QStringLiteral("moved"));
            break;
        // The message is still passed on afterwards, so the window exists while its bounds and
        // state are read.
        case WM_CLOSE: {
            // Before the window goes away: its last bounds and maximised state.
            QVariantMap payload = self->bounds(window);
            payload.insert(QStringLiteral("maximized"), IsZoomed(window) != FALSE);
            self->_messenger->sendEvent(kChannel, QStringLiteral("close"), payload);
            break;
        }
        // This is the last message the window gets. The properties and the subclass are removed,
        // and _window is cleared so that the next handle() call looks the window up again.
        case WM_NCDESTROY:
            qvl::win32::ForgetFirstShow(window);
            RemoveWindowSubclass(window, &WindowControl::subclassProc, kSubclassId);
            self->_window = nullptr;
            break;
        }
        return DefSubclassProc(window, message, wparam, lparam);
    }

    void handle(const QString &method, const QVariantMap &args, qvl::ChannelResult result)
    {
        // Every method needs the top-level window, and this may be where it is first looked up and
        // subclassed.
        HWND hwnd = window();
        if (!hwnd) {
            result.error(QStringLiteral("no_window"), QStringLiteral("the window is gone"));
            return;
        }
        const double scale = scaleOf(hwnd);
        // Converts a logical argument to physical pixels with rounding. For example, 1280 at scale
        // 1.25 becomes 1600.
        const auto physical = [scale](const QVariant &v) { return int(std::lround(v.toDouble() * scale)); };
        if (method == QLatin1String("ensureInitialized")) {
            result.success({});
        } else if (method == QLatin1String("waitUntilReadyToShow")) {
            // Restores the window first, so that SetWindowPos below sets its normal bounds rather
            // than the maximised or minimised ones.
            if (IsZoomed(hwnd) || IsIconic(hwnd))
                ShowWindow(hwnd, SW_RESTORE);
            // From here on the module shows the window, once it has set its saved place and state.
            qvl::win32::PrepareFirstShow(hwnd);
            UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
            POINT cursor{};
            MONITORINFO info{};
            info.cbSize = sizeof(info);
            const bool center = args.value(QStringLiteral("center"), true).toBool();
            // When centring, the monitor under the cursor is used. Otherwise, or if the cursor
            // position is unavailable, the window's own monitor is used.
            HMONITOR monitor = center && GetCursorPos(&cursor) ? MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST)
                                                               : MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST);
            // If the monitor information fails, fitToWorkArea gets a zero area, which bounds
            // nothing, and no centring is done.
            const bool known = GetMonitorInfoW(monitor, &info) != FALSE;
            const RECT &area = info.rcWork;
            // The outer bounds, title bar included, fit the work area (physical pixels).
            const qvl::WindowFit fit = qvl::fitToWorkArea(
                physical(args.value(QStringLiteral("width"), 1280)), physical(args.value(QStringLiteral("height"), 820)),
                physical(args.value(QStringLiteral("minWidth"), 0)), physical(args.value(QStringLiteral("minHeight"), 0)),
                known ? int(area.right - area.left) : 0, known ? int(area.bottom - area.top) : 0);
            const int w = fit.width;
            const int h = fit.height;
            int x = 0, y = 0;
            if (center && known) {
                // The fit never exceeds the work area, so the offset is not negative. For example,
                // a work area from 0 to 1920 with w = 1600 gives x = 160.
                x = area.left + (area.right - area.left - w) / 2;
                y = area.top + (area.bottom - area.top - h) / 2;
            } else {
                // With SWP_NOMOVE, the zero x and y are ignored and only the size changes.
                flags |= SWP_NOMOVE;
            }
            // The minimum is kept in logical pixels for WM_GETMINMAXINFO, which scales it back at
            // that moment's DPI.
            _minimum = QSizeF(fit.minWidth / scale, fit.minHeight / scale);
            SetWindowPos(hwnd, nullptr, x, y, w, h, flags);
            if (_view && args.contains(QStringLiteral("backgroundColor")))
                _view->setProperty("color",
                                   QColor::fromRgba(args.value(QStringLiteral("backgroundColor")).toUInt()));
            if (args.contains(QStringLiteral("title")))
                SetWindowTextW(hwnd, reinterpret_cast<const wchar_t *>(
                                         args.value(QStringLiteral("title")).toString().utf16()));
            result.success({});
        } else if (method == QLatin1String("show")) {
            // A hidden window opens in the state it was given: maximised with SW_SHOWMAXIMIZED.
            qvl::win32::Show(hwnd);
            result.success({});
        } else if (method == QLatin1String("focus")) {
            // A minimised window is restored before it is brought to the foreground.
            if (IsIconic(hwnd))
                ShowWindow(hwnd, SW_RESTORE);
            SetForegroundWindow(hwnd);
            result.success({});
        } else if (method == QLatin1String("isMaximized")) {
            result.success(qvl::win32::IsMaximized(hwnd));
        } else if (method == QLatin1String("maximize")) {
            // A hidden window keeps the state for its show instead of appearing now.
            qvl::win32::Maximize(hwnd);
            result.success({});
        } else if (method == QLatin1String("getBounds")) {
            result.success(bounds(hwnd));
        } else if (method == QLatin1String("setBounds")) {
            // The logical outer bounds are converted to physical pixels. Missing keys become 0.
            SetWindowPos(hwnd, nullptr, physical(args.value(QStringLiteral("x"))),
                         physical(args.value(QStringLiteral("y"))), physical(args.value(QStringLiteral("width"))),
                         physical(args.value(QStringLiteral("height"))), SWP_NOZORDER | SWP_NOACTIVATE);
            result.success({});
        } else if (method == QLatin1String("setTitle")) {
            SetWindowTextW(hwnd, reinterpret_cast<const wchar_t *>(
                                     args.value(QStringLiteral("title")).toString().utf16()));
            result.success({});
        } else if (method == QLatin1String("getTitle")) {
            const int length = GetWindowTextLengthW(hwnd);
            // The count passed is length plus one, because GetWindowTextW counts the terminating
            // null in its buffer size.
            QString title(length, Qt::Uninitialized);
            GetWindowTextW(hwnd, reinterpret_cast<wchar_t *>(title.data()), length + 1);
            result.success(title);
        } else {
            result.error(QString::fromLatin1(qvl::kNotImplemented), method);
        }
    }

    QvlPluginRegistrarRef _registrar;
    qvl::ChannelMessenger *_messenger;
    QPointer<QWindow> _view;
    HWND _window = nullptr;
    bool _maximized = false;
    QSizeF _minimum;
};

} // namespace

// Nothing is created unless both the view and the messenger exist.
void WindowControlPluginRegisterWithRegistrar(QvlPluginRegistrarRef registrar)
{
    auto *view = static_cast<QWindow *>(QvlPluginRegistrarGetViewWindow(registrar));
    auto *messenger = qvl::messengerOf(registrar);
    if (view && messenger)
        new WindowControl(registrar, messenger, view); // owned by the view
}

// Gives 0 while the host has no top-level window, because ModuleShowsWindow rejects a null handle.
int WindowControlPluginModuleShowsWindow(QvlPluginRegistrarRef registrar)
{
    return qvl::win32::ModuleShowsWindow(reinterpret_cast<HWND>(QvlPluginRegistrarGetTopLevelWindow(registrar))) ? 1
                                                                                                               : 0;
}
