/*
 * Gift rules shared by the gift panel and the message bubbles: level labels, catalogue filtering,
 * price and block texts, totals that cannot overflow, and the JSON of GIFT messages. contentOf
 * writes a fixed set of keys. viewOf reads receipt data loosely, trying several keys per field and
 * reading numbers through _int, while a known catalogue gift overrides the name, icon and
 * animation. viewOfContent first decides between JSON and plain text, then hands JSON to viewOf.
 */
#include "gift_rules.h"

#include <limits>

namespace qvl {

namespace {
// toStdString yields UTF-8, the encoding the JSON strings hold.
std::string utf8(const QString &s) { return s.toStdString(); }

// The text form of a value, none when it is missing or cannot be written as text.
std::optional<QString> textOf(const Json *v)
{
    if (!v || v->is_null())
        return std::nullopt;
    try {
        return JsonValue::textForm(*v);
    } catch (const JsonError &) {
        return std::nullopt; // nested too deeply
    }
}

// A key that is present but null counts as absent, so a lookup falls through to the next candidate
// key, for example from a null "message" to "remark".
const Json *find(const Json &map, const char *key)
{
    const auto it = map.find(key);
    return it == map.end() || it->is_null() ? nullptr : &*it;
}
} // namespace

QList<GiftLevel> GiftRules::levels()
{
    return {{QStringLiteral("低"), 1}, {QStringLiteral("中"), 2}, {QStringLiteral("高"), 3}, {QStringLiteral("典藏"), 4}};
}

QList<ImGift> GiftRules::byLevel(const QList<ImGift> &catalogue, qint64 level)
{
    QList<ImGift> gifts;
    for (const ImGift &g : catalogue)
        if (g.level == level)
            gifts << g;
    return gifts;
}

QString GiftRules::priceText(const ImGift &gift)
{
    return QString::number(gift.price) + (gift.currencyType == 2 ? QStringLiteral(" 钻石") : QStringLiteral(" 金币"));
}

QString GiftRules::normalizeRemark(const QString &remark)
{
    const QString trimmed = remark.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("送给你") : trimmed;
}

qint64 GiftRules::totalOf(qint64 price, qint64 count)
{
    const qint64 n = count <= 0 ? 1 : count;
    constexpr qint64 kMax = std::numeric_limits<qint64>::max(), kMin = std::numeric_limits<qint64>::min();
    // The bound is checked before multiplying, so the product never overflows. Example: price 2^62
    // and count 4 exceeds kMax/4, so kMax is returned.
    if (price > 0 && price > kMax / n)
        return kMax;
    // A negative price is bounded the same way against kMin.
    if (price < 0 && price < kMin / n)
        return kMin;
    return price * n;
}

QString GiftRules::blockReason(std::optional<qint64> balance, bool partnerCancelled, qint64 total, qint64 teenagerMode)
{
    // Checks run in a fixed order: teenager mode wins over a cancelled partner, which wins over
    // the balance.
    if (teenagerMode == 1)
        return QStringLiteral("青少年模式下不可送礼");
    if (partnerCancelled)
        return QStringLiteral("该用户已注销，无法送礼");
    // A balance not yet loaded never blocks, and a balance equal to the total is enough.
    if (!balance || *balance >= total)
        return QString();
    return QStringLiteral("积分不足，需要 ") + QString::number(total);
}

QString GiftRules::contentOf(const QString &animation, qint64 count, qint64 giftId, const QString &icon,
                             const QString &name, const QString &remark)
{
    // Name and icon are written under two keys each; viewOf reads giftName or name, and picUrl or
    // giftIcon, among others.
    Json c = Json::object();
    c["giftId"] = giftId;
    c["name"] = utf8(name);
    c["giftName"] = utf8(name);
    c["picUrl"] = utf8(icon);
    c["giftIcon"] = utf8(icon);
    c["animation"] = utf8(animation);
    c["count"] = count;
    c["remark"] = utf8(remark);
    return JsonValue::compact(c);
}

QString GiftRules::contentOf(const GiftView &v)
{
    return contentOf(v.animation, v.count, v.giftId, v.icon, v.name, v.remark);
}

qint64 GiftRules::_int(const Json *v)
{
    if (!v)
        return 0;
    if (v->is_number_integer())
        return JsonValue::integer(*v).value_or(0);
    if (v->is_number_float())
        return JsonValue::truncate(v->get<double>()).value_or(0);
    if (v->is_string())
        return JsonValue::parseDecimal(QString::fromStdString(v->get_ref<const std::string &>()).trimmed()).value_or(0);
    return 0;
}

GiftView GiftRules::viewOf(const Json &data, const ImGift *known)
{
    static const Json empty = Json::object();
    // Data that is not an object reads as an empty map, giving id 0, count 1, no remark and the
    // name "神秘礼物".
    const Json &map = data.is_object() ? data : empty;
    GiftView v;
    v.giftId = _int(find(map, "giftId"));
    v.count = _int(find(map, "count"));
    if (v.count <= 0)
        v.count = 1;
    // "message" wins over "remark".
    const Json *remark = find(map, "message");
    if (!remark)
        remark = find(map, "remark");
    v.remark = textOf(remark).value_or(QString()).trimmed();

    // The catalogue name wins only when it is non-empty. Otherwise the first of giftName and name
    // that is not blank is used, as written, untrimmed.
    if (known && !known->name.isEmpty()) {
        v.name = known->name;
    } else {
        for (const char *key : {"giftName", "name"}) {
            const QString text = textOf(find(map, key)).value_or(QString());
            if (!text.trimmed().isEmpty()) {
                v.name = text;
                break;
            }
        }
        if (v.name.isEmpty())
            v.name = QStringLiteral("神秘礼物");
    }

    if (known && !known->icon.isEmpty()) {
        v.icon = known->icon;
    } else {
        // Icon keys are tried in this order and trimmed. With no hit and no known icon, the icon
        // stays empty.
        for (const char *key : {"picUrl", "iconUrl", "giftIcon"}) {
            const QString text = textOf(find(map, key)).value_or(QString()).trimmed();
            if (!text.isEmpty()) {
                v.icon = text;
                break;
            }
        }
    }

    // A known animation is used whenever it is set, even when it is an empty string.
    if (known && known->animation)
        v.animation = *known->animation;
    else
        v.animation = textOf(find(map, "animation")).value_or(QString());
    return v;
}

GiftView GiftRules::viewOf(const std::optional<Json> &data, const ImGift *known)
{
    // No data reads the same as an empty object.
    return viewOf(data ? *data : Json::object(), known);
}

GiftView GiftRules::viewOfContent(const QString &content)
{
    const QString text = content.trimmed();
    GiftView plain;
    // Empty content shows as "礼物", with the default count of 1.
    if (text.isEmpty()) {
        plain.name = QStringLiteral("礼物");
        return plain;
    }
    std::optional<Json> map;
    // Only text starting with "{" that decodes to a non-empty object is read as a gift. "{}" and
    // "{bad" show as the name itself.
    if (text.startsWith(QLatin1Char('{')))
        if (auto json = JsonValue::decode(text); json && json->is_object() && !json->empty())
            map = std::move(json);
    if (!map) {
        plain.name = text;
        return plain;
    }
    return viewOf(*map);
}

QString GiftRules::bubbleText(const GiftView &v, bool sentByMe)
{
    return (sentByMe ? QStringLiteral("送出") : QStringLiteral("收到")) + QLatin1Char(' ') + v.name +
           QStringLiteral(" ×") + QString::number(v.count);
}

} // namespace qvl
