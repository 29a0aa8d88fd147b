/*
 * Gives QML one process-wide singleton that hands out the registry's contacts, friend-request and
 * profile controllers and opens a conversation in the chat tab. Each lookup goes through the
 * registry, so repeated calls share whatever controller the registry holds, and nothing is kept
 * here.
 */
#include "features/contacts/social_controllers.h"

#include "core/image_address.h"
#include "features/chat/chat_controller.h"
#include "features/contacts/contacts_controller.h"
#include "features/contacts/friend_requests_controller.h"
#include "features/profile/profile_controller.h"
#include "shared/services/registry.h"
#include "shared/services/shell_tab_requests.h"

#include <QPointer>
#include <QQmlEngine>

namespace qvl {

SocialControllers &SocialControllers::instance()
{
    // Heap-allocated and never deleted, so engine teardown cannot destroy it; create() also marks
    // it C++-owned.
    static SocialControllers *social = new SocialControllers; // lives for the process
    return *social;
}

SocialControllers *SocialControllers::create(QQmlEngine *, QJSEngine *)
{
    SocialControllers *social = &instance();
    // Without CppOwnership, the QML engine takes ownership of an object returned from a singleton
    // factory.
    QQmlEngine::setObjectOwnership(social, QQmlEngine::CppOwnership);
    return social;
}

namespace {

template <class T> T *lookup()
{
    T *t = Registry::findOrPut<T>();
    // Set on every lookup, because a QObject returned from a Q_INVOKABLE could otherwise become
    // JavaScript-owned and be collected by the engine.
    QQmlEngine::setObjectOwnership(t, QQmlEngine::CppOwnership);
    return t;
}

} // namespace

ContactsController *SocialControllers::contacts() { return lookup<ContactsController>(); }

FriendRequestsController *SocialControllers::friendRequests() { return lookup<FriendRequestsController>(); }

ProfileController *SocialControllers::profile() { return lookup<ProfileController>(); }

FriendRequestsController *SocialControllers::openFriendRequests()
{
    FriendRequestsController *requests = friendRequests();
    // The load task is started and not awaited, so the dialog gets the controller at once and
    // follows its loading property.
    requests->load();
    return requests;
}

QString SocialControllers::imageAddress(const QString &address) { return ImageAddress::loadable(address); }

QCoro::Task<void> SocialControllers::openInChatTab(ImConversation conversation)
{
    // The chat list belongs to the shell's route, whoever opens it first: closing a card keeps it.
    QPointer<ChatController> chat = Registry::findOrPut<ChatController>();
    co_await chat->openConversation(std::move(conversation));
    // The tab is asked for only after the awaited open, so the chat tab shows with the
    // conversation already set.
    ShellTabRequests::go(kChatTab);
}

} // namespace qvl
