/*
 * Reads the points balance from the balance map. balanceFrom keeps only availablePoints and gives
 * the empty balance for no map or a non-object. _toInt turns whatever JSON value arrives into an
 * integer, falling back to 0 at every step that fails.
 */
#include "asset_display.h"

#include <cmath>

namespace qvl {

namespace {
std::optional<qint64> rounded(double d)
{
    // NaN and infinities give none, which callers turn into 0.
    if (!std::isfinite(d))
        return std::nullopt;
    // For example 2.5 becomes 3 and -2.5 becomes -3.
    return JsonValue::truncate(std::round(d)); // std::round takes halves away from zero
}
} // namespace

PointsBalance AssetDisplay::balanceFrom(const std::optional<Json> &map)
{
    // No map at all gives the same zero balance as a non-object one.
    return map ? balanceFrom(*map) : PointsBalance::missing();
}

PointsBalance AssetDisplay::balanceFrom(const Json &map)
{
    if (!map.is_object())
        return PointsBalance::missing();
    const JsonReader r(map);
    PointsBalance b;
    b.availablePoints = _toInt(r.get("availablePoints"));
    // "frozenPoints", "totalEarnedPoints" and "totalConsumedPoints" come along; nothing shows them.
    return b;
}

qint64 AssetDisplay::_toInt(const Json *v)
{
    if (!v)
        return 0;
    // An integer outside the range JsonValue::integer accepts falls back to 0.
    if (v->is_number_integer())
        return JsonValue::integer(*v).value_or(0);
    if (v->is_number_float())
        return rounded(v->get<double>()).value_or(0);
    QString text;
    try {
        // A value with no text form throws JsonError, which is read as 0.
        text = JsonValue::textForm(*v).trimmed();
    } catch (const JsonError &) {
        return 0;
    }
    // For example " 42 " trims to 42. "12.6" fails the decimal parse, then reads as the real 12.6
    // and rounds to 13, while "abc" gives 0.
    if (const auto n = JsonValue::parseDecimal(text))
        return *n;
    bool ok = false;
    const double d = text.toDouble(&ok);
    return ok ? rounded(d).value_or(0) : 0;
}

} // namespace qvl
