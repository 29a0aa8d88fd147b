// The optimistic copies of a post that the feed shows while a like, collect or comment request runs, and
// what a failed request puts back.
#pragma once

#include "shared/models/dynamic_model.h"

#include <QString>

namespace qvl {

// One optimistic toggle: the copy shown at once, the copy put back when the request fails, the direction,
// and the error toast of a failure.
struct FeedToggle {
    DynamicItem shown;
    DynamicItem rollback;
    bool turnsOn = false; // becomes liked / collected
    QString failureText;
};

class FeedOptimistic {
public:
    // isLike negated; likeCount one up when it becomes liked, one down otherwise, never below 0.
    static DynamicItem toggleLike(const DynamicItem &post);
    // isCollect negated; no count changes.
    static DynamicItem toggleCollect(const DynamicItem &post);
    // commentCount one up.
    static DynamicItem bumpCommentCount(const DynamicItem &post);

    // The like toggle with its rollback: "点赞失败" / "取消点赞失败" on failure.
    static FeedToggle like(const DynamicItem &post);
    // The collect toggle with its rollback: "收藏失败" / "取消收藏失败" on failure.
    static FeedToggle collect(const DynamicItem &post);
};

} // namespace qvl
