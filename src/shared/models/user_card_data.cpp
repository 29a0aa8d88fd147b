/*
 * Reads and writes the user card carried as a JSON object in a message's content, with optional
 * sex and slogan.
 */
#include "im_models.h"

#include "shared/utils/json_writer.h"

namespace qvl {

// ---- UserCardData ----

std::optional<UserCardData> UserCardData::fromContent(const QString &content)
{
    // A quick check before decoding: content that does not start with a brace is never a card.
    if (content.isEmpty() || !content.startsWith(QLatin1Char('{')))
        return std::nullopt;
    const auto decoded = JsonValue::decode(content);
    if (!decoded || !decoded->is_object())
        return std::nullopt;
    try {
        UserCardData card = fromJson(*decoded);
        // A card without a positive user id counts as no card, so callers get nullopt.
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
    j["nickname"] = jsonText(nickname);
    j["avatar"] = jsonText(avatar);
    // Absent optional fields leave their keys out of the object.
    if (sex)
        j["sex"] = jsonText(*sex);
    if (slogan)
        j["slogan"] = jsonText(*slogan);
    return j;
}

} // namespace qvl
