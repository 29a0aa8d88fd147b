// Protects the profile card's rules: names, status, VIP and meta texts, labels and counters, the relation
// chip, what blocks a chat or an interaction, the report reason check, and the optimistic follow toggle.
#include "features/profile/profile_display.h"
#include "features/profile/profile_optimistic.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QTest>
#include <limits>

using namespace qvl;

// Registered so these types can be QTest data columns.
Q_DECLARE_METATYPE(qvl::UserProfileInfo)
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {
// Sets only the id and the nickname; every other field keeps its default.
UserProfileInfo profile(qint64 id, const QString &nickname = QString())
{
    UserProfileInfo p;
    p.userId = id;
    p.nickname = nickname;
    return p;
}

UserProfileInfo vip(const QString &endDate)
{
    UserProfileInfo p = profile(1);
    p.isVip = true;
    p.vipEndDate = endDate;
    return p;
}

UserProfileInfo meta(const QString &sex, qint64 age, qint64 days)
{
    UserProfileInfo p = profile(1);
    p.sex = sex;
    p.age = age;
    p.registerDays = days;
    return p;
}

// Starts from profile(1) and sets only the status, teenager mode and online flag, the inputs the
// account rules read.
UserProfileInfo account(qint64 userStatus, qint64 teenagerMode, bool online = false)
{
    UserProfileInfo p = profile(1);
    p.userStatus = userStatus;
    p.teenagerMode = teenagerMode;
    p.isOnline = online;
    return p;
}

// Fills unrelated fields with non-default values, so the equality check in toggleFollow catches
// any change beyond the flag and the count.
UserProfileInfo fans(qint64 count, bool followed)
{
    UserProfileInfo p = profile(9, QStringLiteral("小林"));
    p.fansCount = count;
    p.isFollowByCurrentUser = followed;
    p.labels = {QStringLiteral("a")};
    p.lastSeenMillis = 1700000000000;
    p.followCount = 4;
    return p;
}

// Plain concatenation; n of 0 or less gives an empty string.
QString repeat(const QString &unit, int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += unit;
    return s;
}
} // namespace

class ProfileDisplayTest : public QObject {
    Q_OBJECT
private slots:
    void names_data();
    void names();
    void vipTexts_data();
    void vipTexts();
    void metaTexts_data();
    void metaTexts();
    void labelsAndStats();
    void relations_data();
    void relations();
    void accounts_data();
    void accounts();
    void reportReasons_data();
    void reportReasons();
    void toggleFollow_data();
    void toggleFollow();
};

void ProfileDisplayTest::names_data()
{
    QTest::addColumn<UserProfileInfo>("profile");
    QTest::addColumn<QString>("remark");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("displayName");
    // The nickname is trimmed for both the name and the display name.
    QTest::newRow("nickname trimmed") << profile(5, QStringLiteral(" 小林 ")) << "" << "小林" << "小林";
    // A blank nickname falls back to "用户" plus the id.
    QTest::newRow("no nickname") << profile(5, QStringLiteral("  ")) << "" << "用户5" << "用户5";
    // With id 0 there is no id to show, so the name is "未知用户".
    QTest::newRow("no nickname, id 0") << profile(0) << "" << "未知用户" << "未知用户";
    // A trimmed remark replaces only the display name; name() still gives the nickname.
    QTest::newRow("remark wins") << profile(5, QStringLiteral("小林")) << " 老林 " << "小林" << "老林";
    // A blank remark counts as none.
    QTest::newRow("blank remark") << profile(5, QStringLiteral("小林")) << "   " << "小林" << "小林";
}

void ProfileDisplayTest::names()
{
    QFETCH(UserProfileInfo, profile);
    QFETCH(QString, remark);
    QFETCH(QString, name);
    QFETCH(QString, displayName);
    QCOMPARE(ProfileDisplay::name(profile), name);
    QCOMPARE(ProfileDisplay::displayName(&profile, remark), displayName);
    // With no profile the display name is empty, even when a remark is given.
    QCOMPARE(ProfileDisplay::displayName(nullptr, remark), QString());
}

void ProfileDisplayTest::vipTexts_data()
{
    QTest::addColumn<UserProfileInfo>("profile");
    QTest::addColumn<QString>("text");
    // The lambda keeps a date but clears isVip, showing that the flag alone gates the text.
    QTest::newRow("not VIP") << [] { UserProfileInfo p = vip(QStringLiteral("2025-01-01")); p.isVip = false; return p; }()
                             << "";
    QTest::newRow("date") << vip(QStringLiteral("2025-06-30")) << "VIP 至 2025-06-30";
    // Worked: after trimming, the date is cut to its first ten UTF-16 units, which drops the time
    // of day.
    QTest::newRow("date with a time of day") << vip(QStringLiteral(" 2025-06-30 23:59:59")) << "VIP 至 2025-06-30";
    QTest::newRow("short date kept") << vip(QStringLiteral("2025-6-3")) << "VIP 至 2025-6-3";
    QTest::newRow("blank date") << vip(QStringLiteral("  ")) << "VIP 会员";
    QTest::newRow("no date") << vip(QString()) << "VIP 会员";
    // Nine digits plus the emoji's high surrogate make ten units; the cut would split the pair, so
    // the emoji is dropped and nine digits stay.
    QTest::newRow("emoji across the cut") << vip(QStringLiteral("123456789😀0")) << "VIP 至 123456789";
    // Eight digits plus the two-unit emoji make exactly ten units, so the emoji is kept whole.
    QTest::newRow("emoji before the cut") << vip(QStringLiteral("12345678😀0")) << "VIP 至 12345678😀";
}

