/*
 * Holds the badge counts and emits countChanged only when a count actually changes.
 */
#include "badge_service.h"

#include "shared/services/registry.h"

namespace qvl {

BadgeService &BadgeService::to() { return Registry::to<BadgeService>(); }

BadgeService &BadgeService::findOrCreate()
{
    if (auto *service = Registry::find<BadgeService>())
        return *service;
    // The true argument registers the new service as permanent.
    return *Registry::put<BadgeService>(new BadgeService, true);
}

void BadgeService::setCount(Kind kind, qint64 count)
{
    // A count never set reads as 0, so setting 0 first emits nothing.
    if (count == this->count(kind))
        return;
    _counts.insert(kind, count);
    emit countChanged(kind, count);
}

} // namespace qvl
