/*
 * Reads and writes the points mall's catalogue records through JsonReader. A present field of the
 * wrong type raises JsonError, so one bad field fails the whole parse. Writers emit every field,
 * with absent ones passed through the optInt, optText, optNum and optDate helpers. Several readers
 * parse nested objects and extra fields only to validate them, then drop the result: Product's
 * images, specs and category, ProductDetail's product, images and category, and the SKU prices.
 * The response readers wrap these into a product list with its total, a category list, and a
 * detail where an empty data object counts as no detail.
 */
#include "product_models.h"

#include "shared/utils/json_writer.h"

namespace qvl {

namespace {

// Renders an absent number as the text null, for the toString methods.
QString show(const std::optional<qint64> &v) { return v ? QString::number(*v) : QStringLiteral("null"); }

// Reads a field that may hold any JSON number as a whole number. An integer is kept exact when it
// fits; anything else is truncated toward zero, so 3.9 gives 3 and -3.9 gives -3.
std::optional<qint64> truncatedNumber(const JsonReader &r, const char *key)
{
    const auto d = r.strictNumberOpt(key);
    if (!d)
        return std::nullopt;
    // v cannot be null here, because strictNumberOpt found a number under key. The integer path
    // keeps exact those large integers a double would round; an integer that JsonValue::integer
    // cannot give falls through to truncation of the double.
    if (const Json *v = r.get(key); v->is_number_integer()) {
        if (const auto n = JsonValue::integer(*v))
            return n;
    }
    const auto n = JsonValue::truncate(*d);
    // A real outside the 64-bit range, such as 1e20, throws instead of being clamped.
    if (!n)
        throw JsonError(QString::fromUtf8(key), QStringLiteral("number beyond 64 bits"));
    return n;
}

} // namespace

ProductCategory ProductCategory::fromJson(const Json &json)
{
    const JsonReader r(json);
    ProductCategory c;
    c.id = r.strictIntOpt("id");
    c.parentId = r.strictIntOpt("parentId");
    c.categoryName = r.strictTextOpt("categoryName");
    c.iconUrl = r.strictTextOpt("iconUrl");
    c.categoryCode = r.strictTextOpt("categoryCode");
    // sortOrder alone accepts reals here; the other integer fields go through strictIntOpt. toJson
    // writes it back as an integer.
    c.sortOrder = truncatedNumber(r, "sortOrder");
    c.description = r.strictTextOpt("description");
    c.status = r.strictIntOpt("status");
    c.level = r.strictIntOpt("level");
    c.createdAt = r.strictDate("createdAt");
    c.updatedAt = r.strictDate("updatedAt");
    return c;
}

Json ProductCategory::toJson() const
{
    Json j = Json::object();
    j["id"] = optInt(id);
    j["parentId"] = optInt(parentId);
    j["categoryName"] = optText(categoryName);
    j["iconUrl"] = optText(iconUrl);
    j["categoryCode"] = optText(categoryCode);
    j["sortOrder"] = optInt(sortOrder);
    j["description"] = optText(description);
    j["status"] = optInt(status);
    j["level"] = optInt(level);
    j["createdAt"] = optDate(createdAt);
    j["updatedAt"] = optDate(updatedAt);
    return j;
}

ProductSpec ProductSpec::fromJson(const Json &json)
{
    const JsonReader r(json);
    ProductSpec s;
    s.id = r.strictIntOpt("id");
    s.productId = r.strictIntOpt("productId");
    // specName and specValue are required, unlike every other field of the spec.
    s.specName = r.requiredText("specName");
    s.specValue = r.requiredText("specValue");
    s.additionalPoints = r.strictNumberOpt("additionalPoints");
    s.stockQuantity = r.strictIntOpt("stockQuantity");
    s.sortOrder = r.strictIntOpt("sortOrder");
    s.createdAt = r.strictDate("createdAt");
    return s;
}

Json ProductSpec::toJson() const
{
    Json j = Json::object();
    j["id"] = optInt(id);
    j["productId"] = optInt(productId);
    // The required texts are written as plain strings, never as null.
    j["specName"] = specName.toStdString();
    j["specValue"] = specValue.toStdString();
    j["additionalPoints"] = optNum(additionalPoints);
    j["stockQuantity"] = optInt(stockQuantity);
    j["sortOrder"] = optInt(sortOrder);
    j["createdAt"] = optDate(createdAt);
    return j;
}

QString ProductSpec::toString() const
{
    return QStringLiteral("ProductSpec{id: ") + show(id) + QStringLiteral(", name: ") + specName +
           QStringLiteral(", value: ") + specValue + QStringLiteral(", stock: ") + show(stockQuantity) + QLatin1Char('}');
}

ProductImage ProductImage::fromJson(const Json &json)
{
    const JsonReader r(json);
    ProductImage i;
    i.id = r.strictIntOpt("id");
    i.productId = r.strictIntOpt("productId");
    i.imageUrl = r.requiredText("imageUrl");
    i.sortOrder = r.strictIntOpt("sortOrder");
    i.isMain = r.strictIntOpt("isMain");
    i.createdAt = r.strictDate("createdAt");
    return i;
}

Json ProductImage::toJson() const
{
    Json j = Json::object();
    j["id"] = optInt(id);
    j["productId"] = optInt(productId);
    j["imageUrl"] = imageUrl.toStdString();
    j["sortOrder"] = optInt(sortOrder);
    j["isMain"] = optInt(isMain);
    j["createdAt"] = optDate(createdAt);
    return j;
}

QString ProductImage::toString() const
{
    return QStringLiteral("ProductImage{id: ") + show(id) + QStringLiteral(", url: ") + imageUrl +
           QStringLiteral(", isMain: ") + show(isMain) + QLatin1Char('}');
}

Product Product::fromJson(const Json &json)
{
    const JsonReader r(json);
    Product p;
    p.id = r.strictIntOpt("id");
    p.productName = r.strictTextOpt("productName");
    p.mainImage = r.strictTextOpt("mainImage");
    p.price = r.strictNumberOpt("price");
    p.pointsPrice = r.strictNumberOpt("pointsPrice");
    p.originalPointsPrice = r.strictNumberOpt("originalPointsPrice");
    p.soldQuantity = r.strictIntOpt("soldQuantity");
    p.productCode = r.strictTextOpt("productCode");
    p.productIntro = r.strictTextOpt("productIntro");
    p.productDetails = r.strictTextOpt("productDetails");
    p.stockQuantity = r.strictIntOpt("stockQuantity");
    p.exchangeLimit = r.strictIntOpt("exchangeLimit");
    p.dailyLimit = r.strictIntOpt("dailyLimit");
    p.isFreeShipping = r.strictIntOpt("isFreeShipping");
    p.shippingPoints = r.strictNumberOpt("shippingPoints");
    p.sortOrder = r.strictIntOpt("sortOrder");
    p.status = r.strictIntOpt("status");
    p.recommendStatus = r.strictIntOpt("recommendStatus");
    p.auditStatus = r.strictIntOpt("auditStatus");
    p.categoryId = r.strictIntOpt("categoryId");
    p.createdAt = r.strictDate("createdAt");
    p.updatedAt = r.strictDate("updatedAt");
    // Checked, not kept.
    (void)r.strictNumberOpt("originalPrice");
    // Nested images, specs and category are validated and discarded. A malformed image therefore
    // fails the whole product even though Product keeps none of them.
    for (const Json *image : r.strictObjectArray("images"))
        (void)ProductImage::fromJson(*image);
    for (const Json *spec : r.strictObjectArray("specs"))
        (void)ProductSpec::fromJson(*spec);
    if (const Json *category = r.strictObject("category"))
        (void)ProductCategory::fromJson(*category);
    return p;
}

Json Product::toJson() const
{
    Json j = Json::object();
    j["id"] = optInt(id);
    j["productName"] = optText(productName);
    j["mainImage"] = optText(mainImage);
    j["price"] = optNum(price);
    j["pointsPrice"] = optNum(pointsPrice);
    j["originalPointsPrice"] = optNum(originalPointsPrice);
    j["soldQuantity"] = optInt(soldQuantity);
    j["productCode"] = optText(productCode);
    j["productIntro"] = optText(productIntro);
    j["productDetails"] = optText(productDetails);
    j["stockQuantity"] = optInt(stockQuantity);
    j["exchangeLimit"] = optInt(exchangeLimit);
    j["dailyLimit"] = optInt(dailyLimit);
    j["isFreeShipping"] = optInt(isFreeShipping);
    j["shippingPoints"] = optNum(shippingPoints);
    j["sortOrder"] = optInt(sortOrder);
    j["status"] = optInt(status);
    j["recommendStatus"] = optInt(recommendStatus);
    j["auditStatus"] = optInt(auditStatus);
    j["categoryId"] = optInt(categoryId);
    j["createdAt"] = optDate(createdAt);
    j["updatedAt"] = optDate(updatedAt);
    return j;
}

ProductSku ProductSku::fromJson(const Json &json)
{
    const JsonReader r(json);
    ProductSku s;
    s.id = r.strictIntOpt("id");
    s.specText = r.strictTextOpt("specText");
    s.stock = r.strictIntOpt("stock");
    // When specs is an object, its entries become name and text pairs in iteration order. Each
    // value goes through JsonValue::textForm, so numbers and other kinds also end up as text.
    if (const Json *specs = r.objectOpt("specs")) {
        QList<QPair<QString, QString>> pairs;
        for (auto it = specs->begin(); it != specs->end(); ++it)
            pairs.append({QString::fromStdString(it.key()), JsonValue::textForm(it.value())});
        s.specs = pairs;
    }
    (void)r.strictNumberOpt("price");
    (void)r.strictNumberOpt("pointsPrice");
    return s;
}

ProductDetail ProductDetail::fromJson(const Json &json)
{
    const JsonReader r(json);
    ProductDetail d;
    for (const Json *sku : r.strictObjectArray("skuList"))
        d.skuList.append(ProductSku::fromJson(*sku));
    // Unlike the other nested parts, product must be present. It too is parsed only as a check, so
    // the returned detail carries just the SKUs.
    const Json *product = r.strictObject("product");
    if (!product)
        throw JsonError(QStringLiteral("product"), QStringLiteral("required object is missing"));
    (void)Product::fromJson(*product);
    for (const Json *image : r.strictObjectArray("images"))
        (void)ProductImage::fromJson(*image);
    if (const Json *category = r.strictObject("category"))
        (void)ProductCategory::fromJson(*category);
    return d;
}

ProductListResponse ProductListResponse::fromJson(const Json &json)
{
    const JsonReader r(json);
    ProductListResponse p;
    // total falls back to 0 when absent, so an answer without it still yields its rows.
    p.total = r.strictInt("total", 0);
    for (const Json *row : r.strictObjectArray("rows"))
        p.rows.append(Product::fromJson(*row));
    p.msg = r.strictTextOpt("msg");
    // code stays optional here, whereas the category list falls back to 500.
    p.code = r.strictIntOpt("code");
    return p;
}

CategoryListResponse CategoryListResponse::fromJson(const Json &json)
{
    const JsonReader r(json);
    CategoryListResponse c;
    // Falls back to 500 when code is absent, the same value as the field's default.
    c.code = r.strictInt("code", 500);
    for (const Json *item : r.strictObjectArray("data"))
        c.data.append(ProductCategory::fromJson(*item));
    (void)r.strictTextOpt("msg");
    return c;
}

ProductDetailResponse ProductDetailResponse::fromJson(const Json &json)
{
    const JsonReader r(json);
    ProductDetailResponse d;
    // A missing or empty data object leaves data unset, so ProductDetail::fromJson never sees it.
    // Any other object must carry product, or the call throws.
    if (const Json *data = r.strictObject("data"); data && !data->empty())
        d.data = ProductDetail::fromJson(*data);
    (void)r.strictTextOpt("msg");
    (void)r.strictIntOpt("code");
    return d;
}

} // namespace qvl
