#include "features/contacts/friend_requests_controller.h"

#include "core/session_bootstrap.h"
#include "core/text_bounds.h"
#include "features/contacts/contacts_controller.h"
#include "shared/api/im_api.h"
#include "shared/services/badge_service.h"
#include "shared/services/netty_web_socket_service.h"
#include "shared/services/realtime_router.h"
#include "shared/services/registry.h"
#include "shared/services/toast.h"
#include "shared/utils/log.h"

#include <QPointer>

namespace qvl {

FriendRequestsController::FriendRequestsController(QObject *parent) : QObject(parent)
{
    _sessionWatch = connect(&SessionEvents::instance(), &SessionEvents::generationChanged, this,
                            &FriendRequestsController::resetForNewSession);
    bindRealtime();
}

FriendRequestsController::~FriendRequestsController()
{
    disconnect(_sessionWatch);
    for (const QMetaObject::Connection &sub : std::as_const(_frameSubs))
        disconnect(sub);
    // Dropped with the shell's route at sign-out: the count was this session's, and nothing else writes it
    // until the next session's dialog loads its own lists.
    // A controller of the next route, already counting, keeps its number.
    if (auto *badges = Registry::find<BadgeService>(); badges && !Registry::find<FriendRequestsController>())
        badges->setCount(BadgeService::Kind::FriendRequests, 0);
}

QList<FriendRequest> FriendRequestsController::parse(const Json &items, FriendRequestDirection direction)
{
    QList<FriendRequest> out;
    if (!items.is_array())
        return out;
    for (const Json &item : items)
        if (item.is_object())
            out.append(FriendRequest::fromMap(item, direction));
    return out;
}

void FriendRequestsController::setLoading(bool loading)
{
    if (loading == _loading)
        return;
    _loading = loading;
    emit loadingChanged();
}

QCoro::Task<void> FriendRequestsController::load()
{
    if (_loading)
        co_return;
    QPointer<FriendRequestsController> self(this);
    const int generation = _generation;
    _answeredDuringLoad.clear();
    setLoading(true);
    if (!_error.isEmpty()) {
        _error.clear();
        emit errorChanged();
    }
    QString failure;
    Json received, sent;
    try {
        // The failing form: a failure is no empty list, the rows and the badge stay as they were.
        received = co_await ImApi::require(ImApi::pendingFriendRequests());
        if (self && generation == _generation)
            sent = co_await ImApi::require(ImApi::sentFriendRequests());
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self || generation != _generation)
        co_return; // a former session's lists
    if (failure.isEmpty()) {
        _received = parse(received, FriendRequestDirection::received);
        _received.removeIf([this](const FriendRequest &r) { return _answeredDuringLoad.contains(r.id); });
        _sent = parse(sent, FriendRequestDirection::sent);
        rebuildRows();
        recount();
    } else {
        _error = QStringLiteral("加载好友申请失败：") + failure;
        Log::line(QStringLiteral("⚠️ [FriendRequestsController] ") + _error);
        emit errorChanged();
    }
    setLoading(false);
    emit loadFinished();
}

void FriendRequestsController::rebuildRows()
{
    _list.setSections(FriendRequestListModel::sectionTitle(FriendRequestDirection::received, _received.size()),
                      FriendRequestListModel::sectionTitle(FriendRequestDirection::sent, _sent.size()));
    // A reset, not replaceRows(): in Qt 6.4 a row item waiting in the view's pool still reports itself
    // visible, and the requests dialog goes by the rows it sees.
    _list.resetRows(FriendRequestListModel::rowsOf(_received, _sent, _processing));
    emit listsChanged();
}

void FriendRequestsController::recount()
{
    const int count = int(std::count_if(_received.cbegin(), _received.cend(), [](const FriendRequest &r) { return r.canHandle(); }));
    if (count != _pendingCount) {
        _pendingCount = count;
        emit pendingCountChanged();
    }
    // The contacts tab's "新的朋友" follows the badge service.
    BadgeService::findOrCreate().setCount(BadgeService::Kind::FriendRequests, count);
}

void FriendRequestsController::accept(const FriendRequest &request) { answer(request, true); }

void FriendRequestsController::ignore(const FriendRequest &request) { answer(request, false); }

void FriendRequestsController::acceptRequest(qint64 requestId)
{
    for (const FriendRequest &r : std::as_const(_received))
        if (r.id == requestId) {
            try {
                accept(r);
            } catch (const std::exception &e) { // nothing may pass into the view
                Toast::error(QStringLiteral("操作失败：") + QString::fromUtf8(e.what()));
            }
            return;
        }
}

void FriendRequestsController::ignoreRequest(qint64 requestId)
{
    for (const FriendRequest &r : std::as_const(_received))
        if (r.id == requestId) {
            try {
                ignore(r);
            } catch (const std::exception &e) { // nothing may pass into the view
                Toast::error(QStringLiteral("操作失败：") + QString::fromUtf8(e.what()));
            }
            return;
        }
}

void FriendRequestsController::answer(const FriendRequest &request, bool accepting)
{
    const qint64 id = request.id;
    if (id <= 0 || _processing.contains(id))
        return;
    _processing.insert(id);
    try {
        const Json payload = accepting ? FriendRequest::acceptPayload(id) : FriendRequest::rejectPayload(id);
        // Queued by the connection until it is authenticated.
        NettyWebSocketService::to().send(WsMessage(QStringLiteral("FRIEND_RESPONSE"), payload));
        if (_loading)
            _answeredDuringLoad.insert(id);
        _received.removeIf([id](const FriendRequest &r) { return r.id == id; });
        rebuildRows();
        recount();
        if (accepting) {
            Toast::success(QStringLiteral("已添加为好友"));
            if (auto *contacts = Registry::find<ContactsController>())
                contacts->load(); // the new friend shows in the list
        }
    } catch (...) {
        _processing.remove(id);
        throw;
    }
    _processing.remove(id);
}

void FriendRequestsController::bindRealtime()
{
    RealtimeRouter *router = RealtimeRouter::find();
    if (!router)
        return;
    // A new request shows with a toast; an answered one brings the server's lists. Neither call is awaited.
    _frameSubs << connect(router, &RealtimeRouter::friendRequest, this, [this] { onApplyNotify(); });
    _frameSubs << connect(router, &RealtimeRouter::friendResponse, this, [this] { load(); });
}

void FriendRequestsController::onApplyNotify()
{
    load();
    Toast::show(QStringLiteral("好友申请"), QStringLiteral("收到新的好友申请"));
}

void FriendRequestsController::resetForNewSession()
{
    ++_generation;
    _received.clear();
    _sent.clear();
    _processing.clear();
    _answeredDuringLoad.clear();
    setLoading(false);
    rebuildRows();
    recount();
    // The controller lives with the shell: the new session's requests count from now, not from the next
    // opening of the dialog.
    load();
}

} // namespace qvl
