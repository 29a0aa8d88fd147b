// The posts of a list of posts (the feed's lists, the mine tab's own lists): one row per post, keyed by its
// id, with the card's display record computed from it. The list's owner gives it the page fetcher. A reload
// while a first page is on its way is answered by that page (ReloadDuringFetch::AwaitFirstPage).
#pragma once

#include "core/feed_post_view.h"
#include "shared/models/dynamic_model.h"
#include "shared/models/list_model.h"

#include <qqmlintegration.h>

namespace qvl {

class PostListModel : public ListModel<DynamicItem, qint64> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by its controller")
public:
    enum Role { PostKeyRole = FirstRecordRole, PostRole, IsSelfRole }; // the id as its key (IdKey)
    Q_ENUM(Role)

    explicit PostListModel(QObject *parent = nullptr);

    QList<DynamicItem> posts() const;

protected:
    qint64 keyOf(const DynamicItem &post) const override { return post.id; }
    QVariant roleData(const DynamicItem &post, int role) const override;
    QHash<int, QByteArray> recordRoleNames() const override;
};

} // namespace qvl
