/*
 * Parses and writes ISO-8601 instants as microseconds since the epoch. parse first tries a
 * hand-written reader of the canonical zone-less form and falls back to the regular-expression
 * reader parseParts. Local-time offsets come from two thread-local one-hour caches: one keyed by
 * naive local seconds for reading, one by UTC seconds for writing. Hours in which the offset
 * changes are never cached. writeLocal formats digit by digit when the hour's offset is known and
 * the year is 0..9999, and otherwise uses the QString writer writeParts.
 */
#include "iso_time.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace qvl {

std::optional<IsoParts> IsoTime::parseParts(const QString &text)
{
    // Capture groups: 1 the signed year, 2 the month, 3 the day, 4 to 6 the hour, minute and
    // second, 7 the fraction, 8 the whole zone, 9 the offset sign, 10 and 11 the offset hours and
    // minutes. Each later time part requires the earlier ones.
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
        // The fraction is padded or cut to six digits: ".5" gives 500000 µs, and ".1234567" gives
        // 123456.
        const QString frac = (m.captured(7) + QStringLiteral("000000")).left(6);
        micro = frac.toInt();
    }
    const QDate date(year, month, day);
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // QTime holds only milliseconds; the full microseconds are kept separately in p.microsecond.
    const QTime time(hour, minute, second, micro / 1000);
    IsoParts p;
    p.microsecond = micro;
    if (!m.captured(8).isEmpty()) {
        p.hasZone = true;
        int offset = 0;
        if (!m.captured(9).isEmpty()) {
            const int oh = m.captured(10).toInt();
            const int om = m.captured(11).isEmpty() ? 0 : m.captured(11).toInt();
            if (oh > 23 || om > 59)
                return std::nullopt;
            // An offset of "+02:00" gives 7200, and subtracting it turns 10:00+02:00 into 08:00
            // UTC.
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


namespace {

// Local-time offsets, remembered per hour: converting through QDateTime's local time costs microseconds,
// and the times of one page lie close together. Hours in which the offset changes are never remembered.
struct OffsetCache {
    qint64 hour = std::numeric_limits<qint64>::min();
    int offset = 0;
};

// The offset of local time for a wall-clock time given as seconds of a naive (zone-less) clock.
std::optional<int> offsetForLocal(qint64 naiveSecs)
{
    thread_local OffsetCache cache;
    // Floor division, so negative seconds round down: -1 gives hour -1, not 0.
    const qint64 hour = naiveSecs >= 0 ? naiveSecs / 3600 : (naiveSecs - 3599) / 3600;
    if (hour == cache.hour)
        return cache.offset;
    const QDateTime start = QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC).addSecs(hour * 3600);
    const QDateTime localStart(start.date(), start.time(), Qt::LocalTime);
    const QDateTime localEnd(start.date(), start.time().addSecs(3599), Qt::LocalTime);
    // An invalid local time, or an offset that differs between the hour's first and last second,
    // is not cached; the empty result sends the caller to its slower path.
    if (!localStart.isValid() || !localEnd.isValid() || localStart.offsetFromUtc() != localEnd.offsetFromUtc())
        return std::nullopt;
    cache.hour = hour;
    cache.offset = localStart.offsetFromUtc();
    return cache.offset;
}

// The offset of local time at an instant given in seconds since the epoch.
std::optional<int> offsetAtUtc(qint64 utcSecs)
{
    thread_local OffsetCache cache;
    const qint64 hour = utcSecs >= 0 ? utcSecs / 3600 : (utcSecs - 3599) / 3600;
    if (hour == cache.hour)
        return cache.offset;
    const int a = QDateTime::fromSecsSinceEpoch(hour * 3600, Qt::LocalTime).offsetFromUtc();
    const int b = QDateTime::fromSecsSinceEpoch(hour * 3600 + 3599, Qt::LocalTime).offsetFromUtc();
    if (a != b)
        return std::nullopt;
    cache.hour = hour;
    cache.offset = a;
    return a;
}

// One UTF-16 unit of a text, or a byte of a UTF-8 text (the canonical form is ASCII: no other byte fits).
inline char16_t unitAt(QStringView t, qsizetype i) { return t[i].unicode(); }
inline char16_t unitAt(std::string_view t, qsizetype i) { return char16_t(static_cast<unsigned char>(t[size_t(i)])); }

template <class Text> inline int digits(Text t, qsizetype at, int n)
{
    int v = 0;
    bool ok = true;
    for (int i = 0; i < n; ++i) {
        // Unsigned subtraction makes any unit below '0' wrap to a large value, so one comparison
        // rejects both sides; any bad digit makes the result -1.
        const unsigned d = unsigned(unitAt(t, at + i)) - u'0';
        ok = ok && d <= 9;
        v = v * 10 + int(d);
    }
    return ok ? v : -1;
}

// The form the writers produce: "yyyy-MM-ddTHH:mm:ss" with up to six fraction digits, no zone.
template <class Text> std::optional<qint64> parseCanonicalLocal(Text t)
{
    const qsizetype size = qsizetype(t.size());
    // Length 19 means no fraction, and 21 to 26 means a dot with one to six digits; length 20
    // would be a bare dot and is rejected.
    if (size < 19 || size > 26 || (size > 19 && (unitAt(t, 19) != u'.' || size == 20)))
        return std::nullopt;
    if (unitAt(t, 4) != u'-' || unitAt(t, 7) != u'-' || (unitAt(t, 10) != u'T' && unitAt(t, 10) != u' ') || unitAt(t, 13) != u':' ||
        unitAt(t, 16) != u':')
        return std::nullopt;
    const int y = digits(t, 0, 4), mo = digits(t, 5, 2), d = digits(t, 8, 2);
    const int h = digits(t, 11, 2), mi = digits(t, 14, 2), sec = digits(t, 17, 2);
    if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || sec < 0 || h > 23 || mi > 59 || sec > 59)
        return std::nullopt;
    int micro = 0;
    if (size > 20) {
        const int n = int(size - 20);
        const int f = digits(t, 20, n);
        if (f < 0)
            return std::nullopt;
        micro = f;
        // Scales the fraction to microseconds: ".5" is read as 5 with n = 1 and becomes 500000.
        for (int i = n; i < 6; ++i)
            micro *= 10;
    }
    const QDate date(y, mo, d);
    if (!date.isValid())
        return std::nullopt;
    // 2440588 is the Julian day of 1970-01-01, so this counts the naive seconds since the epoch as
    // if local time were UTC.
    const qint64 naive = (date.toJulianDay() - 2440588) * 86400 + h * 3600 + mi * 60 + sec;
    const auto offset = offsetForLocal(naive);
    if (!offset)
        return std::nullopt;
    // Subtracting the local offset gives UTC: naive 10:00 at an offset of +3600 is 09:00 UTC.
    return (naive - *offset) * 1000000 + micro;
}

} // namespace

