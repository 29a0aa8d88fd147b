#include "window_control_plugin.h"

#include "window_fit.h"
#include "x11_frame_extents.h"

#include <QColor>
#include <QCursor>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <optional>

namespace {

const QString kChannel = QStringLiteral("qvl/window_control");
constexpr int kFrameExtentsWaitMs = 300;
// Set on the window by the preparation for the first show.
constexpr const char kModuleShows[] = "qvlModuleShowsWindow";

class WindowControl : public QObject {
public:
    WindowControl(qvl::ChannelMessenger *messenger, QWindow *window)
        : QObject(window), _messenger(messenger), _window(window)
    {
        window->installEventFilter(this);
        connect(window, &QWindow::widthChanged, this, [this] { send(QStringLiteral("resized")); });
        connect(window, &QWindow::heightChanged, this, [this] { send(QStringLiteral("resized")); });
        connect(window, &QWindow::xChanged, this, [this] { send(QStringLiteral("moved")); });
        connect(window, &QWindow::yChanged, this, [this] { send(QStringLiteral("moved")); });
        connect(window, &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
            const bool maximized = state & Qt::WindowMaximized;
            if (maximized != _maximized) {
                _maximized = maximized;
                send(maximized ? QStringLiteral("maximize") : QStringLiteral("unmaximize"));
            }
        });
        messenger->setMethodHandler(kChannel, [this](const QString &m, const QVariant &a, qvl::ChannelResult r) {
            handle(m, a.toMap(), std::move(r));
        });
    }

    ~WindowControl() override
    {
        if (_messenger)
            _messenger->setMethodHandler(kChannel, {});
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _window && event->type() == QEvent::Close) {
            _closed = true;
            QVariantMap payload = qvl::rectToMap(_window->geometry());
            payload.insert(QStringLiteral("maximized"), bool(_window->windowStates() & Qt::WindowMaximized));
            _messenger->sendEvent(kChannel, QStringLiteral("close"), payload);
        }
        return false;
    }

