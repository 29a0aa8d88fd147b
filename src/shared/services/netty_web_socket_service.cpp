/*
 * Runs the application's realtime WebSocket connection. connect() is a coroutine: it opens a
 * QWebSocket, waits on a Wait with a 10 s limit, then runs authenticate(), which sends AUTH, waits
 * for AUTH_SUCCESS or AUTH_FAIL on the service's own `messages` signal and then starts the 30 s
 * heartbeat. Incoming text goes through the FrameReader to handleRead, which handles
 * connection-level messages itself and publishes the rest in queued batches. Losses, time-outs and
 * failed opens go through cleanUp and then scheduleReconnect, whose delay grows from 1 s to 30 s.
 * Each coroutine keeps the `_attempt` it started with and stops on resuming if that number has
 * changed.
 */
#include "netty_web_socket_service.h"

#include "shared/services/registry.h"
#include "shared/services/platform_channel.h"
#include "shared/services/request_service.h"
#include "shared/services/session_kick_handler.h"
#include "shared/services/session_state.h"
#include "shared/services/storage_service.h"
#include "shared/services/toast.h"
#include "shared/utils/log.h"

#include <QGuiApplication>
#include <QWebSocket>
#include <coroutine>
#include <utility>

namespace qvl {

namespace {

const QString kTag = QStringLiteral("📡 [WS] ");
// A frame or message above this closes the connection (code 1009); no frame of the protocol comes near it.
constexpr qint64 kMaxIncomingBytes = 16 * 1024 * 1024;
// How much of a frame that cannot be read goes into the log.
constexpr int kLoggedFrameChars = 1000;

void wsLog(const QString &text) { Log::line(kTag + text); }
// The lines of the frame path: written in pieces, no string is built for them.
void wsLog(QStringView prefix, QStringView text) { Log::line({kTag, prefix, text}); }

// An empty token counts as no token, so connect and authenticate treat it exactly like a missing
// StorageService.
std::optional<QString> storedToken()
{
    if (auto *storage = Registry::find<StorageService>()) {
        auto t = storage->token();
        if (t && !t->isEmpty())
            return t;
    }
    return std::nullopt;
}

} // namespace

// One wait of the connection: the socket opening or the authentication answer, with a time-out on the
// current clock. Completed once; the coroutine waiting on it resumes then.
struct NettyWebSocketService::Wait : std::enable_shared_from_this<Wait> {
    // `pending` until complete() runs. `timeout` comes only from the timer, and `aborted` only
    // from cleanUp.
    enum Result { pending, success, failure, timeout, aborted };
    Result result = pending;
    QString error;
    // The AUTH_FAIL envelope, read by authenticate after the wait for its error text and reason.
    WsMessage failMessage;
    // The suspended coroutine, set by Awaiter::await_suspend and resumed by complete.
    std::coroutine_handle<> waiter;
    Timer timer;
    // The signal connections that feed complete(). They are cut when the wait completes, so later
    // socket signals or messages do nothing.
    QList<QMetaObject::Connection> connections;

