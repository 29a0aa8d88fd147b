#include "points_api.h"

#include "api_call.h"

namespace qvl {

QCoro::Task<std::optional<Json>> PointsApi::getUserBalance()
{
    using Result = std::optional<Json>;
    return ApiCall::guard(QString::fromUtf8("[PointsApi] getUserBalance error: "), Result(), []() -> QCoro::Task<Result> {
        const QString path = QString::fromUtf8("/app/user/getUserBalance");
        const Json body = co_await ApiCall::get(path);
        if (!body.is_object())
            co_return Result();
        const JsonReader r(body);
        if (const Json *data = r.objectOpt("data"))
            co_return Result(*data);
        Json balance = Json::object();
        for (const char *key : {"availablePoints", "frozenPoints", "totalEarnedPoints", "totalConsumedPoints"}) {
            const auto it = body.find(key);
            balance[key] = it == body.end() ? Json() : *it;
        }
        co_return Result(balance);
    });
}

} // namespace qvl
