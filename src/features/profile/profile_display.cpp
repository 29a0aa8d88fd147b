/*
 * Turns a UserProfileInfo into the card's texts and flags through static functions that read only
 * their arguments. Several share rules: userStatus 1 marks a cancelled account for statusText,
 * chatBlockReason and canInteract, and teenagerMode 1 also blocks a chat. displayName and
 * relationLabel take a pointer, so a card without a profile gets empty text.
 */
#include "profile_display.h"

namespace qvl {

QString ProfileDisplay::name(const UserProfileInfo &p)
{
    const QString nickname = p.nickname.trimmed();
    if (!nickname.isEmpty())
        return nickname;
    // A nickname that is empty after trimming falls back to the id: 42 gives 用户42, while 0 or a
    // negative id gives 未知用户.
    if (p.userId < 1)
        return QStringLiteral("未知用户");
    return QStringLiteral("用户") + QString::number(p.userId);
}

QString ProfileDisplay::displayName(const UserProfileInfo *p, const QString &remark)
{
    if (!p)
        return QString();
    const QString r = remark.trimmed();
    return r.isEmpty() ? name(*p) : r;
}

QString ProfileDisplay::statusText(const UserProfileInfo &p)
{
    if (p.userStatus == 1)
        return QStringLiteral("已注销");
    return p.isOnline ? QStringLiteral("在线") : QStringLiteral("离线");
}

QString ProfileDisplay::vipText(const UserProfileInfo &p)
{
    if (!p.isVip)
        return QString();
    QString date = p.vipEndDate.trimmed();
    if (date.isEmpty())
        return QStringLiteral("VIP 会员");
    // Only the first ten UTF-16 units are kept; if the tenth is a high surrogate, the cut moves to
    // nine so its pair is not split.
    if (date.size() > 10) {
        // Never half a surrogate pair at the cut.
        const qsizetype n = date.at(9).isHighSurrogate() ? 9 : 10;
        date.truncate(n);
    }
    return QStringLiteral("VIP 至 ") + date;
}

QString ProfileDisplay::sexText(const QString &sex)
{
    const QString s = sex.trimmed().toLower();
    if (s == QLatin1String("1") || s == QLatin1String("man") || s == QLatin1String("male"))
        return QStringLiteral("男");
    if (s == QLatin1String("2") || s == QLatin1String("woman") || s == QLatin1String("female"))
        return QStringLiteral("女");
    return QString();
}

QString ProfileDisplay::metaText(const UserProfileInfo &p)
{
    QStringList parts;
    const QString sex = sexText(p.sex);
    if (!sex.isEmpty())
        parts << sex;
    // Zero or negative values are left out: sex "male", age 20 and registerDays 0 give "男 · 20 岁".
    if (p.age > 0)
        parts << QString::number(p.age) + QStringLiteral(" 岁");
    if (p.registerDays > 0)
        parts << QStringLiteral("已注册 ") + QString::number(p.registerDays) + QStringLiteral(" 天");
    return parts.join(QStringLiteral(" · "));
}

QStringList ProfileDisplay::labels(const UserProfileInfo &p)
{
    QStringList out;
    for (const QString &label : p.labels) {
        const QString t = label.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

QList<ProfileStat> ProfileDisplay::stats(const UserProfileInfo &p)
{
    return {{QStringLiteral("关注"), p.followCount},
            {QStringLiteral("粉丝"), p.fansCount},
            {QStringLiteral("礼物"), p.giftCount},
            {QStringLiteral("访客"), p.visitNewCount}};
}

QString ProfileDisplay::relationLabel(const UserProfileInfo *p, std::optional<bool> followsMe)
{
    if (!p)
        return QString();
    const bool mine = p->isFollowByCurrentUser;
    const bool theirs = followsMe.value_or(false);
    if (mine && theirs)
        return QStringLiteral("互相关注");
    if (mine)
        return QStringLiteral("已关注");
    if (theirs)
        return QStringLiteral("关注了你");
    return QString();
}

QString ProfileDisplay::chatBlockReason(const UserProfileInfo &p)
{
    if (p.userStatus == 1)
        return QStringLiteral("该用户已注销，无法聊天");
    // Checked after the cancelled test, so a cancelled account in teenager mode still reports the
    // cancellation.
    if (p.teenagerMode == 1)
        return QStringLiteral("对方开启了青少年模式，无法私聊");
    return QString();
}

bool ProfileDisplay::canInteract(const UserProfileInfo &p)
{
    return p.userStatus != 1;
}

bool ProfileDisplay::canStartChat(const UserProfileInfo &p)
{
    return canInteract(p) && p.teenagerMode != 1;
}

bool ProfileDisplay::isValidReportReason(const QString &reason)
{
    const QString t = reason.trimmed();
    if (t.isEmpty())
        return false;
    // Code points: a surrogate pair counts once, a lone surrogate once as well.
    qsizetype points = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        // A well-formed pair moves i past its low half. For example, 49 plain characters and one
        // emoji are 51 units but 50 points, which passes; one more character fails at once.
        if (t.at(i).isHighSurrogate() && i + 1 < t.size() && t.at(i + 1).isLowSurrogate())
            ++i;
        if (++points > kMaxReportReason)
            return false;
    }
    return true;
}

} // namespace qvl
