/*
 * Turns the backend's paged answers for the conversation list and for one conversation's messages
 * into model lists, throwing ChatRequestError for a refusal or a malformed page instead of
 * returning an empty list. Each fetch builds a page and size query, awaits ApiCall::get and hands
 * the body to its reader. Both readers go through pagedList, which checks the success code before
 * looking for data.list, and any JsonError from parsing is rethrown as ChatRequestError so callers
 * catch a single type.
 */
#include "chat_requests.h"

#include "shared/api/api_call.h"
#include "shared/api/im_api.h"
#include "shared/api/url_builder.h"
#include "shared/models/session_user.h"

namespace qvl {

namespace {

// "code 500: busy" style text of an answer that is not a success.
QString refusal(const Json &body)
{
    // A body that is not an object has no code or msg to read, so it gets a fixed text.
    if (!body.is_object())
        return QString::fromUtf8("服务器返回了无法识别的内容");
    const JsonReader r(body);
    const auto code = ApiCall::code(body);
    // Example: code 500 with msg " busy " gives "code 500: busy"; an unreadable code gives "code
    // ?", and an empty or blank msg adds nothing.
    QString text = code ? QString::fromUtf8("code ") + QString::number(*code) : QString::fromUtf8("code ?");
    if (const Json *msg = r.get("msg"); msg && msg->is_string()) {
        const QString m = QString::fromStdString(msg->get<std::string>()).trimmed();
        if (!m.isEmpty())
            text += QString::fromUtf8(": ") + m;
    }
    return text;
}

// "data"."list" of a paged answer, checked; an absent list is an empty page.
const Json *pagedList(const Json &body)
{
    // Success is checked before data is read, so a refusal reports the server's code and message
    // rather than a missing data object.
    if (!ApiCall::isSuccess(body))
        throw ChatRequestError(refusal(body).toStdString());
    const Json *data = JsonReader(body).get("data");
    if (!data || !data->is_object())
        throw ChatRequestError("data is not an object");
    try {
        // The callers read a null result as an empty page; a JsonError raised here is rethrown
        // under the single error type.
        return JsonReader(*data).strictArray("list");
    } catch (const JsonError &e) {
        throw ChatRequestError(e.what());
    }
}

} // namespace

QList<ImConversation> ChatRequests::readConversations(const Json &body, qint64 selfId)
{
    QList<ImConversation> out;
    const Json *list = pagedList(body);
    try {
        // Entries that are not objects are skipped rather than failing the page.
        if (list)
            for (const auto &entry : *list)
                if (entry.is_object())
                    out.append(ImConversation::fromJson(entry, selfId));
        // pagedList has already required data to be an object. The paging fields are read only to
        // validate them: their values are discarded, but a wrongly typed one throws and fails the
        // whole page.
        const JsonReader data(*JsonReader(body).get("data"));
        for (const char *key : {"total", "page", "size"})
            (void)data.strictIntOpt(key);
        (void)data.strictFlagOpt("hasMore");
    } catch (const JsonError &e) {
        throw ChatRequestError(e.what());
    }
    return out;
}

QList<ImMessage> ChatRequests::readMessages(const Json &body)
{
    QList<ImMessage> out;
    const Json *list = pagedList(body);
    try {
        if (list)
            for (const auto &entry : *list)
                if (entry.is_object())
                    out.append(ImMessage::fromJson(entry));
    } catch (const JsonError &e) {
        throw ChatRequestError(e.what());
    }
    return out;
}

QCoro::Task<QList<ImConversation>> ChatRequests::conversationsPage()
{
    Query query;
    query.append(qMakePair(QString::fromUtf8("page"), QString::fromUtf8("0")));
    query.append(qMakePair(QString::fromUtf8("size"), QString::number(ImApi::kConversationPageSize)));
    const QString path = QString::fromUtf8("/im/conversations");
    const Json body = co_await ApiCall::get(path, query);
    // The signed-in user's id goes to each conversation's parsing.
    co_return readConversations(body, SessionUser::id());
}

QCoro::Task<QList<ImMessage>> ChatRequests::messagesPage(QString conversationId, int page)
{
    Query query;
    query.append(qMakePair(QString::fromUtf8("page"), QString::number(page)));
    query.append(qMakePair(QString::fromUtf8("size"), QString::number(ImApi::kMessagePageSize)));
    const QStringList segments{conversationId};
    // The conversation id becomes a path segment after /im/messages.
    const QString path = UrlBuilder::path(QString::fromUtf8("/im/messages"), segments);
    const Json body = co_await ApiCall::get(path, query);
    co_return readMessages(body);
}

} // namespace qvl
