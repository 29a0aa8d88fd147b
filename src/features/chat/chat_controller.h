// The conversation list of the chat tab, and the one way other tabs open a chat.
#pragma once

#include <QObject>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

#include "shared/models/im_models.h"

namespace qvl {

class ChatController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("found or created through the registry")
public:
    explicit ChatController(QObject *parent = nullptr);

    // Immediate load of the first page; with fromWs, a 300 ms debounced one.
    QCoro::Task<void> load(bool fromWs = false);
    // Shows and selects a conversation built elsewhere (contacts, profile card, notices).
    QCoro::Task<void> openConversation(ImConversation conversation);
};

} // namespace qvl