    void start(qint64 timeoutMs)
    {
        // The timer holds only a weak pointer, so it does not keep the Wait alive, and a tick
        // after the Wait is gone does nothing.
        std::weak_ptr<Wait> weak = weak_from_this();
        timer.setCallback([weak] {
            if (auto w = weak.lock())
                w->complete(timeout);
        });
        timer.start(timeoutMs);
    }
    void complete(Result r)
    {
        // Only the first outcome counts. A later signal, time-out or abort after a result has been
        // set is ignored.
        if (result != pending)
            return;
        // Resuming the coroutine can drop every other reference (for example `_authWait` being
        // reset), so this copy keeps the object alive until complete returns.
        auto keep = shared_from_this();
        result = r;
        timer.stop();
        for (const auto &c : connections)
            QObject::disconnect(c);
        connections.clear();
        // The handle is cleared before resuming, so it is resumed at most once.
        if (auto h = waiter) {
            waiter = {};
            h.resume();
        }
    }
    struct Awaiter {
        std::shared_ptr<Wait> wait;
        // A wait that completed before the co_await does not suspend at all, for example when the
        // open fails at once.
        bool await_ready() const noexcept { return wait->result != pending; }
        void await_suspend(std::coroutine_handle<> h) const noexcept { wait->waiter = h; }
        Result await_resume() const noexcept { return wait->result; }
    };
    // The awaiter holds a shared pointer, so the Wait outlives the whole suspension.
    Awaiter operator co_await() { return Awaiter{shared_from_this()}; }
};

NettyWebSocketService::NettyWebSocketService(const QString &address, QObject *parent)
    : QObject(parent), _address(address)
{
    // The reader calls handleRead once for each frame, in arrival order. It is a child of the
    // service and is deleted with it.
    _frames = new FrameReader([this](FrameReader::Read &read) { handleRead(read); }, this);
    qRegisterMetaType<WsMessage>();
    qRegisterMetaType<WsConnectionState>();
    // Any answered backend request may trigger the one-shot reconnect armed by connectLater (see
    // onBackendAnswered).
    QObject::connect(&RequestService::instance(), &RequestService::answered, this, [this] { onBackendAnswered(); });
}

NettyWebSocketService::~NettyWebSocketService()
{
    // The close hook: a stale coroutine that resumes from here sees its attempt gone and stops.
    _attempt += 1000;
    _connectivitySub.reset();
    _heartbeatTimer.stop();
    _reconnectTimer.stop();
    _pendingQueue.clear();
    cleanUp();
}

NettyWebSocketService &NettyWebSocketService::to() { return Registry::to<NettyWebSocketService>(); }

void NettyWebSocketService::onInit()
{
    // Runs only once. Without a QGuiApplication there is no lifecycle to observe.
    if (_lifecycleObserved || !qGuiApp)
        return;
    _lifecycleObserved = true;
    // The launch itself is no resume: only a return to the active state after having been active counts.
    _seenActive = qGuiApp->applicationState() == Qt::ApplicationActive;
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                     [this](Qt::ApplicationState s) { onAppStateChanged(s); });
}

QString NettyWebSocketService::stateName(WsConnectionState s)
{
    switch (s) {
    case WsConnectionState::disconnected: return QStringLiteral("disconnected");
    case WsConnectionState::connecting: return QStringLiteral("connecting");
    case WsConnectionState::connected: return QStringLiteral("connected");
    case WsConnectionState::authenticated: return QStringLiteral("authenticated");
    case WsConnectionState::reconnecting: return QStringLiteral("reconnecting");
    }
    return QStringLiteral("disconnected");
}

void NettyWebSocketService::setState(WsConnectionState s)
{
    // `changed` is computed before the assignment, so the property notification fires only on a
    // real change.
    const bool changed = _state != s;
    _state = s;
    // Messages published after this point start a new batch, posted after the stateChanges event
    // below. Listeners therefore see earlier messages, then this state, then later messages.
    _outbox.reset();
    if (changed)
        emit connectionStateChanged();
    // Every assignment, repeats included, in a later turn.
    QMetaObject::invokeMethod(this, [this, s] { emit stateChanges(s); }, Qt::QueuedConnection);
}

void NettyWebSocketService::publish(WsMessage message)
{
    // Delivered in a later turn, in order; a burst of frames costs one posted event. A state change
    // closes the batch, so that messages and states keep their relative order.
    if (!_outbox) {
        // The first message of a turn posts one event; later messages of the same turn only append
        // to this list.
        auto batch = std::make_shared<QList<WsMessage>>();
        _outbox = batch;
        QMetaObject::invokeMethod(
            this,
            [this, batch] {
                // The batch is closed only if it is still the current one. If a state change
                // already closed it and a newer batch began, the newer one stays open.
                if (_outbox == batch)
                    _outbox.reset();
                // The messages are emitted in order. The AUTH wait in authenticate listens here,
                // so it sees AUTH_SUCCESS one turn after the frame was read.
                for (const WsMessage &m : std::as_const(*batch))
                    emit messages(m);
            },
            Qt::QueuedConnection);
    }
    _outbox->append(std::move(message));
}

