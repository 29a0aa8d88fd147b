// Opens what a click on a notice names, through one table of openers by target: a message as an
// information toast, a profile card, or a post in the feed tab. The table's entries are the client's
// openers; a test puts recorders in their place.
#pragma once

#include "features/notice/notice_action_resolver.h"

#include <functional>
#include <map>

#include <QCoro/QCoroTask>

namespace qvl {

class NoticeDispatcher {
public:
    using Opener = std::function<QCoro::Task<void>(NoticeAction)>;
    using Table = std::map<NoticeTarget, Opener>;

    // The client's openers: none → the information toast "通知" with the message; profile → the profile card;
    // dynamic → openDynamic.
    static Table defaults();
    // The table in use (the defaults until a test replaces it).
    static Table &table();

    // Resolves the notice and awaits the opener of its target; a target without an id (below 1) or without
    // an opener shows its message instead.
    static QCoro::Task<void> open(UserNotice notice);

    // Fetches the post; "动态已删除或不可见" when there is none. Otherwise the feed controller (created in the
    // current route when there is none) shows it and the shell switches to the feed tab.
    static QCoro::Task<void> openDynamic(qint64 postId);
};

} // namespace qvl
