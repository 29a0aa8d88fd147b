// A friend request as the "新的朋友" dialog shows it: read leniently from the backend's map, with its
// status label, whether it can still be answered, the other party's name, and the answers' payloads.
#pragma once

#include "shared/utils/json_reader.h"

#include <QString>

namespace qvl {

enum class FriendRequestDirection { received, sent };

struct FriendRequest {
    qint64 id = 0;
    qint64 senderId = 0;
    qint64 receiverId = 0;
    QString senderName;
    QString senderAvatar;
    QString receiverName;
    QString receiverAvatar;
    QString status = QStringLiteral("pending"); // as the server sends it
    FriendRequestDirection direction = FriendRequestDirection::received;
    bool operator==(const FriendRequest &) const = default;

    // Ids from "id" (else "requestId"), "senderId", "receiverId": an integer, a real truncated (range-checked),
    // or a trimmed decimal text; anything else 0. Names: the first non-blank of their keys, trimmed. Status:
    // "pending" when missing or empty.
    static FriendRequest fromMap(const Json &map, FriendRequestDirection direction);

    // Only the exact text "pending" can be answered.
    bool canHandle() const { return status == QStringLiteral("pending"); }
    QString statusLabel() const { return statusLabelOf(status); }
    // "已通过", "已拒绝", else "待通过" (the status trimmed and lower-cased).
    static QString statusLabelOf(const QString &status);
    // The sender's name for a received request, the receiver's for a sent one; else "用户<id>" or "未知用户".
    QString otherName() const;
    QString otherAvatar() const { return direction == FriendRequestDirection::received ? senderAvatar : receiverAvatar; }

    // {"requestId": id, "action": "accept"} and the same with "reject".
    static Json acceptPayload(qint64 requestId);
    static Json rejectPayload(qint64 requestId);
};

} // namespace qvl
