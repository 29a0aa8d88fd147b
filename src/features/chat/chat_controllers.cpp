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
LocalHistorySearch *ChatControllers::historySearch()
{
    if (auto *s = Registry::find<LocalHistorySearch>())
        return s;
    // The open conversation is the selected one: the search follows the selection.
    ChatController *chat = list();
    auto *s = found<LocalHistorySearch>();
    s->setConversation(chat->selectedId());
    QObject::connect(chat, &ChatController::selectedChanged, s, [s, chat] { s->setConversation(chat->selectedId()); });
    return s;
}
PointsBalanceLoader *ChatControllers::pointsBalance() { return found<PointsBalanceLoader>(); }

} // namespace qvl
