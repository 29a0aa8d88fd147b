/*
 * Rules of the points mall with no state of their own: they format prices, labels and countdowns
 * for the views, build the order body and a masked copy of an answer for the log, and read the
 * backend's loosely typed answers. The readers go through field, which treats a missing key and a
 * JSON null alike, and intOrText, which takes a number or its decimal text, so "200" and 200 both
 * read as code 200. Order lookups scan rows at top level or under data, match them by id, and read
 * a status or a creation time.
 */
#include "mall_rules.h"

#include "core/image_address.h"
#include "core/time_format.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qvl {

namespace {
// Gives null for a non-object, an absent key and an explicit null alike, so callers only ever see
// a present, non-null value.
const Json *field(const Json &map, const char *key)
{
    if (!map.is_object())
        return nullptr;
    const auto it = map.find(key);
    return it == map.end() || it->is_null() ? nullptr : &*it;
}

std::optional<QString> textOf(const Json *v)
{
    if (!v)
        return std::nullopt;
    try {
        return JsonValue::textForm(*v);
    } catch (const JsonError &) {
        return std::nullopt; // nested too deeply to be written
    }
}

// An integer unchanged, any other value's text read as a decimal integer.
std::optional<qint64> intOrText(const Json *v)
{
    if (!v)
        return std::nullopt;
    if (v->is_number_integer())
        return JsonValue::integer(*v);
    const auto text = textOf(v);
    return text ? JsonValue::parseDecimal(*text) : std::nullopt;
}

std::string utf8(const std::optional<QString> &s) { return s.value_or(QString()).toStdString(); }

// Zero, negative, NaN and infinite values do not count as a price, so priceText moves on to its
// next choice.
bool isPrice(const std::optional<double> &v) { return v && std::isfinite(*v) && *v > 0; }

// Keeps the first 3 and last 4 characters, so "12345678901" becomes "123****8901". A phone shorter
// than 7 becomes just "****", and a blank one stays empty.
QString masked(const QString &phone)
{
    const QString p = phone.trimmed();
    if (p.isEmpty())
        return p;
    if (p.size() < 7)
        return QStringLiteral("****");
    return p.left(3) + QStringLiteral("****") + p.right(4);
}
} // namespace

QString MallRules::_trim(double value)
{
    // Two decimals, with ".00" dropped: 12.5 gives "12.50" and 12.0 gives "12".
    QString text = QString::number(value, 'f', 2);
    if (text.endsWith(QLatin1String(".00")))
        text.chop(3);
    return text;
}

QString MallRules::priceText(std::optional<double> price, std::optional<double> pointsPrice)
{
    if (isPrice(price))
        return QStringLiteral("¥") + _trim(*price);
    if (isPrice(pointsPrice))
        return _trim(*pointsPrice) + QStringLiteral(" 积分");
    return QStringLiteral("价格待定");
}

QString MallRules::specLabel(const std::optional<QString> &specText,
                             const std::optional<QList<QPair<QString, QString>>> &specs, std::optional<qint64> id)
{
    // The first non-blank text wins. Otherwise the key:value pairs are joined by spaces, for
    // example "color:red size:L", then the label built from the id, then the default label.
    if (const QString text = specText.value_or(QString()).trimmed(); !text.isEmpty())
        return text;
    if (specs && !specs->isEmpty()) {
        QStringList parts;
        for (const auto &[key, value] : *specs)
            parts << key + QLatin1Char(':') + value;
        return parts.join(QLatin1Char(' '));
    }
    return id ? QStringLiteral("规格 ") + QString::number(*id) : QStringLiteral("默认规格");
}

QString MallRules::orderDetailAddress(const std::optional<QString> &detailAddress, const std::optional<QString> &street)
{
    // The street comes first, then the detail, each trimmed and joined without a space.
    return street.value_or(QString()).trimmed() + detailAddress.value_or(QString()).trimmed();
}

Json MallRules::orderBody(const Product &product, qint64 specId, const AddressModel &address)
{
    // Always one unit. A missing or non-finite points price is sent as 0, and productId is JSON
    // null when the product has no id. Missing address parts become empty strings.
    Json body = Json::object();
    body["specId"] = specId;
    body["quantity"] = 1;
    body["buyType"] = 2;
    const double points = product.pointsPrice.value_or(0.0);
    body["points"] = std::isfinite(points) ? points : 0.0;
    body["productId"] = product.id ? Json(*product.id) : Json();
    body["productName"] = utf8(product.productName);
    body["detailAddress"] = orderDetailAddress(address.detailAddress, address.street).toStdString();
    body["receiverName"] = utf8(address.name);
    body["receiverPhone"] = utf8(address.phone);
    body["province"] = utf8(address.province);
    body["city"] = utf8(address.city);
    body["district"] = utf8(address.district);
    body["postCode"] = utf8(address.postalCode);
    body["waiveReturnRight"] = 1;
    body["isHaveBlindBoxChane"] = 1; // the backend's spelling
    return body;
}

