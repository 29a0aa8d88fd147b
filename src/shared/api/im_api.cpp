#include "im_api.h"

#include <stdexcept>

#include "api_call.h"
#include "url_builder.h"

#include "shared/models/session_user.h"

namespace qvl {

namespace {

QString prefix(const char *op) { return QString::fromUtf8("📋 [ImApi] ") + QString::fromUtf8(op) + QString::fromUtf8(" 异常: "); }

// "data"."list" of a paged answer; nullptr gives the neutral result without a log line.
const Json *pagedList(const Json &body, bool &neutral)
{
    neutral = false;
    const Json *data = JsonReader(body).get("data");
    if (!ApiCall::isSuccess(body) || !data || !data->is_object()) {
        neutral = true;
        return nullptr;
    }
    return JsonReader(*data).strictArray("list");
}

ImConversationPage readConversationPage(const Json &body)
{
    ImConversationPage page;
    bool neutral = false;
    const Json *list = pagedList(body, neutral);
    if (neutral)
        return page;
    if (list) {
        const qint64 selfId = SessionUser::id();
        for (const auto &entry : *list)
            if (entry.is_object())
                page.conversations.append(ImConversation::fromJson(entry, selfId));
    }
    const JsonReader data(*JsonReader(body).get("data"));
    for (const char *key : {"total", "page", "size"})
        (void)data.strictIntOpt(key);
    (void)data.strictFlagOpt("hasMore");
    return page;
}

QList<ImMessage> readMessages(const Json &body)
{
    QList<ImMessage> out;
    bool neutral = false;
    const Json *list = pagedList(body, neutral);
    if (list)
        for (const auto &entry : *list)
            if (entry.is_object())
                out.append(ImMessage::fromJson(entry));
    return out;
}

// "data" of an unpaged answer on code 200: an array, or absent; nullptr otherwise.
const Json *unpagedData(const Json &body, bool &ok)
{
    ok = ApiCall::isSuccess(body);
    if (!ok)
        return nullptr;
    return JsonReader(body).strictArray("data");
}

template <class R> QList<R> readList(const Json &body)
{
    QList<R> out;
    bool ok = false;
    if (const Json *data = unpagedData(body, ok))
        for (const auto &entry : *data)
            if (entry.is_object())
                out.append(R::fromJson(entry));
    return out;
}

Json readRawList(const Json &body)
{
    bool ok = false;
    const Json *data = unpagedData(body, ok);
    return data ? *data : Json::array();
}

QMap<qint64, QString> readRemarks(const Json &body)
{
    QMap<qint64, QString> out;
    const Json *data = JsonReader(body).get("data");
    if (!ApiCall::isSuccess(body) || !data || !data->is_array())
        return out;
    for (const auto &entry : *data) {
        if (!entry.is_object())
            continue;
        const JsonReader r(entry);
        const Json *target = r.get("targetUserId");
        if (!target)
            continue;
        const auto id = target->is_number_integer() ? JsonValue::integer(*target) : JsonValue::parseDecimal(JsonValue::textForm(*target));
        const QString remark = r.text("remark");
        if (!id || remark.isEmpty())
            continue;
        out.insert(*id, remark);
    }
    return out;
}

QCoro::Task<QList<ImContact>> contacts(const char *op, QString path)
{
    return ApiCall::guard(prefix(op), QList<ImContact>(), [path]() -> QCoro::Task<QList<ImContact>> {
        const Json body = co_await ApiCall::get(path);
        co_return readList<ImContact>(body);
    });
}

QCoro::Task<Json> friendRequests(const char *op, QString path)
{
    return ApiCall::guard(prefix(op), Json(Json::array()), [path]() -> QCoro::Task<Json> {
        const Json body = co_await ApiCall::get(path);
        co_return readRawList(body);
    });
}

// PUT with a JSON body or none; true on code 200.
QCoro::Task<bool> putFlag(const char *op, QString path, Json payload)
{
    return ApiCall::guard(prefix(op), false, [path, payload]() -> QCoro::Task<bool> {
        const Json body = co_await ApiCall::put(path, payload);
        co_return ApiCall::isSuccess(body);
    });
}

} // namespace

QCoro::Task<ImConversationPage> ImApi::getConversationsPage()
{
    return ApiCall::guard(prefix("getConversationsPage"), ImConversationPage(), []() -> QCoro::Task<ImConversationPage> {
        Query query;
        query.append(qMakePair(QString::fromUtf8("page"), QString::fromUtf8("0")));
        query.append(qMakePair(QString::fromUtf8("size"), QString::number(kConversationPageSize)));
        const QString path = QString::fromUtf8("/im/conversations");
        const Json body = co_await ApiCall::get(path, query);
        co_return readConversationPage(body);
    });
}

QCoro::Task<QList<ImMessage>> ImApi::getMessages(QString conversationId, int page)
{
    return ApiCall::guard(prefix("getMessages"), QList<ImMessage>(), [conversationId, page]() -> QCoro::Task<QList<ImMessage>> {
        Query query;
        query.append(qMakePair(QString::fromUtf8("page"), QString::number(page)));
        query.append(qMakePair(QString::fromUtf8("size"), QString::number(kMessagePageSize)));
        const QStringList segments{conversationId};
        const QString path = UrlBuilder::path(QString::fromUtf8("/im/messages"), segments);
        const Json body = co_await ApiCall::get(path, query);
        co_return readMessages(body);
    });
}

QCoro::Task<QList<ImMessage>> ImApi::fetchMessages(QString conversationId, int page)
{
    Query query;
    query.append(qMakePair(QString::fromUtf8("page"), QString::number(page)));
    query.append(qMakePair(QString::fromUtf8("size"), QString::number(kMessagePageSize)));
    const QStringList segments{conversationId};
    const QString path = UrlBuilder::path(QString::fromUtf8("/im/messages"), segments);
    const Json body = co_await ApiCall::get(path, query);
    if (!ApiCall::isSuccess(body)) {
        const std::optional<qint64> code = ApiCall::code(body);
        throw std::runtime_error(code ? "code " + std::to_string(*code) : std::string("invalid answer"));
    }
    co_return readMessages(body);
}

QCoro::Task<bool> ImApi::markRead(QString conversationId)
{
    return ApiCall::guard(prefix("markRead"), false, [conversationId]() -> QCoro::Task<bool> {
        Log::line(QString::fromUtf8("📋 [ImApi] markRead: ") + conversationId);
        const QStringList segments{conversationId, QString::fromUtf8("read")};
        const QString path = UrlBuilder::path(QString::fromUtf8("/im/messages"), segments);
        const Json body = co_await ApiCall::put(path);
        Log::line(QString::fromUtf8("📋 [ImApi] markRead response: ") + ApiCall::show(body));
        if (ApiCall::isSuccess(body))
            co_return true;
        Log::line(QString::fromUtf8("📋 [ImApi] markRead 失败: ") + ApiCall::show(body));
        co_return false;
    });
}

QCoro::Task<bool> ImApi::recallMessage(QString messageId)
{
    return ApiCall::guard(prefix("recallMessage"), false, [messageId]() -> QCoro::Task<bool> {
        const QStringList segments{messageId, QString::fromUtf8("recall")};
        const QString path = UrlBuilder::path(QString::fromUtf8("/im/messages"), segments);
        const Json body = co_await ApiCall::post(path);
        co_return ApiCall::isSuccess(body);
    });
}

QCoro::Task<bool> ImApi::deleteConversation(QString conversationId)
{
    return ApiCall::guard(prefix("deleteConversation"), false, [conversationId]() -> QCoro::Task<bool> {
        Log::line(QString::fromUtf8("📋 [ImApi] deleteConversation: ") + conversationId);
        const QStringList segments{conversationId};
        const QString path = UrlBuilder::path(QString::fromUtf8("/im/conversations"), segments);
        const Json body = co_await ApiCall::del(path);
        co_return ApiCall::isSuccess(body);
    });
}

QCoro::Task<bool> ImApi::muteConversation(QString conversationId, bool muted)
{
    const QString path = UrlBuilder::path(QStringLiteral("/im/conversations"), {conversationId, QStringLiteral("mute")});
    Json payload = Json::object();
    payload["muted"] = muted;
    return putFlag("muteConversation", path, payload);
}

QCoro::Task<bool> ImApi::pinConversation(QString conversationId, bool pinned)
{
    const QString path = UrlBuilder::path(QStringLiteral("/im/conversations"), {conversationId, QStringLiteral("pin")});
    Json payload = Json::object();
    payload["pinned"] = pinned;
    return putFlag("pinConversation", path, payload);
}

QCoro::Task<QList<ImContact>> ImApi::getFriends() { return contacts("getFriends", QStringLiteral("/im/friends")); }
QCoro::Task<QList<ImContact>> ImApi::getFollowing() { return contacts("getFollowing", QStringLiteral("/im/follows/following")); }
QCoro::Task<QList<ImContact>> ImApi::getFollowers() { return contacts("getFollowers", QStringLiteral("/im/follows/followers")); }
QCoro::Task<QList<ImContact>> ImApi::getAiCompanions() { return contacts("getAiCompanions", QStringLiteral("/im/contacts/ai")); }
QCoro::Task<QList<ImContact>> ImApi::getOfficialAccounts() { return contacts("getOfficialAccounts", QStringLiteral("/im/contacts/official")); }
QCoro::Task<QList<ImContact>> ImApi::getBlocks() { return contacts("getBlocks", QStringLiteral("/im/blocks")); }

QCoro::Task<Json> ImApi::getPendingFriendRequests() { return friendRequests("getPendingFriendRequests", QStringLiteral("/im/friend-requests")); }
QCoro::Task<Json> ImApi::getSentFriendRequests() { return friendRequests("getSentFriendRequests", QStringLiteral("/im/friend-requests/sent")); }

QCoro::Task<QMap<qint64, QString>> ImApi::getMyRemarks()
{
    return ApiCall::guard(prefix("getMyRemarks"), QMap<qint64, QString>(), []() -> QCoro::Task<QMap<qint64, QString>> {
        const QString path = QString::fromUtf8("/im/remarks");
        const Json body = co_await ApiCall::get(path);
        co_return readRemarks(body);
    });
}

QCoro::Task<bool> ImApi::saveRemark(qint64 targetUserId, QString remark)
{
    return ApiCall::guard(prefix("saveRemark"), false, [targetUserId, remark]() -> QCoro::Task<bool> {
        Json payload = Json::object();
        payload["targetUserId"] = targetUserId;
        payload["remark"] = remark.toStdString();
        const QString path = QString::fromUtf8("/im/remark");
        const Json answer = co_await ApiCall::post(path, payload);
        co_return ApiCall::isSuccess(answer);
    });
}

QCoro::Task<bool> ImApi::unblockUser(qint64 userId)
{
    return ApiCall::guard(prefix("unblockUser"), false, [userId]() -> QCoro::Task<bool> {
        Query query;
        query.append(qMakePair(QString::fromUtf8("userId"), QString::number(userId)));
        const QString path = QString::fromUtf8("/app/user/unBlockUser");
        const Json answer = co_await ApiCall::postQuery(path, query);
        co_return ApiCall::isSuccess(answer);
    });
}

QCoro::Task<QList<ImGift>> ImApi::getGifts()
{
    return ApiCall::guard(prefix("getGifts"), QList<ImGift>(), []() -> QCoro::Task<QList<ImGift>> {
        const QString path = QString::fromUtf8("/im/gifts");
        const Json body = co_await ApiCall::get(path);
        co_return readList<ImGift>(body);
    });
}

} // namespace qvl
