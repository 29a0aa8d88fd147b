/*
 * Counts below 1 give no badge, and counts of 100 or more read "99+".
 */
#include "badge_text.h"

namespace qvl {

QString BadgeText::of(qint64 count)
{
    if (count < 1)
        return QString();
    if (count > 99)
        return QStringLiteral("99+");
    return QString::number(count);
}

} // namespace qvl
