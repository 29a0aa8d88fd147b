// Friend requests: the received and sent lists, their badge, accepting and rejecting.
#pragma once

#include <QObject>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

namespace qvl {

class FriendRequestsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("found or created through the registry")
public:
    explicit FriendRequestsController(QObject *parent = nullptr);

    QCoro::Task<void> load();
    // A new incoming request arrived over the realtime connection.
    void onApplyNotify();
};

} // namespace qvl
