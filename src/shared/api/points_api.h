// The signed-in user's points balance as a plain map (no envelope test).
#pragma once

#include "shared/utils/json_reader.h"

#include <optional>

#include <QCoro/QCoroTask>

namespace qvl {

class PointsApi {
public:
    static QCoro::Task<std::optional<Json>> getUserBalance();
};

} // namespace qvl