void NettyWebSocketService::startConnectivityWatch()
{
    // Subscribes once. disconnect clears `_connectivityStarted`, so a later connect subscribes
    // again.
    if (_connectivityStarted)
        return;
    _connectivitySub = ChannelSubscription(QStringLiteral("qvl/connectivity"), [this](const QString &event, const QVariant &payload) {
        if (event == QLatin1String("changed"))
            onConnectivity(payload);
    });
    _connectivityStarted = true;
    // The plug-in starts watching the network when first asked; an answer of none counts as a loss, so
    // that the network's return reconnects at once.
    if (ChannelMessenger *m = PlatformChannel::messenger()) {
        QPointer<NettyWebSocketService> self(this);
        m->invoke(QStringLiteral("qvl/connectivity"), QStringLiteral("check"), {},
                  [self](bool ok, const QVariant &state, const QString &, const QString &) {
                      // `self` covers a service destroyed before the answer arrives. The
                      // `_connectivityStarted` check drops an answer that arrives after disconnect
                      // stopped the watch.
                      if (self && ok && self->_connectivityStarted && state.toString() == QLatin1String("none"))
                          self->_networkGone = true;
                  });
    }
}

void NettyWebSocketService::onConnectivity(const QVariant &payload)
{
    QStringList kinds;
    // The payload is either a list of kinds or one string, e.g. ["wifi"] or "wifi". An empty list
    // or empty string falls to the else branch and counts as a loss, as does any list containing
    // "none".
    if (payload.typeId() == QMetaType::QStringList || payload.typeId() == QMetaType::QVariantList)
        kinds = payload.toStringList();
    else if (!payload.toString().isEmpty())
        kinds << payload.toString();
    if (!kinds.isEmpty() && !kinds.contains(QStringLiteral("none"))) {
        // Only a network reported gone and then back starts an early reconnect: another report (a changed
        // medium, a reachability probe, the first report after the watch started) leaves the back-off be.
        const bool back = std::exchange(_networkGone, false);
        if (!back || _state == WsConnectionState::connected || _state == WsConnectionState::authenticated ||
            _state == WsConnectionState::connecting)
            return;
        wsLog(QStringLiteral("🌐 网络恢复，立即重连"));
        _reconnectTimer.stop();
        // Resetting the count makes the next failure start the back-off again at 1 s.
        _reconnectAttempts = 0;
        connect();
    } else {
        _networkGone = true;
        wsLog(QStringLiteral("📴 网络已断开"));
    }
}

void NettyWebSocketService::connectLater()
{
    startConnectivityWatch();
    // With no token, connect would refuse anyway. After a user disconnect nothing is scheduled.
    if (!storedToken() || _manualClose)
        return;
    wsLog(QStringLiteral("⏳ 启动校验未连上服务器，稍后重连"));
    // Armed only here; onBackendAnswered consumes it, and authenticate and disconnect clear it.
    _connectOnAnswer = true;
    // scheduleReconnect sets the reconnecting state, which onBackendAnswered requires.
    scheduleReconnect();
}

void NettyWebSocketService::setConnectPending(bool pending)
{
    if (pending == _connectPending)
        return;
    _connectPending = pending;
    emit connectPendingChanged();
}

void NettyWebSocketService::onBackendAnswered()
{
    // Acts only while waiting in the back-off. In any other state the flag stays armed until it is
    // consumed or cleared.
    if (!_connectOnAnswer || _manualClose || _state != WsConnectionState::reconnecting)
        return;
    // Once: a backend that answers requests but refuses the realtime port is left to the back-off.
    _connectOnAnswer = false;
    wsLog(QStringLiteral("🌐 服务器已应答，立即重连"));
    _reconnectTimer.stop();
    _reconnectAttempts = 0;
    connect();
}

