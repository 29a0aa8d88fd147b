/*
 * Adapts posts and flattened comments to QML list models, keyed by post id and by comment id.
 */
#include "feed_post_list_model.h"

namespace qvl {

FeedPostListModel::FeedPostListModel(QObject *parent) : ListModel(parent) {}

// A copy of the rows in their shown order.
QList<DynamicItem> FeedPostListModel::posts() const { return QList<DynamicItem>(rows().begin(), rows().end()); }

// The "postId" role is the raw id. The "post" role is the card's view, built from the post on
// every read; any other role is an empty value.
QVariant FeedPostListModel::roleData(const DynamicItem &post, int role) const
{
    switch (role) {
    case PostIdRole:
        return post.id;
    case PostRole:
        return QVariant::fromValue(FeedPostView::of(post));
    default:
        return {};
    }
}

QHash<int, QByteArray> FeedPostListModel::recordRoleNames() const
{
    return {{PostIdRole, QByteArrayLiteral("postId")}, {PostRole, QByteArrayLiteral("post")}};
}

void FeedPostListModel::startFetch()
{
    // With no loader set, the fetch is finished at once with false, so the model is never left
    // waiting on a page nobody loads.
    if (loader)
        loader();
    else
        finishFetch(false);
}

FeedCommentListModel::FeedCommentListModel(QObject *parent) : ListModel(parent) {}

QVariant FeedCommentListModel::roleData(const FlatComment &row, int role) const
{
    switch (role) {
    case CommentIdRole:
        // The comment's own id, also the row key, even for flattened replies.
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
