#include "features/contacts/friend_requests_controller.h"

namespace qvl {

FriendRequestsController::FriendRequestsController(QObject *parent) : QObject(parent) {}

QCoro::Task<void> FriendRequestsController::load() { co_return; }

void FriendRequestsController::onApplyNotify() {}

} // namespace qvl