void NettyWebSocketService::onAppStateChanged(Qt::ApplicationState s)
{
    if (s != Qt::ApplicationActive) {
        // Non-active states are passed on, but didChangeAppLifecycleState acts only on `resumed`.
        didChangeAppLifecycleState(s == Qt::ApplicationInactive ? AppLifecycleState::inactive
                                   : s == Qt::ApplicationHidden ? AppLifecycleState::hidden
                                                                : AppLifecycleState::paused);
        return;
    }
    // The first activation only records itself. For example, launched in the background, the first
    // return to the foreground is not a resume; an active launch followed by inactive and then
    // active is one.
    const bool resumed = _seenActive;
    _seenActive = true;
    if (resumed)
        didChangeAppLifecycleState(AppLifecycleState::resumed);
}

void NettyWebSocketService::didChangeAppLifecycleState(AppLifecycleState state)
{
    if (state != AppLifecycleState::resumed)
        return;
    // Nothing happens when a connection exists or is being made, or after a user disconnect.
    if (_state == WsConnectionState::connected || _state == WsConnectionState::authenticated ||
        _state == WsConnectionState::connecting || _manualClose)
        return;
    // The pending back-off attempt is cancelled, so it does not fire on top of this one.
    _reconnectTimer.stop();
    _reconnectAttempts = 0;
    wsLog(QStringLiteral("👀 回到前台，立即重连（当前状态: ") + stateName(_state) + QStringLiteral("）"));
    connect();
}

QCoro::Task<void> NettyWebSocketService::connect()
{
    // Every path that connects also starts the network watch.
    startConnectivityWatch();
    if (_state == WsConnectionState::connecting || _state == WsConnectionState::connected ||
        _state == WsConnectionState::authenticated) {
        wsLog(QString::fromUtf8("已在连接中或已鉴权，跳过"));
        co_return;
    }
    if (!storedToken()) {
        wsLog(QString::fromUtf8("Token 为空，无法连接"));
        co_return;
    }
    // Any connect, including one started by send, undoes an earlier user disconnect.
    _manualClose = false;
    setState(WsConnectionState::connecting);
    wsLog(QString::fromUtf8("正在连接 ") + _address + QString::fromUtf8(" ..."));

    // The number this coroutine started with. A later connect, disconnect or the destructor
    // changes `_attempt`, and this coroutine then stops on resuming.
    const quint64 attempt = ++_attempt;
    QPointer<NettyWebSocketService> self(this);
    // The socket is a child of the service, so it is deleted with the service even if cleanUp
    // never sees it.
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // A frame or message above these limits makes Qt close with code 1009, which onSocketLost logs
    // separately.
    socket->setMaxAllowedIncomingFrameSize(quint64(kMaxIncomingBytes));
    socket->setMaxAllowedIncomingMessageSize(quint64(kMaxIncomingBytes));
    _opening = socket;
    auto wait = std::make_shared<Wait>();
    // `connected` completes the open wait with success. `error` and `disconnected` complete it
    // with failure; `disconnected` keeps the text an earlier `error` already stored.
    wait->connections << QObject::connect(socket, &QWebSocket::connected, this, [wait] { wait->complete(Wait::success); });
    wait->connections << QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                                          [wait, socket](QAbstractSocket::SocketError) {
        wait->error = socket->errorString();
        wait->complete(Wait::failure);
    });
    wait->connections << QObject::connect(socket, &QWebSocket::disconnected, this, [wait, socket] {
        if (wait->error.isEmpty())
            wait->error = socket->errorString();
        wait->complete(Wait::failure);
    });
    _authWait = wait; // cleanUp aborts the open as well
    wait->start(10000);
    socket->open(QUrl(_address));
    const Wait::Result opened = co_await *wait;
    // The coroutine stops if the service is gone, a newer attempt or a disconnect has superseded
    // it, or cleanUp aborted the wait. In that last case cleanUp has already closed the socket.
    if (!self || attempt != _attempt || opened == Wait::aborted)
        co_return;
    if (_authWait == wait)
        _authWait.reset();
    _opening = nullptr;
    if (opened != Wait::success) {
        const QString error = opened == Wait::timeout ? QString::fromUtf8("连接超时（10秒）") : wait->error;
        // Whatever the socket still has connected to this service is cut before abort, so its
        // closing signals reach nothing.
        QObject::disconnect(socket, nullptr, this, nullptr);
        socket->abort();
        socket->deleteLater();
        wsLog(QString::fromUtf8("连接失败: ") + error);
        // The state leaves `connecting` first, because scheduleReconnect refuses while connecting.
        setState(WsConnectionState::disconnected);
        scheduleReconnect();
        co_return;
    }
    wsLog(QString::fromUtf8("TCP 连接建立成功"));
    // Only now does the socket become `_socket`. The handlers in attach compare against it, so
    // frames of any other socket are ignored.
    _socket = socket;
    setState(WsConnectionState::connected);
    attach(socket);

    // connect completes only after authentication has ended one way or another.
    co_await authenticate(attempt);
    if (!self || attempt != _attempt)
        co_return;
    // Messages that send queued while not yet authenticated go out here, in the order they were
    // sent.
    if (!_pendingQueue.isEmpty() && _state == WsConnectionState::authenticated)
        flushQueue();
}

