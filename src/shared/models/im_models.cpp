#include "im_models.h"

#include "session_user.h"
#include "shared/utils/log.h"

#include <cstdio>
#include <string>

namespace qvl {

namespace {

const char *const kNumericTypes[] = {"TEXT", "IMAGE", "VOICE", "VIDEO", "GIFT", "SYSTEM", "CALL", "STICKER", "LOCATION"};

Json optInt(const std::optional<qint64> &v) { return v ? Json(*v) : Json(); }
Json text(const QString &s) { return Json(s.toStdString()); }
Json optText(const std::optional<QString> &s) { return s ? text(*s) : Json(); }

// The raw content as text: a text unchanged, an object as compact JSON; anything else none.
std::optional<QString> rawContentText(const Json *content)
{
    if (!content)
        return std::nullopt;
    if (content->is_string())
        return QString::fromStdString(content->get<std::string>());
    if (content->is_object())
        return JsonValue::compact(*content);
    return std::nullopt;
}

void logDecodeFailure(const QString &raw)
{
    Log::line(QStringLiteral("[IM] jsonDecode 异常，raw=") + QString::number(raw.size()));
}

bool startsWithHttpScheme(const QString &t)
{
    return t.startsWith(QLatin1String("http://")) || t.startsWith(QLatin1String("https://"));
}

bool isAddressChar(QChar c) { return !c.isSpace() && c != QLatin1Char(',') && c != QLatin1Char('}'); }

// "http" or "https" then "://" at position i, ignoring case; gives the length of the scheme part.
int schemeAt(const QString &s, qsizetype i)
{
    if (s.size() - i < 7 || QStringView(s).mid(i, 4).compare(QLatin1String("http"), Qt::CaseInsensitive) != 0)
        return 0;
    qsizetype j = i + 4;
    if (j < s.size() && (s[j] == QLatin1Char('s') || s[j] == QLatin1Char('S')))
        ++j;
    if (QStringView(s).mid(j, 3) != QLatin1String("://"))
        return 0;
    return int(j + 3 - i);
}

// Key-value search: an address written after "fileUrl", "url" or "mediaUrl" and a colon.
QString keyValueSearch(const QString &input)
{
    const QString t = input.trimmed();
    if (startsWithHttpScheme(t))
        return t;
    for (const char *key : {"fileUrl", "url", "mediaUrl"}) {
        const QLatin1String k(key);
        qsizetype from = 0;
        while (true) {
            const qsizetype at = t.indexOf(k, from, Qt::CaseInsensitive);
            if (at < 0)
                break;
            from = at + 1;
            qsizetype i = at + k.size();
            while (i < t.size() && t[i].isSpace())
                ++i;
            if (i >= t.size() || t[i] != QLatin1Char(':'))
                continue;
            ++i;
            while (i < t.size() && t[i].isSpace())
                ++i;
            const int scheme = schemeAt(t, i);
            if (!scheme)
                continue;
            qsizetype end = i + scheme;
            while (end < t.size() && isAddressChar(t[end]))
                ++end;
            if (end > i + scheme)
                return t.mid(i, end - i);
        }
    }
    return QString();
}

// An http(s) address anywhere in the text that ends in a media suffix (the last one reachable).
QString suffixSearch(const QString &t)
{
    static const char *const kSuffixes[] = {"jpg", "jpeg", "png", "gif", "webp", "mp4", "mov", "avi", "m3u8", "amr", "m4a", "mp3"};
    const auto allowed = [](QChar c) { return isAddressChar(c) && c != QLatin1Char('"'); };
    qsizetype from = 0;
    while (true) {
        const qsizetype at = t.indexOf(QLatin1String("http"), from, Qt::CaseInsensitive);
        if (at < 0)
            return QString();
        const int scheme = schemeAt(t, at);
        if (!scheme) {
            from = at + 1;
            continue;
        }
        const qsizetype bodyStart = at + scheme;
        qsizetype end = bodyStart;
        while (end < t.size() && allowed(t[end]))
            ++end;
        // The "." needs at least one address character before it; the suffix lies inside the run.
        for (qsizetype dot = end - 1; dot > bodyStart; --dot) {
            if (t[dot] != QLatin1Char('.'))
                continue;
            for (const char *suffix : kSuffixes) {
                const QLatin1String sx(suffix);
                if (dot + 1 + sx.size() <= end &&
                    QStringView(t).mid(dot + 1, sx.size()).compare(sx, Qt::CaseInsensitive) == 0)
                    return t.mid(at, dot + 1 + sx.size() - at);
            }
        }
        // Every later start inside this run ends at the same place and finds nothing either.
        from = end > at ? end : at + 1;
    }
}

} // namespace

namespace {
// The search, with the text's JSON decoding done by the caller when it had it already.
QString extractMediaUrlFrom(const QString &content, const std::optional<Json> *predecoded)
{
    if (content.isEmpty())
        return QString();
    const QString t = content.trimmed();
    if (startsWithHttpScheme(t))
        return t;
    if (t.startsWith(QLatin1Char('{')) || t.startsWith(QLatin1Char('['))) {
        std::optional<Json> own;
        if (!predecoded)
            own = JsonValue::decode(t);
        const std::optional<Json> &decoded = predecoded ? *predecoded : own;
        if (decoded && decoded->is_object()) {
            const JsonReader r(*decoded);
            for (const char *key : {"fileUrl", "url", "mediaUrl", "content", "src", "imageUrl", "thumbnailUrl"}) {
                const Json *v = r.get(key);
                if (!v || !v->is_string() || v->get_ref<const std::string &>().empty())
                    continue;
                const QString value = QString::fromStdString(v->get<std::string>());
                if (value.startsWith(QLatin1String("http")))
                    return value;
                const QString found = keyValueSearch(value);
                if (!found.isEmpty())
                    return found;
            }
        }
    }
    const QString found = keyValueSearch(t);
    if (!found.isEmpty())
        return found;
    return suffixSearch(t);
}
} // namespace

QString extractMediaUrl(const QString &content) { return extractMediaUrlFrom(content, nullptr); }

// ---- ImMessage ----

QString ImMessage::readType(const JsonReader &r)
{
    const QString c = r.text("contentType").toUpper();
    const QString t = r.text("type").toUpper();
    if (const auto n = JsonValue::parseDecimal(t))
        return *n >= 1 && *n <= 9 ? QString::fromLatin1(kNumericTypes[*n - 1]) : QStringLiteral("TEXT");
    if (!c.isEmpty() && c != QLatin1String("TEXT"))
        return c;
    return t.isEmpty() ? QStringLiteral("TEXT") : t;
}

namespace {

// The content as text, and decoded once when it is (or looks like) a JSON object.
struct ContentForms {
    std::optional<QString> raw;
    std::optional<Json> decoded; // set when raw begins with "{"
};

ContentForms contentForms(const Json *content)
{
    ContentForms f;
    f.raw = rawContentText(content);
    if (content && content->is_object())
        f.decoded = *content;
    else if (f.raw && f.raw->startsWith(QLatin1Char('{')))
        f.decoded = JsonValue::decode(*f.raw);
    return f;
}

std::optional<QString> readMediaUrl(const JsonReader &r, const ContentForms &f)
{
    if (const auto given = r.textOpt("mediaUrl"); given && !given->isEmpty())
        return given;
    if (!f.raw)
        return std::nullopt;
    // Only a text that begins with "{" was decoded; the trimmed text the search decodes is the same JSON.
    const QString url = f.raw->startsWith(QLatin1Char('{')) ? extractMediaUrlFrom(*f.raw, &f.decoded) : extractMediaUrl(*f.raw);
    return url.isEmpty() ? std::nullopt : std::optional<QString>(url);
}

std::optional<qint64> durationOf(const Json &object)
{
    const JsonReader r(object);
    const Json *d = r.get("duration");
    if (d && d->is_number_integer())
        return JsonValue::integer(*d);
    return JsonValue::parseDecimal(d ? JsonValue::textForm(*d) : QString());
}

std::optional<qint64> readDuration(const JsonReader &r, const ContentForms &f)
{
    if (const Json *d = r.get("duration"); d && d->is_number_integer())
        if (const auto n = JsonValue::integer(*d))
            return n;
    if (!f.raw || !f.raw->startsWith(QLatin1Char('{')))
        return std::nullopt;
    if (!f.decoded || !f.decoded->is_object()) {
        logDecodeFailure(*f.raw);
        return std::nullopt;
    }
    return durationOf(*f.decoded);
}

std::optional<QList<qint64>> readMentions(const JsonReader &r)
{
    const Json *m = r.get("mentions");
    if (!m || !m->is_array())
        return std::nullopt;
    QList<qint64> ids;
    for (const auto &item : *m) {
        if (item.is_number_integer()) {
            if (const auto n = JsonValue::integer(item))
                ids.append(*n);
            continue;
        }
        const auto n = JsonValue::parseDecimal(item.is_null() ? QString() : JsonValue::textForm(item));
        if (n)
            ids.append(*n);
    }
    if (ids.isEmpty())
        return std::nullopt;
    return ids;
}

std::optional<Json> copyObject(const Json &object)
{
    // Copies recurse: refuse what the compact writer would refuse.
    try {
        (void)JsonValue::compact(object);
    } catch (const JsonError &) {
        return std::nullopt;
    }
    return object;
}

std::optional<Json> readSnapshot(const JsonReader &r)
{
    const Json *v = r.first({"quotedSnapshot", "quoteInfo", "replyInfo"});
    if (!v)
        return std::nullopt;
    if (v->is_object())
        return copyObject(*v);
    if (v->is_string()) {
        const QString s = QString::fromStdString(v->get<std::string>());
        if (!s.startsWith(QLatin1Char('{')))
            return std::nullopt;
        auto decoded = JsonValue::decode(s);
        if (!decoded) {
            logDecodeFailure(s);
            return std::nullopt;
        }
        if (!decoded->is_object())
            return std::nullopt;
        return copyObject(*decoded);
    }
    return std::nullopt;
}

} // namespace

ImMessage ImMessage::fromJson(const Json &json)
{
    const JsonReader r(json);
    ImMessage m;
    m.id = r.text(r.has("messageId") ? "messageId" : "id");
    m.conversationId = r.text("conversationId");
    m.senderId = r.parsedInt("senderId").value_or(0);
    m.receiverId = r.parsedInt("receiverId");
    m.type = readType(r);
    const Json *content = r.get("content");
    const ContentForms forms = contentForms(content);
    if (content)
        m.content = forms.raw ? *forms.raw : JsonValue::textForm(*content);
    m.contentType = r.textOpt("contentType");
    m.mediaUrl = readMediaUrl(r, forms);
    m.duration = readDuration(r, forms);
    m.status = r.intOr("status", 1);
    m.createdAt = r.chatTime("createdAt");
    if (!m.createdAt)
        m.createdAt = r.chatTime("timestamp");
    m.mentions = readMentions(r);
    if (const Json *q = r.first({"quotedMessageId", "replyTo", "quoteMessageId"}))
        m.quotedMessageId = JsonValue::textForm(*q);
    m.quotedSnapshot = readSnapshot(r);
    m.burnAfterRead = r.looseInt("burnAfterRead");
    m.burnTtlSeconds = r.looseInt("burnTtlSeconds");
    m.burnAt = r.looseInt("burnAt");
    m.burnedAt = r.looseInt("burnedAt");
    m.allowSave = r.looseInt("allowSave");
    return m;
}

Json ImMessage::toJson() const
{
    Json j = Json::object();
    j["messageId"] = text(id);
    j["conversationId"] = text(conversationId);
    j["senderId"] = senderId;
    if (receiverId)
        j["receiverId"] = *receiverId;
    j["type"] = text(type);
    j["content"] = text(content);
    if (contentType)
        j["contentType"] = text(*contentType);
    if (mediaUrl)
        j["mediaUrl"] = text(*mediaUrl);
    if (duration)
        j["duration"] = *duration;
    j["status"] = status;
    if (mentions) {
        Json arr = Json::array();
        for (qint64 id : *mentions)
            arr.push_back(id);
        j["mentions"] = std::move(arr);
    }
    if (createdAt)
        j["createdAt"] = text(IsoTime::writeLocal(*createdAt));
    if (quotedMessageId)
        j["quotedMessageId"] = text(*quotedMessageId);
    if (quotedSnapshot)
        j["quotedSnapshot"] = *quotedSnapshot;
    const std::pair<const char *, const std::optional<qint64> *> burn[] = {
        {"burnAfterRead", &burnAfterRead}, {"burnTtlSeconds", &burnTtlSeconds}, {"burnAt", &burnAt},
        {"burnedAt", &burnedAt}, {"allowSave", &allowSave}};
    for (const auto &[key, value] : burn)
        if (*value)
            j[key] = **value;
    return j;
}

namespace {

// Appends a text as a JSON string, escaped the way the JSON library writes it.
void appendString(std::string &out, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    out += '"';
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(c));
                out += buf;
            } else {
                out += char(c);
            }
        }
    }
    out += '"';
}

