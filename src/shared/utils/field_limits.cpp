/*
 * Checks the length of a field from a server answer against a limit and logs a refusal line when
 * it is over; a size equal to the limit still fits.
 */
#include "field_limits.h"

#include "shared/utils/log.h"

namespace qvl {

QString FieldLimits::refusalLine(QStringView area, QStringView field, qsizetype size, qsizetype limit)
{
    return QStringLiteral("⚠️ [%1] %2 过长（%3 字符，上限 %4），已拒绝")
        .arg(area.toString(), field.toString(), QString::number(size), QString::number(limit));
}

bool FieldLimits::fits(QStringView area, QStringView field, qsizetype size, qsizetype limit)
{
    if (size <= limit)
        return true;
    Log::line(refusalLine(area, field, size, limit));
    return false;
}

} // namespace qvl
