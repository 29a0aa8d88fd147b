// Reading date texts of any form: parseIso and parseFlexible give a valid time or none, never a crash or
// a hang; a time read back from its own UTC form is the same instant; labels are made for every result.
#include "core/time_format.h"

#include <cstdint>
#include <cstdlib>

using namespace qvl;

namespace {
void check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "time_parse_fuzz: %s\n", what);
        abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 1024)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    static const QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::LocalTime);

    if (const auto p = TimeFormat::parseIso(text)) {
        check(p->dateTime.isValid(), "parseIso gave an invalid time");
        check(p->microsecond >= 0 && p->microsecond <= 999999, "microseconds out of range");
        check(p->dateTime.time().msec() == p->microsecond / 1000, "milliseconds and microseconds differ");
        check(p->hasZone == (p->dateTime.timeSpec() == Qt::UTC), "zone flag and time spec differ");
        const QDateTime utc = p->dateTime.toUTC();
        if (utc.date().year() >= 1 && utc.date().year() <= 9999) {
            const auto back = TimeFormat::parseIso(utc.toString(Qt::ISODateWithMs));
            check(back && back->dateTime.toMSecsSinceEpoch() == utc.toMSecsSinceEpoch(),
                  "the UTC form does not read back");
        }
        check(!TimeFormat::relative(p->dateTime, now).isEmpty(), "empty label");
    }

    const auto flexible = TimeFormat::parseFlexible(text);
    check(!flexible || flexible->isValid(), "parseFlexible gave an invalid time");
    if (text.trimmed().isEmpty())
        check(!flexible, "a blank text was read");
    const QString label = TimeFormat::relativeOrRaw(text, now);
    check(flexible || label == text.trimmed(), "an unreadable text did not come back trimmed");
    check(!flexible || !label.isEmpty(), "empty label");
    return 0;
}
