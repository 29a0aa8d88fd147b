/*
 * Keeps the conversation list's rows in step with the records it is given and computes every role
 * value from an ImConversation. replaceAll drops duplicate ids, removes rows whose ids are gone,
 * then walks the target positions: a row already in place is updated with only the roles
 * changedRoles reports, and any other row is taken out and inserted at its place. The selected id
 * and the signed-in user's id live here and are read by roleData. Their setters signal only the
 * roles they affect, so views redraw just those cells.
 */
#include "conversation_list_model.h"

#include "core/text_bounds.h"
#include "features/chat/conversation_display.h"
#include "features/chat/message_row_display.h"

#include <QSet>
#include <algorithm>
#include <utility>

namespace qvl {

ConversationListModel::ConversationListModel(QObject *parent) : ListModel(parent) {}

QList<ImConversation> ConversationListModel::records() const
{
    // A copy of the stored records in row order.
    return QList<ImConversation>(rows().begin(), rows().end());
}

void ConversationListModel::replaceAll(const QList<ImConversation> &records)
{
    // Later duplicates of an id are dropped: one row per conversation.
    QList<ImConversation> wanted;
    // seen also drives the removal pass: a row whose id is not in seen is no longer wanted.
    QSet<QString> seen;
    for (const ImConversation &c : records)
        if (!seen.contains(c.conversationId)) {
            seen.insert(c.conversationId);
            wanted.append(c);
        }
    // Rows that are no longer listed go first, from the bottom up.
    for (int row = count() - 1; row >= 0; --row)
        if (const QString id = at(row).conversationId; !seen.contains(id))
            removeRow(id);
    // Then each position takes its record: unchanged, updated in place, or moved there.
    for (int i = 0; i < wanted.size(); ++i) {
        const ImConversation &c = wanted.at(i);
        // Rows 0..i-1 already match wanted, and ids are unique, so the row found is -1 (new), i
        // (in place) or below i.
        const int row = rowOf(c.conversationId);
        if (row == i) {
            const ImConversation &old = at(row);
            // An identical record signals nothing.
            if (!(old == c)) {
                QList<int> roles = changedRoles(old, c);
                if (roles.isEmpty())
                    roles = {ConversationIdRole}; // a field no role shows
                // updateRow stores the new record and signals only these roles.
                updateRow(c.conversationId, c, roles);
            }
            continue;
        }
        // Example: rows [A,B,C] and wanted [C,A,B]. At i=0, C is found at 2, removed and inserted
        // at 0, giving [C,A,B]; at i=1 and i=2 the rows are already in place.
        if (row >= 0)
            removeRow(QString(c.conversationId));
        insertRows(i, {c});
    }
}

void ConversationListModel::setSelectedId(const QString &id)
{
    if (id == _selectedId)
        return;
    // The previous id is kept so its row can lose the highlight.
    const QString before = std::exchange(_selectedId, id);
    // A no-op update on the row with that key signals SelectedRole, so both the old and the new
    // row redraw; an empty key means no selection and is skipped.
    auto touch = [this](const QString &key) {
        if (!key.isEmpty())
            updateRow(key, [](ImConversation &) {}, {SelectedRole});
    };
    touch(before);
    touch(id);
}

// Compares only what the roles show: names as ConversationDisplay renders them, and avatars
// trimmed. A change of type reaches IsGroupRole, OnlineRole and PartnerIdRole, because roleData
// reads type for all three.
QList<int> ConversationListModel::changedRoles(const ImConversation &a, const ImConversation &b)
{
    QList<int> roles;
    if (ConversationDisplay::name(a) != ConversationDisplay::name(b))
        roles << NameRole << AvatarLetterRole;
    if (a.avatar.trimmed() != b.avatar.trimmed())
        roles << AvatarRole;
    if (a.lastMessage != b.lastMessage)
        roles << PreviewRole;
    if (a.updatedAt != b.updatedAt)
        roles << TimeTextRole;
    if (a.unreadCount != b.unreadCount)
        roles << UnreadCountRole << UnreadBadgeRole;
    if (a.mentionCount != b.mentionCount)
        roles << MentionCountRole << MentionTextRole;
    if (a.isPinned != b.isPinned)
        roles << PinnedRole;
    if (a.isMuted != b.isMuted)
        roles << MutedRole;
    if (a.type != b.type)
        roles << IsGroupRole;
    if (a.type != b.type || a.targetIsOnline != b.targetIsOnline)
        roles << OnlineRole;
    if (a.type != b.type || a.targetUserId != b.targetUserId)
        roles << PartnerIdRole;
    // The roles are returned in ascending order, without repeats.
    std::sort(roles.begin(), roles.end());
    roles.erase(std::unique(roles.begin(), roles.end()), roles.end());
    return roles;
}

void ConversationListModel::setSelfId(qint64 id)
{
    if (id == _selfId)
        return;
    _selfId = id;
    // Each preview depends on _selfId, so all rows signal PreviewRole. The guard avoids building
    // index(-1) when there are no rows.
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1), {PreviewRole});
}

