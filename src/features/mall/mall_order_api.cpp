/*
 * Wraps three points-mall endpoints around the shared RequestService. Each call builds its path,
 * query and optional JSON body, awaits the request and hands back the answer after objectOrEmpty.
 * Exceptions from the request reach the caller unchanged.
 */
#include "mall_order_api.h"

#include "shared/services/request_service.h"

namespace qvl {

namespace {
// Arrays, strings and null become {}, so callers can read fields without type checks.
Json objectOrEmpty(Json body) { return body.is_object() ? std::move(body) : Json::object(); }
} // namespace

QCoro::Task<Json> MallOrderApi::createOrder(Json body)
{
    // The request service's log masks the receiver's phone and street address of the body.
    const QString path = QStringLiteral("/app/points/createOrder");
    const Query query{qMakePair(QStringLiteral("channel"), QStringLiteral("wechat"))};
    const std::optional<Json> payload = std::move(body);
    Json answer = co_await RequestService::instance().post(path, payload, query);
    co_return objectOrEmpty(std::move(answer));
}

QCoro::Task<Json> MallOrderApi::getOrderList()
{
    const QString path = QStringLiteral("/app/points/list");
    const Query query{qMakePair(QStringLiteral("pageNum"), QStringLiteral("1")),
                      qMakePair(QStringLiteral("pageSize"), QStringLiteral("20")),
                      qMakePair(QStringLiteral("type"), QStringLiteral("order"))};
    Json body = co_await RequestService::instance().get(path, query);
    co_return objectOrEmpty(std::move(body));
}

QCoro::Task<Json> MallOrderApi::cancelOrder(qint64 orderId)
{
    const QString path = QStringLiteral("/app/points/cancelOrder");
    // The order id goes in the JSON body, not in the query.
    const std::optional<Json> payload = Json::object({{"orderId", orderId}});
    Json body = co_await RequestService::instance().post(path, payload);
    co_return objectOrEmpty(std::move(body));
}

} // namespace qvl
