// What the other tabs may use of the feed: a post as the feed's cards show it (their "post" role).
#pragma once

#include "shared/models/dynamic_model.h"

#include <QVariant>

namespace qvl {

class FeedDoor {
public:
    // The post's view for a card: a feedPost value.
    static QVariant postView(const DynamicItem &post);
};

} // namespace qvl
