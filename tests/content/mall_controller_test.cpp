// Protects the mall's controller over the backend fake on 127.0.0.1: paging and search, stale first pages,
// variants of an earlier product, order checks and the order body on the wire and in the log, and the
// payment tracking on the manual clock (paid, closed, 600 polls, the 20-minute window, the server's time
// moving the window once, a tick during a running check, a new order starting from nothing).
#include "backend_fake.h"
#include "core/navigator.h"
#include "fake_shop.h"
#include "features/mall/mall_controller.h"
#include "model_tester.h"
#include "shared/services/netty_web_socket_service.h"
#include "shared/services/registry.h"
#include "shared/services/request_service.h"
#include "shared/services/storage_service.h"
#include "shared/utils/clock.h"
#include "shared/utils/log.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QTest>
#include <QUrlQuery>
#include <memory>

#include <QCoro/QCoroTask>

using namespace qvl;
using namespace qvl::test;
using namespace std::chrono_literals;

class MallControllerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<BackendFake> fake;
    std::unique_ptr<FakeShop> shop;
    std::unique_ptr<ManualClock> clock;
    // Raw pointer only: `Registry::put` receives the controller, and `cleanup` clears this pointer
    // without deleting it, after `TestEnv::resetAppState` has run.
    MallController *mall = nullptr;
    // One model checker per list model, kept for the whole test so each later insert, reset and
    // change is checked too; `cleanup` clears them before the app state goes.
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;

    // Decodes fully, so a search term with spaces and Chinese text compares against the plain
    // string the test typed.
    static QString q(const RecordedRequest &r, const QString &key)
    {
        return QUrlQuery(r.query).queryItemValue(key, QUrl::FullyDecoded);
    }
    // Counts the requests the fake recorded to one path; tests use it to prove that a call went
    // out, or did not.
    int sent(const QString &path) const { return int(fake->requestsTo(path).size()); }
    // Starts the controller and waits for its three loads.
    void open()
    {
        mall = Registry::put(new MallController);
        // The checkers are attached before `onInit`, so the very first loads into the four models
        // are already checked.
        for (QAbstractItemModel *m : {static_cast<QAbstractItemModel *>(mall->categoryModel()),
                                      static_cast<QAbstractItemModel *>(mall->productModel()),
                                      static_cast<QAbstractItemModel *>(mall->specModel()),
                                      static_cast<QAbstractItemModel *>(mall->addressModel())})
            testers.push_back(attachModelTester(m));
        mall->onInit();
        // A failing `QVERIFY` inside a helper only returns from the helper; the calling test keeps
        // running and then fails on its own checks.
        QVERIFY(waitFor([&] { return !mall->loading() && !mall->categoriesLoading() && !mall->addressesLoading(); }));
    }
    // Opens the first product with its variants, ready to order.
    void openFirstProduct()
    {
        // A chosen variant is needed for every later `createOrder`; without one the order path is
        // refused before it sends.
        QCoro::waitFor(mall->pick(mall->products().first()));
        QVERIFY(mall->selectedSpec());
    }
    QString createTimeText(qint64 offsetMs) const
    {
        // `nowUs` is in microseconds, hence the division by 1000; an offset of 5 * 60 * 1000 gives
        // the manual clock's time five minutes ahead, as `yyyy-MM-dd HH:mm:ss` text in local time.
        return QDateTime::fromMSecsSinceEpoch(clock->nowUs() / 1000 + offsetMs).toString("yyyy-MM-dd HH:mm:ss");
    }

