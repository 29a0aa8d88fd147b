#include "window_control_plugin.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>

namespace {

const QString kChannel = QStringLiteral("qvl/window_control");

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

    void handle(const QString &method, const QVariantMap &args, qvl::ChannelResult result)
    {
        if (!_window) {
            result.error(QStringLiteral("no_window"), QStringLiteral("the window is gone"));
            return;
        }
        if (method == QLatin1String("ensureInitialized")) {
            result.success({});
        } else if (method == QLatin1String("waitUntilReadyToShow")) {
            Qt::WindowStates states = _window->windowStates();
            states &= ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized);
            _window->setWindowStates(states);
            const int w = args.value(QStringLiteral("width"), 1280).toInt();
            const int h = args.value(QStringLiteral("height"), 820).toInt();
            _window->resize(w, h);
            if (args.value(QStringLiteral("center"), true).toBool()) {
                if (QScreen *screen = screenUnderCursor()) {
                    const QRect area = screen->availableGeometry();
                    _window->setPosition(area.x() + (area.width() - w) / 2, area.y() + (area.height() - h) / 2);
                }
            }
            _window->setMinimumSize(QSize(args.value(QStringLiteral("minWidth"), 0).toInt(),
                                          args.value(QStringLiteral("minHeight"), 0).toInt()));
            if (QWindow *quick = _window.data(); args.contains(QStringLiteral("backgroundColor"))) {
                const quint32 argb = args.value(QStringLiteral("backgroundColor")).toUInt();
                quick->setProperty("color", QColor::fromRgba(argb));
            }
            if (args.contains(QStringLiteral("title")))
                _window->setTitle(args.value(QStringLiteral("title")).toString());
            result.success({});
        } else if (method == QLatin1String("show")) {
            // A window the user closed stays closed: showing it again before the application's quit
            // is handled would cancel the quit and leave the window up.
            if (!_closed)
                _window->show();
            result.success({});
        } else if (method == QLatin1String("focus")) {
            if (!_closed)
                _window->requestActivate();
            result.success({});
        } else if (method == QLatin1String("isMaximized")) {
            result.success(bool(_window->windowStates() & Qt::WindowMaximized));
        } else if (method == QLatin1String("maximize")) {
            if (!_closed)
                _window->showMaximized();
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
