// The Linux stand-in for the Windows host: the same steps, with the engine's view as the top-level window.
// It starts the engine with the project in "data" beside the executable, registers the plug-ins in the
// host's order and runs until the window closes. The module shows the window once it has set its saved
// place and state; only when its window set-up did not get that far does the host show it at the engine's
// first frame.
#include "qvl_engine.h"

#include "connectivity_plugin.h"
#include "display_info_plugin.h"
#include "emoji_picker_plugin.h"
#include "file_selector_plugin.h"
#include "permissions_plugin.h"
#include "share_plugin.h"
#include "url_opener_plugin.h"
#include "window_control_plugin.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <qguiapplication_platform.h>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <unistd.h>
#include <memory>
#include <vector>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace {

void showWindow(void *user)
{
    auto *controller = static_cast<QvlViewControllerRef>(user);
    QvlPluginRegistrarRef registrar = QvlEngineGetRegistrarForPlugin(controller, "WindowControlPlugin");
    if (WindowControlPluginModuleShowsWindow(registrar))
        return;
    if (auto *window = static_cast<QWindow *>(QvlPluginRegistrarGetViewWindow(registrar)))
        if (!window->isVisible())
            window->show();
}

QByteArray residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0);
    return "0";
}

// The root view hangs in the window's item tree without being the window's QObject child: search that tree.
const QQuickItem *itemNamed(const QQuickItem *item, const QString &name)
{
    if (item->objectName() == name)
        return item;
    for (const QQuickItem *child : item->childItems())
        if (const QQuickItem *found = itemNamed(child, name))
            return found;
    return nullptr;
}

// True while an image or a loader of the tree is still loading.
bool loading(const QQuickItem *item)
{
    if ((item->inherits("QQuickImageBase") || item->inherits("QQuickLoader")) && item->property("status").toInt() == 2)
        return true;
    for (const QQuickItem *child : item->childItems())
        if (loading(child))
            return true;
    return false;
}

// For the cold-start benchmark (bench/cold_start_bench.cpp) only: with QVL_EXIT_AFTER_FIRST_FRAME=1 the host
// prints "first-frame <ms since main>" and "rss-kb <VmRSS>" at the first frame that shows the module's root
// view, then quits with 0. With QVL_SETTLE_MS=<ms> as well it runs on instead: it prints "complete-frame
// <ms since main>" at the first frame with no image or loader still loading (-1 when none came by the settle
// time); at that time since main it prints "settled-rss-kb <VmRSS>" and "qr-shown <0|1>" (the sign-in page's
// code on screen), and quits with 0 once its standard input ends, so that the benchmark can look at its
// mappings meanwhile; it prints "frames <n>" (frames swapped so far) with the settled lines and again as
// "frames-at-end <n>" when its input ends, so that the frames drawn at rest in between can be counted.
// Nothing else changes.
// A frame's lines are printed where it is swapped, on the render thread: a queued report would wait for
// whatever the UI thread does next (on X, the window's second exposure renders a whole frame while the UI
// thread waits). What a frame shows is read while it is synchronised, when the UI thread is blocked.
void exitAfterFirstFrame(QWindow *window, QElapsedTimer sinceMain)
{
    auto *quick = qobject_cast<QQuickWindow *>(window);
    if (!quick)
        return;
    const int settleMs = qEnvironmentVariableIntValue("QVL_SETTLE_MS");
    struct Frames {
        bool root = false;    // the last synchronised frame holds the root view
        bool loading = false; // ... and an image or loader of it was still loading
        std::atomic<bool> reported{false};
        std::atomic<bool> complete{false};
        std::atomic<int> swapped{0};
    };
    auto frames = std::make_shared<Frames>();
    QObject::connect(
        quick, &QQuickWindow::afterSynchronizing, quick,
        [quick, frames] {
            if (frames->complete)
                return;
            frames->root = !quick->contentItem()->childItems().isEmpty();
            frames->loading = frames->root && loading(quick->contentItem());
        },
        Qt::DirectConnection);
    auto afterFirst = [quick, sinceMain, frames, settleMs] {
        if (settleMs <= 0) {
            QCoreApplication::exit(0);
            return;
        }
        QTimer::singleShot(std::max<qint64>(0, settleMs - sinceMain.elapsed()), quick, [quick, frames] {
            if (!frames->complete.exchange(true))
                std::printf("complete-frame -1\n");
            const QQuickItem *qr = itemNamed(quick->contentItem(), QStringLiteral("qrCode"));
            const bool shown = qr && qr->isVisible() && !qr->property("text").toString().isEmpty();
            std::printf("settled-rss-kb %s\nqr-shown %d\nframes %d\n", residentKb().constData(), shown ? 1 : 0,
                        frames->swapped.load());
            std::fflush(stdout);
            auto *input = new QSocketNotifier(0, QSocketNotifier::Read, quick);
            QObject::connect(input, &QSocketNotifier::activated, quick, [input, frames] {
                char buf[256];
                if (::read(0, buf, sizeof buf) <= 0) {
                    input->setEnabled(false);
                    std::printf("frames-at-end %d\n", frames->swapped.load());
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                }
            });
        });
    };
    QObject::connect(
        quick, &QQuickWindow::frameSwapped, quick,
        [quick, sinceMain, frames, afterFirst] {
            ++frames->swapped;
            if (frames->complete || !frames->root)
                return; // done, or a frame from before the root view
            if (!frames->reported.exchange(true)) {
                std::printf("first-frame %lld\nrss-kb %s\n", static_cast<long long>(sinceMain.elapsed()),
                            residentKb().constData());
                if (!frames->loading && !frames->complete.exchange(true))
                    std::printf("complete-frame %lld\n", static_cast<long long>(sinceMain.elapsed()));
                std::fflush(stdout);
                QMetaObject::invokeMethod(quick, afterFirst, Qt::QueuedConnection);
            } else if (!frames->loading && !frames->complete.exchange(true)) {
                std::printf("complete-frame %lld\n", static_cast<long long>(sinceMain.elapsed()));
                std::fflush(stdout);
            }
        },
        Qt::DirectConnection);
}