Json MallRules::loggedOrderBody(const Json &body)
{
    // Works on a copy, and a non-object passes through unchanged. A string phone is masked, and a
    // non-empty string detailAddress becomes "***".
    Json logged = body;
    if (!logged.is_object())
        return logged;
    if (const auto it = logged.find("receiverPhone"); it != logged.end() && it->is_string())
        *it = masked(QString::fromStdString(it->get<std::string>())).toStdString();
    if (const auto it = logged.find("detailAddress"); it != logged.end() && it->is_string() && !it->get_ref<const std::string &>().empty())
        *it = "***";
    return logged;
}

qint64 MallRules::responseCode(const Json &answer)
{
    // Gives 0 when code is absent or cannot be read as an integer, and 0 never equals 200.
    return intOrText(field(answer, "code")).value_or(0);
}

std::optional<Json> MallRules::responseData(const Json &answer)
{
    // data may be an object or a string that holds JSON text; both give an object, and anything
    // else gives nullopt.
    const Json *data = field(answer, "data");
    if (!data)
        return std::nullopt;
    if (data->is_object())
        return *data;
    if (!data->is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(data->get<std::string>()).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    auto decoded = JsonValue::decode(text);
    if (!decoded || !decoded->is_object())
        return std::nullopt;
    return decoded;
}

std::optional<qint64> MallRules::orderIdFromResponse(const Json &answer)
{
    // Needs code 200 and a positive orderId, given either as a number or as decimal text.
    if (responseCode(answer) != 200)
        return std::nullopt;
    const auto data = responseData(answer);
    if (!data)
        return std::nullopt;
    const auto id = intOrText(field(*data, "orderId"));
    return id && *id > 0 ? id : std::nullopt;
}

QString MallRules::errorMessage(const Json &answer)
{
    // Takes msg, falling back to message, and adds the code in full-width parentheses when it is
    // positive and not 200. Example: msg "out of stock" with code 500 gives "out of stock（500）". A
    // blank text or a non-object answer gives the generic fallback.
    const QString fallback = QStringLiteral("下单失败，请稍后重试");
    if (!answer.is_object())
        return fallback;
    const Json *msg = field(answer, "msg") ? field(answer, "msg") : field(answer, "message");
    const QString text = textOf(msg).value_or(QString()).trimmed();
    if (text.isEmpty())
        return fallback;
    const qint64 code = responseCode(answer);
    if (code <= 0 || code == 200)
        return text;
    return text + QStringLiteral("（") + QString::number(code) + QStringLiteral("）");
}

QString MallRules::errorMessageFromException(const QString &error)
{
    return QStringLiteral("下单失败：") + error;
}

QString MallRules::errorMessageFromException(const std::exception &error)
{
    return errorMessageFromException(QString::fromUtf8(error.what()));
}

QList<Json> MallRules::orderRows(const Json &answer)
{
    QList<Json> rows;
    if (!answer.is_object())
        return rows;
    // Top-level rows win even when they are not an array, and then the result is empty. Entries
    // that are not objects are dropped.
    const Json *list = nullptr;
    if (field(answer, "rows"))
        list = field(answer, "rows");
    else if (const Json *data = field(answer, "data"); data && data->is_object())
        list = field(*data, "rows");
    if (!list || !list->is_array())
        return rows;
    for (const Json &row : *list)
        if (row.is_object())
            rows.append(row);
    return rows;
}

namespace {
std::optional<Json> findRow(const Json &answer, qint64 orderId)
{
    for (const Json &row : MallRules::orderRows(answer)) {
        const Json *id = field(row, "id");
        const auto value = id ? intOrText(id) : std::nullopt; // an absent id reads as "" and never matches
        if (value && *value == orderId)
            return row;
    }
    return std::nullopt;
}
} // namespace

std::optional<qint64> MallRules::findOrderStatus(const Json &answer, qint64 orderId)
{
    const auto row = findRow(answer, orderId);
    return row ? intOrText(field(*row, "status")) : std::nullopt;
}

std::optional<QDateTime> MallRules::findOrderCreatedAt(const Json &answer, qint64 orderId)
{
    const auto row = findRow(answer, orderId);
    if (!row)
        return std::nullopt;
    // The first key that is present decides. If its value cannot be parsed, the result is nullopt
    // and the next key is not tried.
    for (const char *key : {"createTime", "createdTime", "time"})
        if (const Json *t = field(*row, key))
            return parseOrderTime(*t);
    return std::nullopt;
}

std::optional<QDateTime> MallRules::parseOrderTime(const QDateTime &value)
{
    return value.isValid() ? std::optional<QDateTime>(value) : std::nullopt;
}

std::optional<QDateTime> MallRules::parseOrderTime(const Json &value)
{
    // Numbers are epoch milliseconds, with fractions truncated. Text is tried first as decimal
    // milliseconds, then as ISO with its first blank turned into 'T', so a "date time" text
    // parses. The ISO result is converted to local time.
    if (value.is_null())
        return std::nullopt;
    if (value.is_number()) {
        const auto ms = value.is_number_integer() ? JsonValue::integer(value) : JsonValue::truncate(value.get<double>());
        return ms ? _fromMillis(*ms) : std::nullopt;
    }
    const QString text = textOf(&value).value_or(QString()).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (const auto ms = JsonValue::parseDecimal(text))
        return _fromMillis(*ms);
    QString iso = text;
    if (const qsizetype blank = iso.indexOf(QLatin1Char(' ')); blank >= 0)
        iso[blank] = QLatin1Char('T');
    const auto parsed = TimeFormat::parseIso(iso);
    if (!parsed)
        return std::nullopt;
    return parsed->dateTime.toLocalTime();
}

std::optional<QDateTime> MallRules::_fromMillis(qint64 ms)
{
    // Milliseconds outside [kMinOrderMs, kMaxOrderMs] give no time at all.
    if (ms < kMinOrderMs || ms > kMaxOrderMs)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(ms);
}

bool MallRules::isPayExpired(const QDateTime &start, const QDateTime &now)
{
    // Equality counts as expired: the order expires the moment now reaches start plus the window.
    return now.toMSecsSinceEpoch() >= start.toMSecsSinceEpoch() + kPayWindow.count();
}

std::chrono::milliseconds MallRules::remainPayTime(const QDateTime &start, const QDateTime &now)
{
    // A server clock ahead of ours would otherwise show more time than the window holds.
    const qint64 left = start.toMSecsSinceEpoch() + kPayWindow.count() - now.toMSecsSinceEpoch();
    // Example with a 20-minute window (1,200,000 ms): a start of 12:00:00 and a now of 12:05:30
    // leave 870,000 ms. A now before the start is clamped to the full window, and a now past the
    // end is clamped to 0.
    return std::chrono::milliseconds(std::clamp<qint64>(left, 0, kPayWindow.count()));
}

QString MallRules::countdownText(std::chrono::milliseconds remaining)
{
    // Rounds down to whole seconds, so 870,000 ms gives 870 s, which is 14 minutes and 30 seconds.
    // The minutes get a leading zero only below 10, so 100 minutes shows as "100".
    const qint64 seconds = std::max<qint64>(remaining.count() / 1000, 0);
    const qint64 minutes = seconds / 60;
    return (minutes < 10 ? QStringLiteral("0") : QString()) + QString::number(minutes) + QLatin1Char(':') +
           TimeFormat::two(int(seconds % 60));
}

QString MallRules::payDialogTitle(bool timedOut, std::optional<qint64> status)
{
    // Paid comes before timeout, and timeout before closed, so an order the server closed after
    // local expiry still shows the timeout title.
    if (status == 1)
        return QStringLiteral("支付成功");
    if (timedOut)
        return QStringLiteral("支付超时，订单已不可支付");
    if (status == 2)
        return QStringLiteral("订单已关闭");
    return QStringLiteral("等待支付");
}

QString MallRules::payDialogStatusText(bool timedOut, std::optional<qint64> status)
{
    // Status 3 has its own waiting text, and any other or missing status shows the querying text.
    if (status == 1)
        return QStringLiteral("支付成功");
    if (timedOut)
        return QStringLiteral("已超过 20 分钟支付时限，已停止查询（服务端订单仍是待支付）");
    if (status == 2)
        return QStringLiteral("支付失败或已关闭");
    if (status == 3)
        return QStringLiteral("待支付");
    return QStringLiteral("正在查询…");
}

QString MallRules::categoryLabel(const std::optional<QString> &name)
{
    const QString text = name.value_or(QString()).trimmed();
    if (text.isEmpty())
        return QStringLiteral("未知分类");
    // Letters are code points: a cut never splits a surrogate pair.
    const QList<uint> points = text.toUcs4();
    if (points.size() <= 6)
        return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), 6) + QStringLiteral("...");
}

