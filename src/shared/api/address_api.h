// The signed-in user's shipping addresses, for the mall's order form.
#pragma once

#include "shared/models/address_model.h"

#include <optional>

#include <QCoro/QCoroTask>

namespace qvl {

class AddressApi {
public:
    static QCoro::Task<std::optional<AddressListResponse>> getList();
};

} // namespace qvl
