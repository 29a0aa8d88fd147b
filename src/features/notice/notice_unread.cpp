#include "notice_unread.h"

namespace qvl {

std::optional<NoticeUnread> NoticeUnread::parse(const Json &data)
{
    if (!data.is_object())
        return std::nullopt;
    const JsonReader r(data);
    const auto tab = NoticeDisplay::tabOfNoticeCode(r.text("noticeCode"));
    if (!tab)
        return std::nullopt;
    std::optional<qint64> count = 0;
    if (const Json *v = r.get("count")) {
        if (v->is_number_integer())
            count = JsonValue::integer(*v);
        else if (v->is_number_float())
            count = JsonValue::truncate(v->get<double>());
        else
            count = std::nullopt;
    }
    if (!count)
        return std::nullopt;
    return NoticeUnread{*tab, *count < 0 ? 0 : *count};
}

std::optional<NoticeUnread> NoticeUnread::parse(const std::optional<Json> &data)
{
    return data ? parse(*data) : std::nullopt;
}

} // namespace qvl
