#include "feed_comment_list_model.h"

namespace qvl {

FeedCommentListModel::FeedCommentListModel(QObject *parent) : ListModel(parent) {}

QVariant FeedCommentListModel::roleData(const FlatComment &row, int role) const
{
    switch (role) {
    case CommentIdRole:
        return row.comment.id;
    case CommentRole:
        return QVariant::fromValue(FeedCommentView::of(row));
    default:
        return {};
    }
}

QHash<int, QByteArray> FeedCommentListModel::recordRoleNames() const
{
    return {{CommentIdRole, QByteArrayLiteral("commentId")}, {CommentRole, QByteArrayLiteral("comment")}};
}

} // namespace qvl
