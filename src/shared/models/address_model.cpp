/*
 * Converts shipping addresses to and from JSON with the strict readers. Text, id and date fields
 * stay optional so that an absent key can be told apart from an empty one. The three flags default
 * to 0. toJson writes every key back, and the list answer keeps only its data array.
 */
#include "address_model.h"

#include "shared/utils/json_writer.h"

namespace qvl {

AddressModel AddressModel::fromJson(const Json &json)
{
    const JsonReader r(json);
    AddressModel a;
    a.id = r.strictIntOpt("id");
    a.name = r.strictTextOpt("name");
    a.phone = r.strictTextOpt("phone");
    a.province = r.strictTextOpt("province");
    a.city = r.strictTextOpt("city");
    a.district = r.strictTextOpt("district");
    a.street = r.strictTextOpt("street");
    a.detailAddress = r.strictTextOpt("detailAddress");
    a.postalCode = r.strictTextOpt("postalCode");
    // Each flag defaults to 0 when the key is absent.
    a.isDefault = r.strictInt("isDefault", 0);
    a.isHome = r.strictInt("isHome", 0);
    a.isCompany = r.strictInt("isCompany", 0);
    a.tag = r.strictTextOpt("tag");
    a.createdAt = r.strictDate("createdAt");
    a.updatedAt = r.strictDate("updatedAt");
    return a;
}

Json AddressModel::toJson() const
{
    Json j = Json::object();
    // An absent id is written as null, so every key is present in the output.
    j["id"] = id ? Json(*id) : Json();
    j["name"] = optText(name);
    j["phone"] = optText(phone);
    j["province"] = optText(province);
    j["city"] = optText(city);
    j["district"] = optText(district);
    j["street"] = optText(street);
    j["detailAddress"] = optText(detailAddress);
    j["postalCode"] = optText(postalCode);
    j["isDefault"] = isDefault;
    j["isHome"] = isHome;
    j["isCompany"] = isCompany;
    j["tag"] = optText(tag);
    j["createdAt"] = optDate(createdAt);
    j["updatedAt"] = optDate(updatedAt);
    return j;
}

AddressListResponse AddressListResponse::fromJson(const Json &json)
{
    const JsonReader r(json);
    AddressListResponse a;
    // Each object in the data array becomes one address, in the order received.
    for (const Json *item : r.strictObjectArray("data"))
        a.data.append(AddressModel::fromJson(*item));
    (void)r.strictTextOpt("msg");
    (void)r.strictIntOpt("code");
    return a;
}

} // namespace qvl
