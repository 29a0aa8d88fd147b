// What a click on a notice opens: a user's profile card, a post, or only a message when there is nothing to
// open. The opening itself is the dispatcher's; this decides the target.
#pragma once

#include "shared/models/notice_models.h"

#include <QString>

namespace qvl {

enum class NoticeTarget { none, profile, dynamic };

struct NoticeAction {
    NoticeTarget target = NoticeTarget::none;
    qint64 id = 0;   // the user for profile, the post for dynamic, 0 for none
    QString message; // shown for none; empty otherwise
    bool operator==(const NoticeAction &) const = default;

    // "NoticeTarget." and the value's name.
    static QString textOf(NoticeTarget target);
};

class NoticeActionResolver {
public:
    // By the message type trimmed and upper-cased: ORDER only a message; FOLLOW and FANS the profile of the
    // reference id (when it is a decimal number, else the user the notice is about, `targetUserId`); LIKE
    // the profile of the user the notice is about; COMMENT and COLLECT the post of the reference id; any
    // other type a message. `userId` is the addressee, the signed-in user: it never decides the target.
    static NoticeAction resolve(const UserNotice &notice);
};

} // namespace qvl
