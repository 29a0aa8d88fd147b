// The posts of one feed list (and of the mine tab's list): one row per post, keyed by its id, with the
// card's display record computed from it. Paging goes through fetchMore: the owner gives the loader.
#pragma once

#include "features/feed/feed_post_view.h"
#include "shared/models/list_model.h"

#include <functional>
#include <qqmlintegration.h>

namespace qvl {

class FeedPostListModel : public ListModel<DynamicItem, qint64> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by its controller")
public:
    enum Role { PostIdRole = FirstRecordRole, PostRole };
    Q_ENUM(Role)

    explicit FeedPostListModel(QObject *parent = nullptr);

    // Started by fetchMore() when a further page may be loaded and none is loading.
    std::function<void()> loader;

    QList<DynamicItem> posts() const;

protected:
    qint64 keyOf(const DynamicItem &post) const override { return post.id; }
    QVariant roleData(const DynamicItem &post, int role) const override;
    QHash<int, QByteArray> recordRoleNames() const override;
    void startFetch() override;
};

class FeedCommentListModel : public ListModel<FlatComment, qint64> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by its controller")
public:
    enum Role { CommentIdRole = FirstRecordRole, CommentRole };
    Q_ENUM(Role)

    explicit FeedCommentListModel(QObject *parent = nullptr);

protected:
    qint64 keyOf(const FlatComment &row) const override { return row.comment.id; }
    QVariant roleData(const FlatComment &row, int role) const override;
    QHash<int, QByteArray> recordRoleNames() const override;
};

} // namespace qvl
