#include "unread_count.h"

namespace qvl {

namespace {
// Envelopes are refused by the connection service beyond this nesting; the search stops here too.
constexpr int kMaxDepth = 128;

std::optional<qint64> fromText(const QString &raw)
{
    const QString text = raw.trimmed();
    if (auto n = JsonValue::parseDecimal(text))
        return n;
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return JsonValue::truncate(d); // NaN, the infinities and values beyond 64 bits give none
}
} // namespace

std::optional<qint64> UnreadCount::parse(const Json &value)
{
    const auto n = _extract(value, 0);
    if (!n)
        return std::nullopt;
    return *n < 0 ? 0 : *n;
}

std::optional<qint64> UnreadCount::parse(const std::optional<Json> &value)
{
    return value ? parse(*value) : std::nullopt;
}

std::optional<qint64> UnreadCount::_extract(const Json &v, int depth)
{
    if (v.is_number_integer())
        return JsonValue::integer(v);
    if (v.is_number_float())
        return JsonValue::truncate(v.get<double>());
    if (v.is_string())
        return fromText(QString::fromStdString(v.get_ref<const std::string &>()));
    if (v.is_object() && depth < kMaxDepth) {
        for (const char *key : {"data", "count", "unreadCount", "total"}) {
            const auto it = v.find(key);
            if (it == v.end())
                continue;
            if (auto n = _extract(*it, depth + 1))
                return n;
        }
    }
    return std::nullopt;
}

} // namespace qvl