// The page background (0xFF0B1622) as the X window's own background: the server fills the window with
// it when it is mapped, so the first pixel shown is the theme's and not black, before Qt's first frame.
void paintBackgroundFromTheStart(QWindow *window)
{
#if QT_CONFIG(xcb)
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!window || !x11 || !x11->connection())
        return;
    const uint32_t pixel = window->format().hasAlpha() ? 0xFF0B1622u : 0x0B1622u;
    xcb_change_window_attributes(x11->connection(), xcb_window_t(window->winId()), XCB_CW_BACK_PIXEL, &pixel);
    xcb_flush(x11->connection());
#else
    Q_UNUSED(window);
#endif
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    QvlEngineProjectProperties properties{};
    properties.struct_size = sizeof(properties);
    properties.assets_path = "data/assets";
    properties.icu_data_path = "data/icudtl.dat";
    properties.aot_library_path = "data/app.so";
    QvlEngineProjectRef project = QvlEngineProjectCreate(&properties);

    // The arguments after the program name are passed on; the module does not read them.
    std::vector<const char *> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    QvlEngineProjectSetEntrypointArguments(project, int(args.size()), args.data());

    const unsigned dpi = 96;
    QvlViewControllerRef controller = QvlViewControllerCreate(1280 * dpi / 96, 720 * dpi / 96, project);
    QvlEngineProjectDestroy(project);
    if (!controller || !QvlViewControllerHasEngine(controller) || !QvlViewControllerHasView(controller)) {
        std::fprintf(stderr, "[host] the engine's view could not be created\n");
        QvlViewControllerDestroy(controller);
        return 1;
    }

    ConnectivityPluginRegisterWithRegistrar(QvlEngineGetRegistrarForPlugin(controller, "ConnectivityPlugin"));
    EmojiPickerPluginRegisterWithRegistrar(QvlEngineGetRegistrarForPlugin(controller, "EmojiPickerPlugin"));
    FileSelectorPluginRegisterWithRegistrar(QvlEngineGetRegistrarForPlugin(controller, "FileSelectorPlugin"));
    PermissionsPluginRegisterWithRegistrar(QvlEngineGetRegistrarForPlugin(controller, "PermissionsPlugin"));
    DisplayInfoPluginRegisterWithRegistrar(QvlEngineGetRegistrarForPlugin(controller, "DisplayInfoPlugin"));
    SharePluginRegisterWithRegistrar(QvlEngineGetRegistrarForPlugin(controller, "SharePlugin"));
    UrlOpenerPluginRegisterWithRegistrar(QvlEngineGetRegistrarForPlugin(controller, "UrlOpenerPlugin"));
    WindowControlPluginRegisterWithRegistrar(QvlEngineGetRegistrarForPlugin(controller, "WindowControlPlugin"));

    paintBackgroundFromTheStart(static_cast<QWindow *>(
        QvlPluginRegistrarGetViewWindow(QvlEngineGetRegistrarForPlugin(controller, "WindowControlPlugin"))));
    QvlEngineSetNextFrameCallback(controller, showWindow, controller);
    QvlViewControllerForceRedraw(controller);

    if (qgetenv("QVL_EXIT_AFTER_FIRST_FRAME") == "1")
        exitAfterFirstFrame(static_cast<QWindow *>(QvlPluginRegistrarGetViewWindow(
                                QvlEngineGetRegistrarForPlugin(controller, "WindowControlPlugin"))),
                            sinceMain);

    const int rc = QvlEngineRunLoop(controller);
    QvlViewControllerDestroy(controller);
    return rc;
}
