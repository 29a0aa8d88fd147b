// The user notices: a page of one category, marking one notice read, marking all (of a category) read.
#pragma once

#include "shared/models/notice_models.h"

#include <optional>

#include <QCoro/QCoroTask>

namespace qvl {

class NoticeApi {
public:
    // pageNum counts from 1. A failure gives none; networkFault, when given, says whether it was one of the
    // way to the server.
    static QCoro::Task<std::optional<UserNoticePage>> getNoticeList(int pageNum, int pageSize, int type,
                                                                    bool *networkFault = nullptr);
    static QCoro::Task<bool> readNotice(qint64 id);
    // Without a type no query is sent.
    static QCoro::Task<bool> readAllNotice(std::optional<int> type = std::nullopt);
};

} // namespace qvl
