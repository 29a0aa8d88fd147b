// The signed-in user's id as the records need it (one-to-one partners): the stored "user_id", 0 when none.
#pragma once

#include <QtGlobal>

namespace qvl {

class SessionUser {
public:
    static qint64 id();
};

} // namespace qvl
