/*
 * Turns the received and sent request lists into one flat row list for the requests dialog, and
 * answers each view role from a row. rowsOf builds the rows with unique keys and a processing
 * flag. sectionTitle makes the two headings that setSections stores, and roleData reads those
 * headings and the request's own helpers for each role. The rows hold the received requests first,
 * then the sent ones, each in the order given.
 */
#include "friend_request_list_model.h"

#include "core/text_bounds.h"
#include "shared/utils/id_key.h"

#include <algorithm>

namespace qvl {

bool FriendRequestListModel::canAnswer(const FriendRequest &r)
{
    // All three must hold. A sent request is never answerable here, and a pending request with id
    // 0 gets no buttons, since the controller's answer drops ids of 0 or less.
    return r.direction == FriendRequestDirection::received && r.canHandle() && r.id > 0;
}

QString FriendRequestListModel::sectionTitle(FriendRequestDirection direction, qsizetype count)
{
    // Example: received with count 3 gives "收到的申请（3）"; the full-width brackets are part of the
    // text.
    return (direction == FriendRequestDirection::received ? QStringLiteral("收到的申请（") : QStringLiteral("我发出的（")) +
           QString::number(count) + QStringLiteral("）");
}

QList<FriendRequestRow> FriendRequestListModel::rowsOf(const QList<FriendRequest> &received,
                                                      const QList<FriendRequest> &sent, const QSet<qint64> &processing)
{
    QList<FriendRequestRow> rows;
    // The prefix keeps a received and a sent request with the same id apart: id 7 gives "r7" in
    // one section and "s7" in the other.
    auto add = [&](const QList<FriendRequest> &list, QChar prefix) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            const FriendRequest &r = list[i];
            // Requests without id (or the same id twice) still get a row each.
            QString key = QString(prefix) + QString::number(r.id);
            // Example: received ids [5, 0, 5] give keys "r5", "r#1", "r#2". The fallback uses the
            // position i, which differs for each item of one list, and '#' never occurs in a
            // number key, so keys stay unique.
            if (r.id <= 0 || std::any_of(rows.cbegin(), rows.cend(), [&](const FriendRequestRow &o) { return o.key == key; }))
                key = QString(prefix) + QStringLiteral("#") + QString::number(i);
            // Processing is looked up only for real ids, so a request without an id never shows as
            // in progress.
            rows.append({key, r, r.id > 0 && processing.contains(r.id)});
        }
    };
    add(received, QLatin1Char('r'));
    add(sent, QLatin1Char('s'));
    return rows;
}

QVariant FriendRequestListModel::roleData(const FriendRequestRow &row, int role) const
{
    const FriendRequest &r = row.request;
    const bool incoming = r.direction == FriendRequestDirection::received;
    switch (role) {
    case RequestKeyRole:
        // The view gets the bare id, not the row's "r"/"s" key; the controller's ByKey calls turn
        // it back into an id to find the received request.
        return IdKey::of(r.id);
    case NameRole:
        return TextBounds::line(r.otherName());
    case AvatarRole:
        return r.otherAvatar();
    case IncomingRole:
        return incoming;
    case SubtitleRole:
        // A received request always reads as an invitation here; its status shows only through
        // StatusLabelRole, once it can no longer be answered.
        return incoming ? QStringLiteral("请求添加你为好友") : r.statusLabel();
    case SubtitlePendingRole:
        return !incoming && r.status == QStringLiteral("pending");
    case CanAnswerRole:
        return canAnswer(r);
    case StatusLabelRole:
        return incoming && !canAnswer(r) ? r.statusLabel() : QString();
    case ProcessingRole:
        return row.processing;
    case SectionRole:
        // The titles are whatever setSections last stored; they are not recomputed from the rows.
        return incoming ? _receivedTitle : _sentTitle;
    default:
        return {};
    }
}

QHash<int, QByteArray> FriendRequestListModel::recordRoleNames() const
{
    return {{RequestKeyRole, "requestKey"}, {NameRole, "name"},
            {AvatarRole, "avatar"},         {IncomingRole, "incoming"},
            {SubtitleRole, "subtitle"},     {SubtitlePendingRole, "subtitlePending"},
            {CanAnswerRole, "canAnswer"},   {StatusLabelRole, "statusLabel"},
            {ProcessingRole, "processing"}, {SectionRole, "section"}};
}

// ---------------------------------------------------------------- the controller

} // namespace qvl