QString MallRules::productName(const std::optional<QString> &name)
{
    // A present but empty name is kept as it is; only a missing one gets the fallback.
    return name ? *name : QStringLiteral("未命名商品");
}

QString MallRules::productImage(const std::optional<QString> &mainImage)
{
    return ImageAddress::loadable(mainImage.value_or(QString()));
}

QString MallRules::stockText(std::optional<qint64> stock)
{
    // Unknown stock reads as plentiful and 0 or below as out of stock, matching the stock check in
    // createOrder.
    if (!stock)
        return QStringLiteral("库存：充足");
    if (*stock > 0)
        return QStringLiteral("库存：") + QString::number(*stock);
    return QStringLiteral("暂时无货");
}

QString MallRules::specChipLabel(const ProductSpec &spec)
{
    const QString name = spec.specName.trimmed();
    // The trimmed spec name, or the id-based specLabel fallback when it is blank.
    return name.isEmpty() ? specLabel(std::nullopt, std::nullopt, spec.id) : name;
}

QString MallRules::addressLine(const AddressModel &a)
{
    const auto s = [](const std::optional<QString> &v) { return v.value_or(QString()); };
    // Province, city, district, street and detail are joined with no separators, and missing parts
    // are empty.
    return s(a.name) + QLatin1Char(' ') + s(a.phone) + QStringLiteral(" · ") + s(a.province) + s(a.city) + s(a.district) +
           s(a.street) + s(a.detailAddress);
}

} // namespace qvl