void NettyWebSocketService::flushQueue()
{
    wsLog(QStringLiteral("发送 ") + QString::number(_pendingQueue.size()) + QStringLiteral(" 条缓存消息"));
    // The whole queue is taken out before writing, so it is empty afterwards whatever rawWrite
    // does.
    const QList<WsMessage> queued = std::move(_pendingQueue);
    _pendingQueue.clear();
    for (const WsMessage &m : queued)
        rawWrite(m);
}

QCoro::Task<void> NettyWebSocketService::authenticate(quint64 attempt)
{
    // The token is read again because it may have been removed while the socket was opening.
    const auto token = storedToken();
    if (!token) {
        wsLog(QString::fromUtf8("Token 为空，鉴权取消"));
        // Without a token nothing can be authenticated: the connection is given up, not left half-open.
        setState(WsConnectionState::disconnected);
        cleanUp();
        co_return;
    }
    wsLog(QString::fromUtf8("发送 AUTH ..."));
    // AUTH is written directly: send drops AUTH frames whenever the service is not authenticated.
    rawWrite(WsMessage::auth(*token));

    QPointer<NettyWebSocketService> self(this);
    auto wait = std::make_shared<Wait>();
    // A plain pointer, not the shared one: the lambda lives in the Wait's own connection list, and
    // a shared copy there would keep the Wait alive through itself.
    Wait *w = wait.get();
    // Any message type other than the two AUTH answers leaves the wait pending.
    wait->connections << QObject::connect(this, &NettyWebSocketService::messages, this, [w](const WsMessage &m) {
        if (m.type == QLatin1String("AUTH_SUCCESS")) {
            w->complete(Wait::success);
        } else if (m.type == QLatin1String("AUTH_FAIL")) {
            w->failMessage = m;
            w->complete(Wait::failure);
        }
    });
    // The open wait is already released, so cleanUp now aborts this one instead.
    _authWait = wait;
    wait->start(10000);
    const Wait::Result result = co_await *wait;
    // `aborted` means cleanUp ran (a socket loss or a disconnect), and whatever comes next has
    // already been decided there.
    if (!self || attempt != _attempt || result == Wait::aborted)
        co_return;
    if (_authWait == wait)
        _authWait.reset();

    if (result == Wait::success) {
        wsLog(QString::fromUtf8("✅ 鉴权成功"));
        _connectOnAnswer = false;
        setState(WsConnectionState::authenticated);
        // The back-off starts over only once this connection has lasted (see heartbeatTick): a server
        // that authenticates and drops at once is not retried every second.
        _ackedSinceAuth = false;
        startHeartbeat();
    } else if (result == Wait::failure) {
        wsLog(QString::fromUtf8("❌ 鉴权失败（token 可能已被单点登录作废）"));
        setState(WsConnectionState::disconnected);
        // The manual close stops scheduleReconnect and the early reconnects from retrying with a
        // token the server refused.
        _manualClose = true;
        cleanUp();
        const WsMessage &m = wait->failMessage;
        // The server's text and reason are used when present; otherwise a default text and
        // `tokenExpired`.
        const std::optional<QString> text = m.errorMsg ? m.errorMsg : std::optional<QString>(QString::fromUtf8("登录已过期，请重新登录"));
        const KickReason reason = m.reason ? KickReasons::fromServerToken(m.reason) : KickReason::tokenExpired;
        SessionKickHandler::instance().onKicked(text, reason);
    } else {
        wsLog(QString::fromUtf8("⏰ 鉴权超时（10秒未收到响应）"));
        setState(WsConnectionState::disconnected);
        cleanUp();
        // The socket closed here is detached first, so its end schedules nothing: this does, once.
        scheduleReconnect();
    }
}

