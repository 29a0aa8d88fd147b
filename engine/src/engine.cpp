// The engine over Qt Quick: owns the application object, the QML engine and the view's window, loads the
// application module and runs its entry point in the first turn of the event loop, after the host has had
// the chance to register its plug-ins.
#include "qvl_engine.h"
#include "qvl_module.h"
#include "channel_messenger.h"
#include "engine_internal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLibrary>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Holds the project's paths as given, resolved only when a controller is created, and its own copy
// of the entry arguments, so the caller's strings need not outlive the call.
struct QvlEngineProject_ {
    QString assets;
    QString icuData;
    QString module;
    std::vector<std::string> arguments;
};

// One per plug-in name per controller; it points back at the controller, which owns it.
struct QvlPluginRegistrar_ {
    QvlViewController_ *controller = nullptr;
    std::string name;
};

struct QvlViewController_ {
    std::unique_ptr<QGuiApplication> ownedApp;
    std::unique_ptr<QQmlEngine> qml;
    // A QPointer, so it reads null once the window is deleted.
    QPointer<QQuickWindow> window;
    std::unique_ptr<QObject> context; // receives queued channel answers
    std::unique_ptr<qvl::ChannelMessengerImpl> messenger;
    std::map<std::string, std::unique_ptr<QvlPluginRegistrar_>> registrars;
    QvlModuleMain entry = nullptr;
    bool entryRan = false;
    // Set to 1 when the entry point fails; QvlEngineRunLoop returns it in place of exec's code.
    int exitCode = 0;
    // Kept alive for the entry point's context.
    QByteArray assetsUtf8, moduleUtf8, exeUtf8;
    // argv points into these strings and ends with a null; neither may change after creation, or
    // the entry point's argv would dangle.
    std::vector<std::string> arguments;
    std::vector<const char *> argv;
};

namespace {

// Kept static because QGuiApplication holds on to argc and argv for its whole life; it sees only
// this one argument, not the entry arguments.
int g_argc = 1;
char g_arg0[] = "qvl";
char *g_argv[] = {g_arg0, nullptr};

// Empty and absolute paths pass through unchanged; "data/app.so" becomes that path under the
// executable's folder.
QString resolve(const QString &path)
{
    if (path.isEmpty() || QFileInfo(path).isAbsolute())
        return path;
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(path);
}

void log(const char *text)
{
    std::fprintf(stderr, "[engine] %s\n", text);
    std::fflush(stderr);
}

} // namespace

QQuickWindow *qvlViewWindow(QvlViewControllerRef controller) { return controller ? controller->window.data() : nullptr; }

QvlViewControllerRef qvlRegistrarController(QvlPluginRegistrarRef registrar)
{
    return registrar ? registrar->controller : nullptr;
}

