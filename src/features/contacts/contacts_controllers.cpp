/*
 * ContactsControllers is a QML singleton that gives the views the controllers kept in the
 * Registry. create returns the one process-wide instance, and lookup finds or registers each
 * controller. Both set C++ ownership so the QML engine never deletes them.
 */
#include "features/contacts/contacts_controllers.h"

#include "core/image_address.h"
#include "shared/services/registry.h"

#include <QQmlEngine>

namespace qvl {

ContactsControllers &ContactsControllers::instance()
{
    // Allocated once and never deleted.
    static ContactsControllers *contacts = new ContactsControllers; // lives for the process
    return *contacts;
}

ContactsControllers *ContactsControllers::create(QQmlEngine *, QJSEngine *)
{
    ContactsControllers *contacts = &instance();
    // Without C++ ownership, the engine could delete an object it did not create.
    QQmlEngine::setObjectOwnership(contacts, QQmlEngine::CppOwnership);
    return contacts;
}

namespace {

template <class T> T *lookup()
{
    T *t = Registry::findOrPut<T>();
    QQmlEngine::setObjectOwnership(t, QQmlEngine::CppOwnership);
    return t;
}

} // namespace

ContactsController *ContactsControllers::contacts() { return lookup<ContactsController>(); }

FriendRequestsController *ContactsControllers::friendRequests() { return lookup<FriendRequestsController>(); }

FriendRequestsController *ContactsControllers::openFriendRequests()
{
    FriendRequestsController *requests = friendRequests();
    // The load starts before the controller is returned, so the dialog opens with its fetch
    // already under way.
    requests->load();
    return requests;
}

QString ContactsControllers::imageAddress(const QString &address) { return ImageAddress::loadable(address); }

} // namespace qvl
