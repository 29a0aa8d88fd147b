// Another user's (or the signed-in user's own) profile as the profile call returns it.
#pragma once

#include "shared/utils/json_reader.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace qvl {

struct UserProfileInfo {
    qint64 userId = 0;
    bool isOnline = false;
    QString avatar;
    QString background;
    QString nickname;
    bool isVip = false;
    bool isAuth = false;
    QString slogan;
    QStringList labels;
    QString vipBg;
    QString sex = QStringLiteral("0");
    qint64 followCount = 0;
    qint64 fansCount = 0;
    qint64 giftCount = 0;
    qint64 visitNewCount = 0;
    qint64 visitOldCount = 0;
    qint64 registerDays = 0;
    QString ip = QStringLiteral("未知");
    QString inviteCode;
    bool isFollowByCurrentUser = false;
    qint64 age = 0;
    QString vipEndDate;
    QString equippedFrameId;
    QString equippedTitleId;
    qint64 userStatus = 0; // 1: the account was deleted
    QString birthday;      // "yyyy-MM-dd" or empty
    std::optional<qint64> lastSeenMillis;
    qint64 teenagerMode = 0;
    QString founderType;
    QString founderTitle;
    QString founderTypeName;
    QString founderTitleName;

    // Fails (JsonError) when a strict key holds another JSON type.
    static UserProfileInfo fromJson(const Json &json);
    UserProfileInfo copyWith(qint64 newFansCount, bool newIsFollowByCurrentUser) const;
    bool operator==(const UserProfileInfo &) const = default;

    static QString readBirthday(const Json *value);
    static std::optional<qint64> readLastSeen(const Json *value);
};

} // namespace qvl