void appendKey(std::string &out, const char *key)
{
    if (out.size() > 1)
        out += ',';
    out += '"';
    out += key;
    out += "\":";
}

void appendIntField(std::string &out, const char *key, qint64 v)
{
    appendKey(out, key);
    out += std::to_string(v);
}

void appendTextField(std::string &out, const char *key, const QString &v)
{
    appendKey(out, key);
    appendString(out, v);
}

} // namespace

std::string ImMessage::toJsonText() const
{
    std::string out;
    out.reserve(size_t(content.size()) * 2 + 256);
    out += '{';
    appendTextField(out, "messageId", id);
    appendTextField(out, "conversationId", conversationId);
    appendIntField(out, "senderId", senderId);
    if (receiverId)
        appendIntField(out, "receiverId", *receiverId);
    appendTextField(out, "type", type);
    appendTextField(out, "content", content);
    if (contentType)
        appendTextField(out, "contentType", *contentType);
    if (mediaUrl)
        appendTextField(out, "mediaUrl", *mediaUrl);
    if (duration)
        appendIntField(out, "duration", *duration);
    appendIntField(out, "status", status);
    if (mentions) {
        appendKey(out, "mentions");
        out += '[';
        for (qsizetype i = 0; i < mentions->size(); ++i) {
            if (i)
                out += ',';
            out += std::to_string((*mentions)[i]);
        }
        out += ']';
    }
    if (createdAt)
        appendTextField(out, "createdAt", IsoTime::writeLocal(*createdAt));
    if (quotedMessageId)
        appendTextField(out, "quotedMessageId", *quotedMessageId);
    if (quotedSnapshot) {
        appendKey(out, "quotedSnapshot");
        out += quotedSnapshot->dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    const std::pair<const char *, const std::optional<qint64> *> burn[] = {
        {"burnAfterRead", &burnAfterRead}, {"burnTtlSeconds", &burnTtlSeconds}, {"burnAt", &burnAt},
        {"burnedAt", &burnedAt}, {"allowSave", &allowSave}};
    for (const auto &[key, value] : burn)
        if (*value)
            appendIntField(out, key, **value);
    out += '}';
    return out;
}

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
    j["messageId"] = text(messageId);
    j["senderId"] = senderId;
    j["content"] = text(content);
    j["type"] = text(type);
    if (createdAt)
        j["createdAt"] = text(IsoTime::writeLocal(*createdAt));
    return j;
}

