#include "address_api.h"

#include "api_call.h"

namespace qvl {

QCoro::Task<std::optional<AddressListResponse>> AddressApi::getList()
{
    using Result = std::optional<AddressListResponse>;
    return ApiCall::guard(QString::fromUtf8("[AddressApi] getList error: "), Result(), []() -> QCoro::Task<Result> {
        const QString path = QString::fromUtf8("/app/address/list");
        const Json body = co_await ApiCall::get(path);
        if (!ApiCall::isSuccess(body))
            co_return Result();
        co_return AddressListResponse::fromJson(body);
    });
}

} // namespace qvl