extern "C" {

// A null path field is taken as an empty string; only null properties give a null project.
QvlEngineProjectRef QvlEngineProjectCreate(const QvlEngineProjectProperties *properties)
{
    if (!properties)
        return nullptr;
    auto *project = new QvlEngineProject_;
    project->assets = QString::fromUtf8(properties->assets_path ? properties->assets_path : "");
    project->icuData = QString::fromUtf8(properties->icu_data_path ? properties->icu_data_path : "");
    project->module = QString::fromUtf8(properties->aot_library_path ? properties->aot_library_path : "");
    return project;
}

// Replaces any earlier arguments; a null argv or a null entry is stored as an empty string, so
// exactly argc strings are kept.
void QvlEngineProjectSetEntrypointArguments(QvlEngineProjectRef project, int argc, const char **argv)
{
    if (!project)
        return;
    project->arguments.clear();
    for (int i = 0; i < argc; ++i)
        project->arguments.emplace_back(argv && argv[i] ? argv[i] : "");
}

void QvlEngineProjectDestroy(QvlEngineProjectRef project) { delete project; }

QvlViewControllerRef QvlViewControllerCreate(int width, int height, QvlEngineProjectRef project)
{
    if (!project || width <= 0 || height <= 0)
        return nullptr;
    auto controller = std::make_unique<QvlViewController_>();
    // A host's own QGuiApplication is reused; the Basic style is set only when the engine creates
    // the application itself.
    if (!QCoreApplication::instance()) {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        controller->ownedApp = std::make_unique<QGuiApplication>(g_argc, g_argv);
    } else if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        log("a non-GUI application object exists");
        return nullptr;
    }
    // An application with no screen cannot show the view, so creation fails here.
    if (QGuiApplication::screens().isEmpty()) {
        log("no screen");
        return nullptr;
    }

    // The module loads on a helper thread while the QML engine is built: each takes several milliseconds.
    const QString modulePath = resolve(project->module);
    QLibrary library(modulePath);
    // get() below waits for this thread before any return, so the library captured by reference is
    // still alive while load runs.
    std::future<bool> loading = std::async(std::launch::async, [&library] { return library.load(); });
    controller->qml = std::make_unique<QQmlEngine>();
    controller->qml->addImportPath(QStringLiteral("qrc:/qt/qml"));
#ifndef Q_OS_WIN
    // The module takes longer to load than the QML engine to build: meanwhile the font database is read
    // (fontconfig's set-up and the list of fonts), which the first text of the module's views needs.
    QFontDatabase::families();
#endif
    // Every failure returns null, and the unique_ptr frees what the controller already holds,
    // including an application it created.
    if (!loading.get()) {
        std::fprintf(stderr, "[engine] cannot load the module %s: %s\n", modulePath.toUtf8().constData(),
                     library.errorString().toUtf8().constData());
        return nullptr;
    }
    controller->entry = reinterpret_cast<QvlModuleMain>(library.resolve(QVL_MODULE_ENTRY_NAME));
    if (!controller->entry) {
        log("the module has no entry point");
        return nullptr;
    }

    // The context object receives queued channel answers and the entry-point timer; the messenger
    // holds it without owning it.
    controller->context = std::make_unique<QObject>();
    controller->messenger = std::make_unique<qvl::ChannelMessengerImpl>(controller->context.get());
    auto *window = new QQuickWindow;
    window->setColor(QColor(0x0B, 0x16, 0x22));
    const qreal dpr = window->screen() ? window->screen()->devicePixelRatio() : 1.0;
    // Width and height arrive in physical pixels, the window takes logical ones: 2560 x 1640 at a
    // ratio of 2 gives 1280 x 820. qMax keeps each side at least 1.
    window->resize(qMax(1, int(width / dpr)), qMax(1, int(height / dpr)));
    controller->window = window;

    // Stored in the controller so the const char pointers handed to the entry point stay valid
    // after this call returns.
    controller->assetsUtf8 = resolve(project->assets).toUtf8();
    controller->moduleUtf8 = modulePath.toUtf8();
    controller->exeUtf8 = QCoreApplication::applicationFilePath().toUtf8();
    controller->arguments = project->arguments;
    for (auto &a : controller->arguments)
        controller->argv.push_back(a.c_str());
    controller->argv.push_back(nullptr);

    QvlViewController_ *raw = controller.get();
    // A zero-delay timer on the context runs the entry point in the first turn of the event loop,
    // after the host has returned from here and registered its plug-ins. Destroying the controller
    // before then deletes the context and drops the timer.
    QTimer::singleShot(0, raw->context.get(), [raw]() {
        QvlModuleContext context{};
        context.struct_size = sizeof(QvlModuleContext);
        context.qmlEngine = raw->qml.get();
        context.window = raw->window.data();
        context.messenger = raw->messenger.get();
        context.assetsPath = raw->assetsUtf8.constData();
        context.modulePath = raw->moduleUtf8.constData();
        context.executablePath = raw->exeUtf8.constData();
        context.argc = int(raw->arguments.size());
        context.argv = raw->argv.data();
        const int rc = raw->entry(&context);
        raw->entryRan = true;
        // A non-zero result ends the loop with code 1, which QvlEngineRunLoop then returns.
        if (rc != 0) {
            log("the module's entry point failed");
            raw->exitCode = 1;
            QCoreApplication::exit(1);
        }
    });
    // Ownership passes to the caller until QvlViewControllerDestroy.
    return controller.release();
}

void QvlViewControllerDestroy(QvlViewControllerRef controller)
{
    if (!controller)
        return;
    // Registrars go first, then the window with its items, the QML engine, the messenger and
    // finally the context, whose deletion drops any queued answers still pending. An owned
    // application is destroyed last, with the controller itself.
    controller->registrars.clear();
    delete controller->window.data();
    controller->qml.reset();
    controller->messenger.reset();
    controller->context.reset();
    delete controller;
}

int QvlViewControllerHasEngine(QvlViewControllerRef controller) { return controller && controller->qml ? 1 : 0; }

int QvlViewControllerHasView(QvlViewControllerRef controller) { return controller && controller->window ? 1 : 0; }

#ifndef _WIN32 // engine_win.cpp on Windows
intptr_t QvlViewControllerGetNativeWindow(QvlViewControllerRef controller)
{
    // winId() creates the native window on first request if it does not exist yet.
    return controller && controller->window ? intptr_t(controller->window->winId()) : 0;
}

