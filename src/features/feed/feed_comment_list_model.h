// The comments of the post on the feed's detail pane, flattened: each top-level comment with its replies
// under it, keyed by the comment id.
#pragma once

#include "core/feed_display.h"
#include "core/feed_post_view.h"
#include "shared/models/list_model.h"

#include <qqmlintegration.h>

namespace qvl {

class FeedCommentListModel : public ListModel<FlatComment, qint64> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by its controller")
public:
    enum Role { CommentKeyRole = FirstRecordRole, CommentRole }; // the id as its key (IdKey)
    Q_ENUM(Role)

    explicit FeedCommentListModel(QObject *parent = nullptr);

protected:
    qint64 keyOf(const FlatComment &row) const override { return row.comment.id; }
    QVariant roleData(const FlatComment &row, int role) const override;
    QHash<int, QByteArray> recordRoleNames() const override;
};

} // namespace qvl
