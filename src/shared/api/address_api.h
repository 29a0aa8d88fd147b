// The signed-in user's shipping addresses, for the mall's order form.
#pragma once

#include "shared/models/address_model.h"

#include <optional>

#include <QCoro/QCoroTask>

namespace qvl {

class AddressApi {
public:
    // A failure gives none; networkFault, when given, says whether it was one of the way to the server.
    static QCoro::Task<std::optional<AddressListResponse>> getList(bool *networkFault = nullptr);
};

} // namespace qvl
