/*
 * Builds the optimistic copies of a post for likes, collects and comments, each paired with the
 * copy to restore and a failure text.
 */
#include "feed_optimistic.h"

#include <limits>

namespace qvl {

namespace {
// One step of a count, held at the 64-bit limit so a corrupt count cannot wrap around.
qint64 stepUp(qint64 n) { return n == std::numeric_limits<qint64>::max() ? n : n + 1; }
} // namespace

DynamicItem FeedOptimistic::toggleLike(const DynamicItem &post)
{
    // For example, likeCount 5 and not liked gives liked with 6; liked with 0 gives not liked with
    // 0.
    const bool liked = !post.isLike;
    qint64 count = liked ? stepUp(post.likeCount) : (post.likeCount > 0 ? post.likeCount - 1 : 0);
    // Catches a negative stored count. A count of -3 that becomes liked steps to -2 and is raised
    // to 0 here.
    if (count < 0)
        count = 0;
    return post.copyWith(count, std::nullopt, liked, std::nullopt);
}

DynamicItem FeedOptimistic::toggleCollect(const DynamicItem &post)
{
    // Only the collect flag is given; the counts are passed as nullopt.
    return post.copyWith(std::nullopt, std::nullopt, std::nullopt, !post.isCollect);
}

DynamicItem FeedOptimistic::bumpCommentCount(const DynamicItem &post)
{
    return post.copyWith(std::nullopt, stepUp(post.commentCount));
}

FeedToggle FeedOptimistic::like(const DynamicItem &post)
{
    const bool on = !post.isLike;
    // The rollback is the post as it came in. The failure text follows the direction the toggle
    // was going.
    return {toggleLike(post), post, on, on ? QStringLiteral("点赞失败") : QStringLiteral("取消点赞失败")};
}

FeedToggle FeedOptimistic::collect(const DynamicItem &post)
{
    const bool on = !post.isCollect;
    return {toggleCollect(post), post, on, on ? QStringLiteral("收藏失败") : QStringLiteral("取消收藏失败")};
}

} // namespace qvl
