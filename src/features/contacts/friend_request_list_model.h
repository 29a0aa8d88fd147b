// The friend requests dialog's list: the received requests, then the sent ones, each section titled.
#pragma once

#include "features/contacts/friend_request.h"
#include "shared/models/list_model.h"

#include <QList>
#include <QSet>
#include <QString>
#include <qqmlintegration.h>

namespace qvl {

struct FriendRequestRow {
    QString key; // "r<id>" / "s<id>", or the position for a request without id
    FriendRequest request;
    bool processing = false;
    bool operator==(const FriendRequestRow &) const = default;
};

// Both lists in one: the received section first, then the sent one.
class FriendRequestListModel : public ListModel<FriendRequestRow, QString> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the friend-requests controller")
public:
    enum Role {
        RequestKeyRole = FirstRecordRole, // the request's id as its key (IdKey)
        NameRole,
        AvatarRole,
        IncomingRole,
        SubtitleRole,
        SubtitlePendingRole,
        CanAnswerRole,
        StatusLabelRole,
        ProcessingRole,
        SectionRole,
    };
    Q_ENUM(Role)

    explicit FriendRequestListModel(QObject *parent = nullptr) : ListModel(parent) {}

    static QList<FriendRequestRow> rowsOf(const QList<FriendRequest> &received, const QList<FriendRequest> &sent,
                                          const QSet<qint64> &processing);
    // "收到的申请（n）" / "我发出的（n）".
    static QString sectionTitle(FriendRequestDirection direction, qsizetype count);
    // The buttons show for a received request still "pending" with an id.
    static bool canAnswer(const FriendRequest &r);

    void setSections(const QString &received, const QString &sent) { _receivedTitle = received; _sentTitle = sent; }

protected:
    QString keyOf(const FriendRequestRow &row) const override { return row.key; }
    QVariant roleData(const FriendRequestRow &row, int role) const override;
    QHash<int, QByteArray> recordRoleNames() const override;

private:
    QString _receivedTitle;
    QString _sentTitle;
};

} // namespace qvl
