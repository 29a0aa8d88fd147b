// The process-wide registry of services and controllers, looked up by type.
//
// A permanent entry lives for the process. A non-permanent entry belongs to the route that is current when
// it is registered; replace-all navigation removes that route: its entries leave the look-up at once and are
// deleted in a later turn, their destructors (close hooks) cancelling timers and subscriptions. Entries
// registered before any route exists belong to no route and are never removed with one.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <QCoro/QCoroTask>

namespace qvl {

class RegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Registry {
public:
    template <class T> static T *find()
    {
        auto it = entries().find(std::type_index(typeid(T)));
        return it == entries().end() ? nullptr : static_cast<T *>(it->second.object.data());
    }

    template <class T> static bool isRegistered() { return find<T>() != nullptr; }

    // The registered instance; throws RegistryError when none is registered.
    template <class T> static T &to()
    {
        if (T *t = find<T>())
            return *t;
        throw RegistryError(std::string(T::staticMetaObject.className()) + " not found. You need to register it first");
    }

    // Registers (and owns) an instance; an earlier entry of the same type is deleted first.
    template <class T> static T *put(T *object, bool permanent = false)
    {
        putEntry(std::type_index(typeid(T)), object, permanent);
        return object;
    }

    // Creates, awaits init() (which returns the instance), then registers.
    template <class T, class... A> static QCoro::Task<T *> putAsync(bool permanent, A... args)
    {
        auto *object = new T(args...);
        co_await object->init();
        co_return put<T>(object, permanent);
    }

    // Looks up, else creates with the factory and registers it (not permanent).
    template <class T, class F> static T *findOrPut(F factory)
    {
        if (T *t = find<T>())
            return t;
        return put<T>(factory());
    }
    template <class T> static T *findOrPut() { return findOrPut<T>([] { return new T; }); }

    // Deletes the entry of the type, if any.
    template <class T> static void remove() { removeEntry(std::type_index(typeid(T))); }

    // Route ownership: the route new entries belong to.
    static void setCurrentRoute(const QString &route);
    static QString currentRoute();
    // The route's non-permanent entries leave the look-up now and are deleted in a later turn.
    static void removeRoute(const QString &route);

    // Deletes every entry (tests).
    static void reset();


private:
    struct Entry {
        QPointer<QObject> object;
        bool permanent = false;
        QString route;
        quint64 order = 0;
    };
    static std::unordered_map<std::type_index, Entry> &entries();
    static void putEntry(std::type_index type, QObject *object, bool permanent);
    static void removeEntry(std::type_index type);
};

} // namespace qvl
