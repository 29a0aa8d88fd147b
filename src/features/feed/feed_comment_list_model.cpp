/*
 * Exposes the flattened comment rows to QML as two roles: a key made from the comment id, and a
 * FeedCommentView built from the row. The base model finds and updates rows by that same id.
 */
#include "feed_comment_list_model.h"

#include "shared/utils/id_key.h"

namespace qvl {

FeedCommentListModel::FeedCommentListModel(QObject *parent) : ListModel(parent) {}

QVariant FeedCommentListModel::roleData(const FlatComment &row, int role) const
{
    switch (role) {
    case CommentKeyRole:
        return IdKey::of(row.comment.id);
    case CommentRole:
        return QVariant::fromValue(FeedCommentView::of(row));
    default:
        return {};
    }
}

QHash<int, QByteArray> FeedCommentListModel::recordRoleNames() const
{
    return {{CommentKeyRole, QByteArrayLiteral("commentKey")}, {CommentRole, QByteArrayLiteral("comment")}};
}

} // namespace qvl
