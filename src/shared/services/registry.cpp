#include "registry.h"

#include <algorithm>

namespace qvl {

namespace {
QString &route()
{
    static QString r;
    return r;
}
quint64 nextOrder = 1;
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
    std::sort(doomed.begin(), doomed.end(), [](auto &a, auto &b) { return a.first > b.first; });
    for (auto &d : doomed)
        removeEntry(d.second);
}

void Registry::reset()
{
    std::vector<std::pair<quint64, std::type_index>> all;
    for (auto &[type, entry] : entries())
        all.emplace_back(entry.order, type);
    std::sort(all.begin(), all.end(), [](auto &a, auto &b) { return a.first > b.first; });
    for (auto &d : all)
        removeEntry(d.second);
    route().clear();
}

} // namespace qvl
