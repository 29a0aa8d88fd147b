/*
 * Gives QML the feed tab's controllers, all owned by C++, and opens a post in the feed tab from
 * elsewhere.
 */
#include "feed_controllers.h"

#include "shared/services/registry.h"
#include "shared/services/shell_tab_requests.h"

#include <QJSEngine>

namespace qvl {

// QML calls this for the singleton: the function-local static is built on the first call, and
// every later engine gets that same object.
FeedControllers *FeedControllers::create(QQmlEngine *, QJSEngine *)
{
    static FeedControllers *instance = new FeedControllers;
    // Marks the object as C++-owned so that a QML engine never garbage-collects the shared
    // instance.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

FeedController *FeedControllers::feed()
{
    // Gives back the registered controller, or one built and registered now. Ownership is set on
    // each call because QML would otherwise take an object returned from an invokable as its own.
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

QCoro::Task<void> FeedControllers::openInFeedTab(DynamicItem post)
{
    FeedController *feed = Registry::findOrPut<FeedController>();
    // The detail pane holds the post before the shell is asked for the tab, so the tab never opens
    // on the old selection.
    co_await feed->open(std::move(post));
    ShellTabRequests::go(kFeedTab);
}

} // namespace qvl
