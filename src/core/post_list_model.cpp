#include "post_list_model.h"

#include "shared/utils/id_key.h"

namespace qvl {

PostListModel::PostListModel(QObject *parent) : ListModel(parent)
{
    // Asking for the list again while its first page is on its way waits for that page; after another
    // list was shown meanwhile, the first page follows the dropped one's answer.
    setReloadDuringFetch(ReloadDuringFetch::AwaitFirstPage);
}

QList<DynamicItem> PostListModel::posts() const { return QList<DynamicItem>(rows().begin(), rows().end()); }

QVariant PostListModel::roleData(const DynamicItem &post, int role) const
{
    switch (role) {
    case PostKeyRole:
        return IdKey::of(post.id);
    case PostRole:
        return QVariant::fromValue(FeedPostView::of(post));
    case IsSelfRole:
        return post.isSelf;
    default:
        return {};
    }
}

QHash<int, QByteArray> PostListModel::recordRoleNames() const
{
    return {{PostKeyRole, QByteArrayLiteral("postKey")},
            {PostRole, QByteArrayLiteral("post")},
            {IsSelfRole, QByteArrayLiteral("isSelf")}};
}

} // namespace qvl
