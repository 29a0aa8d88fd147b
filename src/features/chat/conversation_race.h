// Whether the result of a slow operation (a page, an upload, a history search) still belongs to the
// conversation that is open now.
#pragma once

#include <QString>

namespace qvl {

class ConversationRace {
public:
    // True (drop the result) when the captured id is empty or differs from the current one.
    static bool isStale(const QString &currentId, const QString &startedId);
};

} // namespace qvl
