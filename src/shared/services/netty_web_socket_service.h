// The application's one realtime connection: a WebSocket carrying WsMessage envelopes. It authenticates
// with the stored token, keeps the connection alive with heartbeats, reconnects with a growing delay,
// queues what is sent before authentication, handles the connection-level messages itself, and republishes
// every other envelope on `messages` and every state assignment on `stateChanges` (both queued).
#pragma once

#include "shared/services/frame_reader.h"
#include "shared/services/platform_channel.h"
#include "shared/services/ws_message.h"
#include "shared/utils/clock.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

class QWebSocket;

namespace qvl {

class WsConnectionStates : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("enum holder")
public:
    enum WsConnectionState { disconnected, connecting, connected, authenticated, reconnecting };
    Q_ENUM(WsConnectionState)
};
using WsConnectionState = WsConnectionStates::WsConnectionState;

enum class AppLifecycleState { resumed, inactive, hidden, paused };

class NettyWebSocketService : public QObject {
    Q_OBJECT
    Q_PROPERTY(qvl::WsConnectionStates::WsConnectionState connectionState READ connectionState NOTIFY connectionStateChanged)
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY connectionStateChanged)
public:
    // address: the realtime address (the start-up passes the build's).
    explicit NettyWebSocketService(const QString &address = QString(), QObject *parent = nullptr);
    ~NettyWebSocketService() override; // the close hook

    static NettyWebSocketService &to();

    // The start hook: observes the application's lifecycle.
    void onInit();

    // Completes when the attempt has ended (authenticated, failed or given up); never throws.
    QCoro::Task<void> connect();
    // The start-up check could not reach the backend: connects as after a failed attempt, with the
    // back-off, and at once when the network returns or the backend answers a request.
    void connectLater();
    void disconnect();
    void send(const WsMessage &message);
    // The start of a stored session is on its way to connecting (its check with the backend comes
    // first): a list that would be asked for again once the connection authenticates may wait for it.
    void setConnectPending(bool pending);
    bool connectPending() const { return _connectPending; }

    bool isConnected() const { return _state == WsConnectionState::authenticated; }
    WsConnectionState connectionState() const { return _state; }
    qint64 onlineCount() const { return _onlineCount; }
    int reconnectAttempts() const { return _reconnectAttempts; }
    bool manualClose() const { return _manualClose; }
    int pendingCount() const { return int(_pendingQueue.size()); }
    bool reconnectPending() const { return _reconnectTimer.isActive(); }
    // Grows with every connection attempt (and when one is given up).
    quint64 attempt() const { return _attempt; }
    QString address() const { return _address; }

    void didChangeAppLifecycleState(AppLifecycleState state);
    // The frame handler: every incoming text frame goes here. A large frame is parsed off the UI thread;
    // frames are handled in the order they came, and those of a connection that is gone are dropped.
    void handleFrame(const QString &text);
    // Frames received and not yet handled (a large one being parsed, and those after it).
    int framesWaiting() const;

    static QString stateName(WsConnectionState state);

signals:
    void messages(const qvl::WsMessage &message);
    void stateChanges(qvl::WsConnectionStates::WsConnectionState state);
    void connectionStateChanged();
    void connectPendingChanged();

private:
    struct Wait;
    void setState(WsConnectionState state);
    void publish(WsMessage message);
    void startConnectivityWatch();
    void onConnectivity(const QVariant &payload);
    void onBackendAnswered();
    void onAppStateChanged(Qt::ApplicationState state);
    void scheduleReconnect();
    void startHeartbeat();
    void heartbeatTick();
    void cleanUp();
    void rawWrite(const WsMessage &message);
    void attach(QWebSocket *socket);
    void onSocketLost(QWebSocket *socket, const std::optional<QString> &error);
    void flushQueue();
    void handleRead(FrameReader::Read &read);
    QCoro::Task<void> authenticate(quint64 attempt);

    QString _address;
    FrameReader *_frames = nullptr; // the incoming frames, in order
    WsConnectionState _state = WsConnectionState::disconnected;
    QWebSocket *_socket = nullptr;   // the open connection
    QWebSocket *_opening = nullptr;  // being opened
    quint64 _attempt = 0;            // grows when a connection is given up, so a stale attempt stops
    Timer _heartbeatTimer;
    Timer _reconnectTimer;
    std::optional<qint64> _lastHeartbeatAckMs; // monotonic
    bool _ackedSinceAuth = false; // the server answered a heartbeat of this connection
    qint64 _onlineCount = 0;
    int _reconnectAttempts = 0;
    bool _manualClose = false;
    ChannelSubscription _connectivitySub;
    bool _connectivityStarted = false;
    bool _networkGone = false;      // the platform reported no network; only its return reconnects early
    bool _connectOnAnswer = false;  // connectLater: the backend's next answer connects at once
    bool _connectPending = false;   // the session's start is about to connect
    QList<WsMessage> _pendingQueue;
    std::shared_ptr<QList<WsMessage>> _outbox; // published, not yet delivered
    std::shared_ptr<Wait> _authWait;
    bool _seenActive = false;
    bool _lifecycleObserved = false;
};

} // namespace qvl
