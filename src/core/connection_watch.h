// A signal that the network is back, on which the views fetch again the pictures that failed meanwhile.
#pragma once

#include "shared/services/platform_channel.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <qqmlintegration.h>

namespace qvl {

// "restored": the connectivity plug-in reports a network after reporting none, or the realtime connection
// is authenticated (again): the backend answers. A view that failed to fetch a picture fetches it again.
class ConnectionWatch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit ConnectionWatch(QObject *parent = nullptr);
    ~ConnectionWatch() override;

signals:
    void restored();

private:
    void onConnectivity(const QVariant &payload);
    ChannelSubscription _connectivity;
    QMetaObject::Connection _realtime;
    bool _offline = false;
};

} // namespace qvl
