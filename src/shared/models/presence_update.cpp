/*
 * Turns a presence event's data into a user id and an online flag, then applies it in place to
 * contact lists and one-to-one conversation lists. Each apply pass skips rows already in the new
 * state. The count it returns and the rows it reports are therefore only real changes, and
 * applying the same update twice changes nothing the second time.
 */
#include "presence_update.h"

namespace qvl {

std::optional<PresenceUpdate> PresenceUpdate::parse(const Json &data)
{
    if (!data.is_object())
        return std::nullopt;
    const JsonReader r(data);
    // The first key found decides. An id of an unreadable kind, such as an object under "userId",
    // yields no update rather than trying "targetUserId".
    const Json *id = r.first({"userId", "targetUserId", "id"});
    if (!id)
        return std::nullopt;
    std::optional<qint64> userId;
    if (id->is_number_integer())
        userId = JsonValue::integer(*id);
    else if (id->is_number_float())
        userId = JsonValue::truncate(id->get<double>());
    else if (id->is_string())
        userId = JsonValue::parseDecimal(QString::fromStdString(id->get_ref<const std::string &>()).trimmed());
    // Zero, negative and unparsed ids all yield no update.
    if (!userId || *userId <= 0)
        return std::nullopt;
    return PresenceUpdate{*userId, r.isTrue("online")};
}

std::optional<PresenceUpdate> PresenceUpdate::parse(const std::optional<Json> &data)
{
    return data ? parse(*data) : std::nullopt;
}

int PresenceUpdate::applyToContacts(QList<ImContact> &contacts, const PresenceUpdate &update, QList<int> *changedRows)
{
    int changed = 0;
    for (qsizetype i = 0; i < contacts.size(); ++i) {
        // Read before writing: a shared list is detached only when something changes.
        const ImContact &c = std::as_const(contacts)[i];
        if (c.userId != update.userId || c.isOnline == update.online)
            continue;
        contacts[i].isOnline = update.online;
        ++changed;
        if (changedRows)
            *changedRows << int(i);
    }
    return changed;
}

int PresenceUpdate::applyToConversations(QList<ImConversation> &conversations, const PresenceUpdate &update,
                                         QList<int> *changedRows)
{
    int changed = 0;
    for (qsizetype i = 0; i < conversations.size(); ++i) {
        const ImConversation &c = std::as_const(conversations)[i];
        // Type 1 marks one-to-one conversations; rows of any other type are left alone.
        if (c.type != 1 || c.targetUserId != update.userId || c.targetIsOnline == update.online)
            continue;
        conversations[i].targetIsOnline = update.online;
        ++changed;
        if (changedRows)
            *changedRows << int(i);
    }
    return changed;
}

} // namespace qvl
