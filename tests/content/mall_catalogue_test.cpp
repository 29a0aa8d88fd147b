// Protects the mall's catalogue over the backend fake on 127.0.0.1: paging and search, the sidebar's
// redraw, stale first pages, variants of an earlier product, and the texts of each failure.
#include "mall_fixture.h"
#include "shared/utils/log.h"

#include <QGuiApplication>
#include <QTest>

using namespace qvl;
using namespace qvl::test;
using namespace std::chrono_literals;

class MallCatalogueTest : public QObject, public MallFixture {
    Q_OBJECT

private slots:
    void init() { start(); }
    void cleanup() { stop(); }

    void pagesAppendUntilTheTotal()
    {
        open();
        QCOMPARE(mall->categoryModel()->count(), 3); // 全部 and two
        QCOMPARE(mall->categoryModel()->data(mall->categoryModel()->index(2), MallCategoryListModel::LabelRole).toString(),
                 QString("运动户外装备..."));
        QCOMPARE(mall->productModel()->count(), 20);
        QVERIFY(mall->hasMore());
        const RecordedRequest first = fake->requestsTo("/app/product/productList").first();
        QCOMPARE(q(first, "pageNum"), QString("1"));
        QVERIFY(!QUrlQuery(first.query).hasQueryItem("categoryId"));
        // The default address is chosen.
        QCOMPARE(mall->selectedAddress()->name, std::optional<QString>("李四"));
        QCoro::waitFor(mall->loadNextPage());
        QCOMPARE(mall->productModel()->count(), 40);
        QCoro::waitFor(mall->loadNextPage());
        QCOMPARE(mall->productModel()->count(), 48);
        QVERIFY(!mall->hasMore());
        QCoro::waitFor(mall->loadNextPage()); // nothing more is asked for
        QCOMPARE(sent("/app/product/productList"), 3);
        QCOMPARE(mall->page(), 3);

        // A category and a search reload page 1 with their filters; the same category does nothing.
        QCoro::waitFor(mall->selectCategory(2));
        QCOMPARE(mall->productModel()->count(), 3);
        QCoro::waitFor(mall->selectCategory(2));
        QCOMPARE(sent("/app/product/productList"), 4);
        QCOMPARE(q(fake->requestsTo("/app/product/productList").last(), "categoryId"), QString("2"));
        QCoro::waitFor(mall->search("  商品 10  "));
        QCOMPARE(q(fake->requestsTo("/app/product/productList").last(), "name"), QString("商品 10"));
        QCOMPARE(mall->keyword(), QString("  商品 10  "));
    }

    void aCategoryChangeRedrawsTwoSidebarRows()
    {
        open();
        ModelSignals sidebar(mall->categoryModel());
        ModelSignals grid(mall->productModel());
        QCoro::waitFor(mall->selectCategory(1));
        mall->categoryModel()->flushChanges();
        const int selected = MallCategoryListModel::SelectedRole;
        QCOMPARE(sidebar.take(), QStringList({QString("changed 0 [%1]").arg(selected), QString("changed 1 [%1]").arg(selected)}));
        // The grid is replaced once, by removals and insertions (never a reset, which would make the view
        // build every tile anew); further pages only insert.
        QCOMPARE(grid.take(), QStringList({"remove 0-19", "insert 0-19"}));
        QCoro::waitFor(mall->loadNextPage());
        QCOMPARE(grid.take(), QStringList({"insert 20-39"}));
    }

    void onlyTheNewestFirstPageIsShown()
    {
        open();
        shop->productDelayMs = 400;
        auto slow = mall->search("商品 4"); // 商品 4 and 40 to 45
        shop->productDelayMs = 0;
        QCoro::waitFor(mall->search("商品 33"));
        QCOMPARE(mall->productModel()->count(), 1);
        QCoro::waitFor(std::move(slow));
        // The older answer arrived last and is dropped.
        QCOMPARE(mall->productModel()->count(), 1);
        QCOMPARE(mall->products().first().id, std::optional<qint64>(33));
        QVERIFY(!mall->loading());
    }

    void variantsOfAnEarlierProductAreDropped()
    {
        open();
        shop->detailDelayFor.insert(1, 400);
        auto a = mall->pick(mall->products().at(0));
        QCoro::waitFor(mall->pick(mall->products().at(1)));
        QCoro::waitFor(std::move(a));
        QCOMPARE(mall->selected()->id, std::optional<qint64>(2));
        QCOMPARE(mall->specModel()->count(), 2);
        QCOMPARE(mall->specs().first().id, std::optional<qint64>(201));
        QCOMPARE(mall->selectedSpec()->id, std::optional<qint64>(201));
        QCOMPARE(mall->specs().at(1).specName, QString("颜色:红 尺码:L"));
        QCOMPARE(mall->error(), QString());
    }