void NettyWebSocketService::attach(QWebSocket *socket)
{
    // Each handler checks `socket == _socket`. A socket that was replaced or detached but still
    // has queued events is ignored.
    QObject::connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString &text) {
        if (socket == _socket)
            _frames->read(text);
    });
    // Binary frames are not part of the protocol. The first 200 bytes are logged as hex and the
    // frame is dropped.
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket](const QByteArray &bytes) {
        if (socket == _socket)
            wsLog(QStringLiteral("消息解析失败: 不是文本帧, raw=") + QString::fromLatin1(bytes.left(200).toHex()));
    });
    // A single loss can emit both `error` and `disconnected`. The first runs onSocketLost, whose
    // cleanUp detaches the socket, so the second never arrives.
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     [this, socket](QAbstractSocket::SocketError) {
        if (socket == _socket)
            onSocketLost(socket, socket->errorString());
    });
    QObject::connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        if (socket == _socket)
            onSocketLost(socket, std::nullopt);
    });
}

void NettyWebSocketService::onSocketLost(QWebSocket *socket, const std::optional<QString> &error)
{
    if (socket && socket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData)
        wsLog(QStringLiteral("⚠️ 连接错误: 实时消息过大（上限 16 MiB），连接已关闭"));
    else if (error)
        wsLog(QStringLiteral("⚠️ 连接错误: ") + *error);
    else
        wsLog(QStringLiteral("🔌 连接关闭"));
    // The state is set to disconnected before scheduleReconnect, which refuses in the connected
    // states.
    setState(WsConnectionState::disconnected);
    cleanUp();
    scheduleReconnect();
}

void NettyWebSocketService::cleanUp()
{
    _heartbeatTimer.stop();
    // Frames of this connection still being read never arrive: a new connection starts with its own.
    _frames->drop();
    // Both the open socket and the one being opened are handled. deleteLater is used because this
    // may run inside one of the socket's own signal handlers.
    for (QWebSocket **slot : {&_socket, &_opening}) {
        if (QWebSocket *s = *slot) {
            *slot = nullptr;
            // Detached before closing: the events of a socket closed here never reach the service.
            QObject::disconnect(s, nullptr, this, nullptr);
            s->close();
            s->deleteLater();
        }
    }
    // The wait is moved out of the member first. complete() resumes the waiting coroutine
    // synchronously, and that coroutine finds `_authWait` already empty.
    if (auto wait = std::move(_authWait)) {
        _authWait.reset();
        wait->complete(Wait::aborted);
    }
}

