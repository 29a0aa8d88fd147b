/*
 * Static entry points forward realtime news to the controllers in the Registry. Each does nothing
 * when its controller has not been registered.
 */
#include "features/contacts/contacts_door.h"

#include "features/contacts/contacts_controller.h"
#include "features/contacts/friend_requests_controller.h"
#include "shared/services/registry.h"

namespace qvl {

void ContactsDoor::friendRequestArrived()
{
    if (auto *requests = Registry::find<FriendRequestsController>())
        requests->onApplyNotify();
}

void ContactsDoor::friendRequestAnswered()
{
    if (auto *requests = Registry::find<FriendRequestsController>())
        requests->load();
    // An answered request can add a friend, so the contact list is reloaded too.
    contactsChanged();
}

void ContactsDoor::contactsChanged()
{
    if (auto *contacts = Registry::find<ContactsController>())
        contacts->load();
}

void ContactsDoor::presenceChanged(const PresenceUpdate &update)
{
    if (auto *contacts = Registry::find<ContactsController>())
        contacts->applyPresence(update);
}

} // namespace qvl