private slots:
    // Qt Test calls `init` before every test function and every data row, so each test starts with
    // a new fake, shop, clock and controller.
    void init()
    {
        env = std::make_unique<TestEnv>();
        fake = std::make_unique<BackendFake>();
        QVERIFY(fake->start());
        shop = std::make_unique<FakeShop>(*fake);
        // Storage is initialized, registered and given a token before the request service is
        // pointed at the fake, so every call the controller makes goes out as a signed-in session.
        auto *storage = new StorageService(env->documentsDir(), env->supportDir());
        QCoro::waitFor(storage->init());
        Registry::put<StorageService>(storage);
        QCoro::waitFor(storage->saveToken("tok-1"));
        Registry::put<NettyWebSocketService>(new NettyWebSocketService(fake->wsUrl()), true);
        RequestService::instance().init(fake->baseUrl());
        Navigator::instance().start("/");
        clock = std::make_unique<ManualClock>();
        // From here the controller's timers read the manual clock, so payment polls and the
        // countdown move only when a test calls `advance`.
        Clock::install(clock.get());
        shop->categories = FakeJson::array({FakeJson{{"id", 1}, {"categoryName", "数码"}},
                                            FakeJson{{"id", 2}, {"categoryName", "运动户外装备专区"}}});
        // 45 products in category 1 and 3 in category 2, 48 in all, which with pages of 20 gives
        // 20, 40 and then 48 rows.
        shop->addProducts(1, 45, 1);
        shop->addProducts(2, 3, 100);
        shop->addresses = FakeJson::array({FakeShop::address("张三", "13800001111", false),
                                           FakeShop::address("李四", "13900002222", true)});
        // The second address is the default one and gets id 2; `open` is expected to choose it as
        // the selected address.
        shop->addresses[1]["id"] = 2;
    }
    void cleanup()
    {
        // Teardown runs in reverse order: the checkers and app state go first, so nothing still
        // holds the clock, shop, fake or test environment when they are destroyed.
        testers.clear();
        mall = nullptr;
        TestEnv::resetAppState();
        clock.reset();
        shop.reset();
        fake.reset();
        env.reset();
    }

    void pagesAppendUntilTheTotal()
    {
        open();
        QCOMPARE(mall->categoryModel()->count(), 3); // 全部 and two
        // The sidebar label is shortened: the eight-character name keeps its first six characters
        // plus three dots.
        QCOMPARE(mall->categoryModel()->data(mall->categoryModel()->index(2), MallCategoryListModel::LabelRole).toString(),
                 QString("运动户外装备..."));
        QCOMPARE(mall->productModel()->count(), 20);
        QVERIFY(mall->hasMore());
        const RecordedRequest first = fake->requestsTo("/app/product/productList").first();
        QCOMPARE(q(first, "pageNum"), QString("1"));
        // The added "all" row sends no category filter at all, rather than an empty one.
        QVERIFY(!QUrlQuery(first.query).hasQueryItem("categoryId"));
        // The default address is chosen.
        QCOMPARE(mall->selectedAddress()->name, std::optional<QString>("李四"));
        QCoro::waitFor(mall->loadNextPage());
        QCOMPARE(mall->productModel()->count(), 40);
        QCoro::waitFor(mall->loadNextPage());
        QCOMPARE(mall->productModel()->count(), 48);
        QVERIFY(!mall->hasMore());
        // With 48 of 48 shown, `hasMore` is false, so the third call returns without a request and
        // the page stays 3.
        QCoro::waitFor(mall->loadNextPage()); // nothing more is asked for
        QCOMPARE(sent("/app/product/productList"), 3);
        QCOMPARE(mall->page(), 3);

        // A category and a search reload page 1 with their filters; the same category does nothing.
        QCoro::waitFor(mall->selectCategory(2));
        QCOMPARE(mall->productModel()->count(), 3);
        QCoro::waitFor(mall->selectCategory(2));
        // Only the first `selectCategory(2)` sent a request: three pages plus one reload make 4.
        QCOMPARE(sent("/app/product/productList"), 4);
        QCOMPARE(q(fake->requestsTo("/app/product/productList").last(), "categoryId"), QString("2"));
        QCoro::waitFor(mall->search("  商品 10  "));
        QCOMPARE(q(fake->requestsTo("/app/product/productList").last(), "name"), QString("商品 10"));
        // The request carries the trimmed term, while `keyword` keeps the text as it was typed,
        // spaces included.
        QCOMPARE(mall->keyword(), QString("  商品 10  "));
    }

    void aCategoryChangeRedrawsTwoSidebarRows()
    {
        open();
        ModelSignals sidebar(mall->categoryModel());
        ModelSignals grid(mall->productModel());
        QCoro::waitFor(mall->selectCategory(1));
        // The sidebar's changes come out only on `flushChanges`; after it, just the old row 0 and
        // the new row 1 report `SelectedRole`.
        mall->categoryModel()->flushChanges();
        const int selected = MallCategoryListModel::SelectedRole;
        QCOMPARE(sidebar.take(), QStringList({QString("changed 0 [%1]").arg(selected), QString("changed 1 [%1]").arg(selected)}));
        // The grid is replaced once; further pages only insert.
        QCOMPARE(grid.take(), QStringList({"reset"}));
        QCoro::waitFor(mall->loadNextPage());
        // Page 2 adds rows 20 to 39 after the 20 already shown, with no second reset.
        QCOMPARE(grid.take(), QStringList({"insert 20-39"}));
    }

    void onlyTheNewestFirstPageIsShown()
    {
        open();
        // The delay is read when the request is served, so only the first search is slowed; it is
        // set back before the second search starts.
        shop->productDelayMs = 400;
        auto slow = mall->search("商品 4"); // 商品 4 and 40 to 45
        shop->productDelayMs = 0;
        QCoro::waitFor(mall->search("商品 33"));
        // The newer search finished first with its single match.
        QCOMPARE(mall->productModel()->count(), 1);
        QCoro::waitFor(std::move(slow));
        // The older answer arrived last and is dropped.
        QCOMPARE(mall->productModel()->count(), 1);
        QCOMPARE(mall->products().first().id, std::optional<qint64>(33));
        // `loading` must also be false once the dropped answer has come in, not only after the
        // newer one.
        QVERIFY(!mall->loading());
    }

    void variantsOfAnEarlierProductAreDropped()
    {
        open();
        // Only product 1's detail is delayed by 400 ms, so the pick of product 2 answers first.
        shop->detailDelayFor.insert(1, 400);
        auto a = mall->pick(mall->products().at(0));
        QCoro::waitFor(mall->pick(mall->products().at(1)));
        QCoro::waitFor(std::move(a));
        QCOMPARE(mall->selected()->id, std::optional<qint64>(2));
        QCOMPARE(mall->specModel()->count(), 2);
        QCOMPARE(mall->specs().first().id, std::optional<qint64>(201));
        QCOMPARE(mall->selectedSpec()->id, std::optional<qint64>(201));
        QCOMPARE(mall->specs().at(1).specName, QString("颜色:红 尺码:L"));
        // A dropped late answer leaves no error text either.
        QCOMPARE(mall->error(), QString());
    }

    // Each load's failure as the page shows it: the products' and the variants' in `error` with their prefix
    // and the request service's Chinese text, the categories' and the addresses' without an error text.
    void failuresShowTheirTexts_data()
    {
        QTest::addColumn<QString>("path");  // the call that fails
        QTest::addColumn<int>("status");    // its HTTP status; 0: no backend at all
        QTest::addColumn<QString>("error"); // the controller's error text after the load
        // The expected texts are the load's prefix and then the request service's text, with the
        // HTTP status in full-width parentheses.
        const QString products = "/app/product/productList", detail = "/app/product/detail";
        QTest::newRow("products, HTTP 500") << products << 500 << "商品加载失败：服务器错误（500）";
        QTest::newRow("products, HTTP 503") << products << 503 << "商品加载失败：服务暂不可用（503）";
        QTest::newRow("products, HTTP 404") << products << 404 << "商品加载失败：请求的地址不存在（404）";
        QTest::newRow("products, backend gone") << products << 0 << "商品加载失败：连接被拒绝";
        QTest::newRow("variants, HTTP 500") << detail << 500 << "规格加载失败：服务器错误（500）";
        QTest::newRow("variants, backend gone") << detail << 0 << "规格加载失败：连接被拒绝";
        QTest::newRow("categories, HTTP 500") << "/app/product/category" << 500 << "";
        QTest::newRow("addresses, HTTP 500") << "/app/address/list" << 500 << "";
    }
    void failuresShowTheirTexts()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, error);
        // The route replaces the shop's answer for this path with an error body and the same HTTP
        // status before `open`, so the failure hits the first load.
        if (status)
            fake->route("GET", path, FakeReply::json(FakeJson{{"code", status}, {"msg", "Internal Server Error"}}, status));
        open();
        // For the unreachable case the service is re-pointed only after `open`, so the first loads
        // succeed and only the later search or pick fails.
        if (!status)
            RequestService::instance().init("http://127.0.0.1:1"); // nothing listens there
        // Failing through a search proves that a failed reload keeps the 20 rows of the page
        // before.
        if (path.endsWith("productList") && !status)
            QCoro::waitFor(mall->search("商品 3"));
        if (path.endsWith("detail"))
            QCoro::waitFor(mall->pick(mall->products().first()));
        QCOMPARE(mall->error(), error);
        QVERIFY(!mall->loading() && !mall->specsLoading());
        if (path.endsWith("productList")) {
            // The grid keeps what it showed: nothing after a failed first load, the page before a failed search.
            QCOMPARE(mall->productModel()->count(), status ? 0 : 20);
            // `hasMore` stays true after a failed load, so paging is not shut off by an error.
            QVERIFY(mall->hasMore());
        }
        if (path.endsWith("detail")) {
            // No variants: ordering is refused before anything is sent.
            QCOMPARE(mall->specModel()->count(), 0);
            QVERIFY(!QCoro::waitFor(mall->createOrder()));
            QCOMPARE(mall->error(), QString("该商品没有可售规格（skuList 为空），暂时无法下单"));
        }
        if (path.endsWith("category")) {
            // The "all" row is added by the controller itself, so it stays when the category load
            // fails, and products still load.
            QCOMPARE(mall->categoryModel()->count(), 1); // only 全部
            QCOMPARE(mall->categoryModel()->data(mall->categoryModel()->index(0), MallCategoryListModel::LabelRole).toString(),
                     QString("全部"));
            QCOMPARE(mall->productModel()->count(), 20);
        }
        if (path.endsWith("address/list")) {
            QCOMPARE(mall->addressModel()->count(), 0);
            QVERIFY(!mall->selectedAddress());
            // Even with a product and variant ready, the missing address alone blocks the order.
            openFirstProduct();
            QVERIFY(!QCoro::waitFor(mall->createOrder()));
            QCOMPARE(mall->error(), QString("请先添加收货地址（在手机端「我的 → 收货地址」里添加）"));
        }
        // No row of this test ever reaches the order call.
        QCOMPARE(sent("/app/points/createOrder"), 0);
        // Never the network stack's English.
        QVERIFY2(!mall->error().contains("Internal") && !mall->error().contains("HTTP") && !mall->error().contains("refused"),
                 qPrintable(mall->error()));
    }

    void ordersAreCheckedBeforeAnythingIsSent_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("error");
        QTest::newRow("no address") << "noAddress" << "请先添加收货地址（在手机端「我的 → 收货地址」里添加）";
        QTest::newRow("no variants") << "noSkus" << "该商品没有可售规格（skuList 为空），暂时无法下单";
        QTest::newRow("variant without stock") << "noStock" << "该规格暂时无货";
        QTest::newRow("refused by the backend") << "refused" << "库存不足（500）";
    }
    void ordersAreCheckedBeforeAnythingIsSent()
    {
        QFETCH(QString, setup);
        QFETCH(QString, error);
        if (setup == "noAddress")
            shop->addresses = FakeJson::array();
        if (setup == "noSkus")
            shop->skus.insert(1, FakeJson::array({FakeJson{{"id", 0}, {"specText", "无效"}}}));
        if (setup == "refused")
            shop->createAnswer = FakeJson{{"code", 500}, {"msg", "  库存不足 "}};
        open();
        QCoro::waitFor(mall->pick(mall->products().first()));
        if (setup == "noStock")
            mall->chooseSpecById(102);
        QVERIFY(!QCoro::waitFor(mall->createOrder()));
        QCOMPARE(mall->error(), error);
        // Only the backend's refusal needs a request; the other three are caught locally.
        QCOMPARE(sent("/app/points/createOrder"), setup == "refused" ? 1 : 0);
        QVERIFY(!mall->payOrderId());
        // After any refusal no order id is kept and no payment polling starts.
        QVERIFY(!mall->polling());
    }

    void theOrderBodyGoesOutWholeAndIsLoggedMasked()
    {
        open();
        openFirstProduct();
        LogCapture log;
        QVERIFY(QCoro::waitFor(mall->createOrder()));
        const RecordedRequest r = fake->requestsTo("/app/points/createOrder").first();
        // The payment channel travels in the query, not in the body.
        QCOMPARE(r.query, QString("channel=wechat"));
        const FakeJson body = r.json();
        // The bodies are compared as serialized text, so the field types count too: for example
        // `points` as 1500.0 and the ids as numbers.
        QCOMPARE(QString::fromStdString(body.dump()),
                 QString::fromStdString(FakeJson{{"specId", 101}, {"quantity", 1}, {"buyType", 2}, {"points", 1500.0},
                                                 {"productId", 1}, {"productName", "商品 1"}, {"detailAddress", "科技园1 栋 101"},
                                                 {"receiverName", "李四"}, {"receiverPhone", "13900002222"},
                                                 {"province", "广东省"}, {"city", "深圳市"}, {"district", "南山区"},
                                                 {"postCode", "518000"}, {"waiveReturnRight", 1}, {"isHaveBlindBoxChane", 1}}
                                            .dump()));
        const QString all = log.lines().join('\n');
        QVERIFY(all.contains("createOrder"));
        QVERIFY2(!all.contains("13900002222"), qPrintable(all));
        // The phone is masked keeping its first three and last four digits: 13900002222 becomes
        // 139****2222; the detailed address does not appear at all.
        QVERIFY(all.contains("139****2222"));
        QVERIFY(!all.contains("1 栋 101"));
        // The first status check ran before the dialog opens.
        QCOMPARE(sent("/app/points/list"), 1);
        QCOMPARE(mall->payStatus(), std::optional<qint64>(3));
        QCOMPARE(mall->payQrContent(), QString("qvl://order/pay?orderId=88"));
        // The order gets a full 20-minute window, because this order has no server time of its
        // own.
        QCOMPARE(mall->payRemaining(), std::optional<std::chrono::milliseconds>(20min));
    }

    void aPaidOrderStopsBothTimers()
    {
        // Each 2000 ms advance fires one poll, so the reads are: create check 1, polls 2 and 3
        // pending, poll 4 paid.
        shop->paidAtRead = 4; // the create's check and polls 1 and 2 see it pending
        open();
        openFirstProduct();
        QVERIFY(QCoro::waitFor(mall->createOrder()));
        for (int i = 0; i < 3; ++i) {
            clock->advance(2000);
            QVERIFY(waitFor([&] { return sent("/app/points/list") == 2 + i; }));
            QVERIFY(waitFor([&] { return !mall->checking(); }));
            // Status 3 while pending, then 1 once the fourth read reports paid.
            QCOMPARE(mall->payStatus(), std::optional<qint64>(i < 2 ? 3 : 1));
        }
        QVERIFY(!mall->polling());
        QVERIFY(!mall->countingDown());
        QCOMPARE(mall->payTitle(), QString("支付成功"));
        clock->advance(10000);
        QTest::qWait(50);
        // Ten more seconds send nothing: both timers are stopped, and the count stays at 4.
        QCOMPARE(sent("/app/points/list"), 4);
    }

    void aTickDuringARunningCheckSendsNothingButCounts()
    {
        open();
        openFirstProduct();
        QVERIFY(QCoro::waitFor(mall->createOrder()));
        // Only the checks after the create's own are slowed by 500 ms.
        shop->orderListDelayMs = 500;
        clock->advance(2000);
        QVERIFY(waitFor([&] { return shop->orderListReads == 2; }));
        clock->advance(2000); // the check of the first tick is still out
        // The second tick is counted even though its request is skipped, so `pollCount` counts
        // ticks, not requests.
        QCOMPARE(mall->pollCount(), 2);
        QTest::qWait(700);
        // 700 ms lets the slow check finish; the skipped tick was not sent afterwards.
        QCOMPARE(sent("/app/points/list"), 2);
        clock->advance(2000);
        QVERIFY(waitFor([&] { return sent("/app/points/list") == 3; }));
        QCOMPARE(mall->pollCount(), 3);
    }

    void atMost600PollsPerOrder()
    {
        open();
        openFirstProduct();
        // The server's time is later than ours: the window ends after the polls are spent.
        shop->createAnswer = FakeJson{{"code", 200}, {"data", {{"orderId", "77"}}}};
        // The order's server time lies five minutes after the manual clock, and the order id
        // arrives as a string, "77".
        shop->orders = FakeJson::array({FakeJson{{"id", 77}, {"status", 3}, {"createTime", createTimeText(5 * 60 * 1000).toStdString()}}});
        QVERIFY(QCoro::waitFor(mall->createOrder()));
        QVERIFY(mall->anchored());
        // Never more than the 20 minutes of the window.
        QCOMPARE(mall->countdownText(), QString("20:00"));
        // 600 polls at 2000 ms each take 1200 s, 20 minutes on our clock, while the server-based
        // window still has 5 minutes left.
        for (int i = 1; i <= 600; ++i) {
            clock->advance(2000);
            QVERIFY(waitFor([&] { return sent("/app/points/list") == 1 + i; }));
            QVERIFY(waitFor([&] { return !mall->checking(); }));
            QCOMPARE(mall->pollCount(), i);
        }
        QVERIFY(!mall->polling());
        QVERIFY(!mall->countingDown());
        // Running out of polls stops both timers without marking the order expired.
        QVERIFY(!mall->payExpired());
        const QString standing = mall->countdownText();
        QCOMPARE(standing, QString("05:00"));
        clock->advance(60000);
        QTest::qWait(30);
        QCOMPARE(sent("/app/points/list"), 601);
        // A further minute neither polls nor moves the frozen countdown.
        QCOMPARE(mall->countdownText(), standing);
    }

    void theWindowEndsAfter20Minutes()
    {
        open();
        openFirstProduct();
        QVERIFY(QCoro::waitFor(mall->createOrder()));
        // With the order missing from the list, the window stays on the local 20 minutes and the
        // status stays pending.
        shop->orders = FakeJson::array(); // the order is not on the first page
        clock->advance(60 * 1000);
        QCOMPARE(mall->countdownText(), QString("19:00"));
        // Lets the first poll's reply arrive before the big jump, so the expiry is reached by the
        // countdown, not by a running check.
        QTest::qWait(50);
        clock->advance(19 * 60 * 1000);
        QVERIFY(waitFor([&] { return mall->payExpired(); }));
        // Expiry also sets `timedOut` and offers the cancel row.
        QVERIFY(mall->timedOut());
        QVERIFY(mall->cancelRow());
        QCOMPARE(mall->countdownText(), QString("00:00"));
        QCOMPARE(mall->payTitle(), QString("支付超时，订单已不可支付"));
        QVERIFY(!mall->polling());
        QVERIFY(!mall->countingDown());
    }

    void aServerTimeLongAgoEndsTheWindowAtOnce()
    {
        // `code` is a string and `data` is JSON text holding a string order id; the controller
        // still reads order 61 from it.
        shop->createAnswer = FakeJson{{"code", "200"}, {"data", "{\"orderId\":\"61\"}"}};
        shop->orders = FakeJson::array({FakeJson{{"id", "61"}, {"status", 3}, {"createTime", createTimeText(-25 * 60 * 1000).toStdString()}}});
        open();
        openFirstProduct();
        QVERIFY(QCoro::waitFor(mall->createOrder()));
        QCOMPARE(mall->payOrderId(), std::optional<qint64>(61));
        // Created 25 minutes ago by the server's time, the 20-minute window is already over when
        // the first check returns, so nothing starts.
        QVERIFY(mall->payExpired());
        QVERIFY(!mall->polling());
        QVERIFY(!mall->countingDown());
    }

    void theWindowMovesToTheServerTimeOnce()
    {
        open();
        openFirstProduct();
        shop->createAnswer = FakeJson{{"code", 200}, {"data", {{"orderId", 5}}}};
        // The listed order has no `createTime`, so after the create the window stays on local
        // time.
        shop->orders = FakeJson::array({FakeJson{{"id", 5}, {"status", 3}}});
        QVERIFY(QCoro::waitFor(mall->createOrder()));
        QVERIFY(!mall->anchored());
        const qint64 firstMs = clock->nowUs() / 1000 - 3 * 60 * 1000;
        // The first poll reports a server time three minutes before now, in milliseconds this
        // time, not as text.
        shop->orders[0]["createTime"] = firstMs;
        clock->advance(2000);
        QVERIFY(waitFor([&] { return mall->anchored(); }));
        QCOMPARE(mall->payCreatedAt()->toMSecsSinceEpoch(), firstMs);
        shop->orders[0]["createTime"] = firstMs + 60 * 1000;
        clock->advance(2000);
        QVERIFY(waitFor([&] { return sent("/app/points/list") == 3; }));
        QTest::qWait(30);
        // The later time from the second poll is ignored: the window is anchored only once.
        QCOMPARE(mall->payCreatedAt()->toMSecsSinceEpoch(), firstMs);
    }

    void aNewOrderStartsWithoutTheLastOnesStatus()
    {
        open();
        openFirstProduct();
        QVERIFY(QCoro::waitFor(mall->createOrder()));
        // Status 2 on the next poll ends the tracking of order 88.
        shop->orders[0]["status"] = 2;
        clock->advance(2000);
        QVERIFY(waitFor([&] { return mall->payStatus() == 2; }));
        QVERIFY(mall->ended());
        // Ordered again without closing the dialog; the new order is not on the list yet.
        shop->createAnswer = FakeJson{{"code", 200}, {"data", {{"orderId", 99}}}};
        QVERIFY(QCoro::waitFor(mall->createOrder()));
        QCOMPARE(mall->payOrderId(), std::optional<qint64>(99));
        // The old order's status 2 is not carried over: order 99 starts with no status until the
        // list shows it.
        QCOMPARE(mall->payStatus(), std::nullopt);
        QVERIFY(!mall->ended());
        QVERIFY(!mall->cancelling());
        QVERIFY(mall->polling());
        // With no status yet, the dialog shows the querying text.
        QCOMPARE(mall->payStatusText(), QString("正在查询…"));
    }

    void cancellingATimedOutOrder_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("cancelRow");
        QTest::newRow("accepted") << 200 << "" << false;
        QTest::newRow("refused") << 500 << "取消订单失败：订单不可取消（500）" << true;
    }
    void cancellingATimedOutOrder()
    {
        QFETCH(int, code);
        QFETCH(QString, error);
        QFETCH(bool, cancelRow);
        // Any code other than 200 is a refusal; its message is shown behind the cancel prefix with
        // the code.
        shop->cancelAnswer = FakeJson{{"code", code}, {"msg", code == 200 ? "订单已取消" : "订单不可取消"}};
        open();
        openFirstProduct();
        QVERIFY(QCoro::waitFor(mall->createOrder()));
        shop->orders = FakeJson::array();
        // 20 minutes on the manual clock expire the 88 order, since the empty list gives no server
        // time.
        clock->advance(20 * 60 * 1000);
        QVERIFY(waitFor([&] { return mall->payExpired(); }));
        QCoro::waitFor(mall->cancelTimedOutOrder());
        // The cancel body carries only the numeric order id.
        QCOMPARE(fake->requestsTo("/app/points/cancelOrder").first().json().dump(), std::string("{\"orderId\":88}"));
        QCOMPARE(mall->error(), error);
        // The cancel row disappears only when the backend accepts; after a refusal it stays for a
        // retry.
        QCOMPARE(mall->cancelRow(), cancelRow);
        QVERIFY(!mall->cancelling());
        mall->closePay();
        // `closePay` clears the order and the expiry, but not the error text.
        QVERIFY(!mall->payOrderId());
        QVERIFY(!mall->payExpired());
        QCOMPARE(mall->error(), error); // the error text stays
    }
};

QVL_TEST_MAIN(MallControllerTest)
#include "mall_controller_test.moc"
