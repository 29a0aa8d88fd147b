// A signal that the connection is back, on which the views fetch again the pictures that failed meanwhile.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <qqmlintegration.h>

namespace qvl {

// "restored": the connection returned (ConnectionReturn: the realtime connection is authenticated, or the
// platform reports a network after reporting none). A view that failed to fetch a picture fetches it again.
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
    QMetaObject::Connection _return;
};

} // namespace qvl
