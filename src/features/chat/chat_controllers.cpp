#include "chat_controllers.h"

#include "features/chat/chat_detail_controller.h"
#include "shared/services/registry.h"
#include "shared/services/shell_tab_requests.h"

#include <QJSEngine>
#include <QPointer>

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
    auto *s = found<LocalHistorySearch>();
    if (auto *detail = Registry::find<ChatDetailController>()) {
        // The open conversation's controller says when the search shows, closes and loses its history.
        s->setConversation(detail->conversationId());
        // The record changes too when the partner goes on- or offline or the same conversation is selected
        // again: the search and its history hold until another conversation is opened (or this one anew).
        QObject::connect(detail, &ChatDetailController::conversationChanged, s, [s, detail] {
            if (s->conversationId() != detail->conversationId())
                s->setConversation(detail->conversationId());
        });
        QObject::connect(detail, &ChatDetailController::historyDropped, s,
                         [s, detail] { s->setConversation(detail->conversationId()); });
        QObject::connect(detail, &ChatDetailController::searchEntered, s, [s] { s->enterSearch(); });
        QObject::connect(detail, &ChatDetailController::searchExited, s, [s] { s->exitSearch(); });
        QObject::connect(s, &LocalHistorySearch::closeRequested, detail, &ChatDetailController::exitSearch);
        return s;
    }
    // Without it, the open conversation is the selected one: the search follows the selection.
    ChatController *chat = list();
    s->setConversation(chat->selectedId());
    QObject::connect(chat, &ChatController::selectedChanged, s, [s, chat] { s->setConversation(chat->selectedId()); });
    return s;
}

PointsBalanceLoader *ChatControllers::pointsBalance() { return found<PointsBalanceLoader>(); }

QCoro::Task<void> ChatControllers::openInChatTab(ImConversation conversation)
{
    // The chat list belongs to the shell's route, whoever opens it first: closing a card keeps it.
    QPointer<ChatController> chat = Registry::findOrPut<ChatController>();
    co_await chat->openConversation(std::move(conversation));
    ShellTabRequests::go(kChatTab);
}

} // namespace qvl
