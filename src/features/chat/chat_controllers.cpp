#include "chat_controllers.h"

#include "shared/services/registry.h"

#include <QJSEngine>

namespace qvl {

namespace {

template <class T> T *found()
{
    T *t = Registry::findOrPut<T>();
    QJSEngine::setObjectOwnership(t, QJSEngine::CppOwnership);
    return t;
}

} // namespace

ChatControllers *ChatControllers::create(QQmlEngine *, QJSEngine *)
{
    static ChatControllers *instance = new ChatControllers;
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

ChatController *ChatControllers::list() { return found<ChatController>(); }
LocalHistorySearch *ChatControllers::historySearch() { return found<LocalHistorySearch>(); }
PointsBalanceLoader *ChatControllers::pointsBalance() { return found<PointsBalanceLoader>(); }

} // namespace qvl