QString ConversationListModel::previewLine(const ImConversation &c, qint64 selfId)
{
    const QString text = ConversationDisplay::preview(c);
    // Both ids must be positive, so a self id of 0 never matches a sender id of 0.
    if (c.lastMessage && selfId > 0 && c.lastMessage->senderId > 0 && c.lastMessage->senderId == selfId)
        return QString::fromUtf8("我: ") + text;
    return text;
}

QString ConversationListModel::avatarLetter(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("?");
    // A letter outside the basic plane is two code units: keep both.
    const int n = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.left(n);
}

QVariant ConversationListModel::roleData(const ImConversation &c, int role) const
{
    switch (role) {
    case ConversationIdRole:
        return c.conversationId;
    case NameRole:
        return TextBounds::line(ConversationDisplay::name(c));
    case AvatarRole:
        return MessageRowDisplay::imageSource(c.avatar);
    case AvatarLetterRole:
        return avatarLetter(ConversationDisplay::name(c));
    case PreviewRole:
        return TextBounds::line(previewLine(c, _selfId));
    case TimeTextRole:
        return ConversationDisplay::time(c.updatedAt);
    case UnreadCountRole:
        return c.unreadCount;
    case UnreadBadgeRole:
        return ConversationDisplay::unreadBadge(c.unreadCount);
    case MentionCountRole:
        return c.mentionCount;
    case MentionTextRole:
        return c.mentionCount > 0 ? QString::fromUtf8("[@我]") : QString();
    case PinnedRole:
        return c.isPinned;
    case MutedRole:
        return c.isMuted;
    case OnlineRole:
        // Only type 1 can be online.
        return c.type == 1 && c.targetIsOnline;
    case IsGroupRole:
        return c.type == 2;
    case PartnerIdRole:
        // Groups (type 2), a missing partner id and a non-positive partner id all give 0.
        return c.type != 2 && c.targetUserId && *c.targetUserId > 0 ? *c.targetUserId : qint64(0);
    case SelectedRole:
        // An empty selected id selects nothing, not even a row whose id is empty.
        return !_selectedId.isEmpty() && c.conversationId == _selectedId;
    default:
        return {};
    }
}

QHash<int, QByteArray> ConversationListModel::recordRoleNames() const
{
    // The names the QML row delegate binds to.
    return {
        {ConversationIdRole, "conversationId"},
        {NameRole, "name"},
        {AvatarRole, "avatar"},
        {AvatarLetterRole, "avatarLetter"},
        {PreviewRole, "preview"},
        {TimeTextRole, "timeText"},
        {UnreadCountRole, "unreadCount"},
        {UnreadBadgeRole, "unreadBadge"},
        {MentionCountRole, "mentionCount"},
        {MentionTextRole, "mentionText"},
        {PinnedRole, "pinned"},
        {MutedRole, "muted"},
        {OnlineRole, "online"},
        {IsGroupRole, "isGroup"},
        {PartnerIdRole, "partnerId"},
        {SelectedRole, "selected"},
    };
}

} // namespace qvl