    // Each load's failure as the page shows it: the products' and the variants' in `error` with their prefix
    // and the request service's Chinese text, the categories' and the addresses' without an error text.
    void failuresShowTheirTexts_data()
    {
        QTest::addColumn<QString>("path");  // the call that fails
        QTest::addColumn<int>("status");    // its HTTP status; 0: no backend at all
        QTest::addColumn<QString>("error"); // the controller's error text after the load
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
        if (status)
            fake->route("GET", path, FakeReply::json(FakeJson{{"code", status}, {"msg", "Internal Server Error"}}, status));
        open();
        if (!status)
            RequestService::instance().init("http://127.0.0.1:1"); // nothing listens there
        if (path.endsWith("productList") && !status)
            QCoro::waitFor(mall->search("商品 3"));
        if (path.endsWith("detail"))
            QCoro::waitFor(mall->pick(mall->products().first()));
        QCOMPARE(mall->error(), error);
        QVERIFY(!mall->loading() && !mall->specsLoading());
        if (path.endsWith("productList")) {
            // The grid keeps what it showed: nothing after a failed first load, the page before a failed search.
            QCOMPARE(mall->productModel()->count(), status ? 0 : 20);
            QVERIFY(mall->hasMore());
        }
        if (path.endsWith("detail")) {
            // No variants: ordering is refused before anything is sent.
            QCOMPARE(mall->specModel()->count(), 0);
            QVERIFY(!QCoro::waitFor(mall->createOrder()));
            QCOMPARE(mall->error(), QString("该商品没有可售规格（skuList 为空），暂时无法下单"));
        }
        if (path.endsWith("category")) {
            QCOMPARE(mall->categoryModel()->count(), 1); // only 全部
            QCOMPARE(mall->categoryModel()->data(mall->categoryModel()->index(0), MallCategoryListModel::LabelRole).toString(),
                     QString("全部"));
            QCOMPARE(mall->productModel()->count(), 20);
        }
        if (path.endsWith("address/list")) {
            QCOMPARE(mall->addressModel()->count(), 0);
            QVERIFY(!mall->selectedAddress());
            openFirstProduct();
            QVERIFY(!QCoro::waitFor(mall->createOrder()));
            QCOMPARE(mall->error(), QString("请先添加收货地址（在手机端「我的 → 收货地址」里添加）"));
        }
        QCOMPARE(sent("/app/points/createOrder"), 0);
        // Never the network stack's English.
        QVERIFY2(!mall->error().contains("Internal") && !mall->error().contains("HTTP") && !mall->error().contains("refused"),
                 qPrintable(mall->error()));
    }

    // "重试" after an outage loads again everything of the page that failed, not the products alone: the
    // categories, the addresses and the open product's variants.
    void retryLoadsEverythingThatFailed()
    {
        fake->refuseRequests(true);
        open();
        QCOMPARE(mall->error(), QString("商品加载失败：连接被拒绝"));
        QCOMPARE(mall->categoryModel()->count(), 1); // only 全部
        QCOMPARE(mall->addressModel()->count(), 0);
        fake->refuseRequests(false);
        mall->reload();
        QVERIFY(waitFor([&] { return mall->productModel()->count() == 20 && mall->categoryModel()->count() == 3 &&
                                     mall->addressModel()->count() == 2; }));
        QVERIFY(mall->error().isEmpty());
        QVERIFY(mall->selectedAddress());
        QCOMPARE(sent("/app/product/category"), 1);
        QCOMPARE(sent("/app/address/list"), 1);

        shop->detailStatus = 500;
        QCoro::waitFor(mall->pick(mall->products().first()));
        QCOMPARE(mall->error(), QString("规格加载失败：服务器错误（500）"));
        shop->detailStatus = 200;
        mall->reload();
        QVERIFY(waitFor([&] { return mall->specModel()->count() > 0 && !mall->specsLoading(); }));
        QVERIFY(mall->selectedSpec());
        QVERIFY(mall->error().isEmpty());
        // What loaded stays as it is.
        QCOMPARE(sent("/app/product/category"), 1);
        QCOMPARE(sent("/app/address/list"), 1);
    }
};

QVL_TEST_MAIN(MallCatalogueTest)
#include "mall_catalogue_test.moc"
