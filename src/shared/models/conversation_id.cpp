/*
 * Builds a one-to-one conversation id that is the same whichever user comes first.
 */
#include "conversation_id.h"

#include <algorithm>

namespace qvl {

QString ConversationId::single(qint64 a, qint64 b)
{
    if (a < 1 || b < 1)
        return QString();
    return QString::number(std::min(a, b)) + QLatin1Char('_') + QString::number(std::max(a, b));
}

} // namespace qvl
