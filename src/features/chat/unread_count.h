// The unread total carried by a realtime unread-count event.
#pragma once

#include "shared/utils/json_reader.h"

#include <optional>

namespace qvl {

class UnreadCount {
public:
    // A number found in the value (an integer, a real truncated, a numeric text, or a map searched under
    // "data", "count", "unreadCount" and "total" in that order, recursively); negative reads as 0; none
    // when nothing numeric is found.
    static std::optional<qint64> parse(const Json &value);
    static std::optional<qint64> parse(const std::optional<Json> &value);

private:
    static std::optional<qint64> _extract(const Json &value, int depth);
};

} // namespace qvl
