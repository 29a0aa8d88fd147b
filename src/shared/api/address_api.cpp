/*
 * Fetches the address list. An answer that is not a success gives none without a log line. A
 * thrown failure is logged and also gives none.
 */
#include "address_api.h"

#include "api_call.h"

namespace qvl {

QCoro::Task<std::optional<AddressListResponse>> AddressApi::getList(bool *networkFault)
{
    using Result = std::optional<AddressListResponse>;
    const QString path = QString::fromUtf8("/app/address/list");
    QString error;
    try {
        const Json body = co_await ApiCall::get(path);
        if (!ApiCall::isSuccess(body))
            co_return Result();
        co_return AddressListResponse::fromJson(body);
    } catch (const std::exception &e) {
        error = ApiCall::errorText(e);
        // networkFault is written only when something is thrown; after a refusal it keeps whatever
        // value the caller gave it.
        if (networkFault)
            *networkFault = isNetworkFault(e);
    }
    Log::line(QString::fromUtf8("[AddressApi] getList error: ") + error);
    co_return Result();
}

} // namespace qvl
