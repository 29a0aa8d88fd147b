/*
 * Reads and writes conversations and the preview of their last message. fromJson reads the fields
 * every conversation has, then by type reads either a one-to-one partner (type 1) or group fields
 * (type 2); any other type keeps only the common fields. selfId is needed only to tell the partner
 * apart from the user. toJson writes the same type-dependent keys fromJson reads, with name and
 * avatar stored under "targetName"/"targetAvatar" or "groupName"/"groupAvatar", so a written
 * conversation reads back into the same fields.
 */
#include "im_models.h"

#include "shared/utils/json_writer.h"

namespace qvl {

// ---- ImLastMessage ----

ImLastMessage ImLastMessage::fromJson(const Json &json)
{
    const JsonReader r(json);
    ImLastMessage m;
    m.messageId = r.text("messageId");
    m.senderId = r.intOr("senderId", 0);
    m.content = r.text("content");
    m.type = r.text("type", QStringLiteral("TEXT"));
    m.createdAt = r.chatTime("createdAt");
    return m;
}

Json ImLastMessage::toJson() const
{
    Json j = Json::object();
    j["messageId"] = jsonText(messageId);
    j["senderId"] = senderId;
    j["content"] = jsonText(content);
    j["type"] = jsonText(type);
    // createdAt is written only when set, so an unset time leaves the key absent rather than
    // writing a null.
    if (createdAt)
        j["createdAt"] = jsonText(IsoTime::writeLocal(*createdAt));
    return j;
}

// ---- ImConversation ----

ImConversation ImConversation::fromJson(const Json &json, qint64 selfId)
{
    const JsonReader r(json);
    ImConversation c;
    c.conversationId = r.text("conversationId");
    c.type = r.intOr("type", 1);
    if (const Json *p = r.strictArray("participants"))
        for (const auto &item : *p)
            c.participants.append(JsonValue::parsedInt(item).value_or(0));
    if (const Json *last = r.objectOpt("lastMessage"))
        c.lastMessage = ImLastMessage::fromJson(*last);
    c.unreadCount = r.intOr("unreadCount", 0);
    c.isPinned = r.oneFlag("isPinned");
    c.isMuted = r.oneFlag("isMuted");
    c.updatedAt = r.chatTime("updatedAt");
    c.mentionCount = r.intOr("mentionCount", 0);
    c.equippedFrameId = r.text("equippedFrameId");
    c.equippedTitleId = r.text("equippedTitleId");

    // Example: selfId 7 with participants [7, 0, 12] gives 12; [7, 7] finds no one in the loop and
    // falls back to the first, 7; [] falls through to the written "targetUserId".
    if (c.type == 1) {
        // The partner: the first participant other than the user and 0, else the first participant.
        for (qint64 id : std::as_const(c.participants)) {
            if (id != selfId && id != 0) {
                c.targetUserId = id;
                break;
            }
        }
        if (!c.targetUserId && !c.participants.isEmpty())
            c.targetUserId = c.participants.first();
        // A chat started locally has no participants; its written partner is kept.
        if (!c.targetUserId)
            c.targetUserId = r.parsedInt("targetUserId");
        c.name = r.text("targetName");
        c.avatar = r.text("targetAvatar");
        c.userStatus = r.strictInt("userStatus", 0);
        c.targetIsOnline = r.isTrue("targetIsOnline");
    } else if (c.type == 2) {
        c.name = r.text("groupName", QStringLiteral("群聊"));
        c.avatar = r.text("groupAvatar");
        c.groupId = r.textOpt("groupId");
        // The two lists are read in parallel by index: each avatar is paired with the frame at the
        // same position.
        const Json *avatars = r.strictArray("memberAvatars");
        const Json *frames = r.strictArray("memberFrameIds");
        if (avatars) {
            for (size_t i = 0; i < avatars->size(); ++i) {
                const Json &a = (*avatars)[i];
                const QString avatar = a.is_null() ? QString() : JsonValue::textForm(a);
                // An empty or null avatar is skipped together with its frame, so memberAvatars and
                // memberFrameIds always keep the same length. Example: avatars ["a", "", "c"] with
                // frames ["f1", "f2"] give avatars [a, c] and frames [f1, ""].
                if (avatar.isEmpty())
                    continue;
                QString frame;
                // A frame list that is shorter than the avatar list, or a null entry in it, gives
                // an empty frame for that avatar.
                if (frames && i < frames->size() && !(*frames)[i].is_null())
                    frame = JsonValue::textForm((*frames)[i]);
                c.memberAvatars.append(avatar);
                c.memberFrameIds.append(frame);
            }
        }
        c.memberCount = r.intOr("memberCount", 0);
    }
    return c;
}

Json ImConversation::toJson() const
{
    Json j = Json::object();
    j["conversationId"] = jsonText(conversationId);
    j["type"] = type;
    Json parts = Json::array();
    for (qint64 id : participants)
        parts.push_back(id);
    j["participants"] = std::move(parts);
    if (lastMessage)
        j["lastMessage"] = lastMessage->toJson();
    j["unreadCount"] = unreadCount;
    j["mentionCount"] = mentionCount;
    j["isPinned"] = isPinned;
    j["isMuted"] = isMuted;
    if (updatedAt)
        j["updatedAt"] = jsonText(IsoTime::writeLocal(*updatedAt));
    j["equippedFrameId"] = jsonText(equippedFrameId);
    j["equippedTitleId"] = jsonText(equippedTitleId);
    // Group keys are written only for type 2 and partner keys only for type 1, matching the
    // branches of fromJson.
    if (type == 2) {
        j["groupId"] = optText(groupId);
        j["groupName"] = jsonText(name);
        j["groupAvatar"] = jsonText(avatar);
        Json avatars = Json::array();
        for (const QString &a : memberAvatars)
            avatars.push_back(a.toStdString());
        j["memberAvatars"] = std::move(avatars);
        Json frames = Json::array();
        for (const QString &f : memberFrameIds)
            frames.push_back(f.toStdString());
        j["memberFrameIds"] = std::move(frames);
        j["memberCount"] = memberCount;
    } else if (type == 1) {
        // targetUserId is written so that a chat with no participants keeps its partner when it is
        // read back.
        j["targetUserId"] = optInt(targetUserId);
        j["targetName"] = jsonText(name);
        j["targetAvatar"] = jsonText(avatar);
        j["userStatus"] = userStatus;
        j["targetIsOnline"] = targetIsOnline;
    }
    return j;
}

} // namespace qvl
