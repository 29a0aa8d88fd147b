#include "registry.h"

#include <QCoreApplication>

#include <algorithm>

namespace qvl {

namespace {
QString &route()
{
    static QString r;
    return r;
}
quint64 nextOrder = 1;
// Entries out of the look-up, waiting for their later turn (reset() deletes them too).
std::vector<QPointer<QObject>> &retiredObjects()
{
    static std::vector<QPointer<QObject>> r;
    return r;
}
void deleteRetired()
{
    std::vector<QPointer<QObject>> doomed;
    doomed.swap(retiredObjects());
    for (const QPointer<QObject> &object : doomed)
        delete object.data();
}
// In the turn after the route changed: the old route's views were handed to deleteLater() in that turn, so
// these deletions, posted after theirs, come after them and no dying view reads a deleted controller.
void deleteRetiredLater()
{
    std::vector<QPointer<QObject>> doomed;
    doomed.swap(retiredObjects());
    for (const QPointer<QObject> &object : doomed)
        if (object)
            object->deleteLater();
}
} // namespace

std::unordered_map<std::type_index, Registry::Entry> &Registry::entries()
{
    static std::unordered_map<std::type_index, Entry> e;
    return e;
}

void Registry::putEntry(std::type_index type, QObject *object, bool permanent)
{
    removeEntry(type);
    entries()[type] = Entry{object, permanent, permanent ? QString() : route(), nextOrder++};
}

void Registry::removeEntry(std::type_index type)
{
    auto it = entries().find(type);
    if (it == entries().end())
        return;
    QPointer<QObject> object = it->second.object;
    entries().erase(it);
    delete object.data();
}

void Registry::setCurrentRoute(const QString &r) { route() = r; }

QString Registry::currentRoute() { return route(); }

void Registry::removeRoute(const QString &r)
{
    if (r.isEmpty())
        return;
    // Newest first, so that a controller goes before what it was built on.
    std::vector<std::pair<quint64, std::type_index>> doomed;
    for (auto &[type, entry] : entries())
        if (!entry.permanent && entry.route == r)
            doomed.emplace_back(entry.order, type);
    if (doomed.empty())
        return;
    std::sort(doomed.begin(), doomed.end(), [](auto &a, auto &b) { return a.first > b.first; });
    // Out of the look-up now: a controller asked for in this turn (the next route's view being built) is
    // that route's own, never one about to go. They are deleted in a later turn, after the old view (deleted
    // in the event loop) can no longer read them.
    const bool queued = !retiredObjects().empty();
    for (auto &d : doomed) {
        auto it = entries().find(d.second);
        retiredObjects().push_back(it->second.object);
        entries().erase(it);
    }
    if (queued)
        return; // one later turn deletes them all
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &deleteRetiredLater, Qt::QueuedConnection);
    else
        deleteRetired();
}

void Registry::reset()
{
    std::vector<std::pair<quint64, std::type_index>> all;
    for (auto &[type, entry] : entries())
        all.emplace_back(entry.order, type);
    std::sort(all.begin(), all.end(), [](auto &a, auto &b) { return a.first > b.first; });
    for (auto &d : all)
        removeEntry(d.second);
    deleteRetired();
    route().clear();
}

} // namespace qvl
