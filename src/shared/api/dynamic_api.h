// Posts ("dynamics"): the feed lists, the user's own lists, a post's detail, publishing with image upload,
// deleting, liking, collecting, comments, topics and the global search. No call lets an error escape.
#pragma once

#include "shared/api/api_call.h"
#include "shared/models/dynamic_model.h"
#include "shared/models/search_models.h"

#include <QStringList>
#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

namespace qvl {

// A backend answer with a code other than 200, from a failing form: what() is its message, or
// "服务器错误（<n>）".
class DynamicApiError : public ApiRefusal {
public:
    explicit DynamicApiError(const Json &answer);
    // The answer's non-empty "msg"; empty when it gave none.
    QString message() const { return _message; }

private:
    QString _message;
};

class DynamicApi {
public:
    static constexpr int kPageSize = 10;

    // The failing form of the search (POST /app/dynamic/search), for the dialog that says why a search
    // failed: a transport failure or an HTTP error passes on as it is, a code other than 200 as
    // DynamicApiError, an answer that cannot be read as MalformedAnswer (the reader's detail logged).
    static QCoro::Task<SearchResultResponse> requireSearch(QString keyword, QString searchType);

    // ---- The lists, each described once. pageNum counts from 1.
    // GET /app/dynamic/list; type only when above 0.
    static ApiEndpoint<DynamicListResponse> dynamicList(int pageNum, int type);
    // GET /app/dynamic/myList; type always.
    static ApiEndpoint<DynamicListResponse> myDynamicList(int pageNum, int type);

    // The failing form of a list, for the pages that say why a list failed: a transport failure or an
    // HTTP error passes on as it is, a code other than 200 as DynamicApiError, an answer that cannot be
    // read as MalformedAnswer (the reader's detail logged behind "📋 [DynamicApi] " and the path).
    static QCoro::Task<DynamicListResponse> require(ApiEndpoint<DynamicListResponse> endpoint);
    // What a page shows for a failure of require(): a refusal's message, else "加载失败（<code>）"; any
    // other failure (a refusal without an integer code among them) as head followed by why.
    static QString listFailureText(const std::exception &e, const QString &head);

    // The neutral forms: the answer read whatever its code; a failure gives code 500, msg "请求失败".
    static QCoro::Task<DynamicListResponse> getDynamicList(int pageNum, int type);
    static QCoro::Task<DynamicListResponse> getMyDynamicList(int pageNum, int type);
    static QCoro::Task<std::optional<DynamicItem>> getDynamicDetail(qint64 id);
    // Uploads the images one after another, then posts; the answer map as it came. When cancelled() turns
    // true, nothing more is uploaded and nothing is posted ({"code":499,"msg":"发布已取消"}).
    static QCoro::Task<Json> publishDynamic(QString content, int contentType, QStringList images, int anonymous,
                                            std::optional<qint64> topicId, QString topicName,
                                            std::function<bool()> cancelled = {});
    static QCoro::Task<Json> getTopicList(QString keyword);
    static QCoro::Task<bool> deleteDynamic(qint64 id);
    static QCoro::Task<bool> likeDynamic(qint64 id);
    static QCoro::Task<bool> cancelLikeDynamic(qint64 id);
    static QCoro::Task<bool> collectDynamic(qint64 id);
    static QCoro::Task<bool> uncollectDynamic(qint64 id);
    static QCoro::Task<DynamicCommentListResponse> getComments(qint64 dynamicId);
    static QCoro::Task<bool> addComment(QString content, qint64 dynamicId, std::optional<qint64> parentId,
                                        std::optional<qint64> rootId);
    static QCoro::Task<SearchResultResponse> search(QString keyword, QString searchType);

    // Shows the answer's non-empty "msg" as an error toast.
    static void _toastBackendMsg(const Json &answer);
};

} // namespace qvl