void ProfileDisplayTest::vipTexts()
{
    QFETCH(UserProfileInfo, profile);
    QFETCH(QString, text);
    QCOMPARE(ProfileDisplay::vipText(profile), text);
}

void ProfileDisplayTest::metaTexts_data()
{
    QTest::addColumn<UserProfileInfo>("profile");
    QTest::addColumn<QString>("text");
    // Sex is matched after trimming and without regard to case; an age of 0 is left out while the
    // registration days stay.
    QTest::newRow("female mixed case, no age") << meta(QStringLiteral(" FeMale "), 0, 12) << "女 · 已注册 12 天";
    // Parts are joined with " · " in the order sex, age, days.
    QTest::newRow("all three") << meta(QStringLiteral("1"), 25, 300) << "男 · 25 岁 · 已注册 300 天";
    QTest::newRow("man") << meta(QStringLiteral("MAN"), 0, 0) << "男";
    QTest::newRow("woman") << meta(QStringLiteral("woman"), 0, 0) << "女";
    QTest::newRow("2") << meta(QStringLiteral("2"), 0, 0) << "女";
    // "0" maps to no sex, so only the age shows.
    QTest::newRow("unknown sex 0") << meta(QStringLiteral("0"), 18, 0) << "18 岁";
    // A word close to a known one, such as "males", is not matched, so no sex shows.
    QTest::newRow("other word") << meta(QStringLiteral("males"), 0, 1) << "已注册 1 天";
    // A negative age and negative days are left out like zeros, giving an empty text.
    QTest::newRow("nothing") << meta(QString(), -1, -5) << "";
}

void ProfileDisplayTest::metaTexts()
{
    QFETCH(UserProfileInfo, profile);
    QFETCH(QString, text);
    QCOMPARE(ProfileDisplay::metaText(profile), text);
}

void ProfileDisplayTest::labelsAndStats()
{
    UserProfileInfo p = profile(3);
    // Labels are trimmed; blank and empty ones are dropped and the order is kept.
    p.labels = {QStringLiteral(" 摄影 "), QStringLiteral("  "), QString(), QStringLiteral("旅行")};
    p.followCount = 1;
    p.fansCount = 2;
    p.giftCount = 3;
    p.visitNewCount = 4;
    // Only visitNewCount feeds the visitors counter; the 99 here must not appear.
    p.visitOldCount = 99;
    QCOMPARE(ProfileDisplay::labels(p), (QStringList{"摄影", "旅行"}));
    const QList<ProfileStat> expected{{"关注", 1}, {"粉丝", 2}, {"礼物", 3}, {"访客", 4}};
    QCOMPARE(ProfileDisplay::stats(p), expected);
}

void ProfileDisplayTest::relations_data()
{
    QTest::addColumn<bool>("following");
    QTest::addColumn<std::optional<bool>>("followsMe");
    QTest::addColumn<QString>("label");
    QTest::newRow("mutual") << true << std::optional<bool>(true) << "互相关注";
    QTest::newRow("only mine") << true << std::optional<bool>(false) << "已关注";
    // A follows-me answer that has not arrived yet counts as no.
    QTest::newRow("mine, answer not in") << true << std::optional<bool>() << "已关注";
    QTest::newRow("only theirs") << false << std::optional<bool>(true) << "关注了你";
    QTest::newRow("neither") << false << std::optional<bool>(false) << "";
    QTest::newRow("neither, answer not in") << false << std::optional<bool>() << "";
}

void ProfileDisplayTest::relations()
{
    QFETCH(bool, following);
    QFETCH(std::optional<bool>, followsMe);
    QFETCH(QString, label);
    UserProfileInfo p = profile(2);
    p.isFollowByCurrentUser = following;
    QCOMPARE(ProfileDisplay::relationLabel(&p, followsMe), label);
    // With no profile the label is empty, even when followsMe is true.
    QCOMPARE(ProfileDisplay::relationLabel(nullptr, true), QString());
}

void ProfileDisplayTest::accounts_data()
{
    QTest::addColumn<UserProfileInfo>("profile");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("blockReason");
    QTest::addColumn<bool>("canInteract");
    QTest::addColumn<bool>("canStartChat");
    QTest::newRow("ordinary offline") << account(0, 0) << "离线" << "" << true << true;
    QTest::newRow("ordinary online") << account(0, 0, true) << "在线" << "" << true << true;
    // A cancelled status wins over the online flag and blocks both interacting and chatting.
    QTest::newRow("cancelled, online flag set") << account(1, 0, true) << "已注销" << "该用户已注销，无法聊天" << false
                                                << false;
    // The cancelled reason wins over teenager mode.
    QTest::newRow("cancelled in teenager mode") << account(1, 1) << "已注销" << "该用户已注销，无法聊天" << false << false;
    // Teenager mode blocks only chatting; interaction stays allowed.
    QTest::newRow("teenager mode") << account(0, 1, true) << "在线" << "对方开启了青少年模式，无法私聊" << true << false;
    // Status and mode values other than 1 count as ordinary.
    QTest::newRow("other status and mode values") << account(2, 2) << "离线" << "" << true << true;
}

