/*
 * Parses feed posts, their topics and their comments from the backend's JSON, using strict readers
 * with fixed defaults. Comments are read recursively down to kMaxDepth. An author object nested in
 * a comment takes the place of the comment's flat user fields. toJson writes only part of a post:
 * contentType, userId, onLine, isCity, distance, userStatus and teenagerMode are left out, so a
 * round trip resets them to their fromJson defaults.
 */
#include "dynamic_model.h"

namespace qvl {

namespace {
Json text(const QString &s) { return Json(s.toStdString()); }

// The first present key of the two, read as a strict integer.
std::optional<qint64> strictIntEither(const JsonReader &r, const char *a, const char *b)
{
    // Presence alone decides: once the first key exists the second is never read, even if the
    // first yields nothing.
    if (r.has(a))
        return r.strictIntOpt(a);
    return r.strictIntOpt(b);
}
} // namespace

Topic Topic::fromJson(const Json &json)
{
    const JsonReader r(json);
    Topic t;
    t.id = r.strictIntOpt("id");
    t.name = r.strictTextOpt("name");
    t.status = r.strictIntOpt("status");
    return t;
}

Json Topic::toJson() const
{
    Json j = Json::object();
    j["id"] = id ? Json(*id) : Json();
    // Absent topic fields are written as null.
    j["name"] = name ? text(*name) : Json();
    j["status"] = status ? Json(*status) : Json();
    return j;
}

QList<Topic> _parseTopics(const Json *value)
{
    QList<Topic> topics;
    // More lenient than strictObjectArray: a missing or non-array value gives no topics, and items
    // that are not objects are skipped.
    if (!value || !value->is_array())
        return topics;
    for (const auto &item : *value)
        if (item.is_object())
            topics.append(Topic::fromJson(item));
    return topics;
}

DynamicItem DynamicItem::fromJson(const Json &json)
{
    const JsonReader r(json);
    DynamicItem d;
    d.id = r.strictInt("id", 0);
    d.userAvatar = r.strictText("userAvatar");
    d.userName = r.strictText("userName");
    d.nickName = r.strictText("nickName");
    d.content = r.strictText("content");
    d.likeCount = r.strictInt("likeCount", 0);
    d.followCount = r.strictInt("followCount", 0);
    d.commentCount = r.strictInt("commentCount", 0);
    d.isLike = r.strictFlag("isLike", false);
    d.isCollect = r.strictFlag("isCollect", false);
    d.contentUrl = r.strictText("contentUrl");
    d.createTime = r.strictText("createTime");
    d.coverUrl = r.strictText("coverUrl");
    d.duration = r.strictInt("duration", 0);
    d.topics = _parseTopics(r.get("topics"));
    d.isFollow = r.strictFlag("isFollow", false);
    d.isSelf = r.strictFlag("isSelf", false);
    // contentType and showLocation default to 1 when absent; the other integers default to 0.
    d.contentType = r.strictInt("contentType", 1);
    d.showLocation = r.strictInt("showLocation", 1);
    d.locationText = r.strictText("locationText");
    d.userId = r.strictInt("userId", 0);
    d.onLine = r.strictInt("onLine", 0);
    d.isCity = r.strictInt("isCity", 0);
    d.distance = r.strictNumber("distance", 0.0);
    d.anonymous = r.strictInt("anonymous", 0);
    d.isAi = r.strictInt("isAi", 0);
    d.equippedFrameId = r.strictText("equippedFrameId");
    d.equippedTitleId = r.strictText("equippedTitleId");
    // userStatus falls back to the status key when userStatus itself is absent.
    d.userStatus = strictIntEither(r, "userStatus", "status").value_or(0);
    d.teenagerMode = r.strictInt("teenagerMode", 0);
    return d;
}

Json DynamicItem::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["userAvatar"] = text(userAvatar);
    j["userName"] = text(userName);
    j["nickName"] = text(nickName);
    j["content"] = text(content);
    j["likeCount"] = likeCount;
    j["commentCount"] = commentCount;
    j["isLike"] = isLike;
    j["isCollect"] = isCollect;
    j["isFollow"] = isFollow;
    j["followCount"] = followCount;
    j["contentUrl"] = text(contentUrl);
    j["createTime"] = text(createTime);
    j["duration"] = duration;
    Json ts = Json::array();
    for (const Topic &t : topics)
        ts.push_back(t.toJson());
    j["topics"] = std::move(ts);
    j["isSelf"] = isSelf;
    j["showLocation"] = showLocation;
    j["locationText"] = text(locationText);
    j["anonymous"] = anonymous;
    j["isAi"] = isAi;
    j["coverUrl"] = text(coverUrl);
    j["equippedFrameId"] = text(equippedFrameId);
    j["equippedTitleId"] = text(equippedTitleId);
    return j;
}

