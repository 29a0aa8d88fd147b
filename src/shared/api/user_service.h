// The account area of the backend: the user's own info, other users' profiles, the development sign-in
// and its code, profile edits, following, reporting, logging out and the upload of chat media.
// getUserInfo, login and sendVerificationCode let every failure through; the others catch theirs.
#pragma once

#include "shared/models/user_models.h"
#include "shared/models/user_profile_info.h"

#include <QString>
#include <optional>

#include <QCoro/QCoroTask>

namespace qvl {

class UserService {
public:
    static QCoro::Task<UserInfoResponse> getUserInfo();
    static QCoro::Task<std::optional<UserProfileInfo>> getUserProfile(QString userIdText);
    static QCoro::Task<LoginResponse> login(QString phone, QString code, QString inviteCode = QString());
    static QCoro::Task<SendCodeResponse> sendVerificationCode(QString phone);
    static QCoro::Task<void> logout();
    static QCoro::Task<std::optional<QString>> uploadFile(QString filePath);
    static QCoro::Task<bool> checkIfFollowsMe(qint64 targetUserId);
    static QCoro::Task<bool> followUser(qint64 targetUserId);
    static QCoro::Task<bool> cancelFollowUser(qint64 targetUserId);
    static QCoro::Task<bool> reportUser(QString reason, qint64 targetUserId);
    static QCoro::Task<bool> updateSlogan(QString slogan);
    static QCoro::Task<bool> updateBirthday(QString birthday);
    static QCoro::Task<BaseResponse> perfectInfoDetailed(QString nickName, QString sex);
    static QCoro::Task<BaseResponse> updateNickNameDetailed(QString nickName);
    static QCoro::Task<bool> updateNickName(QString nickName);

    // The report answer counts as accepted: code 200, or a message saying it was reported or succeeded.
    static bool reportAccepted(const Json &body);
};

} // namespace qvl
