/*
 * Serves the social HTTP routes: contact lists, friend requests, remarks, unblocking, following,
 * reports, paged notices with read marking, and search over users, topics and posts. Every handler
 * works on the shared store `_d`. Per-user filtering uses `c.userId` from the call. Contact lists
 * are read from id arrays in `_d` and expanded through `contact()`, and friend requests get the
 * names and avatars of both sides added.
 */
#include "dev_backend.h"

#include "dev_backend_support.h"

#include "demo_images.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>
#include <algorithm>
#include <cstdio>

namespace qvl::dev {

using test::FakeReply;
using test::RecordedRequest;

// ---------------------------------------------------------------- contacts, notices, search

void DevBackend::addSocialRoutes()
{
    // Each pair maps a GET path to the `_d` key of an id list. Each route answers with a contact
    // record for every listed id that still names a known user.
    const std::vector<std::pair<const char *, const char *>> lists = {
        {"/im/friends", "friends"}, {"/im/follows/following", "following"}, {"/im/follows/followers", "followers"},
        {"/im/contacts/ai", "ai"},  {"/im/contacts/official", "official"},  {"/im/blocks", "blocks"}};
    for (const auto &[path, key] : lists) {
        // The key is copied into a `std::string` and captured by value, so each handler owns its
        // key after the loop ends.
        const std::string list = key;
        on("GET", QString::fromLatin1(path), true, [this, list](Call &) {
            Json out = Json::array();
            for (Json &id : _d[list])
                if (hasUser(idOf(id)))
                    out.push_back(contact(idOf(id)));
            return imOk(out);
        });
    }
    // Returns a copy of the request with the sender's and receiver's nickname and avatar added. A
    // user missing from `_d["users"]` leaves these fields null.
    auto requestRecord = [this](Json r) {
        Json &from = _d["users"][std::to_string(idOf(r["senderId"]))];
        Json &to = _d["users"][std::to_string(idOf(r["receiverId"]))];
        Json out = r;
        out["senderName"] = from["nickname"];
        out["senderAvatar"] = from["avatar"];
        out["receiverName"] = to["nickname"];
        out["receiverAvatar"] = to["avatar"];
        return out;
    };
    // Received requests are those whose receiver is the caller. The `sent` route below filters on
    // the sender instead.
    on("GET", QStringLiteral("/im/friend-requests"), true, [this, requestRecord](Call &c) {
        Json out = Json::array();
        for (Json &r : _d["friendRequests"])
            if (idOf(r["receiverId"]) == c.userId)
                out.push_back(requestRecord(r));
        return imOk(out);
    });
    on("GET", QStringLiteral("/im/friend-requests/sent"), true, [this, requestRecord](Call &c) {
        Json out = Json::array();
        for (Json &r : _d["friendRequests"])
            if (idOf(r["senderId"]) == c.userId)
                out.push_back(requestRecord(r));
        return imOk(out);
    });
    on("GET", QStringLiteral("/im/remarks"), true, [this](Call &) {
        Json out = Json::array();
        // Remarks are keyed by the target's id as a decimal string and turned back into a number
        // for the reply.
        for (const auto &[id, remark] : _d["remarks"].items())
            out.push_back(Json::object({{"targetUserId", std::stoll(id)}, {"remark", remark}}));
        return imOk(out);
    });
    on("POST", QStringLiteral("/im/remark"), true, [this](Call &c) {
        const std::int64_t id = jInt(c.body, "targetUserId");
        if (!hasUser(id))
            return failure(400, QStringLiteral("用户不存在"));
        // The remark is trimmed, and an empty result deletes the stored remark instead of saving
        // an empty one.
        const std::string remark = QString::fromStdString(jText(c.body, "remark")).trimmed().toStdString();
        if (remark.empty())
            _d["remarks"].erase(std::to_string(id));
        else
            _d["remarks"][std::to_string(id)] = remark;
        changed();
        return imOk(true);
    });
    on("POST", QStringLiteral("/app/user/unBlockUser"), true, [this](Call &c) {
        // Fails when the id is not in `blocks`. The UNBLOCK_NOTIFY push is queued on a zero-delay
        // timer, so it goes out only after this handler has returned its reply.
        const std::int64_t id = c.qInt(QStringLiteral("userId"));
        if (!inList("blocks", id))
            return failure(500, QStringLiteral("该用户不在黑名单中"));
        setInList("blocks", id, false);
        QTimer::singleShot(0, this, [this, id] { pushToUser(Json::object({{"type", "UNBLOCK_NOTIFY"}, {"data", Json::object({{"userId", id}})}})); });
        return appOk();
    });
    on("GET", QStringLiteral("/app/user/checkFollow"), true, [this](Call &c) {
        return appOk(inList("following", c.qInt(QStringLiteral("targetUserId"))));
    });
    on("GET", QStringLiteral("/app/user/follow"), true, [this](Call &c) {
        const std::int64_t id = c.qInt(QStringLiteral("targetUserId"));
        // Following an unknown user or oneself is refused. Unfollowing below has no such check.
        if (!hasUser(id) || id == c.userId)
            return failure(500, QStringLiteral("无法关注该用户"));
        setInList("following", id, true);
        return appOk(nullptr, "关注成功");
    });
    on("GET", QStringLiteral("/app/user/cancelFollow"), true, [this](Call &c) {
        setInList("following", c.qInt(QStringLiteral("targetUserId")), false);
        return appOk(nullptr, "已取消关注");
    });
    on("POST", QStringLiteral("/app/dynamic/report"), true, [this](Call &c) {
        // A report is only printed to stdout and is not stored.
        std::printf("[dev-backend] 收到举报：用户 %lld，原因「%s」\n", static_cast<long long>(jInt(c.body, "targetId")),
                    jText(c.body, "reportReason").c_str());
        return appOk(nullptr, "举报成功");
    });

    // Notices.
    on("GET", QStringLiteral("/app/announcement/noticeList"), true, [this](Call &c) {
        // A `type` of 0 lists every category. Only notices addressed to the caller are included,
        // and each returned copy has its `category` field removed.
        const std::int64_t type = c.qInt(QStringLiteral("type"));
        const std::int64_t pageNum = std::max<std::int64_t>(1, c.qInt(QStringLiteral("pageNum"), 1));
        const std::int64_t pageSize = std::clamp<std::int64_t>(c.qInt(QStringLiteral("pageSize"), 20), 1, 100);
        Json all = Json::array();
        // The signed-in user's own notices: userId is the addressee.
        for (auto it = _d["notices"].rbegin(); it != _d["notices"].rend(); ++it)
            if ((type == 0 || idOf((*it)["category"]) == type) && idOf((*it)["userId"]) == c.userId) {
                Json n = *it;
                n.erase("category");
                all.push_back(n);
            }
        // Newest first, as the real list answers (the times are "yyyy-MM-dd HH:mm:ss" texts).
        std::stable_sort(all.begin(), all.end(), [](const Json &a, const Json &b) {
            return jText(a, "sendTime") > jText(b, "sendTime");
        });
        Json records = Json::array();
        const std::int64_t total = std::int64_t(all.size());
        // Paging works as in the product list. `pages` is the rounded-up quotient, so 45 notices
        // at size 20 give 3 pages and 0 notices give 0.
        for (std::int64_t i = (pageNum - 1) * pageSize; i < std::min(total, pageNum * pageSize); ++i)
            records.push_back(all[std::size_t(i)]);
        return appOk(Json::object({{"records", records}, {"total", total}, {"size", pageSize}, {"current", pageNum},
                                   {"pages", (total + pageSize - 1) / pageSize}}), "查询成功");
    });
    on("GET", QStringLiteral("/app/announcement/readNotice"), true, [this](Call &c) {
        const std::int64_t id = c.qInt(QStringLiteral("id"));
        // The notice is matched by id alone, and its read time is stored as formatted text.
        for (Json &n : _d["notices"])
            if (idOf(n["id"]) == id) {
                n["isRead"] = 1;
                n["readTime"] = timeText(nowMs()).toStdString();
                changed();
                return appOk();
            }
        return failure(500, QStringLiteral("通知不存在"));
    });
    on("GET", QStringLiteral("/app/announcement/readAllNotice"), true, [this](Call &c) {
        const std::int64_t type = c.qInt(QStringLiteral("type"));
        // Marks the caller's unread notices whose category equals `type` exactly. `changed()` is
        // called even when nothing matched.
        for (Json &n : _d["notices"])
            if (idOf(n["category"]) == type && idOf(n["isRead"]) == 0 && idOf(n["userId"]) == c.userId) {
                n["isRead"] = 1;
                n["readTime"] = timeText(nowMs()).toStdString();
            }
        changed();
        return appOk();
    });

    on("POST", QStringLiteral("/app/dynamic/search"), true, [this](Call &c) {
        // The search type is upper-cased. ALL searches users, topics and posts, while any unknown
        // type finds nothing. An empty search text returns an empty list at once.
        const QString what = QString::fromStdString(jText(c.body, "searchType")).toUpper();
        const QString text = QString::fromStdString(jText(c.body, "searchContent")).trimmed();
        Json hits = Json::array();
        if (text.isEmpty())
            return appOk(hits, "搜索成功");
        // Non-string values never match, so records with missing or non-text fields are skipped
        // instead of throwing.
        auto has = [&text](const Json &v) {
            return v.is_string() && QString::fromStdString(v.get<std::string>()).contains(text, Qt::CaseInsensitive);
        };
        // User hits exclude the caller.
        if (what == QLatin1String("ALL") || what == QLatin1String("USER"))
            for (const auto &[id, u] : _d["users"].items())
                if (idOf(u["userId"]) != c.userId && has(u["nickname"]))
                    hits.push_back(Json::object({{"name", u["nickname"]}, {"avatar", u["avatar"]}, {"refId", u["userId"]},
                                                 {"userStatus", u["userStatus"]}, {"searchType", "USER"}}));
        if (what == QLatin1String("ALL") || what == QLatin1String("TOPIC"))
            for (Json &t : _d["topics"])
                if (has(t["name"]))
                    hits.push_back(Json::object({{"name", t["name"]}, {"avatar", ""}, {"refId", t["id"]},
                                                 {"userStatus", 0}, {"searchType", "TOPIC"}}));
        // A post is found by its text or by the name of one of its topics: a topic hit is opened as a post
        // search for the topic's name.
        auto onTopic = [&has](const Json &post) {
            // A post without a `topics` array, or with entries that are not objects or have no
            // string name, does not match by topic.
            if (post.contains("topics") && post["topics"].is_array())
                for (const Json &t : post["topics"])
                    if (t.is_object() && has(t.value("name", Json())))
                        return true;
            return false;
        };
        if (what == QLatin1String("ALL") || what == QLatin1String("DYNAMIC"))
            for (Json &p : _d["posts"])
                if (has(p["content"]) || onTopic(p))
                    hits.push_back(Json::object({{"name", p["content"]}, {"avatar", p["userAvatar"]}, {"refId", p["id"]},
                                                 {"userStatus", 0}, {"searchType", "DYNAMIC"}, {"data", postRecord(p)}}));
        // Hits are listed users first, then topics, then posts, in store order.
        return appOk(hits, "搜索成功");
    });
}

} // namespace qvl::dev
