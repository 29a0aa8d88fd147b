// The points mall's catalogue: products, categories, specifications, images, purchasable variants and the
// envelopes of the three catalogue calls. Every field is optional; a present value of another JSON type
// makes the reader, and with it the whole call, fail.
#pragma once

#include "shared/utils/json_reader.h"

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace qvl {

struct ProductCategory {
    std::optional<qint64> id;
    std::optional<qint64> parentId;
    std::optional<QString> categoryName;
    std::optional<QString> iconUrl;
    std::optional<QString> categoryCode;
    std::optional<qint64> sortOrder; // any number, truncated toward zero
    std::optional<QString> description;
    std::optional<qint64> status;
    std::optional<qint64> level;
    std::optional<IsoInstant> createdAt;
    std::optional<IsoInstant> updatedAt;

    static ProductCategory fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const ProductCategory &) const = default;
};

struct ProductSpec {
    std::optional<qint64> id;
    std::optional<qint64> productId;
    QString specName;  // required
    QString specValue; // required
    std::optional<double> additionalPoints;
    std::optional<qint64> stockQuantity;
    std::optional<qint64> sortOrder;
    std::optional<IsoInstant> createdAt;

    static ProductSpec fromJson(const Json &json);
    Json toJson() const;
    QString toString() const;
};

struct ProductImage {
    std::optional<qint64> id;
    std::optional<qint64> productId;
    QString imageUrl; // required
    std::optional<qint64> sortOrder;
    std::optional<qint64> isMain;
    std::optional<IsoInstant> createdAt;

    static ProductImage fromJson(const Json &json);
    Json toJson() const;
    QString toString() const;
};

struct Product {
    std::optional<qint64> id;
    std::optional<QString> productName;
    std::optional<QString> mainImage;
    std::optional<double> price;
    std::optional<double> pointsPrice;
    std::optional<double> originalPointsPrice;
    std::optional<qint64> soldQuantity;
    std::optional<QString> productCode;
    std::optional<QString> productIntro;
    std::optional<QString> productDetails;
    std::optional<qint64> stockQuantity;
    std::optional<qint64> exchangeLimit;
    std::optional<qint64> dailyLimit;
    std::optional<qint64> isFreeShipping;
    std::optional<double> shippingPoints;
    std::optional<qint64> sortOrder;
    std::optional<qint64> status;
    std::optional<qint64> recommendStatus;
    std::optional<qint64> auditStatus;
    std::optional<qint64> categoryId;
    std::optional<IsoInstant> createdAt;
    std::optional<IsoInstant> updatedAt;

    static Product fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const Product &) const = default;
};

struct ProductSku {
    std::optional<qint64> id;
    std::optional<QString> specText;
    std::optional<qint64> stock;
    std::optional<QList<QPair<QString, QString>>> specs; // in the answer's order

    static ProductSku fromJson(const Json &json);
};

struct ProductDetail {
    QList<ProductSku> skuList;

    static ProductDetail fromJson(const Json &json);
};

struct ProductListResponse {
    qint64 total = 0;
    QList<Product> rows;
    // The envelope's code and msg when present: a refused page is told apart from an empty one.
    std::optional<qint64> code;
    std::optional<QString> msg;
    static ProductListResponse fromJson(const Json &json);
};

struct CategoryListResponse {
    qint64 code = 500;
    QList<ProductCategory> data;
    static CategoryListResponse fromJson(const Json &json);
};

struct ProductDetailResponse {
    std::optional<ProductDetail> data;
    static ProductDetailResponse fromJson(const Json &json);
};

} // namespace qvl
