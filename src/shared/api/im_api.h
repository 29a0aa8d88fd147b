// The instant-messaging area of the backend: conversations, messages, contacts, friend requests, remarks,
// gifts and unblocking. Every get*/mark/recall/… call catches its failures, logs them and gives a neutral
// value. The reads are described once as endpoints (conversationsPage(), messages(), …): get*() is the
// neutral form of one, and require() its failing form, for the screens that must tell a failure from an
// empty answer.
#pragma once

#include "shared/api/api_call.h"
#include "shared/models/im_models.h"

#include <QList>
#include <QMap>
#include <QString>

#include <QCoro/QCoroTask>

namespace qvl {

// A backend answer with a code other than 200, from require(): what() is its message, or "服务器错误（<n>）".
class ImApiError : public ApiRefusal {
public:
    using ApiRefusal::ApiRefusal;
};

class ImApi {
public:
    static constexpr int kConversationPageSize = 50;
    static constexpr int kMessagePageSize = 20;

    // ---- The reads, each described once.
    // GET /im/conversations, page 0 of 50. A "data" that is no object holds no data.
    static ApiEndpoint<ImConversationPage> conversationsPage();
    // GET /im/messages/{id}, one page of 20; page counts from 0. A "data" that is no object holds no data.
    static ApiEndpoint<QList<ImMessage>> messages(QString conversationId, int page);
    static ApiEndpoint<QList<ImContact>> friends();
    static ApiEndpoint<QList<ImContact>> following();
    static ApiEndpoint<QList<ImContact>> followers();
    static ApiEndpoint<QList<ImContact>> aiCompanions();
    static ApiEndpoint<QList<ImContact>> officialAccounts();
    static ApiEndpoint<QList<ImContact>> blocks();
    // The raw entries (an array), read by the friend-request rules.
    static ApiEndpoint<Json> pendingFriendRequests();
    static ApiEndpoint<Json> sentFriendRequests();
    static ApiEndpoint<QMap<qint64, QString>> myRemarks();
    static ApiEndpoint<QList<ImGift>> gifts();

    // The failing form of a read: a transport failure or an HTTP error passes on as it is, a code other
    // than 200 as ImApiError, a record that cannot be read as MalformedAnswer (the reader's detail logged
    // behind "⚠️ [ImApi] " and the path), and an answer without data as AnswerWithoutData.
    template <class T> static QCoro::Task<T> require(ApiEndpoint<T> endpoint)
    {
        return ApiCall::failing<ImApiError>(std::move(endpoint), QStringLiteral("⚠️ [ImApi] "));
    }

    // ---- The neutral forms.
    static QCoro::Task<ImConversationPage> getConversationsPage();
    // page counts from 0
    static QCoro::Task<QList<ImMessage>> getMessages(QString conversationId, int page);
    static QCoro::Task<bool> markRead(QString conversationId);
    static QCoro::Task<bool> recallMessage(QString messageId);
    static QCoro::Task<bool> deleteConversation(QString conversationId);
    static QCoro::Task<bool> muteConversation(QString conversationId, bool muted);
    static QCoro::Task<bool> pinConversation(QString conversationId, bool pinned);

    static QCoro::Task<QList<ImContact>> getFriends();
    static QCoro::Task<QList<ImContact>> getFollowing();
    static QCoro::Task<QList<ImContact>> getFollowers();
    static QCoro::Task<QList<ImContact>> getAiCompanions();
    static QCoro::Task<QList<ImContact>> getOfficialAccounts();
    static QCoro::Task<QList<ImContact>> getBlocks();

    static QCoro::Task<Json> getPendingFriendRequests();
    static QCoro::Task<Json> getSentFriendRequests();

    static QCoro::Task<QMap<qint64, QString>> getMyRemarks();
    static QCoro::Task<bool> saveRemark(qint64 targetUserId, QString remark);
    static QCoro::Task<bool> unblockUser(qint64 userId);
    static QCoro::Task<QList<ImGift>> getGifts();
};

} // namespace qvl
