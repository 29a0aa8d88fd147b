/*
 * Reads a chat contact from a JSON object and writes it back as one; toJson uses the key names
 * fromJson reads, so a written contact reads back with the same fields.
 */
#include "im_models.h"

#include "shared/utils/json_writer.h"

namespace qvl {

// ---- ImContact ----

ImContact ImContact::fromJson(const Json &json)
{
    const JsonReader r(json);
    ImContact c;
    c.userId = r.intOr("userId", 0);
    // "nickName" is read when present and "nickname" otherwise; toJson writes only "nickname", so
    // a written contact reads back through the second key.
    c.nickname = r.text(r.has("nickName") ? "nickName" : "nickname");
    c.avatar = r.text("avatar");
    c.slogan = r.textOpt("slogan");
    // A boolean is taken as it stands and an integer counts as online when above zero; a float,
    // string or null leaves isOnline at its default.
    if (const Json *o = r.get("isOnline")) {
        if (o->is_boolean())
            c.isOnline = o->get<bool>();
        else if (o->is_number_unsigned())
            c.isOnline = o->get<quint64>() > 0;
        else if (o->is_number_integer())
            c.isOnline = o->get<qint64>() > 0;
    }
    c.unreadCount = r.intOpt("unreadCount");
    c.userStatus = r.strictInt("userStatus", 0);
    c.equippedFrameId = r.text("equippedFrameId");
    c.equippedTitleId = r.text("equippedTitleId");
    return c;
}

Json ImContact::toJson() const
{
    Json j = Json::object();
    j["userId"] = userId;
    j["nickname"] = jsonText(nickname);
    j["avatar"] = jsonText(avatar);
    j["slogan"] = optText(slogan);
    j["isOnline"] = isOnline;
    j["unreadCount"] = optInt(unreadCount);
    j["userStatus"] = userStatus;
    j["equippedFrameId"] = jsonText(equippedFrameId);
    j["equippedTitleId"] = jsonText(equippedTitleId);
    return j;
}

} // namespace qvl