void NettyWebSocketService::scheduleReconnect()
{
    // At most one retry is pending at a time. None is scheduled after a user disconnect or while a
    // connection exists or is being made.
    if (_manualClose || _reconnectTimer.isActive() || _state == WsConnectionState::connected ||
        _state == WsConnectionState::authenticated || _state == WsConnectionState::connecting)
        return;
    setState(WsConnectionState::reconnecting);
    const int n = _reconnectAttempts;
    _reconnectAttempts = n + 1;
    // The delay is 1000 << n for n = 0..4, i.e. 1, 2, 4, 8 and 16 s, then 30 s from the sixth
    // attempt on. For example, n = 3 gives 8000 ms.
    const qint64 delay = n >= 5 ? 30000 : qint64(1000) << n;
    const int number = n + 1;
    // Only the log wording changes after the tenth attempt; the delay does not.
    const QString attemptText = number <= 10
        ? QStringLiteral("第 ") + QString::number(number) + QStringLiteral("/10 次")
        : QStringLiteral("持续重试 #") + QString::number(number) + QStringLiteral("（已超快速重试上限）");
    wsLog(QStringLiteral("🔄 ") + QString::number(delay) + QStringLiteral("ms 后 ") + attemptText + QStringLiteral(" 重连..."));
    _reconnectTimer.setCallback([this] { connect(); });
    _reconnectTimer.start(delay);
}

void NettyWebSocketService::startHeartbeat()
{
    _heartbeatTimer.stop();
    wsLog(QStringLiteral("💓 心跳已启动（30s 间隔）"));
    // The first heartbeat goes out at once, and the ack time is set to now. The 90 s check
    // therefore counts from this connection, not from an older connection's ack.
    rawWrite(WsMessage::heartbeat());
    _lastHeartbeatAckMs = Clock::current().monotonicMs();
    _heartbeatTimer.setCallback([this] { heartbeatTick(); });
    _heartbeatTimer.start(30000, true);
}

void NettyWebSocketService::heartbeatTick()
{
    if (_state != WsConnectionState::authenticated)
        return;
    const qint64 now = Clock::current().monotonicMs();
    // The age is compared in whole seconds. For example, an ack 91.5 s ago gives 91 > 90 and times
    // out, while 90.9 s gives 90 and does not. At 30 s per tick, that is roughly three unanswered
    // heartbeats.
    if (_lastHeartbeatAckMs && (now - *_lastHeartbeatAckMs) / 1000 > 90) {
        wsLog(QStringLiteral("⏱ 心跳超时（90s 无应答），主动重连"));
        setState(WsConnectionState::disconnected);
        cleanUp();
        scheduleReconnect();
        return;
    }
    // Authenticated for a whole heartbeat interval, and the server answers: the connection holds.
    if (_ackedSinceAuth)
        _reconnectAttempts = 0;
    rawWrite(WsMessage::heartbeat());
}

void NettyWebSocketService::disconnect()
{
    wsLog(QStringLiteral("🛑 主动断开"));
    // The manual close blocks scheduleReconnect and every early reconnect until connect is called
    // again.
    _manualClose = true;
    _reconnectTimer.stop();
    _reconnectAttempts = 0;
    _pendingQueue.clear();
    _connectivitySub.reset();
    _connectivityStarted = false;
    _networkGone = false;
    _connectOnAnswer = false;
    // The attempt changes before cleanUp resumes any waiting coroutine, so that coroutine finds
    // itself stale.
    ++_attempt;
    cleanUp();
    setState(WsConnectionState::disconnected);
}

void NettyWebSocketService::send(const WsMessage &message)
{
    if (_state == WsConnectionState::authenticated) {
        rawWrite(message);
        return;
    }
    // AUTH and HEARTBEAT belong to one connection and are sent by authenticate and startHeartbeat,
    // so they are never queued.
    if (message.type == QLatin1String("AUTH") || message.type == QLatin1String("HEARTBEAT"))
        return;
    _pendingQueue.append(message);
    // Only the disconnected state starts a connection here. While reconnecting, the queue waits
    // for the timer's attempt, and connect sends it once authenticated.
    if (_state == WsConnectionState::disconnected)
        connect();
}

