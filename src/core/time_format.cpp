/*
 * Formats a time as a Chinese label relative to now. It also reads the backend's date texts, and
 * falls back to the trimmed raw text when they do not parse.
 */
#include "time_format.h"

#include "shared/utils/clock.h"
#include "shared/utils/iso_time.h"

#include <QTimeZone>

namespace qvl {

QString TimeFormat::two(int value)
{
    // Only 0 to 9 gain a leading zero: 5 gives "05" and 12 stays "12".
    return value <= 9 && value >= 0 ? QStringLiteral("0") + QString::number(value) : QString::number(value);
}

QString TimeFormat::relative(const QDateTime &time, const QDateTime &nowIn)
{
    const QDateTime now = (nowIn.isValid() ? nowIn : Clock::current().nowLocal()).toLocalTime();
    const QDateTime t = time.toLocalTime();
    // Both times are in local time, so dates compare by the local calendar. A time later than now
    // gives a negative d and reads as just now.
    const qint64 d = t.msecsTo(now);
    if (d < 60 * 1000)
        return QStringLiteral("刚刚");
    if (d < 60LL * 60 * 1000)
        return QString::number(d / (60 * 1000)) + QStringLiteral(" 分钟前");
    // Minutes and hours are rounded down, so 90 minutes gives 1 hour.
    if (d < 24LL * 60 * 60 * 1000)
        return QString::number(d / (60LL * 60 * 1000)) + QStringLiteral(" 小时前");
    // Past 24 hours, labels count calendar dates rather than 24-hour spans.
    const qint64 days = t.date().daysTo(now.date());
    // On the night the clocks go back a day has 25 hours: 24 h or more can still lie within one date.
    if (days < 1)
        return QString::number(d / (60LL * 60 * 1000)) + QStringLiteral(" 小时前");
    if (days == 1)
        return QStringLiteral("昨天");
    if (days < 7)
        return QString::number(days) + QStringLiteral(" 天前");
    if (t.date().year() == now.date().year())
        return two(t.date().month()) + QLatin1Char('-') + two(t.date().day());
    return QString::number(t.date().year()) + QLatin1Char('-') + two(t.date().month()) + QLatin1Char('-') +
           two(t.date().day());
}

std::optional<TimeFormat::Parsed> TimeFormat::parseIso(const QString &text) { return IsoTime::parseParts(text); }

std::optional<QDateTime> TimeFormat::parseFlexible(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Every '/' becomes '-', so dates written with slashes go through the one ISO reader.
    t.replace(QLatin1Char('/'), QLatin1Char('-'));
    const auto p = parseIso(t);
    if (!p)
        return std::nullopt;
    return p->dateTime;
}

QString TimeFormat::relativeOrRaw(const QString &text, const QDateTime &now)
{
    const auto t = parseFlexible(text);
    return t ? relative(*t, now) : text.trimmed();
}

} // namespace qvl