std::optional<IsoInstant> IsoTime::parse(const QString &text)
{
    if (const auto fast = parseCanonicalLocal(QStringView(text)))
        return IsoInstant{*fast, false};
    const auto p = parseParts(text);
    if (!p)
        return std::nullopt;
    const qint64 ms = p->dateTime.toMSecsSinceEpoch();
    // The bound keeps ms * 1000 within qint64: 8.64e18 is below the maximum of about 9.22e18.
    if (ms > kMaxMs || ms < -kMaxMs)
        return std::nullopt;
    // The milliseconds are already in ms, so only the sub-millisecond remainder is added: 123456
    // µs adds 456.
    return IsoInstant{ms * 1000 + p->microsecond % 1000, p->hasZone};
}

std::optional<IsoInstant> IsoTime::parseUtf8(std::string_view text)
{
    if (const auto fast = parseCanonicalLocal(text))
        return IsoInstant{*fast, false};
    return parse(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

qint64 IsoTime::floorMs(qint64 us)
{
    qint64 ms = us / 1000;
    // Integer division truncates toward zero, so -1500 µs first gives -1; the negative remainder
    // then moves it down to -2.
    if (us % 1000 < 0)
        --ms;
    return ms;
}

namespace {
QString pad(int value, int width) { return QString::number(value).rightJustified(width, QLatin1Char('0')); }

QString writeParts(const QDateTime &dt, int microRemainder, bool utc)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString year;
    // Years outside 0..9999 are written with a sign and six digits, the extended form that
    // parseParts reads back.
    if (d.year() >= 0 && d.year() <= 9999)
        year = pad(d.year(), 4);
    else
        year = (d.year() < 0 ? QStringLiteral("-") : QStringLiteral("+")) + pad(std::abs(d.year()), 6);
    QString out = year + QLatin1Char('-') + pad(d.month(), 2) + QLatin1Char('-') + pad(d.day(), 2) + QLatin1Char('T') +
                  pad(t.hour(), 2) + QLatin1Char(':') + pad(t.minute(), 2) + QLatin1Char(':') + pad(t.second(), 2) +
                  QLatin1Char('.') + pad(t.msec(), 3);
    if (microRemainder != 0)
        out += pad(microRemainder, 3);
    if (utc)
        out += QLatin1Char('Z');
    return out;
}
} // namespace

namespace {
// Two or three digits at p.
inline char *put2(char *p, int v)
{
    p[0] = char('0' + v / 10);
    p[1] = char('0' + v % 10);
    return p + 2;
}
inline char *put3(char *p, int v)
{
    p[0] = char('0' + v / 100);
    return put2(p + 1, v % 100);
}
} // namespace

int IsoTime::writeLocal(qint64 us, char *buf)
{
    const qint64 ms = floorMs(us);
    const qint64 secs = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    if (const auto offset = offsetAtUtc(secs)) {
        const qint64 local = secs + *offset;
        const qint64 days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
        const QDate date = QDate::fromJulianDay(days + 2440588);
        int y = 0, mo = 0, d = 0;
        date.getDate(&y, &mo, &d);
        if (date.isValid() && y >= 0 && y <= 9999) {
            // Written here digit by digit: the cache writes one of these per message.
            const int inDay = int(local - days * 86400);
            // The year is written as two pairs: 2024 gives "20" and then "24".
            char *p = put2(put2(buf, y / 100), y % 100);
            *p++ = '-';
            p = put2(p, mo);
            *p++ = '-';
            p = put2(p, d);
            *p++ = 'T';
            p = put2(p, inDay / 3600);
            *p++ = ':';
            p = put2(p, inDay / 60 % 60);
            *p++ = ':';
            p = put2(p, inDay % 60);
            *p++ = '.';
            // Both ms and secs are rounded down, so this value is 0..999 even before the epoch.
            p = put3(p, int(ms - secs * 1000));
            if (const int micro = int(us - ms * 1000))
                p = put3(p, micro);
            return int(p - buf);
        }
    }
    // This is the fallback when the hour's offset changes or the year needs more than four digits.
    const QString text = writeParts(QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime), int(us - ms * 1000), false);
    // The cut keeps the text within buf; the longest form, a signed six-digit year with
    // microseconds, is 29 characters.
    const QByteArray latin1 = text.left(kLocalTextMax).toLatin1();
    std::memcpy(buf, latin1.constData(), size_t(latin1.size()));
    return int(latin1.size());
}

QString IsoTime::writeLocal(qint64 us)
{
    char buf[kLocalTextMax];
    return QString::fromLatin1(buf, writeLocal(us, buf));
}

QString IsoTime::writeUtc(qint64 us)
{
    const qint64 ms = floorMs(us);
    return writeParts(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC), int(us - ms * 1000), true);
}

} // namespace qvl
