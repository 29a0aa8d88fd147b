#include "feed_controllers.h"

#include "shared/services/registry.h"

#include <QJSEngine>

namespace qvl {

FeedControllers *FeedControllers::create(QQmlEngine *, QJSEngine *)
{
    static FeedControllers *instance = new FeedControllers;
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

FeedController *FeedControllers::feed()
{
    auto *c = Registry::findOrPut<FeedController>();
    QJSEngine::setObjectOwnership(c, QJSEngine::CppOwnership);
    return c;
}

PublishController *FeedControllers::publish()
{
    auto *c = Registry::findOrPut<PublishController>();
    QJSEngine::setObjectOwnership(c, QJSEngine::CppOwnership);
    return c;
}

} // namespace qvl
