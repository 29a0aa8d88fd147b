// The profile shown at once when the user follows or unfollows, before the backend answers.
#pragma once

#include "shared/models/user_profile_info.h"

namespace qvl {

class ProfileOptimistic {
public:
    // The follow flag negated and the fan count one up (following) or one down (unfollowing), never below 0
    // and held at the 64-bit limit; every other field unchanged.
    static UserProfileInfo toggleFollow(const UserProfileInfo &profile);
};

} // namespace qvl
