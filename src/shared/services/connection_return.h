// "The connection returned": the realtime connection is authenticated (the backend answers again), or the
// platform reports a network after it reported none. A page that failed for a network fault loads again
// on it, once (ReloadOnReturn); the pictures that failed fetch again (ConnectionWatch, for the views).
//
// The network state is asked for only once something failed on the way to the server (watchNetwork()):
// asking loads the platform's network-information backend, which a start that never fails does without.
#pragma once

#include "shared/services/platform_channel.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <exception>
#include <functional>

namespace qvl {

class NettyWebSocketService;

class ConnectionReturn : public QObject {
    Q_OBJECT
public:
    explicit ConnectionReturn(QObject *parent = nullptr);
    ~ConnectionReturn() override;

    // The registered one, created on first use; it follows the registered realtime service from the
    // first call that finds one.
    static ConnectionReturn &findOrCreate();

    // Emits returned (what the platform and the realtime service make it do; tests may call it).
    void announce() { emit returned(); }

    // Something failed on the way to the server: from now on the network state counts, so that a network
    // reported none now and available later is a return. Asks the platform once; later calls do nothing.
    void watchNetwork();

signals:
    void returned();

private:
    void follow(NettyWebSocketService *realtime);
    void onConnectivity(const QVariant &payload);

    ChannelSubscription _connectivity;
    QPointer<NettyWebSocketService> _realtime;
    QMetaObject::Connection _realtimeSub;
    bool _offline = false;
    bool _watching = false;
    // A change was reported after the watch asked: the answer to the ask is older than it.
    bool _changedSinceAsked = false;
};

// One page's load again when the connection returns: a failure for a network fault arms it, and the next
// return runs the reload once; a load that came, or a failure of another kind, disarms it. A member of
// the page's controller, which it must not outlive.
class ReloadOnReturn {
public:
    ReloadOnReturn(QObject *context, std::function<void()> reload);
    ~ReloadOnReturn();
    ReloadOnReturn(const ReloadOnReturn &) = delete;
    ReloadOnReturn &operator=(const ReloadOnReturn &) = delete;

    // The outcome of a load: none is a success.
    void failed(const std::exception &e);
    void failed(const std::exception_ptr &e);
    void failed(bool networkFault);
    void succeeded() { _armed = false; }
    bool armed() const { return _armed; }

private:
    std::function<void()> _reload;
    QMetaObject::Connection _sub;
    bool _armed = false;
};

} // namespace qvl
