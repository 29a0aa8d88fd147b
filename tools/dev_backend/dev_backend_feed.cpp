/*
 * Registers the feed routes over the posts in _d["posts"] and their comments in _d["comments"],
 * which is keyed by the post id as a string. The list routes share one pager that filters posts,
 * converts each with postRecord and slices out one page. The like and collect routes share a flag
 * factory. Adding a post stores it at the front of the list, gives it an empty comment list and
 * schedules a demo comment through commentLater.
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

// ---------------------------------------------------------------- feed

void DevBackend::addFeedRoutes()
{
    // pageNum is at least 1 and pageSize is clamped to 1..100, defaulting to 10. For example,
    // pageNum 3, pageSize 10 and 25 matching posts give rows 20 to 24. A page past the end has no
    // rows but still reports the full total.
    auto page = [this](Call &c, const std::function<bool(const Json &)> &keep) {
        const std::int64_t pageNum = std::max<std::int64_t>(1, c.qInt(QStringLiteral("pageNum"), 1));
        const std::int64_t pageSize = std::clamp<std::int64_t>(c.qInt(QStringLiteral("pageSize"), 10), 1, 100);
        Json all = Json::array();
        for (Json &p : _d["posts"])
            if (keep(p))
                all.push_back(postRecord(p));
        Json rows = Json::array();
        const std::int64_t total = std::int64_t(all.size());
        for (std::int64_t i = (pageNum - 1) * pageSize; i < std::min(total, pageNum * pageSize); ++i)
            rows.push_back(all[std::size_t(i)]);
        return appRows(rows, total);
    };
    on("GET", QStringLiteral("/app/dynamic/list"), true, [this, page](Call &c) {
        const QString type = c.q(QStringLiteral("type"));
        // Type 3 keeps posts by users in the following or friends lists, and type 2 keeps posts
        // whose isCity is 1. Any other type lists every post.
        if (type == QLatin1String("3"))
            return page(c, [this](const Json &p) { return inList("following", idOf(at(p, "userId"))) || inList("friends", idOf(at(p, "userId"))); });
        if (type == QLatin1String("2"))
            return page(c, [](const Json &p) { return idOf(at(p, "isCity")) == 1; });
        return page(c, [](const Json &) { return true; });
    });
    on("GET", QStringLiteral("/app/dynamic/myList"), true, [this, page](Call &c) {
        // Type 2 lists posts flagged collected, type 3 posts flagged liked, and anything else the
        // caller's own posts.
        const std::int64_t type = c.qInt(QStringLiteral("type"), 1);
        const std::int64_t me = c.userId;
        return page(c, [type, me](const Json &p) {
            if (type == 2)
                return p.value("isCollect", false);
            if (type == 3)
                return p.value("isLike", false);
            return idOf(at(p, "userId")) == me;
        });
    });
    on("GET", QStringLiteral("/app/dynamic/detail"), true, [this](Call &c) {
        Json *p = post(c.qInt(QStringLiteral("id")));
        if (!p)
            return failure(500, QStringLiteral("动态不存在"));
        return appOk(postRecord(*p));
    });
    // Builds a handler that sets one boolean flag on a post. The counter moves only when the flag
    // actually flips and never goes below zero, so liking twice counts once. A null count leaves
    // counters untouched.
    auto flag = [this](const char *key, bool value, const char *count, const char *msg) {
        return [this, key, value, count, msg](Call &c) {
            Json *p = post(c.qInt(QStringLiteral("dynamicId")));
            if (!p)
                return failure(500, QStringLiteral("动态不存在"));
            if ((*p)[key].get<bool>() != value && count)
                (*p)[count] = std::max<std::int64_t>(0, idOf((*p)[count]) + (value ? 1 : -1));
            (*p)[key] = value;
            changed();
            return appOk(nullptr, msg);
        };
    };
    on("GET", QStringLiteral("/app/dynamic/likeDynamic"), true, flag("isLike", true, "likeCount", "点赞成功"));
    on("GET", QStringLiteral("/app/dynamic/cancelLikeDynamic"), true, flag("isLike", false, "likeCount", "已取消点赞"));
    on("GET", QStringLiteral("/app/dynamic/collectDynamic"), true, flag("isCollect", true, nullptr, "收藏成功"));
    on("GET", QStringLiteral("/app/dynamic/uncollectedDynamic"), true, flag("isCollect", false, nullptr, "已取消收藏"));
    on("GET", QStringLiteral("/app/dynamic/commentList"), true, [this](Call &c) {
        const std::string key = std::to_string(c.qInt(QStringLiteral("dynamicId")));
        // A post with no stored list gets an empty array. The total is the full list size, since
        // comments are not paged.
        const Json rows = _d["comments"].contains(key) ? _d["comments"][key] : Json::array();
        return appRows(rows, std::int64_t(rows.size()));
    });
    on("POST", QStringLiteral("/app/dynamic/addComment"), true, [this](Call &c) {
        const std::int64_t pid = jInt(c.body, "dynamicId");
        const std::string text = QString::fromStdString(jText(c.body, "content")).trimmed().toStdString();
        // The post must exist and the content must be non-empty after trimming.
        if (!post(pid) || text.empty())
            return failure(500, QStringLiteral("评论失败"));
        const std::int64_t parent = jInt(c.body, "parentId"), root = jInt(c.body, "rootId");
        Json cm = newComment(pid, c.userId, text);
        Json &list = _d["comments"][std::to_string(pid)];
        if (!list.is_array())
            list = Json::array();
        bool placed = false;
        // A reply with a rootId is filed under the matching top-level comment. Its reply target
        // comes from the child whose id equals parentId, or from the top comment itself when
        // parentId equals rootId. An unknown rootId falls through to a top-level comment.
        if (root > 0) {
            for (Json &top : list) {
                if (idOf(top["id"]) != root)
                    continue;
                for (Json &reply : top["children"]) {
                    if (idOf(at(reply, "id")) == parent) {
                        cm["replyToNickName"] = at(reply, "nickName");
                        cm["replyToUserId"] = at(reply, "userId");
                    }
                }
                if (parent == root) {
                    cm["replyToNickName"] = top["nickName"];
                    cm["replyToUserId"] = top["userId"];
                }
                // A missing or zero parentId makes the reply point at the root comment.
                cm["parentId"] = parent > 0 ? parent : root;
                cm["rootId"] = root;
                top["children"].push_back(cm);
                placed = true;
            }
        }
        // A top-level comment goes without "parentId" and "rootId".
        if (!placed)
            list.push_back(cm);
        changed();
        return appOk(nullptr, "评论成功");
    });
    on("DELETE", QStringLiteral("/app/dynamic/deleteDynamic"), true, [this](Call &c) {
        const std::int64_t id = c.qInt(QStringLiteral("id"));
        // Rebuilding the list drops only a post that has this id and belongs to the caller.
        // Someone else's post counts as not found.
        Json kept = Json::array();
        bool found = false;
        for (Json &p : _d["posts"]) {
            if (idOf(p["id"]) == id && idOf(p["userId"]) == c.userId)
                found = true;
            else
                kept.push_back(p);
        }
        if (!found)
            return failure(500, QStringLiteral("只能删除自己的动态"));
        _d["posts"] = kept;
        changed();
        return appOk(nullptr, "删除成功");
    });
    on("GET", QStringLiteral("/app/dynamic/topics"), true, [this](Call &c) {
        const QString key = c.q(QStringLiteral("searchKey")).trimmed();
        Json out = Json::array();
        // An empty key returns every topic; otherwise it is matched as a case-insensitive
        // substring of the name.
        for (Json &t : _d["topics"])
            if (key.isEmpty() || QString::fromStdString(t["name"].get<std::string>()).contains(key, Qt::CaseInsensitive))
                out.push_back(t);
        return appOk(out, "查询成功");
    });
    on("POST", QStringLiteral("/app/dynamic/add"), true, [this](Call &c) {
        if (!c.body.is_object())
            return failure(500, QStringLiteral("发布失败"));
        // The author's name and avatar are copied from the user record at publishing time.
        Json &u = user(c.userId);
        Json p = Json::object();
        p["id"] = newId();
        p["userId"] = c.userId;
        p["userName"] = u["nickname"];
        p["nickName"] = u["nickname"];
        p["userAvatar"] = u["avatar"];
        p["userStatus"] = 0;
        p["content"] = jText(c.body, "content");
        p["contentUrl"] = jText(c.body, "contentUrl");
        p["contentType"] = jInt(c.body, "contentType");
        p["duration"] = 0;
        p["coverUrl"] = "";
        p["createTime"] = timeText(nowMs()).toStdString();
        p["likeCount"] = 0;
        p["commentCount"] = 0;
        p["followCount"] = 0;
        p["showLocation"] = 0;
        p["locationText"] = "";
        p["distance"] = 0.0;
        p["onLine"] = 1;
        p["isCity"] = 1;
        // Only the exact value 1 marks the post anonymous; anything else stores 0.
        p["anonymous"] = jInt(c.body, "anonymous") == 1 ? 1 : 0;
        p["isAi"] = 0;
        p["teenagerMode"] = 0;
        p["equippedFrameId"] = "";
        p["equippedTitleId"] = "";
        p["isLike"] = false;
        p["isCollect"] = false;
        p["isFollow"] = false;
        p["isSelf"] = true;
        Json topics = Json::array();
        // Only topic objects with an integer id are kept, each stored with status 1.
        if (c.body.contains("topics") && c.body["topics"].is_array())
            for (Json &t : c.body["topics"])
                if (t.is_object() && t.contains("id") && t["id"].is_number_integer())
                    topics.push_back(Json::object({{"id", t["id"]}, {"name", jText(t, "name")}, {"status", 1}}));
        p["topics"] = topics;
        // Inserting at the front keeps the list newest first.
        _d["posts"].insert(_d["posts"].begin(), p);
        _d["comments"][std::to_string(idOf(p["id"]))] = Json::array();
        changed();
        commentLater(idOf(p["id"]));
        return appOk(nullptr, "发布成功");
    });
}

// A top-level comment of a user on a post, not yet stored.
Json DevBackend::newComment(std::int64_t postId, std::int64_t author, const std::string &text)
{
    // The author's details are read from the author's record at call time. The caller decides
    // where the comment is stored.
    return commentRecord(newId(), postId, author, user(author), text, nowMs(), "刚刚", 0);
}

// A moment after the user publishes, a demo friend comments on the new post; the user gets the notice of
// it as of any comment: in the comment list and counted over the realtime connection.
void DevBackend::commentLater(std::int64_t postId)
{
    // A negative delay turns the demo comment off.
    if (_options.commentAfterMs < 0)
        return;
    // The timer is tied to this object, so Qt drops the callback if the backend is destroyed
    // first.
    QTimer::singleShot(_options.commentAfterMs, this, [this, postId] {
        Json &friends = _d["friends"];
        if (!post(postId) || friends.empty())
            return; // deleted meanwhile, or nobody to comment
        // The commenting friend is picked at random with _rng. A friend id with no user record
        // ends the callback without commenting.
        const std::int64_t from = idOf(friends[_rng() % friends.size()]);
        if (!hasUser(from))
            return;
        const std::string text = "真不错，赞一个！";
        Json &list = _d["comments"][std::to_string(postId)];
        if (!list.is_array())
            list = Json::array();
        list.push_back(newComment(postId, from, text));
        changed();
        const std::string name = user(from)["nickname"].get<std::string>();
        // Stored as a category 3 COMMENT notice whose last argument is the post id as text. The
        // returned notice id only feeds the log line.
        const std::int64_t notice = addNotice(3, "COMMENT", from, "新的评论", name + " 评论了你的动态：" + text,
                                              std::to_string(postId));
        if (_options.log) {
            std::printf("[dev-backend] %s commented on post %lld (notice %lld)\n", name.c_str(),
                        static_cast<long long>(postId), static_cast<long long>(notice));
            std::fflush(stdout);
        }
    });
}

} // namespace qvl::dev
