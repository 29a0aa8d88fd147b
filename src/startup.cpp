#include "startup.h"

#include "app/shell_tabs.h"
#include "core/app_env.h"
#include "core/asset_image_provider.h"
#include "core/letter_avatar_provider.h"
#include "core/error_reporting.h"
#include "core/first_frame.h"
#include "core/navigator.h"
#include "core/qml_network_access.h"
#include "core/qml_url_guard.h"
#include "shared/services/registry.h"
#include "core/session_bootstrap.h"
#include "core/update_service.h"
#include "core/wheel_scrolling.h"
#include "core/window_state_manager.h"
#include "features/notice/notice_controller.h"
#include "shared/services/auth_guard.h"
#include "shared/services/badge_service.h"
#include "shared/services/chat_local_cache.h"
#include "shared/services/connection_return.h"
#include "shared/services/netty_web_socket_service.h"
#include "shared/services/realtime_router.h"
#include "shared/services/request_service.h"
#include "shared/services/storage_service.h"
#include "shared/services/window_control.h"
#include "shared/utils/app_paths.h"
#include "shared/utils/log.h"

#include <QFont>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextLayout>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <utility>

namespace qvl {

namespace {
QPointer<QQuickItem> &root()
{
    static QPointer<QQuickItem> r;
    return r;
}
} // namespace

QStringList &Startup::trace()
{
    static QStringList t;
    return t;
}

QQuickItem *Startup::rootItem() { return root().data(); }

namespace {
const char *const kRootViewUrl = "qrc:/qt/qml/Quorvel/app/QvlPcApp.qml";

// Views whose types load on the engine's loader thread while the steps before the root view run;
// building the root view then finds them ready.
QList<QPointer<QQmlComponent>> &preloads()
{
    static QList<QPointer<QQmlComponent>> p;
    return p;
}

void preload(QQmlEngine *engine, const QString &url)
{
    if (engine && !url.isEmpty())
        preloads().append(new QQmlComponent(engine, QUrl(url), QQmlComponent::Asynchronous, engine));
}

// Text is Chinese: on Linux the UI font is Noto Sans CJK (Windows keeps its system UI font, which covers
// Chinese). Opening a face and reading its shaping tables is the slowest part of the first layout, so a
// line of Chinese and Latin text is laid out in a later turn while the steps before the root view wait on
// disk and on the loader thread: in the regular face at once, in the bold face too once the first route is
// known to be the shell. The sign-in page draws with the regular face alone (Theme.firstScreenBoldStyle):
// the bold face, a file of its own, is several MB that a start at the sign-in page need not hold.
void layOutSample(bool bold)
{
    QTimer::singleShot(0, qApp, [bold] {
        QFont font = QGuiApplication::font();
        font.setBold(bold);
        QTextLayout layout(QStringLiteral("扫码登录 Quorvel PC 端"), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
    });
}

void prepareTextFont()
{
#ifndef Q_OS_WIN
    QFont font = QGuiApplication::font();
    font.setFamilies({QString::fromUtf8("Noto Sans CJK SC")});
    QGuiApplication::setFont(font);
#endif
    layOutSample(false);
}

void dropPreloads()
{
    for (const QPointer<QQmlComponent> &c : std::as_const(preloads()))
        if (c)
            c->deleteLater();
    preloads().clear();
}

} // namespace

QString Startup::firstRoute()
{
    try {
        StorageService *storage = Registry::find<StorageService>();
        if (storage && storage->isLoggedIn())
            return QString::fromUtf8("/");
    } catch (const std::exception &e) {
        Log::line(QString::fromUtf8("⚠️ [main] 读取登录态失败，按未登录处理: ") + QString::fromUtf8(e.what()));
    }
    return QString::fromUtf8("/login");
}

// Opens once step 14 has put the root view into the window (or logged that it could not): the window is
// shown no earlier, so that it appears once, with the page, at its restored place and state.
struct RootViewGate {
    bool open = false;
    std::coroutine_handle<> waiter;
    void openNow()
    {
        open = true;
        if (auto w = std::exchange(waiter, {}))
            w.resume();
    }
};
namespace {
struct RootViewAwaiter {
    RootViewGate *gate;
    bool await_ready() const noexcept { return gate->open; }
    void await_suspend(std::coroutine_handle<> h) const { gate->waiter = h; }
    void await_resume() const noexcept {}
};
} // namespace

QCoro::Task<void> Startup::windowFollowUp(std::shared_ptr<RootViewGate> rootView)
{
    co_await WindowStateManager::instance().restore();
    if (rootView)
        co_await RootViewAwaiter{rootView.get()};
    co_await WindowControl::show();
    co_await WindowControl::focus();
    WindowStateManager::instance().attach();
}

QQuickItem *Startup::startRootView(QQmlEngine *engine, QQuickWindow *window)
{
    if (!engine->imageProvider(QString::fromUtf8(AssetImageProvider::kId)))
        engine->addImageProvider(QString::fromUtf8(AssetImageProvider::kId), new AssetImageProvider);
    if (!engine->imageProvider(QString::fromUtf8(LetterAvatarProvider::kId)))
        engine->addImageProvider(QString::fromUtf8(LetterAvatarProvider::kId), new LetterAvatarProvider);
    FirstFrame::setPending(window);
    WheelScrolling::install(); // every list moves by the wheel's notches and stops with it
    Navigator::instance().start(firstRoute());
    QQmlComponent component(engine, QUrl(QString::fromUtf8(kRootViewUrl)));
    // Parented to the window before its bindings complete, so that the overlay layer finds the window.
    QObject *object = component.beginCreate(engine->rootContext());
    auto *item = qobject_cast<QQuickItem *>(object);
    if (item && window) {
        item->setParentItem(window->contentItem());
        item->setSize(window->contentItem()->size());
    }
    if (object)
        component.completeCreate();
    if (!item) {
        const QString errors = component.errorString();
        if (ErrorReporting::toolkitHook())
            ErrorReporting::toolkitHook()({errors, QString::fromUtf8("QvlPcApp"), {}});
        Log::line(QString::fromUtf8("⚠️ [main] 根视图创建失败: ") + errors);
        delete object;
        dropPreloads();
        return nullptr;
    }
    if (window) {
        QObject::connect(window->contentItem(), &QQuickItem::widthChanged, item,
                         [item, window] { item->setWidth(window->contentItem()->width()); });
        QObject::connect(window->contentItem(), &QQuickItem::heightChanged, item,
                         [item, window] { item->setHeight(window->contentItem()->height()); });
    }
    root() = item;
    dropPreloads();
    return item;
}

QCoro::Task<void> Startup::run(StartupOptions o)
{
    trace().clear();
    // 1. The UI binding: the engine has created the application and the window.
    trace() << QString::fromUtf8("binding");
    // Before anything of QML can reach the network: its own requests pass the image rules.
    QmlNetworkAccess::install(o.engine, AppPaths::supportDir() + QStringLiteral("/image_cache"));
    // Before the first component: the engine loads only resources, Qt's modules and web addresses.
    QmlUrlGuard::install(o.engine);
    preload(o.engine, QString::fromUtf8(kRootViewUrl));
    prepareTextFont();

    // 2. Error reporting before anything else can fail.
    co_await ErrorReporting::install(o.engine, o.supportDir);
    trace() << QString::fromUtf8("errorReporting");

    // 3. Storage.
    co_await Registry::putAsync<StorageService>(false, o.documentsDir, o.supportDir);
    trace() << QString::fromUtf8("storage");
    preload(o.engine, Navigator::viewUrl(firstRoute()));
    if (firstRoute() == QLatin1String("/"))
        layOutSample(true);

    // 4. The local chat cache.
    co_await Registry::putAsync<ChatLocalCache>(true, o.supportDir);
    trace() << QString::fromUtf8("chatCache");

    // 5. Window set-up; its follow-up runs alongside the later steps and shows the window after step 14.
    const auto rootViewStarted = std::make_shared<RootViewGate>();
    try {
        co_await WindowControl::ensureInitialized();
        co_await WindowControl::waitUntilReadyToShow(WindowOptions{});
        trace() << QString::fromUtf8("window");
        windowFollowUp(rootViewStarted); // not awaited
    } catch (const std::exception &e) {
        Log::line(QString::fromUtf8("⚠️ [main] 窗口初始化失败: ") + QString::fromUtf8(e.what()));
    }

    // 6. The legacy environment key.
    co_await PcEnv::restore();
    trace() << QString::fromUtf8("pcEnv");

    // 7. The request service, and the account-restriction guard it hands restriction codes to.
    const QString baseUrl = o.baseUrl.isEmpty() ? AppEnv::baseUrl() : o.baseUrl;
    RequestService::instance().init(baseUrl);
    SessionBootstrap::watchUnauthorized();
    Registry::put<AuthGuard>(new AuthGuard, true);

    // 8.
    Log::line(QString::fromUtf8("[main] 运行环境：") + AppEnv::envLabel() + QString::fromUtf8("  baseUrl=") + baseUrl);

    // 9. The realtime service: registered, observing the lifecycle, not connected; and the router that
    // hands its frames to the controllers as typed signals.
    auto *realtime = Registry::put<NettyWebSocketService>(
        new NettyWebSocketService(o.wsUrl.isEmpty() ? AppEnv::wsBaseUrl() : o.wsUrl), true);
    realtime->onInit();
    Registry::put<RealtimeRouter>(new RealtimeRouter(realtime), true);
    // The return of the connection, which the pages that failed for a network fault load again on.
    ConnectionReturn::findOrCreate();

    // 10. The update service (a placeholder).
    co_await Registry::putAsync<UpdateService>(true);
    trace() << QString::fromUtf8("update");

    // 11. The notices controller, permanent: the rail badge counts from here on.
    Registry::put<NoticeController>(new NoticeController, true)->onInit();
    trace() << QString::fromUtf8("notices");

    // 12. The session-event watcher.
    SessionEvents::start();
    trace() << QString::fromUtf8("sessionEvents");

    // 13. The shell's tab state, and the counts its badges show.
    Registry::put<ShellTabs>(new ShellTabs(0), true);
    BadgeService::findOrCreate();
    trace() << QString::fromUtf8("shellTabs");

    // 14. The root view. A stored session connects after the check of step 15: the conversation list
    // shown now asks the backend once that connection is up, not once before and once after.
    if (o.window && firstRoute() == QString::fromUtf8("/"))
        realtime->setConnectPending(true);
    startRootView(o.engine, o.window);
    trace() << QString::fromUtf8("rootView");

    // 15. After the first frame: the session check.
    if (o.window) {
        QObject::connect(
            o.window, &QQuickWindow::frameSwapped, o.window,
            [] {
                FirstFrame::setPending(nullptr);
                trace() << QString::fromUtf8("firstFrame");
                SessionBootstrap::afterStartup(); // not awaited
            },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    rootViewStarted->openNow();
}

} // namespace qvl