void ProfileDisplayTest::accounts()
{
    QFETCH(UserProfileInfo, profile);
    QFETCH(QString, status);
    QFETCH(QString, blockReason);
    QFETCH(bool, canInteract);
    QFETCH(bool, canStartChat);
    QCOMPARE(ProfileDisplay::statusText(profile), status);
    QCOMPARE(ProfileDisplay::chatBlockReason(profile), blockReason);
    QCOMPARE(ProfileDisplay::canInteract(profile), canInteract);
    QCOMPARE(ProfileDisplay::canStartChat(profile), canStartChat);
}

void ProfileDisplayTest::reportReasons_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("valid");
    QTest::newRow("a chip's reason") << "辱骂骚扰" << true;
    QTest::newRow("empty") << "" << false;
    // Blanks alone trim to empty and are refused.
    QTest::newRow("blanks only") << " \t\n " << false;
    QTest::newRow("50 characters") << repeat(QStringLiteral("字"), 50) << true;
    QTest::newRow("51 characters") << repeat(QStringLiteral("字"), 51) << false;
    // Worked: the blanks around are trimmed first, leaving 50 characters, which is valid.
    QTest::newRow("50 with blanks around") << QStringLiteral("  ") + repeat(QStringLiteral("a"), 50) + QStringLiteral(" ")
                                          << true;
    // The limit counts code points, so 50 emoji pass although they are 100 UTF-16 units.
    QTest::newRow("50 emoji, 100 units") << repeat(QStringLiteral("😀"), 50) << true;
    QTest::newRow("51 emoji") << repeat(QStringLiteral("😀"), 51) << false;
    // A family emoji is one symbol on screen but five code points.
    QTest::newRow("eleven family emoji, 55 code points") << repeat(QStringLiteral("👨‍👩‍👧"), 11) << false;
    QTest::newRow("ten family emoji, 50 code points") << repeat(QStringLiteral("👨‍👩‍👧"), 10) << true;
    // Fifty unpaired surrogates count as 50, not 0 and not 25, so they pass.
    QTest::newRow("lone surrogates count once") << repeat(QString(QChar(0xDC00)), 50) << true;
}

void ProfileDisplayTest::reportReasons()
{
    QFETCH(QString, reason);
    QFETCH(bool, valid);
    QCOMPARE(ProfileDisplay::isValidReportReason(reason), valid);
}

void ProfileDisplayTest::toggleFollow_data()
{
    QTest::addColumn<UserProfileInfo>("before");
    QTest::addColumn<bool>("following");
    QTest::addColumn<qint64>("fans");
    // Following adds one fan and unfollowing removes one.
    QTest::newRow("follow, 0 fans") << fans(0, false) << true << qint64(1);
    QTest::newRow("unfollow, 1 fan") << fans(1, true) << false << qint64(0);
    // Unfollowing at 0 fans stays at 0 rather than going negative.
    QTest::newRow("unfollow, 0 fans stays 0") << fans(0, true) << false << qint64(0);
    // At the largest count the increment saturates instead of overflowing.
    QTest::newRow("follow at the limit") << fans(std::numeric_limits<qint64>::max(), false) << true
                                         << std::numeric_limits<qint64>::max();
    // Worked: unfollowing from the smallest count gives 0, since the result never goes below 0.
    QTest::newRow("unfollow below the limit") << fans(std::numeric_limits<qint64>::min(), true) << false << qint64(0);
    // Following with -5 fans gives 0, not -4; the result is at least 0.
    QTest::newRow("follow with a negative count") << fans(-5, false) << true << qint64(0);
}

void ProfileDisplayTest::toggleFollow()
{
    QFETCH(UserProfileInfo, before);
    QFETCH(bool, following);
    QFETCH(qint64, fans);
    // toggleFollow returns a changed copy; `before` keeps its old values.
    const UserProfileInfo after = ProfileOptimistic::toggleFollow(before);
    QCOMPARE(after.isFollowByCurrentUser, following);
    QCOMPARE(after.fansCount, fans);
    UserProfileInfo rest = after;
    rest.isFollowByCurrentUser = before.isFollowByCurrentUser;
    rest.fansCount = before.fansCount;
    // With the two toggled fields restored, the copy must equal the input, so no other field
    // changes.
    QVERIFY(rest == before);
    // Toggled back, a count away from the edges comes home.
    if (before.fansCount > 0 && before.fansCount < 1000)
        QCOMPARE(ProfileOptimistic::toggleFollow(after), before);
}

QVL_TEST_MAIN(ProfileDisplayTest)
#include "profile_display_test.moc"
