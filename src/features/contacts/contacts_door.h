// What the other tabs may tell the contacts tab: the realtime news its lists follow, handed to its
// controllers when they exist (a list that does not exist yet loads fresh when it is made).
#pragma once

#include "shared/models/presence_update.h"

namespace qvl {

class ContactsDoor {
public:
    // A new friend request arrived.
    static void friendRequestArrived();
    // A friend request was answered: the requests and the contacts load again.
    static void friendRequestAnswered();
    // The contact list changed on the server: it loads again.
    static void contactsChanged();
    // A friend went online or offline.
    static void presenceChanged(const PresenceUpdate &update);
};

} // namespace qvl