void NettyWebSocketService::rawWrite(const WsMessage &message)
{
    // With no open socket, the message is written nowhere.
    if (!_socket)
        return;
    // Serialising or sending may throw. The exception is logged and not passed on.
    try {
        _socket->sendTextMessage(message.toJson());
        if (message.type != QLatin1String("HEARTBEAT"))
            wsLog(QStringLiteral(">>> ") + RequestService::cut(message.type, kLoggedFrameChars));
    } catch (const std::exception &e) {
        wsLog(QStringLiteral("发送失败: ") + QString::fromUtf8(e.what()));
    }
}

// The same path as the socket's text frames, but without the check on which socket the frame came
// from.
void NettyWebSocketService::handleFrame(const QString &text) { _frames->read(text); }

int NettyWebSocketService::framesWaiting() const { return _frames->waiting(); }

void NettyWebSocketService::handleRead(FrameReader::Read &read)
{
    // A frame that could not be parsed is logged with its error and raw text, and goes no further.
    if (!read.message) {
        wsLog(QStringLiteral("消息解析失败: ") + read.error + QStringLiteral(", raw=") + read.raw);
        return;
    }
    WsMessage m = std::move(*read.message);
    const WsFrameAction a = WsFrameAction::of(m, _onlineCount);
    switch (a.kind) {
    case WsFrameAction::onlineCountKind:
        // The count is stored and, through the `break`, the message is still logged and published
        // like any other.
        _onlineCount = a.onlineCount;
        wsLog(u"缓冲在线人数: ", QString::number(_onlineCount));
        break;
    case WsFrameAction::heartbeatAckKind:
        // Each ack restarts the 90 s window used by heartbeatTick. Acks are not published.
        _lastHeartbeatAckMs = Clock::current().monotonicMs();
        if (_state == WsConnectionState::authenticated)
            _ackedSinceAuth = true;
        wsLog(u"💚 心跳应答", {});
        return;
    case WsFrameAction::contentToastKind:
        Toast::show(QStringLiteral("提示"), a.toastText);
        return;
    case WsFrameAction::forceLogoutKind: {
        const bool qr = SessionState::instance().signInInProgress();
        const bool onLogin = SessionState::instance().signInPageShown();
        const QString code = RequestService::cut(a.reasonCode.value_or(QStringLiteral("(空)")), kLoggedFrameChars);
        const QString notice = RequestService::cut(a.noticeText.value_or(QStringLiteral("(空)")), kLoggedFrameChars);
        // Whether a kick is ignored depends on the sign-in page and QR sign-in flags, decided by
        // shouldIgnoreKick.
        if (SessionKickHandler::shouldIgnoreKick(onLogin, qr, m.type)) {
            wsLog(QStringLiteral("忽略 FORCE_LOGOUT：扫码登录进行中=") + (qr ? QStringLiteral("true") : QStringLiteral("false")) +
                  QStringLiteral(" 当前已在登录页=") + (onLogin ? QStringLiteral("true") : QStringLiteral("false")) +
                  QStringLiteral(" （原因码=") + code + QStringLiteral("，文案=") + notice +
                  QStringLiteral("）—— 只会在自己的通道被点名时才收到该消息，此刻必然是\"自己的新登录替换了旧会话\""));
            return;
        }
        wsLog(QStringLiteral("收到强制下线通知（原因码=") + code + QStringLiteral("，服务端文案=") + notice +
              QStringLiteral("），主动断开并跳登录"));
        // The disconnect comes first and sets the manual close, so nothing reconnects with the
        // session the server ended.
        disconnect();
        SessionKickHandler::instance().onKicked(a.noticeText, KickReasons::fromServerToken(a.reasonCode));
        return;
    }
    case WsFrameAction::publishKind:
        break;
    }
    // The type is the server's text like any other field: a long one is cut in the log.
    if (m.type.size() > kLoggedFrameChars)
        wsLog(QStringLiteral("<<< ") + RequestService::cut(m.type, kLoggedFrameChars));
    else
        wsLog(u"<<< ", m.type);
    publish(std::move(m));
}

} // namespace qvl
