// The rows of the conversation list: one ImConversation per row, keyed by conversation id, in the backend's
// order. Every role is computed here from the record (name, avatar, preview, time label, badges, flags), so
// the row delegate holds no rules. A reload replaces the rows with the fewest inserts and removals, and a
// changed record signals only the roles that changed.
#pragma once

#include "shared/models/im_models.h"
#include "shared/models/list_model.h"

#include <qqmlintegration.h>

namespace qvl {

class ConversationListModel : public ListModel<ImConversation, QString> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the chat controller")
public:
    enum Role {
        ConversationIdRole = FirstRecordRole,
        NameRole,         // ConversationDisplay::name
        AvatarRole,       // the trimmed avatar address when http or https; empty: draw the letter
        AvatarLetterRole, // the first character of the name, "?" for none
        PreviewRole,      // the last-message line, "我: " first when the user sent it
        TimeTextRole,     // ConversationDisplay::time of the update time
        UnreadCountRole,
        UnreadBadgeRole,  // "", the count, "99+"
        MentionCountRole,
        MentionTextRole,  // "[@我]" while mentions are unread, else ""
        PinnedRole,
        MutedRole,
        OnlineRole,       // a one-to-one partner who is online; never for groups
        IsGroupRole,
        PartnerIdRole,    // the partner's user id, 0 for groups and unknown partners
        SelectedRole,
    };
    Q_ENUM(Role)

    explicit ConversationListModel(QObject *parent = nullptr);

    // The rows become these records, in this order; rows that stay keep their place in the view.
    void replaceAll(const QList<ImConversation> &records);
    QList<ImConversation> records() const;

    // The conversation the list highlights; empty: none.
    void setSelectedId(const QString &id);
    QString selectedId() const { return _selectedId; }

    // The signed-in user's id, for the "我: " prefix (0: no prefix).
    // The signed-in user, whose own last messages read "我: …": rows shown redraw their preview on a change.
    void setSelfId(qint64 id);

    // The roles whose values differ between two records of the same conversation.
    static QList<int> changedRoles(const ImConversation &before, const ImConversation &after);

    // Role texts, for the rows and for tests.
    static QString previewLine(const ImConversation &c, qint64 selfId);
    static QString avatarLetter(const QString &name);

protected:
    QString keyOf(const ImConversation &c) const override { return c.conversationId; }
    QVariant roleData(const ImConversation &c, int role) const override;
    QHash<int, QByteArray> recordRoleNames() const override;

private:
    QString _selectedId;
    qint64 _selfId = 0;
};

} // namespace qvl