// ---- ImConversation ----

ImConversation ImConversation::fromJson(const Json &json) { return fromJson(json, SessionUser::id()); }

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
        const Json *avatars = r.strictArray("memberAvatars");
        const Json *frames = r.strictArray("memberFrameIds");
        if (avatars) {
            for (size_t i = 0; i < avatars->size(); ++i) {
                const Json &a = (*avatars)[i];
                const QString avatar = a.is_null() ? QString() : JsonValue::textForm(a);
                if (avatar.isEmpty())
                    continue;
                QString frame;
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
    j["conversationId"] = text(conversationId);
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
        j["updatedAt"] = text(IsoTime::writeLocal(*updatedAt));
    j["equippedFrameId"] = text(equippedFrameId);
    j["equippedTitleId"] = text(equippedTitleId);
    if (type == 2) {
        j["groupId"] = optText(groupId);
        j["groupName"] = text(name);
        j["groupAvatar"] = text(avatar);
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
        j["targetUserId"] = optInt(targetUserId);
        j["targetName"] = text(name);
        j["targetAvatar"] = text(avatar);
        j["userStatus"] = userStatus;
        j["targetIsOnline"] = targetIsOnline;
    }
    return j;
}

// ---- ImContact ----

ImContact ImContact::fromJson(const Json &json)
{
    const JsonReader r(json);
    ImContact c;
    c.userId = r.intOr("userId", 0);
    c.nickname = r.text(r.has("nickName") ? "nickName" : "nickname");
    c.avatar = r.text("avatar");
    c.slogan = r.textOpt("slogan");
    if (const Json *o = r.get("isOnline")) {
        if (o->is_boolean())
            c.isOnline = o->get<bool>();
        else if (o->is_number_unsigned())
            c.isOnline = o->get<quint64>() > 0;
        else if (o->is_number_integer())
            c.isOnline = o->get<qint64>() > 0;
    }
    c.unreadCount = r.intOpt("unreadCount");
    c.userStatus = r.strictInt("userStatus", 0);
    c.equippedFrameId = r.text("equippedFrameId");
    c.equippedTitleId = r.text("equippedTitleId");
    return c;
}

Json ImContact::toJson() const
{
    Json j = Json::object();
    j["userId"] = userId;
    j["nickname"] = text(nickname);
    j["avatar"] = text(avatar);
    j["slogan"] = optText(slogan);
    j["isOnline"] = isOnline;
    j["unreadCount"] = optInt(unreadCount);
    j["userStatus"] = userStatus;
    j["equippedFrameId"] = text(equippedFrameId);
    j["equippedTitleId"] = text(equippedTitleId);
    return j;
}

// ---- ImGift ----

ImGift ImGift::fromJson(const Json &json)
{
    const JsonReader r(json);
    ImGift g;
    g.id = r.intOr("id", 0);
    g.name = r.text("name");
    g.icon = r.text(r.has("icon") ? "icon" : "iconUrl");
    if (const Json *p = r.get("price")) {
        if (p->is_number_integer())
            g.price = JsonValue::integer(*p).value_or(0);
        else if (p->is_number_float())
            g.price = JsonValue::truncate(p->get<double>()).value_or(0);
    }
    g.animation = r.textOpt("animation");
    g.level = r.intOr("level", 1);
    g.currencyType = r.intOr("currencyType", 1);
    return g;
}

// ---- UserCardData ----

std::optional<UserCardData> UserCardData::fromContent(const QString &content)
{
    if (content.isEmpty() || !content.startsWith(QLatin1Char('{')))
        return std::nullopt;
    const auto decoded = JsonValue::decode(content);
    if (!decoded || !decoded->is_object())
        return std::nullopt;
    try {
        UserCardData card = fromJson(*decoded);
        if (card.userId <= 0)
            return std::nullopt;
        return card;
    } catch (const JsonError &) {
        return std::nullopt; // a value nested too deeply to turn into text
    }
}

UserCardData UserCardData::fromJson(const Json &json)
{
    const JsonReader r(json);
    UserCardData c;
    c.userId = r.parsedInt("userId").value_or(0);
    c.nickname = r.text("nickname");
    c.avatar = r.text("avatar");
    c.sex = r.textOpt("sex");
    c.slogan = r.textOpt("slogan");
    return c;
}

Json UserCardData::toJson() const
{
    Json j = Json::object();
    j["userId"] = userId;
    j["nickname"] = text(nickname);
    j["avatar"] = text(avatar);
    if (sex)
        j["sex"] = text(*sex);
    if (slogan)
        j["slogan"] = text(*slogan);
    return j;
}

} // namespace qvl
