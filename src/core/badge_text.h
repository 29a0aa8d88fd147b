// The text of a count badge, the same on the rail, the conversation tiles and the notice categories.
#pragma once

#include <QString>

namespace qvl {

class BadgeText {
public:
    // "" for no badge, the number for 1 to 99, "99+" above.
    static QString of(qint64 count);
};

} // namespace qvl
