// The points mall's pure rules: price texts, product variant labels, the street part of an order's address,
// the order body and its logged form, reading codes, messages, order ids, statuses and creation times out
// of the backend's answers, the 20-minute payment window and the texts of the payment dialog.
#pragma once

#include "shared/models/address_model.h"
#include "shared/models/product_models.h"
#include "shared/utils/json_reader.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <chrono>
#include <exception>
#include <optional>

namespace qvl {

class MallRules {
public:
    // The payment window, from the order's creation.
    static constexpr std::chrono::milliseconds kPayWindow = std::chrono::minutes(20);

    // "¥<price>" when there is a money price, else "<points> 积分", else "价格待定".
    static QString priceText(std::optional<double> price, std::optional<double> pointsPrice);
    // Two decimals, ".00" dropped: 100, 12.50, 0.33.
    static QString _trim(double value);
    // The trimmed variant text; else "k:v k:v" of the variant's attribute map; else "默认规格" (no id) or "规格 <id>".
    static QString specLabel(const std::optional<QString> &specText,
                             const std::optional<QList<QPair<QString, QString>>> &specs, std::optional<qint64> id);
    // Street then detail address, each trimmed, blanks left out, nothing between.
    static QString orderDetailAddress(const std::optional<QString> &detailAddress, const std::optional<QString> &street);

    // The body of a new order, keys in the backend's order.
    static Json orderBody(const Product &product, qint64 specId, const AddressModel &address);
    // The same body as it may be written to a log: the receiver's phone number and street address masked.
    static Json loggedOrderBody(const Json &body);

    // The answer's "code": an integer, or its text read as a decimal integer; 0 when unreadable.
    static qint64 responseCode(const Json &answer);
    // The answer's "data" as an object (also when it came as JSON text), or none.
    static std::optional<Json> responseData(const Json &answer);
    // The new order's id (above 0) of a code-200 answer, or none.
    static std::optional<qint64> orderIdFromResponse(const Json &answer);
    // The backend's "msg" (or "message"), with a code other than 200 after it as "（code）";
    // "下单失败，请稍后重试" when there is none.
    static QString errorMessage(const Json &answer);
    // "下单失败：" followed by the error's text.
    static QString errorMessageFromException(const QString &error);
    static QString errorMessageFromException(const std::exception &error);

    // The object rows of an order list answer ("rows", or "data"."rows").
    static QList<Json> orderRows(const Json &answer);
    // The status of the first row whose id is the order's; none when there is no such row or status.
    static std::optional<qint64> findOrderStatus(const Json &answer, qint64 orderId);
    // The creation time ("createTime", "createdTime", "time") of that row, as local time.
    static std::optional<QDateTime> findOrderCreatedAt(const Json &answer, qint64 orderId);
    // Milliseconds (number or decimal text) within 2020..2030, or an ISO 8601 date-time (a blank may stand
    // for "T"; no zone is local time); none otherwise.
    static std::optional<QDateTime> parseOrderTime(const Json &value);
    static std::optional<QDateTime> parseOrderTime(const QDateTime &value);
    static std::optional<QDateTime> _fromMillis(qint64 ms);
    static constexpr qint64 kMinOrderMs = 1577808000000LL; // 2020-01-01 00:00 UTC+8
    static constexpr qint64 kMaxOrderMs = 1924905600000LL; // 2030-12-31 00:00 UTC

    // now is not before start + 20 minutes.
    static bool isPayExpired(const QDateTime &start, const QDateTime &now);
    // start + 20 minutes − now, never negative and never more than the 20 minutes of the window.
    static std::chrono::milliseconds remainPayTime(const QDateTime &start, const QDateTime &now);
    // "mm:ss" of the whole seconds (negative counts as 0); minutes are not capped at 59.
    static QString countdownText(std::chrono::milliseconds remaining);

    // The page's display texts.
    // The sidebar entry: the trimmed name, "未知分类" when blank, cut to 6 letters and "...".
    static QString categoryLabel(const std::optional<QString> &name);
    // The product's name, or "未命名商品".
    static QString productName(const std::optional<QString> &name);
    // The trimmed image address when it is http or https with a host, else "" (the fallback icon shows).
    static QString productImage(const std::optional<QString> &mainImage);
    // "库存：<n>", "库存：充足" when unknown, "暂时无货" at 0 or less.
    static QString stockText(std::optional<qint64> stock);
    static bool outOfStock(std::optional<qint64> stock) { return stock && *stock <= 0; }
    // A variant chip: the trimmed name, else the label of its id alone.
    static QString specChipLabel(const ProductSpec &spec);
    // "<name> <phone> · <province><city><district><street><detail>", missing parts left out.
    static QString addressLine(const AddressModel &address);

    static QString payDialogTitle(bool timedOut, std::optional<qint64> status);
    static QString payDialogStatusText(bool timedOut, std::optional<qint64> status);
};

} // namespace qvl
