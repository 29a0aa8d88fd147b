/*
 * Turns two events into one returned signal: the followed realtime service reaching the
 * authenticated state, and a platform connectivity change from no network to some network.
 * ConnectionReturn lives in the Registry and is attached to the realtime service by findOrCreate.
 * ReloadOnReturn listens to that signal and runs its reload only while a network failure has armed
 * it. watchNetwork asks the platform for the current state once, so a network that was already
 * gone when a request failed is known to be offline.
 */
#include "shared/services/connection_return.h"

#include "shared/services/netty_web_socket_service.h"
#include "shared/services/registry.h"
#include "shared/services/request_service.h"

#include <QStringList>
#include <utility>

namespace qvl {

ConnectionReturn::ConnectionReturn(QObject *parent) : QObject(parent)
{
    _connectivity = ChannelSubscription(QStringLiteral("qvl/connectivity"), [this](const QString &event, const QVariant &payload) {
        if (event == QLatin1String("changed"))
            onConnectivity(payload);
    });
}

ConnectionReturn::~ConnectionReturn() { disconnect(_realtimeSub); }

ConnectionReturn &ConnectionReturn::findOrCreate()
{
    ConnectionReturn *watch = Registry::find<ConnectionReturn>();
    if (!watch)
        watch = Registry::put<ConnectionReturn>(new ConnectionReturn, true);
    // Called on every lookup; follow returns at once when the service is the one already followed.
    if (auto *realtime = Registry::find<NettyWebSocketService>())
        watch->follow(realtime);
    return *watch;
}

void ConnectionReturn::follow(NettyWebSocketService *realtime)
{
    if (_realtime == realtime)
        return;
    disconnect(_realtimeSub);
    _realtime = realtime;
    // Each authentication is one return: the states stream repeats none of them (one per connection).
    _realtimeSub = connect(realtime, &NettyWebSocketService::stateChanges, this, [this](WsConnectionState state) {
        if (state == WsConnectionState::authenticated)
            emit returned();
    });
}

void ConnectionReturn::watchNetwork()
{
    if (_watching)
        return;
    ChannelMessenger *messenger = PlatformChannel::messenger();
    if (!messenger)
        return;
    _watching = true;
    // An answer that arrives after a reported change describes an older state, so it must not
    // overwrite _offline.
    _changedSinceAsked = false;
    // The platform answers later; the guard makes the callback do nothing if this object is gone
    // by then.
    QPointer<ConnectionReturn> self(this);
    messenger->invoke(QStringLiteral("qvl/connectivity"), QStringLiteral("check"), {},
                      [self](bool ok, const QVariant &state, const QString &, const QString &) {
                          // "none" now: the network reported next is a return. "unknown" (no backend) says nothing.
                          if (self && ok && !self->_changedSinceAsked && state.toString() == QLatin1String("none"))
                              self->_offline = true;
                      });
}

void ConnectionReturn::onConnectivity(const QVariant &payload)
{
    _changedSinceAsked = true;
    QStringList kinds;
    if (payload.typeId() == QMetaType::QStringList || payload.typeId() == QMetaType::QVariantList)
        kinds = payload.toStringList();
    else if (!payload.toString().isEmpty())
        kinds << payload.toString();
    // An empty payload counts as offline, like an explicit "none".
    const bool offline = kinds.isEmpty() || kinds.contains(QStringLiteral("none"));
    // Example: _offline true and payload ["wifi"] gives exchange true and offline false, so back
    // is true; ["none"] while already offline emits nothing.
    const bool back = std::exchange(_offline, offline) && !offline;
    if (back)
        emit returned();
}

ReloadOnReturn::ReloadOnReturn(QObject *context, std::function<void()> reload) : _reload(std::move(reload))
{
    _sub = QObject::connect(&ConnectionReturn::findOrCreate(), &ConnectionReturn::returned, context, [this] {
        // Disarming before the reload runs means one armed failure gives at most one reload,
        // however often returned fires.
        if (std::exchange(_armed, false))
            _reload();
    });
}

ReloadOnReturn::~ReloadOnReturn() { QObject::disconnect(_sub); }

void ReloadOnReturn::failed(const std::exception &e) { failed(isNetworkFault(e)); }

void ReloadOnReturn::failed(const std::exception_ptr &e) { failed(isNetworkFault(e)); }

void ReloadOnReturn::failed(bool networkFault)
{
    // A failure of another kind disarms, so an earlier network fault no longer triggers a reload.
    _armed = networkFault;
    if (networkFault)
        ConnectionReturn::findOrCreate().watchNetwork(); // so that the network's return counts
}

} // namespace qvl
