// The signed-in user's shipping addresses, for the mall's order form.
#pragma once

#include "shared/utils/json_reader.h"

#include <QList>
#include <QString>
#include <optional>

namespace qvl {

// Optional members keep an absent key distinct from an empty value through a fromJson/toJson round
// trip.
struct AddressModel {
    std::optional<qint64> id;
    std::optional<QString> name; // the receiver
    std::optional<QString> phone;
    std::optional<QString> province;
    std::optional<QString> city;
    std::optional<QString> district;
    std::optional<QString> street;
    std::optional<QString> detailAddress;
    std::optional<QString> postalCode;
    // The flags are kept as integers, not booleans, so toJson writes back the same number it read.
    qint64 isDefault = 0;
    qint64 isHome = 0;
    qint64 isCompany = 0;
    std::optional<QString> tag;
    std::optional<IsoInstant> createdAt;
    std::optional<IsoInstant> updatedAt;

    static AddressModel fromJson(const Json &json);
    Json toJson() const;
    // Equality compares every member, the timestamps included.
    bool operator==(const AddressModel &) const = default;
};

struct AddressListResponse {
    // The answer's code and msg are not kept; only the addresses are.
    QList<AddressModel> data;
    static AddressListResponse fromJson(const Json &json);
};

} // namespace qvl
