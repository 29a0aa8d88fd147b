// Where the social screens find their controllers, and how they open a chat in the chat tab.
//
// The controllers live in the registry and belong to the shell's route; the views ask for them here each
// time they are built (no state is kept here). The chat tab is asked for through ShellTabRequests.
#pragma once

#include "features/contacts/contacts_controller.h"
#include "features/contacts/friend_requests_controller.h"
#include "features/profile/profile_controller.h"
#include "shared/models/im_models.h"

#include <QObject>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

class QQmlEngine;
class QJSEngine;

namespace qvl {

class SocialControllers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static SocialControllers &instance();
    static SocialControllers *create(QQmlEngine *, QJSEngine *);

    // The registered controller, else a new one registered now (not permanent).
    Q_INVOKABLE qvl::ContactsController *contacts();
    Q_INVOKABLE qvl::FriendRequestsController *friendRequests();
    Q_INVOKABLE qvl::ProfileController *profile();
    // The friend-requests controller, else a new one, and its load started: the "新的朋友" dialog opens.
    Q_INVOKABLE qvl::FriendRequestsController *openFriendRequests();

    // The address an avatar loads: only http and https, else empty (the letter shows).
    Q_INVOKABLE static QString imageAddress(const QString &address);

    // Opens the conversation through the chat list (created and registered when missing), then asks the
    // shell for the chat tab.
    static QCoro::Task<void> openInChatTab(ImConversation conversation);

    static constexpr int kChatTab = 1;

private:
    explicit SocialControllers(QObject *parent = nullptr) : QObject(parent) {}
};

} // namespace qvl
