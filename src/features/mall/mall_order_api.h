// The points mall's orders: create one (paid on the phone), read the first page of the user's orders,
// cancel one. Each call gives the decoded answer when it is an object and an empty object otherwise;
// transport failures reach the caller.
#pragma once

#include "shared/utils/json_reader.h"

#include <QCoro/QCoroTask>

namespace qvl {

class MallOrderApi {
public:
    // POST /app/points/createOrder?channel=wechat.
    static QCoro::Task<Json> createOrder(Json body);
    // GET /app/points/list, page 1 of 20 orders.
    static QCoro::Task<Json> getOrderList();
    static QCoro::Task<Json> cancelOrder(qint64 orderId);
};

} // namespace qvl
