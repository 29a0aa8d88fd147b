// Friend requests: the received and sent lists, their badge, accepting and rejecting.
//
// Answers go over the realtime connection (queued there until it is authenticated); the row leaves the
// list as soon as the answer is handed over. The pending count is the badge of "新的朋友".
#pragma once

#include "features/contacts/friend_request.h"
#include "features/contacts/friend_request_list_model.h"
#include "shared/utils/id_key.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

namespace qvl {

class FriendRequestsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("found or created through the registry")
    Q_PROPERTY(qvl::FriendRequestListModel *list READ list CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY pendingCountChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY listsChanged)
public:
    explicit FriendRequestsController(QObject *parent = nullptr);
    ~FriendRequestsController() override;

    FriendRequestListModel *list() { return &_list; }
    const QList<FriendRequest> &received() const { return _received; }
    const QList<FriendRequest> &sent() const { return _sent; }
    bool loading() const { return _loading; }
    QString error() const { return _error; }
    int pendingCount() const { return _pendingCount; }
    bool empty() const { return _received.isEmpty() && _sent.isEmpty(); }
    const QSet<qint64> &processing() const { return _processing; }

    // Fetches both lists, received first.
    QCoro::Task<void> load();
    void accept(const FriendRequest &request);
    void ignore(const FriendRequest &request);
    // A new incoming request arrived over the realtime connection.
    void onApplyNotify();

    // The dialog's calls, by request id.
    Q_INVOKABLE void reload() { load(); }
    void acceptRequest(qint64 requestId);
    void ignoreRequest(qint64 requestId);
    // The same for a view, which has the id as its key (IdKey).
    Q_INVOKABLE void acceptRequestByKey(const QString &requestKey) { acceptRequest(IdKey::idOf(requestKey)); }
    Q_INVOKABLE void ignoreRequestByKey(const QString &requestKey) { ignoreRequest(IdKey::idOf(requestKey)); }

    static QList<FriendRequest> parse(const Json &items, FriendRequestDirection direction);

signals:
    void loadingChanged();
    void errorChanged();
    void pendingCountChanged();
    void listsChanged();
    void loadFinished();

private:
    // New and answered requests from the realtime router.
    void bindRealtime();
    void answer(const FriendRequest &request, bool accepting);
    void recount();
    void rebuildRows();
    void resetForNewSession();
    void setLoading(bool loading);

    QList<FriendRequest> _received;
    QList<FriendRequest> _sent;
    bool _loading = false;
    QString _error;
    int _pendingCount = 0;
    QSet<qint64> _processing;
    // Requests answered here while a load was on its way: that load's lists were read before the answer
    // went out, so they still list them as pending.
    QSet<qint64> _answeredDuringLoad;
    int _generation = 0;
    FriendRequestListModel _list;
    QMetaObject::Connection _sessionWatch;
    QList<QMetaObject::Connection> _frameSubs;
};

} // namespace qvl
