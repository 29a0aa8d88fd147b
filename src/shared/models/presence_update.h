// A friend going online or offline (a FRIEND_PRESENCE event), and its application to the lists that show
// online state: contacts and one-to-one conversations, changed in place.
#pragma once

#include "shared/models/im_models.h"

#include <QList>
#include <optional>

namespace qvl {

struct PresenceUpdate {
    qint64 userId = 0; // above 0
    bool online = false;
    bool operator==(const PresenceUpdate &) const = default;

    // The update in an event's data map: the first of "userId", "targetUserId" and "id" that holds a value
    // (an integer, a real truncated, or a trimmed decimal text) must be above 0; online only when "online"
    // is the JSON flag true. None otherwise.
    static std::optional<PresenceUpdate> parse(const Json &data);
    static std::optional<PresenceUpdate> parse(const std::optional<Json> &data);

    // Sets the online flag of every entry of that user whose flag differs; returns how many changed, and
    // appends their rows to changedRows when given.
    static int applyToContacts(QList<ImContact> &contacts, const PresenceUpdate &update,
                               QList<int> *changedRows = nullptr);
    // The same for the partner of one-to-one conversations; groups are never touched.
    static int applyToConversations(QList<ImConversation> &conversations, const PresenceUpdate &update,
                                    QList<int> *changedRows = nullptr);
};

} // namespace qvl
