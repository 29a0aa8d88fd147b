#include "time_format.h"

#include "shared/utils/clock.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace qvl {

QString TimeFormat::two(int value)
{
    return value <= 9 && value >= 0 ? QStringLiteral("0") + QString::number(value) : QString::number(value);
}

QString TimeFormat::relative(const QDateTime &time, const QDateTime &nowIn)
{
    const QDateTime now = (nowIn.isValid() ? nowIn : Clock::current().nowLocal()).toLocalTime();
    const QDateTime t = time.toLocalTime();
    const qint64 d = t.msecsTo(now);
    if (d < 60 * 1000)
        return QStringLiteral("刚刚");
    if (d < 60LL * 60 * 1000)
        return QString::number(d / (60 * 1000)) + QStringLiteral(" 分钟前");
    if (d < 24LL * 60 * 60 * 1000)
        return QString::number(d / (60LL * 60 * 1000)) + QStringLiteral(" 小时前");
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

std::optional<TimeFormat::Parsed> TimeFormat::parseIso(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(
        "^([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"
        "(?:[T ](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
        "( ?[zZ]| ?([-+])(\\d\\d)(?::?(\\d\\d))?)?)?$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int year = m.captured(1).toInt();
    const int month = m.captured(2).toInt();
    const int day = m.captured(3).toInt();
    const int hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    int micro = 0;
    if (!m.captured(7).isEmpty()) {
        const QString frac = (m.captured(7) + QStringLiteral("000000")).left(6);
        micro = frac.toInt();
    }
    const QDate date(year, month, day);
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const QTime time(hour, minute, second, micro / 1000);
    Parsed p;
    p.microsecond = micro;
    if (!m.captured(8).isEmpty()) {
        p.hasZone = true;
        int offset = 0;
        if (!m.captured(9).isEmpty()) {
            const int oh = m.captured(10).toInt();
            const int om = m.captured(11).isEmpty() ? 0 : m.captured(11).toInt();
            if (oh > 23 || om > 59)
                return std::nullopt;
            offset = (oh * 60 + om) * 60 * (m.captured(9) == QLatin1String("-") ? -1 : 1);
        }
        p.dateTime = QDateTime(date, time, Qt::UTC).addSecs(-offset);
    } else {
        p.dateTime = QDateTime(date, time);
    }
    if (!p.dateTime.isValid())
        return std::nullopt;
    return p;
}

std::optional<QDateTime> TimeFormat::parseFlexible(const QString &text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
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
