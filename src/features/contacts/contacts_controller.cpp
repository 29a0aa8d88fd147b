#include "features/contacts/contacts_controller.h"

namespace qvl {

ContactsController::ContactsController(QObject *parent) : QObject(parent) {}

QCoro::Task<void> ContactsController::load() { co_return; }

void ContactsController::applyPresence(const PresenceUpdate &) {}

} // namespace qvl
