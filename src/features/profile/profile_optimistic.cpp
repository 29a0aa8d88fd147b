/*
 * Builds the optimistic follow profile: the flag flips and fansCount steps one way, saturating,
 * then is clamped at zero, so unfollowing at 0 stays 0.
 */
#include "profile_optimistic.h"

#include <limits>

namespace qvl {

UserProfileInfo ProfileOptimistic::toggleFollow(const UserProfileInfo &p)
{
    const bool following = !p.isFollowByCurrentUser;
    qint64 fans = p.fansCount;
    if (following) {
        if (fans < std::numeric_limits<qint64>::max())
            ++fans;
    } else {
        if (fans > std::numeric_limits<qint64>::min())
            --fans;
    }
    return p.copyWith(fans < 0 ? 0 : fans, following);
}

} // namespace qvl
