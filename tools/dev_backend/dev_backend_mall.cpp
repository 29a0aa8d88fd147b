/*
 * Serves the points-mall HTTP routes: product categories, a filtered and paged product list,
 * product detail, the user's points balance, creating, listing and cancelling orders, and the
 * address list. Every handler reads or edits the shared in-memory store `_d`, and any handler that
 * changes it calls `changed()`. Product detail builds its spec rows and image list on each request
 * from the product record and `_d["skus"]`, which is keyed by product id. Creating an order can
 * queue a later `pay <id>` command on a timer.
 */
#include "dev_backend.h"

#include "dev_backend_support.h"

#include "demo_images.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>
#include <algorithm>
#include <utility>
#include <cstdio>

namespace qvl::dev {

using test::FakeReply;
using test::RecordedRequest;

// ---------------------------------------------------------------- mall, points, addresses

void DevBackend::addMallRoutes()
{
    on("GET", QStringLiteral("/app/product/category"), true, [this](Call &) { return appOk(_d["categories"], "查询成功"); });
    on("GET", QStringLiteral("/app/product/productList"), true, [this](Call &c) {
        const QString name = c.q(QStringLiteral("name")).trimmed();
        const std::int64_t category = c.qInt(QStringLiteral("categoryId"));
        // A page number below 1 becomes 1, and the page size is held to 1–100, so the start index
        // `(pageNum - 1) * pageSize` is never negative.
        const std::int64_t pageNum = std::max<std::int64_t>(1, c.qInt(QStringLiteral("pageNum"), 1));
        const std::int64_t pageSize = std::clamp<std::int64_t>(c.qInt(QStringLiteral("pageSize"), 20), 1, 100);
        Json all = Json::array();
        // A `categoryId` of 0 or less means any category, and an empty name means any name.
        // Otherwise the name is matched as a case-insensitive substring of `productName`.
        for (Json &p : _d["products"])
            if ((category <= 0 || idOf(p["categoryId"]) == category) &&
                (name.isEmpty() || QString::fromStdString(p["productName"].get<std::string>()).contains(name, Qt::CaseInsensitive)))
                all.push_back(p);
        Json rows = Json::array();
        const std::int64_t total = std::int64_t(all.size());
        // Worked case: pageNum 2, pageSize 20 and 45 matches give indices 20–39, with total 45. If
        // the start is past the end, `rows` stays empty but the true total is still reported.
        for (std::int64_t i = (pageNum - 1) * pageSize; i < std::min(total, pageNum * pageSize); ++i)
            rows.push_back(all[std::size_t(i)]);
        return appRows(rows, total);
    });
    on("GET", QStringLiteral("/app/product/detail"), true, [this](Call &c) {
        const std::int64_t id = c.qInt(QStringLiteral("id"));
        for (Json &p : _d["products"]) {
            if (idOf(p["id"]) != id)
                continue;
            Json product = p;
            Json specs = Json::array(), images = Json::array();
            // SKUs are stored per product under the product id as a string. A product with no SKU
            // entry gets no spec rows.
            Json &skus = _d["skus"][std::to_string(id)];
            int order = 0;
            for (Json &s : skus) {
                // Each key/value pair in a SKU's `specs` becomes one spec row. `additionalPoints`
                // is the SKU price minus the product price, for example 1200 − 1000 = 200.
                // `sortOrder` counts up from 1 across all SKUs.
                for (const auto &[k, v] : s["specs"].items())
                    specs.push_back(Json::object({{"id", idOf(s["id"])}, {"productId", id}, {"specName", k}, {"specValue", v},
                                                  {"additionalPoints", s["pointsPrice"].get<double>() - p["pointsPrice"].get<double>()},
                                                  {"stockQuantity", s["stock"]}, {"sortOrder", ++order}, {"createdAt", p["createdAt"]}}));
            }
            // Builds three images per product with ids `id*10+k`, so product 7 gets 70, 71 and 72.
            // Only k 0 is the main image; its file is `product-7.png`, and the others are
            // `product-7-1.png` and `product-7-2.png`.
            for (int k = 0; k < 3; ++k)
                images.push_back(Json::object({{"id", id * 10 + k}, {"productId", id}, {"sortOrder", k}, {"isMain", k == 0 ? 1 : 0},
                                               {"imageUrl", std::string(kBaseMarker) + "/__dev/image/product-" + std::to_string(id) + (k ? "-" + std::to_string(k) : "") + ".png"},
                                               {"createdAt", p["createdAt"]}}));
            product["specs"] = specs;
            product["images"] = images;
            Json category = Json::object();
            // If several categories match, the last one wins. If none matches, `category` stays an
            // empty object.
            for (Json &cat : _d["categories"])
                if (idOf(cat["id"]) == idOf(p["categoryId"]))
                    category = cat;
            return appOk(Json::object({{"product", product}, {"skuList", skus}, {"images", images}, {"category", category}}), "查询成功");
        }
        // An unknown id still gets a success envelope, with null data and a message text.
        return appOk(nullptr, "商品不存在");
    });
    on("GET", QStringLiteral("/app/user/getUserBalance"), true, [this](Call &) {
        // The totals are built so that earned minus consumed equals available. For example, 5000
        // points give 8200 earned and 3200 consumed.
        const std::int64_t points = idOf(_d["points"]);
        return appOk(Json::object({{"availablePoints", points}, {"frozenPoints", 0}, {"totalEarnedPoints", points + 3200},
                                   {"totalConsumedPoints", 3200}}));
    });
    on("POST", QStringLiteral("/app/points/createOrder"), true, [this](Call &c) {
        const std::int64_t spec = jInt(c.body, "specId");
        Json *sku = nullptr;
        // Searches the SKU lists of every product, since the request carries only the spec id. If
        // ids repeat, the last match wins.
        for (const auto &[pid, list] : _d["skus"].items())
            for (Json &s : list)
                if (idOf(s["id"]) == spec)
                    sku = &s;
        if (!sku)
            return failure(500, QStringLiteral("规格不存在"));
        if (jText(c.body, "receiverName").empty())
            return failure(500, QStringLiteral("请填写收货地址"));
        const double points = (*sku)["pointsPrice"].get<double>();
        if (double(idOf(_d["points"])) < points)
            return failure(500, QStringLiteral("积分不足"));
        const std::int64_t id = newId();
        // `std::exchange` reads the one-shot flag and clears it, so only the next order is
        // backdated. That order is stamped 19 min 50 s (1,190,000 ms) before now.
        const bool backdated = std::exchange(_backdateNextOrder, false);
        const std::int64_t created = nowMs() - (backdated ? (19 * 60 + 50) * 1000 : 0);
        // New orders start at status 3, which is the only status `cancelOrder` accepts.
        _d["orders"].push_back(Json::object({{"id", id}, {"status", 3}, {"createTime", created}, {"points", points},
                                             {"productName", jText(c.body, "productName")}, {"specId", spec}}));
        changed();
        // A negative `payAfterMs` turns off automatic paying, and backdated orders never pay
        // automatically. The timer uses `this` as its context, so it is dropped if the backend is
        // destroyed first.
        if (_options.payAfterMs >= 0 && !backdated)
            QTimer::singleShot(_options.payAfterMs, this, [this, id] { command(QStringLiteral("pay %1").arg(id)); });
        return appOk(Json::object({{"orderId", id}}), "下单成功");
    });
    on("GET", QStringLiteral("/app/points/list"), true, [this](Call &) {
        Json rows = Json::array();
        Json &orders = _d["orders"];
        // Returns at most the 20 newest orders, newest first, while `total` counts all orders.
        for (auto it = orders.rbegin(); it != orders.rend() && rows.size() < 20; ++it)
            rows.push_back(*it);
        return appRows(rows, std::int64_t(orders.size()));
    });
    on("POST", QStringLiteral("/app/points/cancelOrder"), true, [this](Call &c) {
        const std::int64_t id = jInt(c.body, "orderId");
        // Only an order with this id and status 3 moves to status 2. An unknown id or any other
        // status gets the same failure.
        for (Json &o : _d["orders"])
            if (idOf(o["id"]) == id && idOf(o["status"]) == 3) {
                o["status"] = 2;
                changed();
                return appOk(nullptr, "订单已取消");
            }
        return failure(500, QStringLiteral("订单不可取消"));
    });
    on("GET", QStringLiteral("/app/address/list"), true, [this](Call &) { return appOk(_d["addresses"], "查询成功"); });
}

} // namespace qvl::dev