int QvlViewControllerHandleTopLevelWindowProc(QvlViewControllerRef, intptr_t, unsigned int, uintptr_t, intptr_t,
                                              intptr_t *)
{
    return 0;
}

void QvlEngineReloadSystemFonts(QvlViewControllerRef controller)
{
    // fontconfig picks up new fonts by itself; redraw so that text falls back to them.
    if (controller && controller->window)
        controller->window->update();
}

#endif

// Either of the two paths below may fire first; the shared flag makes the callback run once, and
// the connections left behind do nothing after that.
void QvlEngineSetNextFrameCallback(QvlViewControllerRef controller, QvlNextFrameCallback callback, void *user_data)
{
    if (!controller || !controller->window || !callback)
        return;
    auto fired = std::make_shared<bool>(false);
    auto fire = [fired, callback, user_data]() {
        if (*fired)
            return;
        *fired = true;
        callback(user_data);
    };
    // Queued to the context, so the callback runs on the UI thread even when frameSwapped is
    // emitted on the render thread.
    QObject::connect(controller->window.data(), &QQuickWindow::frameSwapped, controller->context.get(), fire,
                     Qt::QueuedConnection);
    // A hidden window draws no frame: its first frame counts as ready once the module has put its content
    // into the window (then showing it draws that content at once).
    QQuickItem *content = controller->window->contentItem();
    auto whenContent = [content, fire]() {
        if (!content->childItems().isEmpty())
            fire();
    };
    QObject::connect(content, &QQuickItem::childrenChanged, controller->context.get(), whenContent,
                     Qt::QueuedConnection);
    // Checks once in the next turn, because content put in before this call never emits
    // childrenChanged.
    QTimer::singleShot(0, controller->context.get(), whenContent);
}

void QvlViewControllerForceRedraw(QvlViewControllerRef controller)
{
    if (controller && controller->window)
        controller->window->update();
}

QvlPluginRegistrarRef QvlEngineGetRegistrarForPlugin(QvlViewControllerRef controller, const char *plugin_name)
{
    if (!controller || !plugin_name)
        return nullptr;
    // Requesting the same name again returns the same registrar for the controller's life; the
    // first request creates it.
    auto &slot = controller->registrars[plugin_name];
    if (!slot) {
        slot = std::make_unique<QvlPluginRegistrar_>();
        slot->controller = controller;
        slot->name = plugin_name;
    }
    return slot.get();
}

void *QvlPluginRegistrarGetMessenger(QvlPluginRegistrarRef registrar)
{
    // Handed out as the abstract ChannelMessenger pointer, the type a plug-in casts the void
    // pointer back to.
    return registrar ? static_cast<qvl::ChannelMessenger *>(registrar->controller->messenger.get()) : nullptr;
}

void *QvlPluginRegistrarGetViewWindow(QvlPluginRegistrarRef registrar)
{
    return registrar ? static_cast<QWindow *>(registrar->controller->window.data()) : nullptr;
}

#ifndef _WIN32 // engine_win.cpp on Windows
intptr_t QvlPluginRegistrarGetTopLevelWindow(QvlPluginRegistrarRef registrar)
{
    // Outside Windows the top-level window is the view's own native window.
    return registrar ? QvlViewControllerGetNativeWindow(registrar->controller) : 0;
}

#endif

const char *QvlPluginRegistrarGetName(QvlPluginRegistrarRef registrar)
{
    // Never returns null: a null registrar gives an empty string.
    return registrar ? registrar->name.c_str() : "";
}

#ifndef _WIN32 // engine_win.cpp on Windows
unsigned int QvlGetDpiForMonitor(intptr_t)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    // Logical DPI rounded to the nearest integer: 143.9 gives 144. Without a primary screen it is
    // 96.
    return screen ? unsigned(screen->logicalDotsPerInch() + 0.5) : 96u;
}

void QvlEngineResyncOutputStreams(void) {}

#endif

int QvlEngineRunLoop(QvlViewControllerRef controller)
{
    // Returns 1 without running the loop when there is no view.
    if (!controller || !controller->window)
        return 1;
    // Closing the view's window ends exec. An exit code set by a failing entry point wins over
    // exec's return.
    QGuiApplication::setQuitOnLastWindowClosed(true);
    const int rc = QCoreApplication::exec();
    return controller->exitCode != 0 ? controller->exitCode : rc;
}

} // extern "C"
