/*
 * Decides whether a captured conversation id is outdated.
 */
#include "conversation_race.h"

namespace qvl {

bool ConversationRace::isStale(const QString &currentId, const QString &startedId)
{
    return startedId.isEmpty() || startedId != currentId;
}

} // namespace qvl
