// The user notices: a page of one category, marking one notice read, marking all (of a category) read.
#pragma once

#include "shared/api/api_call.h"
#include "shared/models/notice_models.h"

#include <optional>

#include <QCoro/QCoroTask>

namespace qvl {

// A backend answer with a code other than 200, from require(): what() is its message, or "服务器错误（<n>）".
class NoticeApiError : public ApiRefusal {
public:
    using ApiRefusal::ApiRefusal;
};

class NoticeApi {
public:
    // GET /app/announcement/noticeList, described once; pageNum counts from 1.
    static ApiEndpoint<UserNoticePage> noticeList(int pageNum, int pageSize, int type);

    // The failing form of a page, for the list that says why it failed: a transport failure or an HTTP
    // error passes on as it is, a code other than 200 as NoticeApiError, an answer that cannot be read
    // as MalformedAnswer (the reader's detail logged behind "[NoticeApi] " and the path).
    static QCoro::Task<UserNoticePage> require(ApiEndpoint<UserNoticePage> endpoint);

    // The neutral form. A failure gives none; networkFault, when given, says whether it was one of the
    // way to the server.
    static QCoro::Task<std::optional<UserNoticePage>> getNoticeList(int pageNum, int pageSize, int type,
                                                                    bool *networkFault = nullptr);
    static QCoro::Task<bool> readNotice(qint64 id);
    // Without a type no query is sent.
    static QCoro::Task<bool> readAllNotice(std::optional<int> type = std::nullopt);
};

} // namespace qvl
