/*
 * Reads and writes the numbers of the saved window rectangle as text and clamps them to a usable
 * window. formatNumber and parseNumber mirror each other, including the NaN and Infinity
 * spellings. tryFrom parses the four texts, rejects a finite size larger than the given desktop,
 * and hands the rest to normalize. normalize replaces values that are not finite and raises the
 * size to at least 1024x680.
 */
#include "window_bounds.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace qvl {

QString WindowBounds::formatNumber(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buf[64];
    // Without a format, to_chars gives the shortest text that reads back to the same double, and
    // 64 chars hold any of them. For 1280 it gives "1280", to which ".0" is appended below.
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    QString text = QString::fromLatin1(buf, int(res.ptr - buf));
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

std::optional<double> WindowBounds::parseNumber(const QString &raw)
{
    const QString text = raw.trimmed();
    if (text == QLatin1String("NaN"))
        return std::numeric_limits<double>::quiet_NaN();
    if (text == QLatin1String("Infinity") || text == QLatin1String("+Infinity"))
        return std::numeric_limits<double>::infinity();
    if (text == QLatin1String("-Infinity"))
        return -std::numeric_limits<double>::infinity();
    if (text.isEmpty())
        return std::nullopt;
    const QByteArray latin = text.toLatin1();
    double value = 0;
    const char *begin = latin.constData();
    const char *end = begin + latin.size();
    // from_chars takes no leading plus, so a single one is skipped here unless another sign
    // follows it.
    if (*begin == '+' && begin + 1 != end && begin[1] != '-') // "+5" reads as 5, "+-5" as nothing
        ++begin;
    auto res = std::from_chars(begin, end, value);
    // Any trailing text makes the whole value unreadable: "12px" gives none, not 12.
    if (res.ec != std::errc() || res.ptr != end)
        return std::nullopt;
    return value;
}

std::optional<WindowBounds> WindowBounds::tryFrom(const std::optional<QString> &w, const std::optional<QString> &h,
                                                  const std::optional<QString> &x, const std::optional<QString> &y,
                                                  std::optional<qint64> maximized, std::optional<QSizeF> desktop)
{
    if (!w || !h || !x || !y)
        return std::nullopt;
    const auto pw = parseNumber(*w), ph = parseNumber(*h), px = parseNumber(*x), py = parseNumber(*y);
    if (!pw || !ph || !px || !py)
        return std::nullopt;
    // Width or height that is not finite skips the desktop check, since normalize replaces it
    // anyway.
    if (desktop && ((std::isfinite(*pw) && *pw > desktop->width()) || (std::isfinite(*ph) && *ph > desktop->height())))
        return std::nullopt;
    return normalize(*pw, *ph, *px, *py, maximized && *maximized == 1);
}

WindowBounds WindowBounds::normalize(double width, double height, double x, double y, bool maximized)
{
    WindowBounds b;
    // A NaN width becomes 1280. A width of 900 passes here and is raised to 1024 just below.
    b.width = std::isfinite(width) ? width : 1280;
    b.height = std::isfinite(height) ? height : 820;
    if (b.width < 1024)
        b.width = 1024;
    if (b.height < 680)
        b.height = 680;
    b.x = std::isfinite(x) ? x : 0;
    b.y = std::isfinite(y) ? y : 0;
    b.maximized = maximized;
    return b;
}

} // namespace qvl
