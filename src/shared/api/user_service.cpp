/*
 * Implements the account calls on top of ApiCall and the local stores. Each call builds a path and
 * a query or payload, awaits ApiCall::get or post, and reads the answer. getUserInfo, login,
 * sendVerificationCode and logout call ApiCall directly. The other calls go through ApiCall::guard
 * with a fallback of false, none or a local 500 answer. A successful getUserInfo or login also
 * writes to StorageService, and getUserInfo syncs the chat cache owner and the remarks. logout
 * tears down the live connection and clears local auth and the chat cache even when the server
 * call fails.
 */
#include "user_service.h"

#include "api_call.h"
#include "im_api.h"
#include "shared/services/chat_local_cache.h"
#include "shared/services/netty_web_socket_service.h"
#include "shared/services/remark_service.h"
#include "shared/services/storage_service.h"
#include "shared/services/toast.h"
#include "shared/utils/device_info_util.h"
#include "shared/utils/field_limits.h"

namespace qvl {

namespace {

// A query holding exactly one key and value pair.
Query one(const char *key, const QString &value)
{
    Query q;
    q.append(qMakePair(QString::fromUtf8(key), value));
    return q;
}

// Throws a JsonError naming the actual JSON type, so that readAnswer sees a non-object answer as a
// read failure instead of parsing it.
Json requireObject(Json body)
{
    if (!body.is_object())
        throw JsonError(QString(), QStringLiteral("the answer is not a JSON object but %1").arg(JsonValue::typeName(body)));
    return body;
}

// Used only for logging: "unknown" when the answer is not an object, "null" when it has no code.
QString codeText(const Json &body)
{
    if (!body.is_object())
        return QStringLiteral("unknown");
    const Json *c = JsonReader(body).get("code");
    return c ? ApiCall::show(*c) : QStringLiteral("null");
}

// A local answer with code 500, used as the fallback result for detailed calls.
BaseResponse failed(const char *msg)
{
    BaseResponse b;
    b.code = 500;
    b.msg = QString::fromUtf8(msg);
    return b;
}

// True only when ApiCall::isSuccess accepts the answer; a thrown failure becomes false through the
// guard.
QCoro::Task<bool> flagCall(QString logPrefix, QString path, Json payload)
{
    return ApiCall::guard(logPrefix, false, [path, payload]() -> QCoro::Task<bool> {
        const Json body = co_await ApiCall::post(path, payload);
        co_return ApiCall::isSuccess(body);
    });
}

// The GET counterpart of flagCall, with the same true/false rule.
QCoro::Task<bool> getFlag(QString logPrefix, QString path, Query query)
{
    return ApiCall::guard(logPrefix, false, [path, query]() -> QCoro::Task<bool> {
        const Json body = co_await ApiCall::get(path, query);
        co_return ApiCall::isSuccess(body);
    });
}

// Gives callers a message either way: a thrown failure yields the network message, a non-object
// answer the format message, and anything else the server's own code and msg.
QCoro::Task<BaseResponse> detailed(const char *logPrefix, QString path, Json payload)
{
    return ApiCall::guard(QString::fromUtf8(logPrefix), failed("网络异常，请稍后重试"), [path, payload]() -> QCoro::Task<BaseResponse> {
        const Json body = co_await ApiCall::post(path, payload);
        if (!body.is_object())
            co_return failed("返回数据格式异常，请稍后重试");
        co_return BaseResponse::fromJson(body);
    });
}

} // namespace

QCoro::Task<UserInfoResponse> UserService::getUserInfo()
{
    const QString path = QString::fromUtf8("/app/user/getInfo");
    const Json body = co_await ApiCall::get(path);
    const UserInfoResponse response = ApiCall::readAnswer(QStringLiteral("[UserAPI] getUserInfo error: "),
                                                          [&] { return UserInfoResponse::fromJson(requireObject(body)); });
    // Only a code-200 answer with data updates local state; every other answer is returned
    // untouched.
    if (response.code == 200 && response.data) {
        StorageService &storage = StorageService::to();
        // The user id is stored before the chat cache owner is synced.
        co_await storage.saveUserId(response.data->userId);
        QString syncError;
        try {
            // A sync failure is logged and ignored, so the rest of the profile is still stored.
            co_await ChatLocalCache::to().syncOwner();
        } catch (const std::exception &) {
            syncError = QString::fromUtf8("failed");
        }
        if (!syncError.isEmpty())
            Log::line(QString::fromUtf8("[UserAPI] ChatLocalCache.syncOwner 失败（忽略）"));
        // An empty avatar or name leaves the stored value as it was, instead of clearing it.
        if (!response.data->avatar.isEmpty())
            co_await storage.saveUserAvatar(response.data->avatar);
        if (!response.data->userName.isEmpty())
            co_await storage.saveUserNickName(response.data->userName);
        QString remarkError;
        try {
            const auto remarks = co_await ImApi::getMyRemarks();
            // An empty remark list does not replace the remarks already held; a failed fetch is
            // logged and the user info is still returned.
            if (!remarks.isEmpty())
                RemarkService::to().setRemarks(remarks);
        } catch (const std::exception &e) {
            remarkError = ApiCall::errorText(e);
        }
        if (!remarkError.isEmpty())
            Log::line(QString::fromUtf8("[UserAPI] 拉取通用备注失败（忽略）: ") + remarkError);
    }
    co_return response;
}

QCoro::Task<std::optional<UserProfileInfo>> UserService::getUserProfile(QString userIdText)
{
    using Result = std::optional<UserProfileInfo>;
    return ApiCall::guard(QString::fromUtf8("[UserAPI] getUserProfile error: "), Result(), [userIdText]() -> QCoro::Task<Result> {
        const QString path = QString::fromUtf8("/app/user/getUserInfo");
        const Query query = one("userId", userIdText);
        const Json body = co_await ApiCall::get(path, query);
        // The full answer is logged on every call, before the success check.
        Log::line(QString::fromUtf8("[UserAPI] getUserProfile(") + userIdText + QString::fromUtf8(") response: ") + ApiCall::show(body));
        if (!ApiCall::isSuccess(body)) {
            Log::line(QString::fromUtf8("[UserAPI] getUserProfile failed: code=") + codeText(body));
            co_return Result();
        }
        const Json *data = JsonReader(body).get("data");
        // Missing or non-object data gives none, even on a successful code.
        if (!data || !data->is_object()) {
            Log::line(QString::fromUtf8("[UserAPI] getUserProfile(") + userIdText + QString::fromUtf8("): data 不是 Map，跳过"));
            co_return Result();
        }
        UserProfileInfo profile = UserProfileInfo::fromJson(*data);
        // Only for the exact id text "0" is a non-empty avatar also saved as the stored user
        // avatar.
        if (userIdText == QLatin1String("0") && !profile.avatar.isEmpty())
            co_await StorageService::to().saveUserAvatar(profile.avatar);
        co_return profile;
    });
}

QCoro::Task<LoginResponse> UserService::login(QString phone, QString code, QString inviteCode)
{
    Json payload = Json::object();
    payload["username"] = phone.trimmed().toStdString();
    payload["code"] = code.trimmed().toStdString();
    // The invite code is sent only when it is non-blank after trimming.
    if (!inviteCode.trimmed().isEmpty())
        payload["inviteCode"] = inviteCode.trimmed().toStdString();
    bool collected = false;
    try {
        const DeviceInfo device = co_await DeviceInfoUtil::collect();
        const Json fields = device.toJson();
        // Each device field is copied into the payload and overwrites any key of the same name
        // already set.
        for (auto it = fields.begin(); it != fields.end(); ++it)
            payload[it.key()] = it.value();
        collected = true;
    } catch (const std::exception &) {
    }
    // A failed device collection is logged, and the login still goes ahead without device fields.
    if (!collected)
        Log::line(QString::fromUtf8("[UserAPI] DeviceInfo 采集失败"));
    const QString path = QString::fromUtf8("/app/user/login");
    const Json body = co_await ApiCall::post(path, payload);
    LoginResponse response = ApiCall::readAnswer(QStringLiteral("[UserAPI] login error: "),
                                                 [&] { return LoginResponse::fromJson(requireObject(body)); });
    // A token the header and the store could not sensibly carry is none.
    if (!FieldLimits::fits(u"UserAPI", u"token", response.data.token.size(), FieldLimits::kToken))
        response.data.token.clear();
    // A success without a token is no session: nothing is stored for it.
    if (response.code == 200 && !response.validToken().isEmpty()) {
        // Both the token and the trimmed phone are stored, and only after a code-200 answer that
        // carries a token.
        co_await StorageService::to().saveToken(response.validToken());
        co_await StorageService::to().saveUserPhone(phone.trimmed());
    }
    co_return response;
}

QCoro::Task<SendCodeResponse> UserService::sendVerificationCode(QString phone)
{
    const QString path = QString::fromUtf8("/app/user/sendCode");
    // The phone is trimmed before being sent as the query value.
    const Query query = one("phone", phone.trimmed());
    const Json body = co_await ApiCall::get(path, query);
    co_return ApiCall::readAnswer(QStringLiteral("[UserAPI] sendCode error: "), [&] { return SendCodeResponse::fromJson(requireObject(body)); });
}

QCoro::Task<void> UserService::logout()
{
    try {
        // The live connection is dropped first, and a failure there does not stop the logout.
        NettyWebSocketService::to().disconnect();
    } catch (const std::exception &e) {
        Log::line(QString::fromUtf8("🚪 [UserApi] 断开实时连接失败（忽略）: ") + ApiCall::errorText(e));
    }
    QString requestError;
    try {
        const QString path = QString::fromUtf8("/app/user/logout");
        (void)co_await ApiCall::post(path);
    } catch (const std::exception &e) {
        // A failed logout request is only logged; local sign-out continues.
        requestError = ApiCall::errorText(e);
    }
    if (!requestError.isEmpty())
        Log::line(QString::fromUtf8("🚪 [UserApi] 退出登录请求失败（本地已清除）: ") + requestError);
    // Auth is cleared whatever the server answered, and only then is the chat cache emptied, whose
    // failure is logged and ignored.
    co_await StorageService::to().clearAuth();
    QString clearError;
    try {
        co_await ChatLocalCache::to().clearAll();
    } catch (const std::exception &e) {
        clearError = ApiCall::errorText(e);
    }
    if (!clearError.isEmpty())
        Log::line(QString::fromUtf8("🚪 [UserApi] 清除本地聊天缓存失败（忽略）: ") + clearError);
}

QCoro::Task<std::optional<QString>> UserService::uploadFile(QString filePath)
{
    using Result = std::optional<QString>;
    return ApiCall::guard(QString::fromUtf8("[UserAPI] uploadFile error: "), Result(), [filePath]() -> QCoro::Task<Result> {
        // The upload goes through RequestService directly rather than ApiCall::post.
        const Json body = co_await RequestService::instance().uploadFile(filePath);
        if (!ApiCall::isSuccess(body))
            co_return Result();
        const Json *data = JsonReader(body).get("data");
        if (!data)
            co_return Result();
        // A data object's fileUrl is preferred; any other data, such as a bare URL string, is
        // returned in its text form.
        if (data->is_object())
            if (const Json *url = JsonReader(*data).get("fileUrl"))
                co_return JsonValue::textForm(*url);
        co_return JsonValue::textForm(*data);
    });
}

QCoro::Task<bool> UserService::checkIfFollowsMe(qint64 targetUserId)
{
    return ApiCall::guard(QString::fromUtf8("[UserAPI] checkIfFollowsMe error: "), false, [targetUserId]() -> QCoro::Task<bool> {
        const QString path = QString::fromUtf8("/app/user/checkFollow");
        const Query query = one("targetUserId", QString::number(targetUserId));
        const Json body = co_await ApiCall::get(path, query);
        if (!ApiCall::isSuccess(body))
            co_return false;
        const Json *data = JsonReader(body).get("data");
        if (!data)
            co_return false;
        // True is accepted as a boolean, the integer 1 or the strings "true" and "1"; for example
        // 2, "yes" or null all give false.
        if (data->is_boolean())
            co_return data->get<bool>();
        if (data->is_number_integer())
            co_return JsonValue::integer(*data) == 1;
        if (data->is_string()) {
            const std::string &s = data->get_ref<const std::string &>();
            co_return s == "true" || s == "1";
        }
        co_return false;
    });
}

QCoro::Task<bool> UserService::followUser(qint64 targetUserId)
{
    // No log prefix is given. On failure the server's msg, when non-empty, is shown as an error
    // toast before false is returned.
    return ApiCall::guard(QString(), false, [targetUserId]() -> QCoro::Task<bool> {
        const QString path = QString::fromUtf8("/app/user/follow");
        const Query query = one("targetUserId", QString::number(targetUserId));
        const Json body = co_await ApiCall::get(path, query);
        if (ApiCall::isSuccess(body))
            co_return true;
        if (const Json *msg = JsonReader(body).get("msg")) {
            const QString text = ApiCall::show(*msg);
            if (!text.isEmpty())
                Toast::error(text);
        }
        co_return false;
    });
}

QCoro::Task<bool> UserService::cancelFollowUser(qint64 targetUserId)
{
    // Uses GET like followUser but shows no toast on failure.
    return getFlag(QString(), QStringLiteral("/app/user/cancelFollow"), one("targetUserId", QString::number(targetUserId)));
}

bool UserService::reportAccepted(const Json &body)
{
    // A non-object answer is never accepted.
    if (!body.is_object())
        return false;
    if (ApiCall::isSuccess(body))
        return true;
    const Json *m = JsonReader(body).get("msg");
    const QString msg = m ? ApiCall::show(*m) : QString();
    // "不成功" contains "成功": a refusal is not a success.
    if (msg.contains(QStringLiteral("不成功")) || msg.contains(QStringLiteral("失败")))
        return false;
    // For example "已举报过" counts as accepted; a message containing neither "成功" nor "已举报" does not.
    return msg.contains(QStringLiteral("成功")) || msg.contains(QStringLiteral("已举报"));
}

QCoro::Task<bool> UserService::reportUser(QString reason, qint64 targetUserId)
{
    return ApiCall::guard(QString(), false, [reason, targetUserId]() -> QCoro::Task<bool> {
        Json payload = Json::object();
        // The target id, the reason text as given and a type of 3 are sent.
        payload["targetId"] = targetUserId;
        payload["reportReason"] = reason.toStdString();
        payload["type"] = 3;
        const QString path = QString::fromUtf8("/app/dynamic/report");
        const Json body = co_await ApiCall::post(path, payload);
        co_return reportAccepted(body);
    });
}

QCoro::Task<bool> UserService::updateSlogan(QString slogan)
{
    Json payload = Json::object();
    payload["slogan"] = slogan.toStdString();
    // No log prefix is passed, and the slogan is sent exactly as given.
    return flagCall(QString(), QStringLiteral("/app/user/updateSlogan"), payload);
}

QCoro::Task<bool> UserService::updateBirthday(QString birthday)
{
    Json payload = Json::object();
    payload["birthday"] = birthday.toStdString();
    // The birthday text is sent as given, with no format check.
    return flagCall(QStringLiteral("[UserAPI] updateBirthday error: "), QStringLiteral("/app/user/updateBirthday"), payload);
}

QCoro::Task<BaseResponse> UserService::perfectInfoDetailed(QString nickName, QString sex)
{
    Json payload = Json::object();
    payload["nickName"] = nickName.toStdString();
    payload["sex"] = sex.toStdString();
    // nickNameId is always sent as 0.
    payload["nickNameId"] = 0;
    return detailed("[UserAPI] perfectInfo error: ", QStringLiteral("/app/user/perfectInfo"), payload);
}

QCoro::Task<BaseResponse> UserService::updateNickNameDetailed(QString nickName)
{
    Json payload = Json::object();
    payload["nickName"] = nickName.toStdString();
    return detailed("[UserAPI] updateNickName error: ", QStringLiteral("/app/user/updateUserName"), payload);
}

QCoro::Task<bool> UserService::updateNickName(QString nickName)
{
    // Makes the same request as updateNickNameDetailed; true only when the code is 200, so a
    // guarded failure (code 500) gives false.
    const BaseResponse r = co_await updateNickNameDetailed(nickName);
    co_return r.code == 200;
}

} // namespace qvl
