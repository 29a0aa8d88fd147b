/*
 * Registers routes on the backend fake that answer from the FakeShop's public fields, so a test
 * shapes later answers by changing those fields. The route lambdas capture this, so the FakeShop
 * must stay alive while the routes can run. The mall routes read categories, products, skus and
 * addresses. Create, cancel and the order list change orders. The user-area routes read and edit
 * profile and posts. Delays come from the delay fields through later, and paged lists answer with
 * a code/msg/total/rows envelope built by rowsAnswer.
 */
#include "fake_shop.h"

#include <QUrlQuery>

namespace qvl::test {

namespace {
// A missing key gives an empty string.
QString queryValue(const RecordedRequest &r, const QString &key)
{
    return QUrlQuery(r.query).queryItemValue(key, QUrl::FullyDecoded);
}
// A missing or non-numeric parameter yields fallback, so pageNum=abc reads as the given default.
qint64 queryInt(const RecordedRequest &r, const QString &key, qint64 fallback = 0)
{
    bool ok = false;
    const qint64 v = queryValue(r, key).toLongLong(&ok);
    return ok ? v : fallback;
}
FakeReply later(FakeReply reply, int delayMs)
{
    reply.delayMs = delayMs;
    return reply;
}
// total counts every matching item, while rows holds only the requested page.
FakeJson rowsAnswer(const FakeJson &rows, qint64 total)
{
    return FakeJson{{"code", 200}, {"msg", "查询成功"}, {"total", total}, {"rows", rows}};
}
} // namespace

FakeShop::FakeShop(BackendFake &fake) : _fake(fake)
{
    fake.route("GET", "/app/product/category", [this](const RecordedRequest &) {
        return FakeReply::json(FakeJson{{"code", 200}, {"msg", "查询成功"}, {"data", categories}});
    });
    fake.route("GET", "/app/product/productList", [this](const RecordedRequest &r) {
        // A categoryId of 0 or less, or none at all, means no category filter. The name is trimmed
        // and matched as a substring, and an empty name matches everything.
        const qint64 category = queryInt(r, "categoryId");
        const QString name = queryValue(r, "name").trimmed();
        // Page number and size are clamped to at least 1, so pageNum=0 reads as page 1.
        const qint64 pageNum = std::max<qint64>(1, queryInt(r, "pageNum", 1));
        const qint64 pageSize = std::max<qint64>(1, queryInt(r, "pageSize", 20));
        FakeJson all = FakeJson::array();
        for (const FakeJson &p : products)
            if ((category <= 0 || p.value("categoryId", qint64(0)) == category) &&
                (name.isEmpty() || QString::fromStdString(p.value("productName", "")).contains(name)))
                all.push_back(p);
        FakeJson rows = FakeJson::array();
        // Slices the filtered list. Example: 45 matches with pageSize 20 and pageNum 3 give
        // indices 40..44 and total 45, and a page past the end gives empty rows.
        for (qint64 i = (pageNum - 1) * pageSize; i < std::min<qint64>(qint64(all.size()), pageNum * pageSize); ++i)
            rows.push_back(all[size_t(i)]);
        return later(FakeReply::json(rowsAnswer(rows, qint64(all.size()))), productDelayMs);
    });
    fake.route("GET", "/app/product/detail", [this](const RecordedRequest &r) {
        // While detailStatus is not 200, both the body code and the HTTP status carry that value,
        // and the reply has no delay.
        if (detailStatus != 200)
            return FakeReply::json(FakeJson{{"code", detailStatus}, {"msg", "系统繁忙"}}, detailStatus);
        const qint64 id = queryInt(r, "id");
        FakeJson product = FakeJson::object();
        // An unknown id leaves product an empty object and skuList an empty array. With duplicate
        // ids the last match wins.
        for (const FakeJson &p : products)
            if (p.value("id", qint64(0)) == id)
                product = p;
        const FakeJson data{{"product", product}, {"skuList", skus.value(id, FakeJson::array())}};
        // A per-id entry in detailDelayFor takes precedence over detailDelayMs.
        return later(FakeReply::json(FakeJson{{"code", 200}, {"msg", "查询成功"}, {"data", data}}),
                     detailDelayFor.value(id, detailDelayMs));
    });
    fake.route("GET", "/app/address/list", [this](const RecordedRequest &) {
        return FakeReply::json(FakeJson{{"code", 200}, {"msg", "查询成功"}, {"data", addresses}});
    });
    fake.route("POST", "/app/points/createOrder", [this](const RecordedRequest &) {
        // A set createAnswer is returned as it is: no order is added and nextOrderId does not
        // change.
        if (!createAnswer.is_null())
            return FakeReply::json(createAnswer);
        const qint64 id = nextOrderId++;
        // The new order goes to the front, keeping the list newest first, with status 3.
        orders.insert(orders.begin(), FakeJson{{"id", id}, {"status", 3}});
        return FakeReply::json(FakeJson{{"code", 200}, {"msg", "下单成功"}, {"data", {{"orderId", id}}}});
    });
    fake.route("GET", "/app/points/list", [this](const RecordedRequest &) {
        // The counter grows before the check, so paidAtRead 2 marks the newest order paid on the
        // second read and on every read after it.
        ++orderListReads;
        if (paidAtRead > 0 && orderListReads >= paidAtRead && !orders.empty())
            orders[0]["status"] = 1;
        FakeJson rows = FakeJson::array();
        // At most the first 20 orders are listed while total counts all of them; no paging
        // parameters are read.
        for (size_t i = 0; i < orders.size() && i < 20; ++i)
            rows.push_back(orders[i]);
        return later(FakeReply::json(rowsAnswer(rows, qint64(orders.size()))), orderListDelayMs);
    });
    fake.route("POST", "/app/points/cancelOrder", [this](const RecordedRequest &r) {
        const qint64 id = r.json().value("orderId", qint64(0));
        // Status 2 goes to every order with that id, and only when cancelAnswer has code 200.
        // cancelAnswer is the reply either way.
        if (cancelAnswer.value("code", 0) == 200)
            for (FakeJson &o : orders)
                if (o.value("id", qint64(0)) == id)
                    o["status"] = 2;
        return FakeReply::json(cancelAnswer);
    });

    // ---- the user's own area
    fake.route("GET", "/app/user/getUserInfo", [this](const RecordedRequest &) {
        // failProfile gives code 500 inside an HTTP 200 reply, and both branches wait
        // profileDelayMs.
        return later(failProfile ? FakeReply::json(FakeJson{{"code", 500}, {"msg", "服务繁忙"}}) : FakeReply::ok(profile),
                     profileDelayMs);
    });
    // Builds a handler for one profile field. Only that key of the JSON body is copied into
    // profile; other keys and non-object bodies are ignored but still answered ok.
    const auto edit = [this](const char *field) {
        return [this, field](const RecordedRequest &r) {
            if (!editsSucceed)
                return FakeReply::json(FakeJson{{"code", 500}, {"msg", "服务繁忙"}});
            const FakeJson body = r.json();
            if (body.is_object())
                for (const auto &[k, v] : body.items())
                    if (k == field)
                        profile[field] = v;
            return FakeReply::ok();
        };
    };
    fake.route("POST", "/app/user/updateUserName", edit("nickName"));
    fake.route("POST", "/app/user/updateSlogan", edit("slogan"));
    fake.route("POST", "/app/user/updateBirthday", edit("birthday"));
    fake.route("POST", "/app/user/perfectInfo", edit("sex"));
    fake.route("GET", "/app/dynamic/myList", [this](const RecordedRequest &r) {
        // failPosts answers HTTP 500, still after postsDelayMs.
        if (failPosts)
            return later(FakeReply::json(FakeJson{{"code", 500}, {"msg", "Internal Server Error"}}, 500), postsDelayMs);
        // type defaults to 1, and a type with no list gives empty rows and total 0.
        const int type = int(queryInt(r, "type", 1));
        const qint64 pageNum = std::max<qint64>(1, queryInt(r, "pageNum", 1));
        const FakeJson all = posts.value(type, FakeJson::array());
        FakeJson rows = FakeJson::array();
        // Pages are fixed at 10 items, so pageNum 2 over 25 posts gives indices 10..19.
        for (qint64 i = (pageNum - 1) * 10; i < std::min<qint64>(qint64(all.size()), pageNum * 10); ++i)
            rows.push_back(all[size_t(i)]);
        return later(FakeReply::json(rowsAnswer(rows, qint64(all.size()))), postsDelayMs);
    });
    const auto flag = [this](const char *key, bool value) {
        return [this, key, value](const RecordedRequest &r) {
            // A non-empty refuseFlags becomes the msg of a code-500 answer, and no post is
            // changed.
            if (!refuseFlags.isEmpty())
                return FakeReply::json(FakeJson{{"code", 500}, {"msg", refuseFlags.toStdString()}});
            const qint64 id = queryInt(r, "dynamicId");
            // The flag is set on the post with that id in every type list, while likeCount is left
            // as it is.
            for (FakeJson &list : posts)
                for (FakeJson &p : list)
                    if (p.value("id", qint64(0)) == id)
                        p[key] = value;
            return FakeReply::ok();
        };
    };
    fake.route("GET", "/app/dynamic/likeDynamic", flag("isLike", true));
    fake.route("GET", "/app/dynamic/cancelLikeDynamic", flag("isLike", false));
    fake.route("GET", "/app/dynamic/collectDynamic", flag("isCollect", true));
    fake.route("GET", "/app/dynamic/uncollectedDynamic", flag("isCollect", false));
    fake.route("DELETE", "/app/dynamic/deleteDynamic", [this](const RecordedRequest &r) {
        // The post is removed from every list. An unknown id leaves them unchanged and is still
        // answered ok.
        const qint64 id = queryInt(r, "id");
        for (FakeJson &list : posts) {
            FakeJson kept = FakeJson::array();
            for (const FakeJson &p : list)
                if (p.value("id", qint64(0)) != id)
                    kept.push_back(p);
            list = kept;
        }
        return FakeReply::ok();
    });
}

void FakeShop::addProducts(qint64 categoryId, int n, qint64 firstId)
{
    // Ids run from firstId to firstId+n-1. Each product gets two variants: id*100+1 with stock 5
    // and id*100+2 with stock 0, so product 3 gets 301 and 302. A product's earlier sku list is
    // replaced.
    for (int i = 0; i < n; ++i) {
        const qint64 id = firstId + i;
        products.push_back(FakeJson{{"id", id}, {"productName", "商品 " + std::to_string(id)}, {"price", 0},
                                    {"pointsPrice", 1500.0}, {"stockQuantity", 9}, {"categoryId", categoryId},
                                    {"mainImage", ""}});
        skus.insert(id, FakeJson::array({FakeJson{{"id", id * 100 + 1}, {"specText", "标准款"}, {"stock", 5}},
                                         FakeJson{{"id", id * 100 + 2}, {"specs", {{"颜色", "红"}, {"尺码", "L"}}}, {"stock", 0}}}));
    }
}

FakeJson FakeShop::address(const QString &name, const QString &phone, bool isDefault)
{
    // Every address built here has id 1, and only name, phone and isDefault vary.
    return FakeJson{{"id", 1}, {"name", name.toStdString()}, {"phone", phone.toStdString()}, {"province", "广东省"},
                    {"city", "深圳市"}, {"district", "南山区"}, {"street", "科技园"}, {"detailAddress", "1 栋 101"},
                    {"postalCode", "518000"}, {"isDefault", isDefault ? 1 : 0}};
}

void FakeShop::addPosts(int type, int n, qint64 firstId, bool isSelf)
{
    // Indexing creates a null entry for a new type, which becomes an empty array before posts are
    // appended.
    FakeJson &list = posts[type];
    if (!list.is_array())
        list = FakeJson::array();
    for (int i = 0; i < n; ++i)
        list.push_back(FakeJson{{"id", firstId + i}, {"nickName", "星河"}, {"content", "动态 " + std::to_string(firstId + i)},
                                {"createTime", "2024-05-01 08:00:00"}, {"isSelf", isSelf}, {"likeCount", 0},
                                {"commentCount", 0}, {"isLike", false}, {"isCollect", false}});
}

} // namespace qvl::test