DynamicItem DynamicItem::copyWith(std::optional<qint64> newLikeCount, std::optional<qint64> newCommentCount,
                                  std::optional<bool> newIsLike, std::optional<bool> newIsCollect) const
{
    // Only the given fields change. For example copyWith(5, std::nullopt, true, std::nullopt) sets
    // likeCount to 5 and isLike to true and keeps the comment count and isCollect.
    DynamicItem copy = *this;
    if (newLikeCount)
        copy.likeCount = *newLikeCount;
    if (newCommentCount)
        copy.commentCount = *newCommentCount;
    if (newIsLike)
        copy.isLike = *newIsLike;
    if (newIsCollect)
        copy.isCollect = *newIsCollect;
    return copy;
}

CommentUser CommentUser::fromJson(const Json &json)
{
    const JsonReader r(json);
    CommentUser u;
    u.userId = r.strictInt("userId", 0);
    u.nickName = r.strictText("nickName");
    u.userAvatar = r.strictText("userAvatar");
    u.userStatus = strictIntEither(r, "userStatus", "status").value_or(0);
    return u;
}

DynamicComment DynamicComment::fromJson(const Json &json, int depth)
{
    const JsonReader r(json);
    DynamicComment c;
    std::optional<CommentUser> author;
    if (const Json *user = r.objectOpt("user"))
        author = CommentUser::fromJson(*user);
    // At depth kMaxDepth the children are not read at all, which bounds the recursion on deeply
    // nested replies.
    if (depth < kMaxDepth)
        for (const Json *child : r.strictObjectArray("children"))
            c.children.append(fromJson(*child, depth + 1));
    c.id = r.strictInt("id", 0);
    // With a user object, its id, avatar and nickname are used and the comment's own flat keys are
    // not read.
    if (author) {
        c.userId = author->userId;
        c.userAvatar = author->userAvatar;
        c.nickName = author->nickName;
    } else {
        c.userId = r.strictInt("userId", 0);
        c.userAvatar = r.strictText("userAvatar");
        c.nickName = r.strictText("nickName");
    }
    c.content = r.strictText("content");
    c.createTime = r.strictText("createTime");
    c.timeAgo = r.strictText("timeAgo");
    c.likeCount = r.strictInt("likeCount", 0);
    // isLike wins when present; isUpvote is read only without it.
    c.isLike = r.has("isLike") ? r.strictFlag("isLike", false) : r.strictFlag("isUpvote", false);
    // An id of 0 or less names no comment: a top-level comment may come with "rootId": 0, and is its own root.
    const auto realId = [](std::optional<qint64> id) { return id && *id > 0 ? id : std::optional<qint64>(); };
    const auto parentId = realId(r.strictIntOpt("parentId"));
    c.rootId = realId(r.strictIntOpt("rootId"));
    // For example rootId 0 with parentId 17 gives rootId 17, while rootId 0 with parentId 0 leaves
    // no root.
    if (!c.rootId)
        c.rootId = parentId;
    c.replyToNickName = r.strictTextOpt("replyToNickName");
    // An explicit anonymous flag wins. Otherwise a nested author with userId 0 marks the comment
    // anonymous, and no author means not anonymous.
    if (r.has("anonymous"))
        c.anonymous = r.strictFlag("anonymous", false);
    else
        c.anonymous = author && author->userId == 0;
    // The status comes from the comment itself, then from the author, else 0.
    if (const auto status = strictIntEither(r, "userStatus", "status"))
        c.userStatus = *status;
    else
        c.userStatus = author ? author->userStatus : 0;
    // Checked, not kept.
    (void)r.strictIntOpt("dynamicId");
    (void)r.strictFlagOpt("isTop");
    (void)r.strictIntOpt("topWeight");
    (void)r.strictIntOpt("replyToUserId");
    return c;
}

DynamicListResponse DynamicListResponse::fromJson(const Json &json)
{
    const JsonReader r(json);
    DynamicListResponse l;
    l.msg = r.strictTextOpt("msg");
    // A missing code reads as 500, so an answer without one counts as a failure.
    l.code = r.strictInt("code", 500);
    l.total = r.strictInt("total", 0);
    for (const Json *row : r.strictObjectArray("rows"))
        l.rows.append(DynamicItem::fromJson(*row));
    return l;
}

DynamicCommentListResponse DynamicCommentListResponse::fromJson(const Json &json)
{
    const JsonReader r(json);
    DynamicCommentListResponse l;
    // Only rows are kept; msg, code and total are read just to check their types.
    for (const Json *row : r.strictObjectArray("rows"))
        l.rows.append(DynamicComment::fromJson(*row));
    (void)r.strictTextOpt("msg");
    (void)r.strictIntOpt("code");
    (void)r.strictIntOpt("total");
    return l;
}

} // namespace qvl
