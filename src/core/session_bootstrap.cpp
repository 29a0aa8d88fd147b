/*
 * Runs the steps of a session around the shared services. After start-up it checks a stored login
 * with the server, saves the user's details, opens the realtime connection and syncs the chat
 * cache owner. After sign-in it does the same, with an 8-second cap on the user lookup and without
 * waiting for the rest. SessionEvents, one object per process, counts session generations by
 * comparing each authenticated connection's stored user with the last one it saw.
 */
#include "session_bootstrap.h"

#include "shared/services/registry.h"
#include "shared/api/user_service.h"
#include "shared/services/chat_local_cache.h"
#include "shared/services/connection_return.h"
#include "shared/services/netty_web_socket_service.h"
#include "shared/services/request_service.h"
#include "shared/services/session_kick_handler.h"
#include "shared/services/session_state.h"
#include "shared/services/storage_service.h"
#include "shared/utils/log.h"

#include <QJSEngine>
#include <exception>
#include <memory>

namespace qvl {

namespace {

QString what(const std::exception &e) { return QString::fromUtf8(e.what()); }

// Only fields the server filled are stored, one after another, so a reply missing a name or avatar
// keeps the stored one.
QCoro::Task<void> applyUserInfo(UserInfo info)
{
    StorageService &s = StorageService::to();
    if (info.userId > 0)
        co_await s.saveUserId(info.userId);
    if (!info.userName.isEmpty())
        co_await s.saveUserNickName(info.userName);
    if (!info.avatar.isEmpty())
        co_await s.saveUserAvatar(info.avatar);
}

// The user information, or none when the limit passed first; failures reach the caller.
struct InfoRace {
    // Shared by the lookup, the timer and the waiter. Whichever of the first two sets done first
    // decides the result, and the other then leaves it alone.
    bool done = false;
    std::optional<UserInfoResponse> value;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
    quint64 timer = 0;
    // The handle is cleared before resuming, so the waiting coroutine is resumed at most once.
    void finish()
    {
        done = true;
        if (auto w = waiter) {
            waiter = {};
            w.resume();
        }
    }
};
struct InfoRaceAwaiter {
    InfoRace *race;
    bool await_ready() const noexcept { return race->done; }
    void await_suspend(std::coroutine_handle<> h) const { race->waiter = h; }
    void await_resume() const noexcept {}
};

QCoro::Task<void> runInfo(std::shared_ptr<InfoRace> race)
{
    try {
        UserInfoResponse r = co_await UserService::getUserInfo();
        if (!race->done) {
            race->value = std::move(r);
            race->finish();
        }
    } catch (...) {
        if (!race->done) {
            race->error = std::current_exception();
            race->finish();
        }
    }
}

QCoro::Task<std::optional<UserInfoResponse>> userInfoWithin(qint64 ms)
{
    auto race = std::make_shared<InfoRace>();
    // Started without co_await. The shared pointer keeps the race alive for the lookup and the
    // timer even after this coroutine has returned.
    runInfo(race);
    // The lookup may already have finished here, in which case no timer is scheduled.
    if (!race->done)
        race->timer = Clock::current().schedule(ms, [race] {
            if (!race->done)
                race->finish();
        });
    InfoRaceAwaiter awaiter{race.get()};
    co_await awaiter;
    if (race->timer)
        Clock::current().cancel(race->timer);
    if (race->error)
        std::rethrow_exception(race->error);
    // Empty when the time limit decided first; a lookup that finishes later is dropped.
    co_return race->value;
}

} // namespace

QCoro::Task<void> SessionBootstrap::connect()
{
    try {
        co_await NettyWebSocketService::to().connect();
    } catch (const std::exception &e) {
        Log::line(QString::fromUtf8("⚠️ [SessionBootstrap] IM 长连接建立失败: ") + what(e));
    }
}

QCoro::Task<void> SessionBootstrap::syncCacheOwner()
{
    try {
        co_await ChatLocalCache::to().syncOwner();
    } catch (...) {
    }
}

QCoro::Task<void> SessionBootstrap::afterStartup()
{
    // However the check ends, the connection it was to open is no longer on its way.
    struct EndsPending {
        ~EndsPending()
        {
            if (auto *ws = Registry::find<NettyWebSocketService>())
                ws->setConnectPending(false);
        }
    } endsPending;
    StorageService *storage = Registry::find<StorageService>();
    // Without a stored login there is nothing to check, and the pending flag is still cleared on
    // the way out.
    if (!storage || !storage->isLoggedIn())
        co_return;
    try {
        const UserInfoResponse r = co_await UserService::getUserInfo();
        if (r.code != 200 || !r.data) {
            Log::line(QString::fromUtf8("🔐 [SessionBootstrap] 启动校验：token 已失效，跳登录页"));
            SessionKickHandler::instance().onKicked(QString::fromUtf8("登录状态已失效，请重新登录"),
                                                    KickReason::tokenExpired);
            co_return;
        }
        co_await applyUserInfo(*r.data);
        co_await connect();
        // The flag is cleared as soon as connecting has ended, without waiting for the cache sync
        // below.
        if (auto *ws = Registry::find<NettyWebSocketService>())
            ws->setConnectPending(false);
        co_await syncCacheOwner();
    } catch (const std::exception &e) {
        // Reached when the lookup or the saving of the user's details throws. connect logs and
        // swallows its own std::exception failures.
        Log::line(QString::fromUtf8("⚠️ [SessionBootstrap] 启动校验失败（网络问题，保留登录态）: ") + what(e));
        // The session is kept and the shell shows: the realtime connection is tried as after a lost one,
        // or a window left in front would never receive a message in this run.
        if (isNetworkFault(e)) {
            if (auto *ws = Registry::find<NettyWebSocketService>())
                ws->connectLater();
            ConnectionReturn::findOrCreate().watchNetwork(); // a network back later heals the pages
        }
    }
}

QCoro::Task<void> SessionBootstrap::afterLoginQuick()
{
    try {
        const auto r = co_await userInfoWithin(8000);
        // A lapsed limit becomes an exception, so the handler below logs it the same way as a
        // failed lookup.
        if (!r)
            throw std::runtime_error("TimeoutException after 0:00:08.000000: Future not completed");
        if (r->code == 200 && r->data)
            co_await applyUserInfo(*r->data);
        else
            Log::line(QString::fromUtf8("⚠️ [SessionBootstrap] 登录后拉取用户信息失败: ") + r->msg);
    } catch (const std::exception &e) {
        Log::line(QString::fromUtf8("⚠️ [SessionBootstrap] 登录后拉取用户信息异常（不阻塞进界面）: ") + what(e));
    }
    // Both are started whatever the lookup's outcome, so signing in never waits on the connection
    // or the cache.
    connect();        // not awaited
    syncCacheOwner(); // not awaited
}

void SessionBootstrap::watchUnauthorized()
{
    static bool watching = false;
    if (watching)
        return;
    watching = true;
    RequestService &requests = RequestService::instance();
    // A direct connection runs the handler inside the emit, on the emitting thread.
    QObject::connect(
        &requests, &RequestService::unauthorized, &requests,
        [] {
            try {
                if (auto *ws = Registry::find<NettyWebSocketService>())
                    ws->disconnect();
            } catch (...) {
            }
            SessionKickHandler::instance().onKicked(QString::fromUtf8("登录已过期，请重新登录"), KickReason::tokenExpired);
        },
        Qt::DirectConnection);
}

QCoro::Task<void> SessionBootstrap::logout()
{
    try {
        co_await UserService::logout();
    } catch (const std::exception &e) {
        Log::line(QString::fromUtf8("⚠️ [SessionBootstrap] 退出登录异常: ") + what(e));
    }
    // The local cache is cleared even when the server-side logout failed.
    try {
        co_await ChatLocalCache::to().clearAll();
    } catch (...) {
    }
    // Resetting to 0 makes the next authentication start a new generation, even for the same user.
    SessionEvents::instance().setLastUserId(0);
}

SessionEvents &SessionEvents::instance()
{
    static SessionEvents *e = [] {
        auto *events = new SessionEvents;
        // A forced logout (a kick, HTTP 401, a stored session the backend refuses) ends the session as a
        // logout does: whoever authenticates next, the same user included, starts a new generation, so the
        // per-user lists load again instead of staying empty beside their badges.
        QObject::connect(&SessionState::instance(), &SessionState::signInPageRequested, events,
                         [events] { events->_lastUserId = 0; }, Qt::DirectConnection);
        return events;
    }();
    return *e;
}

SessionEvents *SessionEvents::create(QQmlEngine *, QJSEngine *)
{
    // C++ ownership keeps the QML engine from deleting the shared instance.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void SessionEvents::start()
{
    SessionEvents &e = instance();
    // An existing subscription means start has already run. With no realtime service registered,
    // nothing is subscribed, so a later call can try again.
    if (e._stateSub)
        return;
    NettyWebSocketService *ws = Registry::find<NettyWebSocketService>();
    if (!ws)
        return;
    // Seeding with the stored user means reconnecting as that user is not a new generation. For
    // example, stored id 42 followed by an authentication as 42 leaves the generation as it is.
    e._lastUserId = StorageService::to().userId().value_or(0);
    e._stateSub = QObject::connect(ws, &NettyWebSocketService::stateChanges, &e,
                                   [&e](WsConnectionState state) { e.onState(int(state)); });
}

void SessionEvents::onState(int state)
{
    if (state != int(WsConnectionState::authenticated))
        return;
    const qint64 id = StorageService::to().userId().value_or(0);
    if (id > 0 && id != _lastUserId) {
        _lastUserId = id;
        ++_generation;
        emit generationChanged();
    }
}

void SessionEvents::resetForTests()
{
    QObject::disconnect(_stateSub);
    _stateSub = {};
    _lastUserId = 0;
    _generation = 0;
}

} // namespace qvl