private:
    void send(const QString &event) { _messenger->sendEvent(kChannel, event, qvl::rectToMap(_window->geometry())); }

    QScreen *screenUnderCursor() const
    {
        QScreen *s = QGuiApplication::screenAt(QCursor::pos());
        return s ? s : QGuiApplication::primaryScreen();
    }

    // The preparation for the first show. The frame that the window manager puts around the window takes
    // room of the work area too: before the window was ever mapped it is asked of the window manager where
    // it offers that (X11), else taken as none.
    void prepareFirstShow(const QVariantMap &args, qvl::ChannelResult result)
    {
        Qt::WindowStates states = _window->windowStates();
        states &= ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized);
        _window->setWindowStates(states);
        // From here on the module shows the window, once it has set its saved place and state.
        _window->setProperty(kModuleShows, true);
        const QMargins known = _window->frameMargins();
        if (!known.isNull() || !qvl::x11::requestFrameExtents(_window)) {
            applyFirstShow(args, known);
            result.success({});
            return;
        }
        // The window manager answers within a few milliseconds; one that does not leaves the frame unknown.
        auto *poll = new QTimer(this);
        auto waited = std::make_shared<QElapsedTimer>();
        waited->start();
        connect(poll, &QTimer::timeout, this, [this, poll, waited, args, result] {
            const std::optional<QMargins> frame = _window ? qvl::x11::frameExtents(_window) : std::nullopt;
            if (!frame && waited->elapsed() < kFrameExtentsWaitMs && _window)
                return;
            poll->deleteLater();
            if (_window)
                applyFirstShow(args, frame.value_or(QMargins()));
            result.success({});
        });
        poll->start(2);
    }

    void applyFirstShow(const QVariantMap &args, const QMargins &frame)
    {
        QScreen *screen = screenUnderCursor();
        const QRect area = screen ? screen->availableGeometry() : QRect();
        const qvl::WindowFit fit = qvl::fitToWorkArea(
            args.value(QStringLiteral("width"), 1280).toInt(), args.value(QStringLiteral("height"), 820).toInt(),
            args.value(QStringLiteral("minWidth"), 0).toInt(), args.value(QStringLiteral("minHeight"), 0).toInt(),
            area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom());
        _window->setMinimumSize(QSize(fit.minWidth, fit.minHeight));
        _window->resize(fit.width, fit.height);
        if (args.value(QStringLiteral("center"), true).toBool() && screen) {
            // The frame's corner: the title bar lies on the screen.
            const int outerWidth = fit.width + frame.left() + frame.right();
            const int outerHeight = fit.height + frame.top() + frame.bottom();
            _window->setFramePosition(QPoint(area.x() + std::max(0, (area.width() - outerWidth) / 2),
                                             area.y() + std::max(0, (area.height() - outerHeight) / 2)));
        }
        if (args.contains(QStringLiteral("backgroundColor"))) {
            const quint32 argb = args.value(QStringLiteral("backgroundColor")).toUInt();
            _window->setProperty("color", QColor::fromRgba(argb));
        }
        if (args.contains(QStringLiteral("title")))
            _window->setTitle(args.value(QStringLiteral("title")).toString());
    }

    void handle(const QString &method, const QVariantMap &args, qvl::ChannelResult result)
    {
        if (!_window) {
            result.error(QStringLiteral("no_window"), QStringLiteral("the window is gone"));
            return;
        }
        if (method == QLatin1String("ensureInitialized")) {
            result.success({});
        } else if (method == QLatin1String("waitUntilReadyToShow")) {
            prepareFirstShow(args, std::move(result));
        } else if (method == QLatin1String("show")) {
            // A window the user closed stays closed: showing it again before the application's quit
            // is handled would cancel the quit and leave the window up. Shown in the state it was given
            // (QWindow::show() would make a maximised window normal again).
            if (!_closed)
                _window->setVisible(true);
            result.success({});
        } else if (method == QLatin1String("focus")) {
            if (!_closed)
                _window->requestActivate();
            result.success({});
        } else if (method == QLatin1String("isMaximized")) {
            result.success(bool(_window->windowStates() & Qt::WindowMaximized));
        } else if (method == QLatin1String("maximize")) {
            // A hidden window keeps the state for its show: it then opens maximised, without first
            // appearing at its normal size.
            if (!_closed && _window->isVisible())
                _window->showMaximized();
            else if (!_closed)
                _window->setWindowStates((_window->windowStates() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
            result.success({});
        } else if (method == QLatin1String("getBounds")) {
            result.success(qvl::rectToMap(_window->geometry()));
        } else if (method == QLatin1String("setBounds")) {
            _window->setGeometry(args.value(QStringLiteral("x")).toInt(), args.value(QStringLiteral("y")).toInt(),
                                 args.value(QStringLiteral("width")).toInt(),
                                 args.value(QStringLiteral("height")).toInt());
            result.success({});
        } else if (method == QLatin1String("setTitle")) {
            _window->setTitle(args.value(QStringLiteral("title")).toString());
            result.success({});
        } else if (method == QLatin1String("getTitle")) {
            result.success(_window->title());
        } else {
            result.error(QString::fromLatin1(qvl::kNotImplemented), method);
        }
    }

    qvl::ChannelMessenger *_messenger;
    QPointer<QWindow> _window;
    bool _maximized = false;
    bool _closed = false;
};

} // namespace

void WindowControlPluginRegisterWithRegistrar(QvlPluginRegistrarRef registrar)
{
    auto *window = static_cast<QWindow *>(QvlPluginRegistrarGetViewWindow(registrar));
    qvl::serveWindowControl(qvl::messengerOf(registrar), window);
}

void qvl::serveWindowControl(ChannelMessenger *messenger, QWindow *window)
{
    if (window && messenger)
        new WindowControl(messenger, window); // owned by the window
}

bool qvl::moduleShowsWindow(const QWindow *window) { return window && window->property(kModuleShows).toBool(); }

int WindowControlPluginModuleShowsWindow(QvlPluginRegistrarRef registrar)
{
    return qvl::moduleShowsWindow(static_cast<QWindow *>(QvlPluginRegistrarGetViewWindow(registrar))) ? 1 : 0;
}
