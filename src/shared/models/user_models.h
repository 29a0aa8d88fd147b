// The envelope records of the account area: edits, the user's own info, sign-in and verification codes.
#pragma once

#include "shared/utils/json_reader.h"

#include <QString>
#include <optional>

namespace qvl {

// The answer of the nickname and gender edits ("data" is ignored).
struct BaseResponse {
    qint64 code = 500;
    std::optional<QString> msg;

    static BaseResponse fromJson(const Json &json);
    bool operator==(const BaseResponse &) const = default;
};

struct UserInfo {
    qint64 userId = 0;
    QString userName;
    QString avatar;

    static UserInfo fromJson(const Json &json);
    bool operator==(const UserInfo &) const = default;
};

struct UserInfoResponse {
    QString msg;
    qint64 code = 0;
    std::optional<UserInfo> data;

    static UserInfoResponse fromJson(const Json &json);
};

struct LoginData {
    QString token;

    static LoginData fromJson(const Json &json);
    Json toJson() const;
};

struct LoginResponse {
    QString msg;
    qint64 code = 0;
    LoginData data;

    static LoginResponse fromJson(const Json &json);
    QString validToken() const { return data.token; }
};

struct SendCodeResponse {
    std::optional<QString> msg;
    qint64 code = 500;
    bool rst = false; // the backend has sent the code

    static SendCodeResponse fromJson(const Json &json);
};

} // namespace qvl
