// The points balance that the gift panel shows and checks, read from the balance answer.
#pragma once

#include "shared/utils/json_reader.h"

#include <optional>

namespace qvl {

struct PointsBalance {
    qint64 availablePoints = 0;
    // Stands for a missing answer.
    static PointsBalance missing() { return {}; }
    bool operator==(const PointsBalance &) const = default;
};

class AssetDisplay {
public:
    // The balance of the answer's map; 0 points without one.
    static PointsBalance balanceFrom(const std::optional<Json> &map);
    static PointsBalance balanceFrom(const Json &map);

    // An integer; a real rounded half away from zero (0 when not finite); any other value's text form read
    // as a decimal integer, else as a real rounded the same way, else 0.
    static qint64 _toInt(const Json *value);
};

} // namespace qvl
