/*
 * Builds a UserProfileInfo from the profile answer, reading most keys strictly and a few
 * leniently. Two loose fields are normalised: the birthday into yyyy-MM-dd text and the last-seen
 * time into epoch milliseconds. copyWith gives a copy with a new fan count and follow flag.
 */
#include "user_profile_info.h"

#include <QDateTime>

namespace qvl {

namespace {

// The local date of an instant given in milliseconds: year without leading zeros, two-digit month and day.
QString localDate(qint64 ms)
{
    // Instants beyond IsoTime::kMaxMs in either direction give empty text before QDateTime is
    // asked to convert them.
    if (ms > IsoTime::kMaxMs || ms < -IsoTime::kMaxMs)
        return QString();
    const QDate d = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).date();
    if (!d.isValid())
        return QString();
    // For example, year 987, month 3 and day 5 give "987-03-05".
    return QString::number(d.year()) + QLatin1Char('-') + QString::number(d.month()).rightJustified(2, QLatin1Char('0')) +
           QLatin1Char('-') + QString::number(d.day()).rightJustified(2, QLatin1Char('0'));
}

} // namespace

QString UserProfileInfo::readBirthday(const Json *v)
{
    if (!v || v->is_null())
        return QString();
    if (v->is_string()) {
        const QString t = QString::fromStdString(v->get<std::string>()).trimmed();
        // A text shaped like a date, with dashes at positions 4 and 7, keeps its first ten
        // characters, so "2001-02-03T10:00" gives "2001-02-03"; the digits are not checked.
        if (t.size() >= 10 && t[4] == QLatin1Char('-') && t[7] == QLatin1Char('-'))
            return t.left(10);
        // Otherwise a positive decimal text is taken as milliseconds and turned into the local
        // date.
        if (const auto n = JsonValue::parseDecimal(t); n && *n > 0)
            return localDate(*n);
        return QString();
    }
    if (v->is_number_integer()) {
        const auto n = JsonValue::integer(*v);
        return n ? localDate(*n) : QString();
    }
    if (v->is_number_float()) {
        // A float is truncated first; when truncate gives no value, the birthday is empty.
        const auto n = JsonValue::truncate(v->get<double>());
        return n ? localDate(*n) : QString();
    }
    // Booleans, arrays and objects give an empty birthday.
    return QString();
}

std::optional<qint64> UserProfileInfo::readLastSeen(const Json *v)
{
    if (!v || v->is_null())
        return std::nullopt;
    if (v->is_number()) {
        // Zero and negative numbers count as no time.
        const auto n = v->is_number_float() ? JsonValue::truncate(v->get<double>()) : JsonValue::integer(*v);
        if (n && *n > 0)
            return n;
        return std::nullopt;
    }
    QString t;
    try {
        // Any other JSON value is turned into text first; a failure of textForm reads as no time.
        t = JsonValue::textForm(*v).trimmed();
    } catch (const JsonError &) {
        return std::nullopt;
    }
    if (t.isEmpty())
        return std::nullopt;
    // A decimal text is taken as milliseconds. Anything else must parse as an ISO time, whose
    // microseconds are floored to milliseconds.
    if (const auto n = JsonValue::parseDecimal(t)) {
        if (*n > 0)
            return n;
        return std::nullopt;
    }
    const auto iso = IsoTime::parse(t);
    if (!iso)
        return std::nullopt;
    return IsoTime::floorMs(iso->us);
}

UserProfileInfo UserProfileInfo::fromJson(const Json &json)
{
    const JsonReader r(json);
    UserProfileInfo p;
    p.userId = r.strictInt("userId", 0);
    // The user counts as online when intOneFlag is true for any of the three key spellings.
    p.isOnline = r.intOneFlag("isOnline") || r.intOneFlag("online") || r.intOneFlag("is_online");
    if (const Json *a = r.get("avatar")) {
        if (a->is_string()) {
            p.avatar = QString::fromStdString(a->get<std::string>());
        } else if (a->is_object()) {
            const JsonReader ar(*a);
            const Json *file = ar.get("fileUrl");
            const Json *url = ar.get("url");
            // An object avatar prefers a string fileUrl over a string url; any other shape leaves
            // avatar empty.
            if (file && file->is_string())
                p.avatar = QString::fromStdString(file->get<std::string>());
            else if (url && url->is_string())
                p.avatar = QString::fromStdString(url->get<std::string>());
        }
    }
    p.background = r.strictText("background");
    p.nickname = r.strictText("nickname");
    p.isVip = r.intOneFlag("isVip");
    p.isAuth = r.intOneFlag("isAuth");
    p.slogan = r.strictText("slogan");
    if (const Json *labels = r.strictArray("labels"))
        for (const auto &l : *labels)
            p.labels.append(JsonValue::textForm(l));
    p.vipBg = r.strictText("vipBg");
    p.sex = r.text("sex", QStringLiteral("0"));
    p.followCount = r.strictInt("followCount", 0);
    p.fansCount = r.strictInt("fansCount", 0);
    p.giftCount = r.strictInt("giftCount", 0);
    p.visitNewCount = r.strictInt("visitNewCount", 0);
    p.visitOldCount = r.strictInt("visitOldCount", 0);
    p.registerDays = r.strictInt("registerDays", 0);
    p.ip = r.strictText("ip", QStringLiteral("未知"));
    p.inviteCode = r.strictText("inviteCode");
    p.isFollowByCurrentUser = r.intOneFlag("isFollowByCurrentUser");
    p.age = r.intOr("age", 0);
    p.vipEndDate = r.textOnly("vipEndDate");
    p.equippedFrameId = r.strictText("equippedFrameId");
    p.equippedTitleId = r.strictText("equippedTitleId");
    p.userStatus = r.strictInt("userStatus", 0);
    p.birthday = readBirthday(r.get("birthday"));
    // The last-seen time comes from r.first over three key names, given in this order.
    p.lastSeenMillis = readLastSeen(r.first({"lastSeenMillis", "lastSeen", "lastOnlineTime"}));
    p.teenagerMode = r.strictInt("teenagerMode", 0);
    p.founderType = r.text("founderType");
    p.founderTitle = r.text("founderTitle");
    p.founderTypeName = r.text("founderTypeName");
    p.founderTitleName = r.text("founderTitleName");
    return p;
}

UserProfileInfo UserProfileInfo::copyWith(qint64 newFansCount, bool newIsFollowByCurrentUser) const
{
    // Every other field is copied unchanged.
    UserProfileInfo copy = *this;
    copy.fansCount = newFansCount;
    copy.isFollowByCurrentUser = newIsFollowByCurrentUser;
    return copy;
}

} // namespace qvl
