#include "session_state.h"

namespace qvl {

SessionState &SessionState::instance()
{
    static SessionState *s = new SessionState; // lives for the process
    return *s;
}

} // namespace qvl
