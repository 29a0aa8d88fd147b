// The unread count that a NOTICE_UNREAD push sets for one category.
#pragma once

#include "features/notice/notice_display.h"
#include "shared/utils/json_reader.h"

#include <optional>

namespace qvl {

struct NoticeUnread {
    NoticeTab tab = NoticeTab::follow;
    qint64 count = 0; // 0 or more
    bool operator==(const NoticeUnread &) const = default;

    // The category of "noticeCode" (its text form) and "count": an integer, a real truncated toward zero,
    // missing as 0, a negative value as 0. None without a data map, for a code that names no category, or
    // for a count of another kind (a text, a flag) or beyond 64 bits.
    static std::optional<NoticeUnread> parse(const Json &data);
    static std::optional<NoticeUnread> parse(const std::optional<Json> &data);
};

} // namespace qvl
