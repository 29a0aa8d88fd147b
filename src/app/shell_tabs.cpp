/*
 * Holds the current tab index as a registry service and routes cross-tab requests:
 * ShellTabRequests' go requests switch the tab, and OpenerService's profile, chat and post
 * requests are passed on to ProfileCards, ChatControllers and FeedControllers. findOrCreate
 * registers a new instance at tab 0 when none exists.
 */
#include "shell_tabs.h"

#include "features/chat/chat_controllers.h"
#include "features/feed/feed_controllers.h"
#include "features/profile/profile_cards.h"
#include "shared/services/opener_service.h"
#include "shared/services/registry.h"
#include "shared/services/shell_tab_requests.h"

#include <QJSEngine>

namespace qvl {

ShellTabs::ShellTabs(int index, QObject *parent) : QObject(parent), _index(index)
{
    connect(&ShellTabRequests::instance(), &ShellTabRequests::goRequested, this, &ShellTabs::go);
    // What one tab opens in another: each request goes to the tab that shows it.
    OpenerService &opener = OpenerService::instance();
    connect(&opener, &OpenerService::profileCardRequested, this,
            [](qint64 userId) { ProfileCards::instance().showProfileDialog(userId); });
    connect(&opener, &OpenerService::chatRequested, this,
            [](const ImConversation &conversation) { ChatControllers::openInChatTab(conversation); });
    opener.answerPosts(this, [](DynamicItem post) { return FeedControllers::openInFeedTab(std::move(post)); });
}

ShellTabs &ShellTabs::to() { return Registry::to<ShellTabs>(); }

ShellTabs &ShellTabs::findOrCreate() { return *Registry::findOrPut<ShellTabs>([] { return new ShellTabs(0); }); }

int ShellTabs::go(int index)
{
    // indexChanged fires only on a real change, so repeated go(2) calls notify once; the index is
    // returned unchecked either way.
    if (index != _index) {
        _index = index;
        emit indexChanged();
    }
    return index;
}

} // namespace qvl
