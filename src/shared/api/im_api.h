// The instant-messaging area of the backend: conversations, messages, contacts, friend requests, remarks,
// gifts and unblocking. Every call catches its failures, logs them and gives a neutral value.
#pragma once

#include "shared/models/im_models.h"

#include <QList>
#include <QMap>
#include <QString>

#include <QCoro/QCoroTask>

namespace qvl {

class ImApi {
public:
    static constexpr int kConversationPageSize = 50;
    static constexpr int kMessagePageSize = 20;

    static QCoro::Task<ImConversationPage> getConversationsPage();
    // page counts from 0
    static QCoro::Task<QList<ImMessage>> getMessages(QString conversationId, int page);
    // The same page, telling a failure from an empty page: a failed request, an answer that is no success
    // and a record that cannot be read are thrown (the open conversation keeps its paging on a failure).
    static QCoro::Task<QList<ImMessage>> fetchMessages(QString conversationId, int page);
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

    // The raw entries (an array), read by the friend-request rules.
    static QCoro::Task<Json> getPendingFriendRequests();
    static QCoro::Task<Json> getSentFriendRequests();

    static QCoro::Task<QMap<qint64, QString>> getMyRemarks();
    static QCoro::Task<bool> saveRemark(qint64 targetUserId, QString remark);
    static QCoro::Task<bool> unblockUser(qint64 userId);
    static QCoro::Task<QList<ImGift>> getGifts();
};

} // namespace qvl
