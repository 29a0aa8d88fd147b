/*
 * Client for the post feed, its comments, its topics and the global search. The methods report
 * failure in different ways. The list calls return a response with code 500 and "请求失败". Publishing
 * and the topic list return a JSON map with code 500, or 499 when publishing is cancelled. The
 * guarded calls log through ApiCall::guard and give false or none. require and requireSearch pass
 * failures on as DynamicApiError or MalformedAnswer. Every log line starts with the text built by
 * prefix().
 */
#include "dynamic_api.h"

#include "api_call.h"
#include "shared/services/oss_upload_service.h"
#include "shared/services/toast.h"

namespace qvl {

namespace {

// For example, prefix("search") gives "📋 [DynamicApi] search 异常: ", and the error text follows it.
QString prefix(const char *op) { return QString::fromUtf8("📋 [DynamicApi] ") + QString::fromUtf8(op) + QString::fromUtf8(" 异常: "); }

DynamicListResponse listFailure()
{
    DynamicListResponse r;
    // A failure built on this side uses the same code and msg fields as a backend answer, so
    // callers read both the same way.
    r.code = 500;
    r.msg = QString::fromUtf8("请求失败");
    return r;
}

// Builds the code-500 envelope that publishDynamic and getTopicList return when they fail.
Json failureMap(const QString &msg)
{
    Json m = Json::object();
    m["code"] = 500;
    m["msg"] = msg.toStdString();
    return m;
}

Json cancelledMap()
{
    Json m = Json::object();
    // The code 499 lets a caller tell a cancelled publish from a failed one, which uses 500.
    m["code"] = 499;
    m["msg"] = "发布已取消";
    return m;
}

// type is added only when it is given; pageSize is always kPageSize.
Query listQuery(int pageNum, std::optional<int> type)
{
    Query query;
    query.append(qMakePair(QString::fromUtf8("pageNum"), QString::number(pageNum)));
    query.append(qMakePair(QString::fromUtf8("pageSize"), QString::number(DynamicApi::kPageSize)));
    if (type)
        query.append(qMakePair(QString::fromUtf8("type"), QString::number(*type)));
    return query;
}

QCoro::Task<DynamicListResponse> list(const char *op, ApiEndpoint<DynamicListResponse> endpoint)
{
    QString error;
    bool networkFault = false;
    try {
        const Json body = co_await ApiCall::get(endpoint.path, endpoint.query);
        // A non-object answer becomes the local failure with no log line. An object is handed to
        // the reader whatever its code, so a refusal reaches the caller as read.
        if (!body.is_object())
            co_return listFailure();
        // A reader failure that throws lands in the catch below and is logged.
        co_return endpoint.read(body);
    } catch (const std::exception &e) {
        error = ApiCall::errorText(e);
        networkFault = isNetworkFault(e);
    }
    Log::line(prefix(op) + error);
    DynamicListResponse failed = listFailure();
    failed.networkFault = networkFault; // the list loads again when the connection returns
    co_return failed;
}

// A GET that changes state: true on success, else the backend's message as a toast.
QCoro::Task<bool> toggle(const char *op, QString path, qint64 id)
{
    // path and id are captured by value because the body runs inside guard's coroutine after
    // toggle has already returned.
    return ApiCall::guard(prefix(op), false, [path, id]() -> QCoro::Task<bool> {
        Query query;
        query.append(qMakePair(QString::fromUtf8("dynamicId"), QString::number(id)));
        const Json body = co_await ApiCall::get(path, query);
        if (ApiCall::isSuccess(body))
            co_return true;
        // A refusal shows the backend's msg as a toast. A thrown failure is only logged by guard
        // and shows no toast.
        DynamicApi::_toastBackendMsg(body);
        co_return false;
    });
}

} // namespace

void DynamicApi::_toastBackendMsg(const Json &answer)
{
    // With no msg there is no toast. Any msg value goes through show(), so a non-string msg still
    // reaches the toast as text, and an empty result shows nothing.
    const Json *msg = JsonReader(answer).get("msg");
    if (!msg)
        return;
    const QString text = ApiCall::show(*msg);
    if (!text.isEmpty())
        Toast::error(text);
}

DynamicApiError::DynamicApiError(const Json &answer) : ApiRefusal(answer)
{
    // message holds only a trimmed string msg. A missing or non-string msg leaves it empty, and
    // listFailureText treats that as no message.
    if (const Json *msg = answer.is_object() ? JsonReader(answer).get("msg") : nullptr; msg && msg->is_string())
        _message = QString::fromStdString(msg->get<std::string>()).trimmed();
}

ApiEndpoint<DynamicListResponse> DynamicApi::dynamicList(int pageNum, int type)
{
    // A type of 0 or below sends no type filter. myDynamicList, by contrast, sends its type as
    // given.
    return {QStringLiteral("/app/dynamic/list"), listQuery(pageNum, type > 0 ? std::optional<int>(type) : std::nullopt),
            &DynamicListResponse::fromJson};
}

ApiEndpoint<DynamicListResponse> DynamicApi::myDynamicList(int pageNum, int type)
{
    return {QStringLiteral("/app/dynamic/myList"), listQuery(pageNum, type), &DynamicListResponse::fromJson};
}

QCoro::Task<DynamicListResponse> DynamicApi::require(ApiEndpoint<DynamicListResponse> endpoint)
{
    // If the reader refuses a record, the log line starts with this tag followed by the path.
    return ApiCall::failing<DynamicApiError>(std::move(endpoint), QStringLiteral("📋 [DynamicApi] "));
}

QString DynamicApi::listFailureText(const std::exception &e, const QString &head)
{
    // Only a DynamicApiError is worded from the answer: its message if it has one, else
    // "加载失败（<code>）". For example, code 500 with no msg gives "加载失败（500）". Every other failure,
    // and a refusal with neither a message nor a code, reads head followed by what().
    if (const auto *refusal = dynamic_cast<const DynamicApiError *>(&e)) {
        if (!refusal->message().isEmpty())
            return refusal->message();
        if (refusal->code())
            return QStringLiteral("加载失败（") + QString::number(*refusal->code()) + QStringLiteral("）");
    }
    return head + ApiCall::errorText(e);
}

QCoro::Task<DynamicListResponse> DynamicApi::getDynamicList(int pageNum, int type)
{
    // The list calls never throw: every failure comes back inside the response.
    return list("getDynamicList", dynamicList(pageNum, type));
}

QCoro::Task<DynamicListResponse> DynamicApi::getMyDynamicList(int pageNum, int type)
{
    return list("getMyDynamicList", myDynamicList(pageNum, type));
}

QCoro::Task<std::optional<DynamicItem>> DynamicApi::getDynamicDetail(qint64 id)
{
    using Result = std::optional<DynamicItem>;
    // A thrown failure is logged by guard and gives none. A refusal, or an answer without a "data"
    // object, gives none with no log line.
    return ApiCall::guard(prefix("getDynamicDetail"), Result(), [id]() -> QCoro::Task<Result> {
        const QString path = QString::fromUtf8("/app/dynamic/detail");
        Query query;
        query.append(qMakePair(QString::fromUtf8("id"), QString::number(id)));
        const Json body = co_await ApiCall::get(path, query);
        if (!ApiCall::isSuccess(body))
            co_return Result();
        const Json *data = JsonReader(body).objectOpt("data");
        if (!data)
            co_return Result();
        co_return DynamicItem::fromJson(*data);
    });
}

QCoro::Task<Json> DynamicApi::publishDynamic(QString content, int contentType, QStringList images, int anonymous,
                                             std::optional<qint64> topicId, QString topicName,
                                             std::function<bool()> cancelled)
{
    QString error;
    // A missing callback counts as never cancelled.
    const auto stopped = [&cancelled] { return cancelled && cancelled(); };
    try {
        // Every picture is checked before the first goes up: a post is never left with half its pictures
        // stored and no post.
        for (const QString &image : std::as_const(images))
            if (const QString refusal = OssUploadService::imageRefusal(image); !refusal.isEmpty())
                throw OssUploadError(refusal);
        QStringList urls;
        for (const QString &image : std::as_const(images)) {
            // Cancellation is checked before each upload and once more before the post is sent. A
            // cancel during an upload therefore takes effect only after that upload finishes, and
            // this method removes none of the pictures already uploaded.
            if (stopped())
                co_return cancelledMap();
            const QString url = co_await OssUploadService::uploadFile(image);
            urls.append(url);
        }
        if (stopped())
            co_return cancelledMap();
        Json payload = Json::object();
        payload["content"] = content.toStdString();
        // With no pictures, no contentUrl key is sent. Several pictures are joined with commas in
        // upload order, e.g. "u1,u2".
        if (!urls.isEmpty())
            payload["contentUrl"] = urls.join(QLatin1Char(',')).toStdString();
        payload["contentType"] = contentType;
        // A topic is sent only when it has an id, as a one-element array holding its id and name.
        if (topicId) {
            Json topic = Json::object();
            topic["id"] = *topicId;
            topic["name"] = topicName.toStdString();
            Json topics = Json::array();
            topics.push_back(std::move(topic));
            payload["topics"] = std::move(topics);
        }
        payload["anonymous"] = anonymous;
        payload["showLocation"] = 0;
        const QString path = QString::fromUtf8("/app/dynamic/add");
        Json body = co_await ApiCall::post(path, payload);
        if (!body.is_object())
            co_return failureMap(QString::fromUtf8("发布失败"));
        // An object answer is returned as it is, whether it is a success or a refusal, and the
        // caller reads its code and msg.
        co_return body;
    } catch (const std::exception &e) {
        error = ApiCall::errorText(e);
    }
    Log::line(prefix("publishDynamic") + error);
    // The map's msg carries the error text, e.g. "发布失败: " followed by an image refusal or an
    // upload error.
    co_return failureMap(QString::fromUtf8("发布失败: ") + error);
}

QCoro::Task<Json> DynamicApi::getTopicList(QString keyword)
{
    QString error;
    try {
        const QString path = QString::fromUtf8("/app/dynamic/topics");
        Query query;
        // The request always asks for the first page of 20; an empty keyword sends no searchKey.
        query.append(qMakePair(QString::fromUtf8("pageNum"), QString::fromUtf8("1")));
        query.append(qMakePair(QString::fromUtf8("pageSize"), QString::fromUtf8("20")));
        if (!keyword.isEmpty())
            query.append(qMakePair(QString::fromUtf8("searchKey"), keyword));
        Json body = co_await ApiCall::get(path, query);
        if (!body.is_object())
            co_return failureMap(QString::fromUtf8("获取话题列表失败"));
        // An object answer is returned whatever its code; only a thrown failure is logged.
        co_return body;
    } catch (const std::exception &e) {
        error = ApiCall::errorText(e);
    }
    Log::line(prefix("getTopicList") + error);
    co_return failureMap(QString::fromUtf8("获取话题列表失败: ") + error);
}

QCoro::Task<bool> DynamicApi::deleteDynamic(qint64 id)
{
    return ApiCall::guard(prefix("deleteDynamic"), false, [id]() -> QCoro::Task<bool> {
        const QString path = QString::fromUtf8("/app/dynamic/deleteDynamic");
        Query query;
        query.append(qMakePair(QString::fromUtf8("id"), QString::number(id)));
        // The delete sends DELETE with the id in the query. A non-success answer gives false with
        // no toast, unlike the toggles.
        const Json body = co_await ApiCall::del(path, query);
        co_return ApiCall::isSuccess(body);
    });
}

QCoro::Task<bool> DynamicApi::likeDynamic(qint64 id) { return toggle("likeDynamic", QStringLiteral("/app/dynamic/likeDynamic"), id); }
QCoro::Task<bool> DynamicApi::cancelLikeDynamic(qint64 id) { return toggle("cancelLikeDynamic", QStringLiteral("/app/dynamic/cancelLikeDynamic"), id); }
QCoro::Task<bool> DynamicApi::collectDynamic(qint64 id) { return toggle("collectDynamic", QStringLiteral("/app/dynamic/collectDynamic"), id); }
QCoro::Task<bool> DynamicApi::uncollectDynamic(qint64 id) { return toggle("uncollectDynamic", QStringLiteral("/app/dynamic/uncollectedDynamic"), id); }

QCoro::Task<DynamicCommentListResponse> DynamicApi::getComments(qint64 dynamicId)
{
    DynamicCommentListResponse answer;
    try {
        const QString path = QString::fromUtf8("/app/dynamic/commentList");
        Query query;
        query.append(qMakePair(QString::fromUtf8("dynamicId"), QString::number(dynamicId)));
        const Json body = co_await ApiCall::get(path, query);
        // The rows are read whatever the code says; only an answer that cannot be read is a failure.
        if (!body.is_object())
            answer.error = QString::fromUtf8("返回数据格式异常");
        else
            answer = DynamicCommentListResponse::fromJson(body);
    } catch (const JsonError &e) {
        // The reader's detail names the key: the log keeps it, the user reads the shape was wrong.
        answer = DynamicCommentListResponse();
        // The answer is reset so that no partly read rows survive. The user reads the fixed
        // malformed text, while the log keeps the reader's detail.
        answer.error = MalformedAnswer::text();
        Log::line(prefix("getComments") + answer.error + QStringLiteral(": ") + ApiCall::errorText(e));
    } catch (const std::exception &e) {
        // The answer is reset in the same way. networkFault records whether the fault happened on
        // the way to the server.
        answer = DynamicCommentListResponse();
        answer.error = ApiCall::errorText(e);
        answer.networkFault = isNetworkFault(e);
        Log::line(prefix("getComments") + answer.error);
    }
    co_return answer;
}

QCoro::Task<bool> DynamicApi::addComment(QString content, qint64 dynamicId, std::optional<qint64> parentId, std::optional<qint64> rootId)
{
    // parentId and rootId go into the payload only when they are given; a refusal shows the
    // backend's msg as a toast.
    return ApiCall::guard(prefix("addComment"), false, [content, dynamicId, parentId, rootId]() -> QCoro::Task<bool> {
        Json payload = Json::object();
        payload["dynamicId"] = dynamicId;
        payload["content"] = content.toStdString();
        if (parentId)
            payload["parentId"] = *parentId;
        if (rootId)
            payload["rootId"] = *rootId;
        const QString path = QString::fromUtf8("/app/dynamic/addComment");
        const Json body = co_await ApiCall::post(path, payload);
        if (ApiCall::isSuccess(body))
            co_return true;
        DynamicApi::_toastBackendMsg(body);
        co_return false;
    });
}

namespace {
// Both search forms use this one path, so they always reach the same endpoint.
const char *const kSearchPath = "/app/dynamic/search";

Json searchPayload(const QString &keyword, const QString &searchType)
{
    Json payload = Json::object();
    payload["searchType"] = searchType.toStdString();
    payload["searchContent"] = keyword.toStdString();
    return payload;
}
} // namespace

QCoro::Task<SearchResultResponse> DynamicApi::search(QString keyword, QString searchType)
{
    SearchResultResponse failure;
    failure.code = 500;
    failure.msg = QString::fromUtf8("搜索失败");
    // failure is captured as well. A non-object answer gives it with no log line, and a thrown
    // failure gives it after guard logs. An object answer is read whatever its code.
    return ApiCall::guard(prefix("search"), failure, [keyword, searchType, failure]() -> QCoro::Task<SearchResultResponse> {
        const Json body = co_await ApiCall::post(QString::fromUtf8(kSearchPath), searchPayload(keyword, searchType));
        if (!body.is_object())
            co_return failure;
        co_return SearchResultResponse::fromJson(body);
    });
}

QCoro::Task<SearchResultResponse> DynamicApi::requireSearch(QString keyword, QString searchType)
{
    const QString path = QString::fromUtf8(kSearchPath);
    // A refusal throws DynamicApiError, and transport failures pass on unchanged.
    const Json body = co_await ApiCall::post(path, searchPayload(keyword, searchType));
    if (!ApiCall::isSuccess(body))
        throw DynamicApiError(body);
    // body is captured by reference; readAnswer runs the lambda at once, while body is still
    // alive. A JsonError from the reader becomes MalformedAnswer, and the key stays in the log.
    co_return ApiCall::readAnswer(QStringLiteral("📋 [DynamicApi] ") + path + QLatin1Char(' '),
                                  [&] { return SearchResultResponse::fromJson(body); });
}

} // namespace qvl
