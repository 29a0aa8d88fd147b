/*
 * Parses the answer envelopes of the account area, mostly with the strict readers. BaseResponse
 * and SendCodeResponse default a missing code to 500; the others default it to 0.
 */
#include "user_models.h"

namespace qvl {

BaseResponse BaseResponse::fromJson(const Json &json)
{
    const JsonReader r(json);
    BaseResponse b;
    b.code = r.strictInt("code", 500);
    b.msg = r.strictTextOpt("msg");
    return b;
}

UserInfo UserInfo::fromJson(const Json &json)
{
    const JsonReader r(json);
    UserInfo u;
    u.userId = r.strictInt("userId", 0);
    u.userName = r.strictText("userName");
    u.avatar = r.strictText("avatar");
    (void)r.strictTextOpt("imToken"); // checked, not kept
    return u;
}

UserInfoResponse UserInfoResponse::fromJson(const Json &json)
{
    const JsonReader r(json);
    UserInfoResponse u;
    u.msg = r.strictText("msg");
    u.code = r.strictInt("code", 0);
    // u.data is filled only when strictObject returns an object; otherwise it stays empty.
    if (const Json *data = r.strictObject("data"))
        u.data = UserInfo::fromJson(*data);
    return u;
}

LoginData LoginData::fromJson(const Json &json)
{
    const JsonReader r(json);
    LoginData d;
    // Unlike the envelopes around it, LoginData reads its token with the lenient text reader.
    d.token = r.text("token");
    return d;
}

Json LoginData::toJson() const
{
    Json j = Json::object();
    j["token"] = token.toStdString();
    return j;
}

LoginResponse LoginResponse::fromJson(const Json &json)
{
    const JsonReader r(json);
    LoginResponse l;
    l.msg = r.strictText("msg");
    l.code = r.strictInt("code", 0);
    // When data is absent, l.data keeps an empty token, so validToken() returns empty text.
    if (const Json *data = r.strictObject("data"))
        l.data = LoginData::fromJson(*data);
    return l;
}

SendCodeResponse SendCodeResponse::fromJson(const Json &json)
{
    const JsonReader r(json);
    SendCodeResponse s;
    s.msg = r.strictTextOpt("msg");
    s.code = r.strictInt("code", 500);
    if (const Json *data = r.strictObject("data"))
        s.rst = JsonReader(*data).strictFlag("rst", false);
    return s;
}

} // namespace qvl
