// The signed-in user's points balance as a plain map (no envelope test).
#pragma once

#include "shared/utils/json_reader.h"

#include <optional>

#include <QCoro/QCoroTask>

namespace qvl {

class PointsApi {
public:
    // The neutral form: none on any failure.
    static QCoro::Task<std::optional<Json>> getUserBalance();
    // The failing form, for the gift panel, which must tell a failed call from 0 points: a transport or
    // HTTP failure passes on as it is, an answer whose "code" is present and not the integer 200 as
    // ApiRefusal, an answer that is no object as MalformedAnswer. An answer without a code is read.
    static QCoro::Task<Json> requireUserBalance();
};

} // namespace qvl
