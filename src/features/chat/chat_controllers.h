// What the chat tab's views ask for their controllers: the registered one, else a new one registered now
// on the current route (so it goes with that route).
#pragma once

#include <QObject>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

#include "features/chat/chat_controller.h"
#include "features/chat/local_history_search.h"
#include "features/chat/points_balance_loader.h"

class QQmlEngine;
class QJSEngine;

namespace qvl {

class ChatControllers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static ChatControllers *create(QQmlEngine *, QJSEngine *);
    // The conversation list.
    Q_INVOKABLE qvl::ChatController *list();
    // The open conversation's history search: driven by the open conversation's controller when one is
    // registered, else following the list's selection.
    Q_INVOKABLE qvl::LocalHistorySearch *historySearch();
    // The gift panel's points balance.
    Q_INVOKABLE qvl::PointsBalanceLoader *pointsBalance();

    // Opens the conversation through the chat list (created and registered when missing), then asks the
    // shell for the chat tab.
    static QCoro::Task<void> openInChatTab(ImConversation conversation);

    static constexpr int kChatTab = 1;

private:
    explicit ChatControllers(QObject *parent = nullptr) : QObject(parent) {}
};

} // namespace qvl
