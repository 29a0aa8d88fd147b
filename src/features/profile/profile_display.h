// What the profile card shows of another user: name, status, VIP and meta texts, labels, the four counters,
// the relation chip, why a chat is refused, what may be done with the account, and the report reason check.
#pragma once

#include "shared/models/user_profile_info.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace qvl {

// One counter of the card's stats row.
struct ProfileStat {
    QString label;
    qint64 count = 0;
    bool operator==(const ProfileStat &) const = default;
};

class ProfileDisplay {
public:
    // The trimmed nickname, else "用户<id>" ("未知用户" for an id below 1).
    static QString name(const UserProfileInfo &profile);
    // The card's title: the trimmed remark when set, else name(); empty without a profile.
    static QString displayName(const UserProfileInfo *profile, const QString &remark);
    // "已注销", "在线" or "离线".
    static QString statusText(const UserProfileInfo &profile);
    // "VIP 至 <date>" with the date's first ten units, "VIP 会员" without a date; empty when not VIP.
    static QString vipText(const UserProfileInfo &profile);
    // Sex, "<age> 岁" and "已注册 <days> 天", the empty ones left out, joined by " · ".
    static QString metaText(const UserProfileInfo &profile);
    // "男" for "1", "man", "male"; "女" for "2", "woman", "female" (trimmed, any case); else empty.
    static QString sexText(const QString &sex);
    // The labels trimmed, empty ones dropped, in order.
    static QStringList labels(const UserProfileInfo &profile);
    // 关注, 粉丝, 礼物, 访客 in this order.
    static QList<ProfileStat> stats(const UserProfileInfo &profile);
    // "互相关注", "已关注", "关注了你" or empty; a follows-me answer not yet in counts as false.
    static QString relationLabel(const UserProfileInfo *profile, std::optional<bool> followsMe);
    // Why "发消息" is refused: a cancelled account, then teenager mode; empty when a chat may start.
    static QString chatBlockReason(const UserProfileInfo &profile);
    // Follow and report: not for a cancelled account.
    static bool canInteract(const UserProfileInfo &profile);
    static bool canStartChat(const UserProfileInfo &profile);
    // Trimmed not empty and at most 50 code points (a character outside the basic plane counts once).
    static bool isValidReportReason(const QString &reason);

    static constexpr qsizetype kMaxReportReason = 50;
};

} // namespace qvl
