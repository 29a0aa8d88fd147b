// A small shop and the signed-in user's own area on the backend fake: categories, products in pages of
// 20, product details with their variants, addresses, orders whose status a test sets (or that become
// paid after a number of status reads), cancelling, and the profile, edit and own-post paths with likes
// and collects.
#pragma once

#include "backend_fake.h"

#include <QHash>
#include <QList>
#include <QString>

namespace qvl::test {

class FakeShop {
public:
    explicit FakeShop(BackendFake &fake);

    // ---- the mall
    FakeJson categories = FakeJson::array();
    FakeJson products = FakeJson::array(); // every product; the list path pages and filters them
    QHash<qint64, FakeJson> skus;          // product id -> skuList
    FakeJson addresses = FakeJson::array();
    int productDelayMs = 0;                // the list path answers this much later (real time)
    int detailDelayMs = 0;
    int orderListDelayMs = 0;
    // Per product id: the detail answer comes this much later (overrides detailDelayMs).
    QHash<qint64, int> detailDelayFor;
    // The detail answers with this HTTP status and code while it is not 200.
    int detailStatus = 200;

    // The create answer: the next order id (as a number), or this whole answer when set.
    qint64 nextOrderId = 88;
    FakeJson createAnswer;
    // Orders as the list shows them, newest first; a test sets their status and time.
    FakeJson orders = FakeJson::array();
    // A created order turns paid at this status read (0: never by itself).
    int paidAtRead = 0;
    int orderListReads = 0;
    FakeJson cancelAnswer = FakeJson{{"code", 200}, {"msg", "订单已取消"}};

    // Adds n products to a category ("商品 1", ...), each with a variant of the given stock.
    void addProducts(qint64 categoryId, int n, qint64 firstId = 1);
    static FakeJson address(const QString &name, const QString &phone, bool isDefault);

    // ---- the user's own area
    FakeJson profile = FakeJson{{"userId", 7}, {"nickname", "星河"}, {"avatar", ""}, {"sex", "2"},
                                {"birthday", "1995-08-06"}, {"slogan", "你好"}};
    // Own posts per list type (1 posts, 2 collected, 3 liked), pages of 10.
    QHash<int, FakeJson> posts;
    int postsDelayMs = 0;
    bool editsSucceed = true;
    // The profile is refused (code 500) while set; it answers this late, as it was when asked.
    bool failProfile = false;
    int profileDelayMs = 0;
    // Like, unlike, collect and uncollect set the post's flag in every list; refused while set
    // (code 500 with this message).
    QString refuseFlags;
    // The own lists answer HTTP 500 while set.
    bool failPosts = false;
    void addPosts(int type, int n, qint64 firstId, bool isSelf);

private:
    BackendFake &_fake;
};

} // namespace qvl::test
