/*
 * Turns a post into the feed card's display value for other tabs.
 */
#include "features/feed/feed_door.h"

#include "core/feed_post_view.h"

namespace qvl {

QVariant FeedDoor::postView(const DynamicItem &post) { return QVariant::fromValue(FeedPostView::of(post)); }

} // namespace qvl
