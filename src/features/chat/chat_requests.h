// The conversation list's and the history search's reads of the backend, for callers that must tell a
// failure from an empty answer: a transport error, an HTTP error, a code other than 200 or a malformed
// page is thrown as ChatRequestError instead of giving an empty list.
#pragma once

#include "shared/models/im_models.h"

#include <QList>
#include <QString>
#include <stdexcept>

#include <QCoro/QCoroTask>

namespace qvl {

class ChatRequestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ChatRequests {
public:
    // GET /im/conversations, page 0 of 50.
    static QCoro::Task<QList<ImConversation>> conversationsPage();
    // GET /im/messages/{id}, one page of 20 (pages count from 0).
    static QCoro::Task<QList<ImMessage>> messagesPage(QString conversationId, int page);

    // The list of a paged answer {"code":200,"data":{"list":[...]}}; throws ChatRequestError otherwise.
    static QList<ImConversation> readConversations(const Json &body, qint64 selfId);
    static QList<ImMessage> readMessages(const Json &body);
};

} // namespace qvl
