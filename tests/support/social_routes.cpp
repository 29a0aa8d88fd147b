/*
 * Serves the contact side of the backend fake by registering one handler per path on a
 * BackendFake. Each handler reads the public containers at request time, so edits a test makes
 * between calls show up in the next answer. Every handler ends in answer(), which turns the path's
 * entry in failures into an envelope or HTTP status and attaches the path's delay from delayMs.
 * The remark and unblock handlers change stored data only while their path has no failure set, so
 * a failed call leaves the state as it was. The handlers capture this, so the object must outlive
 * any request the fake still serves.
 */
#include "social_routes.h"

#include <QUrlQuery>

namespace qvl::test {

namespace {

// Reads one numeric query parameter. A missing or non-numeric value gives 0, as
// QString::toLongLong returns 0 on failure.
qint64 queryInt(const RecordedRequest &r, const QString &key)
{
    return QUrlQuery(r.query).queryItemValue(key).toLongLong();
}

} // namespace

// Only the id, nickname, online flag, status and avatar vary. The slogan is derived from the id,
// so contacts 3 and 4 get distinct slogans.
FakeJson SocialRoutes::contact(qint64 id, const QString &nickname, bool online, int userStatus, const QString &avatar)
{
    return FakeJson::object({{"userId", id},
                             {"nickname", nickname.toStdString()},
                             {"avatar", avatar.toStdString()},
                             {"slogan", "签名" + std::to_string(id)},
                             {"isOnline", online},
                             {"userStatus", userStatus}});
}

// A fixed profile around the given id and nickname. Its label list holds one entry that is a
// single blank between two real labels.
FakeJson SocialRoutes::profile(qint64 id, const QString &nickname)
{
    return FakeJson::object({{"userId", id},
                             {"nickname", nickname.toStdString()},
                             {"avatar", ""},
                             {"isOnline", true},
                             {"slogan", "你好"},
                             {"sex", "2"},
                             {"age", 25},
                             {"registerDays", 12},
                             {"labels", FakeJson::array({"旅行", " ", "音乐"})},
                             {"followCount", 3},
                             {"fansCount", 0},
                             {"giftCount", 2},
                             {"visitNewCount", 1},
                             {"isFollowByCurrentUser", false},
                             {"userStatus", 0},
                             {"teenagerMode", 0}});
}

FakeReply SocialRoutes::answer(const QString &path, const FakeJson &data)
{
    FakeReply reply;
    // A path with no entry in failures answers normally, because the lookup's default is
    // Failure::none.
    switch (failures.value(path, Failure::none)) {
    case Failure::none:
        reply = FakeReply::ok(data);
        break;
    // Only this case sets a non-success HTTP status; the envelope still carries code 500.
    case Failure::http500:
        reply = FakeReply::json(FakeJson::object({{"code", 500}, {"msg", "服务器错误"}}), 500);
        break;
    // The HTTP status is the json default while the envelope reports 500 with null data, so a
    // client notices only by reading the code.
    case Failure::code500:
        reply = FakeReply::json(FakeJson::object({{"code", 500}, {"msg", "系统繁忙"}, {"data", nullptr}}));
        break;
    // The envelope reports success, but data is a string where a client expects an array or
    // object.
    case Failure::wrongType:
        reply = FakeReply::json(FakeJson::object({{"code", 200}, {"msg", "ok"}, {"data", "not a list"}}));
        break;
    }
    // The delay applies to every failure kind as well as to a normal answer.
    reply.delayMs = delayMs.value(path, 0);
    return reply;
}

SocialRoutes::SocialRoutes(BackendFake &fake) : _fake(fake)
{
    // Each of the six list paths starts as an empty array in lists, so a list route answers []
    // until a test fills it.
    for (const char *p : {"/im/friends", "/im/follows/following", "/im/follows/followers", "/im/contacts/ai",
                          "/im/contacts/official", "/im/blocks"}) {
        const QString path = QString::fromLatin1(p);
        lists.insert(path, FakeJson::array());
        // path is captured by value, so each handler keeps its own path after the loop moves on.
        fake.route("GET", path, [this, path](const RecordedRequest &) { return answer(path, lists.value(path)); });
    }
    fake.route("GET", "/im/remarks", [this](const RecordedRequest &) {
        FakeJson out = FakeJson::array();
        // The hash is rebuilt into an array of {targetUserId, remark} on every call. QHash
        // iteration order is unspecified, so the order of entries is not stable.
        for (auto it = remarks.cbegin(); it != remarks.cend(); ++it)
            out.push_back(FakeJson::object({{"targetUserId", it.key()}, {"remark", it.value().toStdString()}}));
        return answer("/im/remarks", out);
    });
    fake.route("POST", "/im/remark", [this](const RecordedRequest &r) {
        const FakeJson body = r.json();
        const qint64 id = body.value("targetUserId", qint64(0));
        const QString remark = QString::fromStdString(body.value("remark", std::string()));
        // The write happens only when the path is not set to fail, so a failing save leaves
        // remarks unchanged. The answer data is true either way.
        if (failures.value("/im/remark", Failure::none) == Failure::none) {
            // An empty remark clears the entry instead of storing an empty string.
            if (remark.isEmpty())
                remarks.remove(id);
            else
                remarks.insert(id, remark);
        }
        return answer("/im/remark", true);
    });
    fake.route("GET", "/im/friend-requests", [this](const RecordedRequest &) { return answer("/im/friend-requests", received); });
    fake.route("GET", "/im/friend-requests/sent", [this](const RecordedRequest &) { return answer("/im/friend-requests/sent", sent); });
    fake.route("POST", "/app/user/unBlockUser", [this](const RecordedRequest &r) {
        // The user id comes from the query string, not the body; a missing id gives 0.
        const qint64 id = queryInt(r, "userId");
        if (failures.value("/app/user/unBlockUser", Failure::none) == Failure::none) {
            FakeJson rest = FakeJson::array();
            // Rebuilds /im/blocks without every entry whose userId equals the id, so duplicates of
            // that id all go.
            for (const FakeJson &c : lists.value("/im/blocks"))
                if (c.value("userId", qint64(0)) != id)
                    rest.push_back(c);
            lists.insert("/im/blocks", rest);
        }
        return answer("/app/user/unBlockUser", nullptr);
    });
    fake.route("GET", "/app/user/getUserInfo", [this](const RecordedRequest &r) {
        const qint64 id = queryInt(r, "userId");
        // An unknown id bypasses failures and answers a 404 envelope, but still waits the path's
        // delay.
        if (!profiles.contains(id)) {
            FakeReply reply = FakeReply::json(FakeJson::object({{"code", 404}, {"msg", "用户不存在"}}));
            reply.delayMs = delayMs.value("/app/user/getUserInfo", 0);
            return reply;
        }
        // A known id goes through answer(), so failures apply. The per-user key then overrides the
        // path delay and falls back to it when unset.
        FakeReply reply = answer("/app/user/getUserInfo", profiles.value(id));
        // A slower answer for one user lets a test open another card meanwhile.
        reply.delayMs = delayMs.value("/app/user/getUserInfo/" + QString::number(id), reply.delayMs);
        return reply;
    });
    fake.route("GET", "/app/user/checkFollow", [this](const RecordedRequest &r) {
        // Answers true only when the target is in followers; the follow and cancelFollow routes
        // below never change that list.
        return answer("/app/user/checkFollow", followers.contains(queryInt(r, "targetUserId")));
    });
    // Follow and cancel follow are GET routes that answer null data and store nothing.
    fake.route("GET", "/app/user/follow", [this](const RecordedRequest &) { return answer("/app/user/follow", nullptr); });
    fake.route("GET", "/app/user/cancelFollow", [this](const RecordedRequest &) { return answer("/app/user/cancelFollow", nullptr); });
    fake.route("POST", "/app/dynamic/report", [this](const RecordedRequest &) { return answer("/app/dynamic/report", nullptr); });
}

} // namespace qvl::test
