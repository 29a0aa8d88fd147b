/*
 * Implements NoticeApi. noticeList describes the page request once, and require turns that
 * description into a failing call through ApiCall::failing with NoticeApiError. getNoticeList runs
 * the same endpoint by hand, so it can report whether a failure came from the network. The two
 * read marks go through ApiCall::guard with false as the fallback.
 */
#include "notice_api.h"

#include "api_call.h"

namespace qvl {

ApiEndpoint<UserNoticePage> NoticeApi::noticeList(int pageNum, int pageSize, int type)
{
    Query query;
    query.append(qMakePair(QString::fromUtf8("pageNum"), QString::number(pageNum)));
    query.append(qMakePair(QString::fromUtf8("pageSize"), QString::number(pageSize)));
    query.append(qMakePair(QString::fromUtf8("type"), QString::number(type)));
    return {QString::fromUtf8("/app/announcement/noticeList"), query, &UserNoticePage::fromJson};
}

QCoro::Task<UserNoticePage> NoticeApi::require(ApiEndpoint<UserNoticePage> endpoint)
{
    return ApiCall::failing<NoticeApiError>(std::move(endpoint), QStringLiteral("[NoticeApi] "));
}

QCoro::Task<std::optional<UserNoticePage>> NoticeApi::getNoticeList(int pageNum, int pageSize, int type, bool *networkFault)
{
    using Result = std::optional<UserNoticePage>;
    // The endpoint is built once, and its path, query and reader are reused below.
    const ApiEndpoint<UserNoticePage> endpoint = noticeList(pageNum, pageSize, type);
    QString error;
    try {
        const Json body = co_await ApiCall::get(endpoint.path, endpoint.query);
        // A non-success code gives none without logging and without touching networkFault.
        if (!ApiCall::isSuccess(body))
            co_return Result();
        co_return endpoint.read(body);
    } catch (const std::exception &e) {
        error = ApiCall::errorText(e);
        // networkFault is written only when an exception is caught. Otherwise it keeps whatever
        // the caller put there, so callers must initialise it.
        if (networkFault)
            *networkFault = isNetworkFault(e);
    }
    Log::line(QString::fromUtf8("[NoticeApi] getNoticeList error: ") + error);
    co_return Result();
}

QCoro::Task<bool> NoticeApi::readNotice(qint64 id)
{
    return ApiCall::guard(QString::fromUtf8("[NoticeApi] readNotice error: "), false, [id]() -> QCoro::Task<bool> {
        const QString path = QString::fromUtf8("/app/announcement/readNotice");
        Query query;
        query.append(qMakePair(QString::fromUtf8("id"), QString::number(id)));
        // Marking a notice read is a GET with the id as a query parameter.
        const Json body = co_await ApiCall::get(path, query);
        co_return ApiCall::isSuccess(body);
    });
}

QCoro::Task<bool> NoticeApi::readAllNotice(std::optional<int> type)
{
    return ApiCall::guard(QString::fromUtf8("[NoticeApi] readAllNotice error: "), false, [type]() -> QCoro::Task<bool> {
        const QString path = QString::fromUtf8("/app/announcement/readAllNotice");
        Query query;
        // Without a type, the query is left empty.
        if (type)
            query.append(qMakePair(QString::fromUtf8("type"), QString::number(*type)));
        const Json body = co_await ApiCall::get(path, query);
        co_return ApiCall::isSuccess(body);
    });
}

} // namespace qvl
