/*
 * Serves the feed routes from the FeedBackend's posts, lists, comments and topics, and fakes
 * object storage for uploads. Each route answer passes through answer, which swaps in a code-500
 * refusal for paths in refusing and applies that path's delay from delays. Likes, collects,
 * comments, deletes and new posts change posts and comments, so later list and detail reads show
 * those changes. An upload takes two steps: presign returns an upload URL on the storage side, and
 * the fallback accepts PUTs to /bucket/ there, counting them and failing the one whose count
 * equals failingUpload.
 */
#include "feed_backend.h"

#include <QUrlQuery>

namespace qvl::test {

namespace {
// A missing or non-numeric value yields fallback.
qint64 queryInt(const RecordedRequest &r, const char *key, qint64 fallback = 0)
{
    bool ok = false;
    const qint64 v = QUrlQuery(r.query).queryItemValue(QString::fromLatin1(key)).toLongLong(&ok);
    return ok ? v : fallback;
}
bool hasQuery(const RecordedRequest &r, const char *key) { return QUrlQuery(r.query).hasQueryItem(QString::fromLatin1(key)); }
} // namespace

// Empty content becomes "动态 " plus the id. The nickname is built from userId, and likeCount starts
// at 3.
FakeJson FeedBackend::post(qint64 id, const QString &content, qint64 userId)
{
    return FakeJson{{"id", id},
                    {"userId", userId},
                    {"nickName", "用户" + std::to_string(userId)},
                    {"content", content.isEmpty() ? "动态 " + std::to_string(id) : content.toStdString()},
                    {"contentUrl", ""},
                    {"likeCount", 3},
                    {"commentCount", 0},
                    {"isLike", false},
                    {"isCollect", false},
                    {"isSelf", false},
                    {"anonymous", 0},
                    {"createTime", "2026-12-16 08:00:00"}};
}

FakeJson FeedBackend::comment(qint64 id, const QString &content, qint64 rootId)
{
    FakeJson c{{"id", id}, {"userId", 20 + id}, {"nickName", "评论者" + std::to_string(id)}, {"content", content.toStdString()},
               {"timeAgo", "刚刚"}, {"likeCount", 0}, {"isLike", false}, {"children", FakeJson::array()}};
    // As the backend does: a top-level comment comes with "rootId": 0.
    c["rootId"] = rootId;
    return c;
}

// Returns the first post with the id, or null when there is none. The pointer aims into posts and
// is valid only until posts is changed.
FakeJson *FeedBackend::find(qint64 id)
{
    for (FakeJson &p : posts)
        if (p.value("id", qint64(0)) == id)
            return &p;
    return nullptr;
}

FakeReply FeedBackend::answer(const QString &path, FakeReply reply) const
{
    // A refusal replaces the reply with code 500 inside an HTTP 200 reply. The path's delay
    // applies either way and is 0 when delays has no entry for the path.
    if (refusing.contains(path))
        reply = FakeReply::json(FakeJson{{"code", 500}, {"msg", "拒绝"}});
    reply.delayMs = delays.value(path, 0);
    return reply;
}

FeedBackend::FeedBackend(BackendFake &fake) : _fake(fake)
{
    fake.route("GET", "/app/dynamic/list", [this](const RecordedRequest &r) {
        // A missing type reads as 0. A type that has an entry in lists serves those ids in their
        // order, and any other type serves all posts.
        const int type = hasQuery(r, "type") ? int(queryInt(r, "type")) : 0;
        const qint64 page = std::max<qint64>(1, queryInt(r, "pageNum", 1));
        const qint64 size = std::max<qint64>(1, queryInt(r, "pageSize", 10));
        QList<FakeJson> all;
        if (lists.contains(type)) {
            // Ids whose post has been deleted are skipped, so they drop out of the list without
            // lists being edited.
            for (qint64 id : lists.value(type))
                if (FakeJson *p = find(id))
                    all << *p;
        } else {
            all = posts;
        }
        FakeJson rows = FakeJson::array();
        // Example: 25 posts with size 10 and page 3 give indices 20..24.
        for (qint64 i = (page - 1) * size; i < std::min<qint64>(all.size(), page * size); ++i)
            rows.push_back(all[int(i)]);
        return answer("/app/dynamic/list", FakeReply::json(FakeJson{
            {"code", 200}, {"msg", "ok"}, {"total", totalOverride.value_or(all.size())}, {"rows", rows}}));
    });
    fake.route("GET", "/app/dynamic/detail", [this](const RecordedRequest &r) {
        FakeJson *p = find(queryInt(r, "id"));
        if (!p)
            return answer("/app/dynamic/detail", FakeReply::json(FakeJson{{"code", 500}, {"msg", "动态不存在"}}));
        return answer("/app/dynamic/detail", FakeReply::ok(*p));
    });
    // Builds a toggle route. The counter moves by one only when the flag actually changes and
    // never drops below 0, so a repeated like does not count twice. Collect routes pass no
    // counter.
    auto flag = [this](QString path, const char *key, bool value, const char *count) {
        _fake.route("GET", path, [this, path, key, value, count](const RecordedRequest &r) {
            FakeReply reply = answer(path, FakeReply::ok());
            // A refused path returns the refusal built by answer and leaves the post untouched.
            if (refusing.contains(path))
                return reply;
            if (FakeJson *p = find(queryInt(r, "dynamicId"))) {
                if ((*p)[key].get<bool>() != value && count)
                    (*p)[count] = std::max<qint64>(0, (*p)[count].get<qint64>() + (value ? 1 : -1));
                (*p)[key] = value;
            }
            return reply;
        });
    };
    flag("/app/dynamic/likeDynamic", "isLike", true, "likeCount");
    flag("/app/dynamic/cancelLikeDynamic", "isLike", false, "likeCount");
    flag("/app/dynamic/collectDynamic", "isCollect", true, nullptr);
    flag("/app/dynamic/uncollectedDynamic", "isCollect", false, nullptr);
    fake.route("GET", "/app/dynamic/commentList", [this](const RecordedRequest &r) {
        const auto it = comments.find(queryInt(r, "dynamicId"));
        // An unknown post gives empty rows, and total counts top-level comments only.
        const FakeJson rows = it == comments.end() ? FakeJson::array() : it->second;
        return answer("/app/dynamic/commentList", FakeReply::json(FakeJson{{"code", 200}, {"total", rows.size()}, {"rows", rows}}));
    });
    fake.route("POST", "/app/dynamic/addComment", [this](const RecordedRequest &r) {
        const QString path = "/app/dynamic/addComment";
        if (refusing.contains(path))
            return answer(path, FakeReply::ok());
        const FakeJson body = r.json();
        const qint64 pid = body.value("dynamicId", qint64(0));
        const qint64 root = body.value("rootId", qint64(0));
        FakeJson &list = comments[pid];
        if (!list.is_array())
            list = FakeJson::array();
        // The id is 900 + 10 × the top-level count + rootId. Example: the first top-level comment
        // on a post gets 900, and a reply to it then gets 900 + 10 + 900 = 1810.
        FakeJson c = comment(900 + qint64(list.size()) * 10 + root, QString::fromStdString(body.value("content", "")), root);
        bool placed = false;
        // Only top-level comments are searched. A reply whose root matches none of them, or rootId
        // 0, is appended at the top level.
        for (FakeJson &top : list)
            if (root && top["id"].get<qint64>() == root) {
                top["children"].push_back(c);
                placed = true;
            }
        if (!placed)
            list.push_back(c);
        // Replies also raise the post's commentCount.
        if (FakeJson *p = find(pid))
            (*p)["commentCount"] = (*p)["commentCount"].get<qint64>() + 1;
        return answer(path, FakeReply::ok());
    });
    fake.route("DELETE", "/app/dynamic/deleteDynamic", [this](const RecordedRequest &r) {
        const QString path = "/app/dynamic/deleteDynamic";
        if (!refusing.contains(path)) {
            const qint64 id = queryInt(r, "id");
            // Removes every post with the id, while lists keep the id and list reads then skip it.
            posts.erase(std::remove_if(posts.begin(), posts.end(), [id](const FakeJson &p) { return p.value("id", qint64(0)) == id; }),
                        posts.end());
        }
        return answer(path, FakeReply::ok());
    });
    fake.route("GET", "/app/dynamic/topics", [this](const RecordedRequest &r) {
        // An empty searchKey returns all topics, and otherwise a topic matches when its name
        // contains the key.
        const QString key = QUrlQuery(r.query).queryItemValue("searchKey", QUrl::FullyDecoded);
        FakeJson out = FakeJson::array();
        for (const FakeJson &t : topics)
            if (key.isEmpty() || QString::fromStdString(t.value("name", "")).contains(key))
                out.push_back(t);
        FakeReply reply = answer("/app/dynamic/topics", FakeReply::ok(out));
        // Queued delays are used one per request, in order, and override the path delay; once the
        // queue is empty, the delay from delays applies.
        if (!topicDelays.isEmpty())
            reply.delayMs = topicDelays.takeFirst();
        return reply;
    });
    fake.route("POST", "/app/dynamic/add", [this](const RecordedRequest &r) {
        const QString path = "/app/dynamic/add";
        if (refusing.contains(path))
            return answer(path, FakeReply::ok());
        const FakeJson body = r.json();
        // The new id is one more than the largest existing id but at least 5000. Ids 1..30 give
        // 5000, and with 5003 present the next is 5004.
        qint64 id = 5000;
        for (const FakeJson &p : posts)
            id = std::max(id, p.value("id", qint64(0)) + 1);
        // A new post belongs to user 1, is marked isSelf, and goes to the front so posts stay
        // newest first.
        FakeJson p = post(id, QString::fromStdString(body.value("content", "")), 1);
        p["contentUrl"] = body.value("contentUrl", "");
        p["isSelf"] = true;
        p["anonymous"] = body.value("anonymous", 0);
        if (body.contains("topics"))
            p["topics"] = body["topics"];
        posts.insert(posts.begin(), p);
        return answer(path, FakeReply::ok());
    });
    fake.route("POST", "/app/oss/presign", [this](const RecordedRequest &r) {
        const std::string name = r.json().value("fileName", "f");
        // The counter makes each key unique, so the second presign of "a.jpg" gives "2-a.jpg". The
        // counter grows even when the path is refused.
        const std::string key = std::to_string(++presigns) + "-" + name;
        return answer("/app/oss/presign", FakeReply::ok(FakeJson{{"uploadUrl", _fake.storageUrl().toStdString() + "/bucket/" + key},
                                                                  {"fileUrl", "https://cdn.test/" + key}}));
    });
    fake.fallback([this](const RecordedRequest &r) {
        // Any request that is not a storage PUT under /bucket/ gets HTTP 404.
        if (!r.storage || r.method != "PUT" || !r.path.startsWith("/bucket/"))
            return FakeReply::json(FakeJson{{"code", 404}, {"msg", "no route"}}, 404);
        ++uploads;
        // Records the last path segment, which is the key including its counter prefix.
        uploadedNames << r.path.section('/', -1);
        // Every PUT is counted, the failing one included, so failingUpload 2 fails only the second
        // upload; the delay comes from the "PUT" key of delays.
        FakeReply reply = FakeReply::raw("", "", uploads == failingUpload ? 500 : 200);
        reply.delayMs = delays.value("PUT", 0);
        return reply;
    });
}

} // namespace qvl::test
