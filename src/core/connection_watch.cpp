#include "core/connection_watch.h"

#include "shared/services/netty_web_socket_service.h"
#include "shared/services/registry.h"

#include <QStringList>

namespace qvl {

ConnectionWatch::ConnectionWatch(QObject *parent) : QObject(parent)
{
    _connectivity = ChannelSubscription(QStringLiteral("qvl/connectivity"), [this](const QString &event, const QVariant &payload) {
        if (event == QLatin1String("changed"))
            onConnectivity(payload);
    });
    if (auto *ws = Registry::find<NettyWebSocketService>())
        _realtime = connect(ws, &NettyWebSocketService::stateChanges, this, [this](WsConnectionState state) {
            if (state == WsConnectionState::authenticated)
                emit restored();
        });
}

ConnectionWatch::~ConnectionWatch() { disconnect(_realtime); }

void ConnectionWatch::onConnectivity(const QVariant &payload)
{
    QStringList kinds;
    if (payload.typeId() == QMetaType::QStringList || payload.typeId() == QMetaType::QVariantList)
        kinds = payload.toStringList();
    else if (!payload.toString().isEmpty())
        kinds << payload.toString();
    const bool offline = kinds.isEmpty() || kinds.contains(QStringLiteral("none"));
    const bool back = _offline && !offline;
    _offline = offline;
    if (back)
        emit restored();
}

} // namespace qvl
