// Where the contacts screens find their controllers.
//
// The controllers live in the registry and belong to the shell's route; the views ask for them here each
// time they are built (no state is kept here).
#pragma once

#include "features/contacts/contacts_controller.h"
#include "features/contacts/friend_requests_controller.h"

#include <QObject>
#include <qqmlintegration.h>

class QQmlEngine;
class QJSEngine;

namespace qvl {

class ContactsControllers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static ContactsControllers &instance();
    static ContactsControllers *create(QQmlEngine *, QJSEngine *);

    // The registered controller, else a new one registered now (not permanent).
    Q_INVOKABLE qvl::ContactsController *contacts();
    Q_INVOKABLE qvl::FriendRequestsController *friendRequests();
    // The friend-requests controller, else a new one, and its load started: the "新的朋友" dialog opens.
    Q_INVOKABLE qvl::FriendRequestsController *openFriendRequests();

    // The address an avatar loads: only http and https, else empty (the letter shows).
    Q_INVOKABLE static QString imageAddress(const QString &address);

private:
    explicit ContactsControllers(QObject *parent = nullptr) : QObject(parent) {}
};

} // namespace qvl
