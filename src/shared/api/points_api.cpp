#include "points_api.h"

#include "api_call.h"

namespace qvl {

namespace {

const QString kPath = QStringLiteral("/app/user/getUserBalance");

// The balance map of an object answer: its "data" object, else the four keys at the top level.
Json balanceOf(const Json &body)
{
    const JsonReader r(body);
    if (const Json *data = r.objectOpt("data"))
        return *data;
    Json balance = Json::object();
    for (const char *key : {"availablePoints", "frozenPoints", "totalEarnedPoints", "totalConsumedPoints"}) {
        const auto it = body.find(key);
        balance[key] = it == body.end() ? Json() : *it;
    }
    return balance;
}

} // namespace

QCoro::Task<std::optional<Json>> PointsApi::getUserBalance()
{
    using Result = std::optional<Json>;
    return ApiCall::guard(QString::fromUtf8("[PointsApi] getUserBalance error: "), Result(), []() -> QCoro::Task<Result> {
        const Json body = co_await ApiCall::get(kPath);
        if (!body.is_object())
            co_return Result();
        co_return Result(balanceOf(body));
    });
}

QCoro::Task<Json> PointsApi::requireUserBalance()
{
    const Json body = co_await ApiCall::get(kPath);
    if (!body.is_object())
        throw MalformedAnswer();
    // A refusal ({"code":500,"msg":"系统繁忙"}) holds no balance: it is not 0 points.
    if (JsonReader(body).has("code") && !ApiCall::isSuccess(body))
        throw ApiRefusal(body);
    co_return balanceOf(body);
}

} // namespace qvl
