/*
 * Implements the ImApi reads as endpoint descriptions (a path, a query and a reader function),
 * plus the neutral and write calls built on ApiCall. The readers turn a success answer into
 * models: pagedList, readConversationPage and readMessages handle a paged "data"."list", readList
 * and readRawList an unpaged "data" array, and readRemarks the remark map. Each get*() hands its
 * endpoint to ApiCall::neutral with a log prefix and an empty default. Each write wraps one
 * request in ApiCall::guard with false as its fallback and reports whether the answer's code is a
 * success. ImApi::require uses the same readers, so a change to a reader changes both forms.
 */
#include "im_api.h"

#include "api_call.h"
#include "url_builder.h"

#include "shared/models/session_user.h"

namespace qvl {

namespace {

// Builds the log head handed to guard and neutral. For example, prefix("markRead") gives "📋
// [ImApi] markRead 异常: ", and the failure's text follows it.
QString prefix(const char *op) { return QString::fromUtf8("📋 [ImApi] ") + QString::fromUtf8(op) + QString::fromUtf8(" 异常: "); }

// "data"."list" of a success answer; a "data" that is no object holds no data, an absent list is empty.
const Json *pagedList(const Json &body)
{
    const Json *data = JsonReader(body).get("data");
    // A missing "data" and one that is an array, null or a scalar all throw here, so the caller
    // can tell an answer without data from an empty list.
    if (!data || !data->is_object())
        throw AnswerWithoutData("data is not an object");
    return JsonReader(*data).strictArray("list");
}

ImConversationPage readConversationPage(const Json &body)
{
    ImConversationPage page;
    // A null list pointer means the key was absent, and the page then keeps no conversations.
    if (const Json *list = pagedList(body)) {
        // The signed-in user's id is read once and handed to every entry's fromJson, not looked up
        // per entry.
        const qint64 selfId = SessionUser::id();
        for (const auto &entry : *list)
            if (entry.is_object())
                page.conversations.append(ImConversation::fromJson(entry, selfId));
    }
    // The dereference depends on pagedList having run first: it has already thrown when "data" is
    // absent or not an object.
    const JsonReader data(*JsonReader(body).get("data"));
    // The values are discarded. These calls are kept only for the checks the strict readers make
    // on these keys when they are present.
    for (const char *key : {"total", "page", "size"})
        (void)data.strictIntOpt(key);
    (void)data.strictFlagOpt("hasMore");
    return page;
}

QList<ImMessage> readMessages(const Json &body)
{
    QList<ImMessage> out;
    // Entries that are not objects are skipped silently, so one bad entry does not sink the page.
    if (const Json *list = pagedList(body))
        for (const auto &entry : *list)
            if (entry.is_object())
                out.append(ImMessage::fromJson(entry));
    return out;
}

// The entries of an unpaged success answer: "data" an array, or absent.
template <class R> QList<R> readList(const Json &body)
{
    QList<R> out;
    // Only a "data" array or an absent "data" is expected here, and absence gives an empty list.
    if (const Json *data = JsonReader(body).strictArray("data"))
        for (const auto &entry : *data)
            if (entry.is_object())
                out.append(R::fromJson(entry));
    return out;
}

Json readRawList(const Json &body)
{
    const Json *data = JsonReader(body).strictArray("data");
    // The array is copied out. An absent "data" still gives an empty array, so callers always
    // receive an array.
    return data ? *data : Json::array();
}

QMap<qint64, QString> readRemarks(const Json &body)
{
    QMap<qint64, QString> out;
    const Json *data = JsonReader(body).get("data");
    // Unlike the other readers, this one is lenient: a missing or non-array "data" gives an empty
    // map instead of a failure.
    if (!data || !data->is_array())
        return out;
    for (const auto &entry : *data) {
        if (!entry.is_object())
            continue;
        const JsonReader r(entry);
        const Json *target = r.get("targetUserId");
        if (!target)
            continue;
        // An integer id is taken as it is. Any other value goes through its text form and a
        // decimal parse, so both 42 and "42" give the key 42.
        const auto id = target->is_number_integer() ? JsonValue::integer(*target) : JsonValue::parseDecimal(JsonValue::textForm(*target));
        const QString remark = r.text("remark");
        // Entries whose id cannot be read, or whose remark is empty, are left out of the map.
        if (!id || remark.isEmpty())
            continue;
        // QMap::insert replaces an existing key, so when an id appears twice the last entry wins.
        out.insert(*id, remark);
    }
    return out;
}

// Shared by the six contact lists: no query, and every entry is read by ImContact::fromJson.
ApiEndpoint<QList<ImContact>> contacts(QString path) { return {std::move(path), Query(), &readList<ImContact>}; }

// PUT with a JSON body or none; true on code 200.
QCoro::Task<bool> putFlag(const char *op, QString path, Json payload)
{
    // Path and payload are captured by value, so the lambda owns them while the coroutine is
    // suspended after the caller's frame has gone.
    return ApiCall::guard(prefix(op), false, [path, payload]() -> QCoro::Task<bool> {
        const Json body = co_await ApiCall::put(path, payload);
        co_return ApiCall::isSuccess(body);
    });
}

} // namespace

// ---------------------------------------------------------------- the reads

ApiEndpoint<ImConversationPage> ImApi::conversationsPage()
{
    Query query;
    // The page is fixed at 0, so only the first kConversationPageSize (50) conversations are ever
    // fetched.
    query.append(qMakePair(QString::fromUtf8("page"), QString::fromUtf8("0")));
    query.append(qMakePair(QString::fromUtf8("size"), QString::number(kConversationPageSize)));
    return {QString::fromUtf8("/im/conversations"), query, &readConversationPage};
}

ApiEndpoint<QList<ImMessage>> ImApi::messages(QString conversationId, int page)
{
    Query query;
    query.append(qMakePair(QString::fromUtf8("page"), QString::number(page)));
    query.append(qMakePair(QString::fromUtf8("size"), QString::number(kMessagePageSize)));
    // The conversation id becomes one path segment after /im/messages.
    const QStringList segments{conversationId};
    return {UrlBuilder::path(QString::fromUtf8("/im/messages"), segments), query, &readMessages};
}

ApiEndpoint<QList<ImContact>> ImApi::friends() { return contacts(QStringLiteral("/im/friends")); }
ApiEndpoint<QList<ImContact>> ImApi::following() { return contacts(QStringLiteral("/im/follows/following")); }
ApiEndpoint<QList<ImContact>> ImApi::followers() { return contacts(QStringLiteral("/im/follows/followers")); }
ApiEndpoint<QList<ImContact>> ImApi::aiCompanions() { return contacts(QStringLiteral("/im/contacts/ai")); }
ApiEndpoint<QList<ImContact>> ImApi::officialAccounts() { return contacts(QStringLiteral("/im/contacts/official")); }
ApiEndpoint<QList<ImContact>> ImApi::blocks() { return contacts(QStringLiteral("/im/blocks")); }

// The entries are returned unparsed, so the friend-request rules can read them as raw JSON.
ApiEndpoint<Json> ImApi::pendingFriendRequests() { return {QStringLiteral("/im/friend-requests"), Query(), &readRawList}; }
ApiEndpoint<Json> ImApi::sentFriendRequests() { return {QStringLiteral("/im/friend-requests/sent"), Query(), &readRawList}; }

ApiEndpoint<QMap<qint64, QString>> ImApi::myRemarks() { return {QString::fromUtf8("/im/remarks"), Query(), &readRemarks}; }

ApiEndpoint<QList<ImGift>> ImApi::gifts() { return {QString::fromUtf8("/im/gifts"), Query(), &readList<ImGift>}; }

// ---------------------------------------------------------------- the neutral forms

QCoro::Task<ImConversationPage> ImApi::getConversationsPage()
{
    // On any failure, the caller receives an empty page.
    return ApiCall::neutral(conversationsPage(), prefix("getConversationsPage"), ImConversationPage());
}

QCoro::Task<QList<ImMessage>> ImApi::getMessages(QString conversationId, int page)
{
    return ApiCall::neutral(messages(conversationId, page), prefix("getMessages"), QList<ImMessage>());
}

QCoro::Task<bool> ImApi::markRead(QString conversationId)
{
    return ApiCall::guard(prefix("markRead"), false, [conversationId]() -> QCoro::Task<bool> {
        Log::line(QString::fromUtf8("📋 [ImApi] markRead: ") + conversationId);
        const QStringList segments{conversationId, QString::fromUtf8("read")};
        const QString path = UrlBuilder::path(QString::fromUtf8("/im/messages"), segments);
        // A PUT with no body. The read mark lives entirely in the path /im/messages/{id}/read.
        const Json body = co_await ApiCall::put(path);
        Log::line(QString::fromUtf8("📋 [ImApi] markRead response: ") + ApiCall::show(body));
        if (ApiCall::isSuccess(body))
            co_return true;
        // A non-success answer is logged and gives false. It is not thrown.
        Log::line(QString::fromUtf8("📋 [ImApi] markRead 失败: ") + ApiCall::show(body));
        co_return false;
    });
}

QCoro::Task<bool> ImApi::recallMessage(QString messageId)
{
    return ApiCall::guard(prefix("recallMessage"), false, [messageId]() -> QCoro::Task<bool> {
        const QStringList segments{messageId, QString::fromUtf8("recall")};
        const QString path = UrlBuilder::path(QString::fromUtf8("/im/messages"), segments);
        // Recalling is a POST with no body to /im/messages/{id}/recall.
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
    // The path and payload are built before the guard. putFlag then captures copies of them.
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

QCoro::Task<QList<ImContact>> ImApi::getFriends() { return ApiCall::neutral(friends(), prefix("getFriends"), QList<ImContact>()); }
QCoro::Task<QList<ImContact>> ImApi::getFollowing() { return ApiCall::neutral(following(), prefix("getFollowing"), QList<ImContact>()); }
QCoro::Task<QList<ImContact>> ImApi::getFollowers() { return ApiCall::neutral(followers(), prefix("getFollowers"), QList<ImContact>()); }
QCoro::Task<QList<ImContact>> ImApi::getAiCompanions() { return ApiCall::neutral(aiCompanions(), prefix("getAiCompanions"), QList<ImContact>()); }
QCoro::Task<QList<ImContact>> ImApi::getOfficialAccounts()
{
    return ApiCall::neutral(officialAccounts(), prefix("getOfficialAccounts"), QList<ImContact>());
}
QCoro::Task<QList<ImContact>> ImApi::getBlocks() { return ApiCall::neutral(blocks(), prefix("getBlocks"), QList<ImContact>()); }

QCoro::Task<Json> ImApi::getPendingFriendRequests()
{
    // Wrapping the default in Json keeps a failure's result an array, matching what readRawList
    // returns.
    return ApiCall::neutral(pendingFriendRequests(), prefix("getPendingFriendRequests"), Json(Json::array()));
}
QCoro::Task<Json> ImApi::getSentFriendRequests()
{
    return ApiCall::neutral(sentFriendRequests(), prefix("getSentFriendRequests"), Json(Json::array()));
}

QCoro::Task<QMap<qint64, QString>> ImApi::getMyRemarks()
{
    return ApiCall::neutral(myRemarks(), prefix("getMyRemarks"), QMap<qint64, QString>());
}

QCoro::Task<bool> ImApi::saveRemark(qint64 targetUserId, QString remark)
{
    return ApiCall::guard(prefix("saveRemark"), false, [targetUserId, remark]() -> QCoro::Task<bool> {
        Json payload = Json::object();
        payload["targetUserId"] = targetUserId;
        // QString::toStdString yields UTF-8, which is what the JSON payload carries.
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
        // The user id travels as a query parameter of a POST, on the /app/user path rather than
        // under /im.
        query.append(qMakePair(QString::fromUtf8("userId"), QString::number(userId)));
        const QString path = QString::fromUtf8("/app/user/unBlockUser");
        const Json answer = co_await ApiCall::postQuery(path, query);
        co_return ApiCall::isSuccess(answer);
    });
}

QCoro::Task<QList<ImGift>> ImApi::getGifts() { return ApiCall::neutral(gifts(), prefix("getGifts"), QList<ImGift>()); }

} // namespace qvl
