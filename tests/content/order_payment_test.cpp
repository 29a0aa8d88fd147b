// Protects the mall's order payment over the backend fake on 127.0.0.1: order checks and the order body on
// the wire and in the log, and the payment tracking on the manual clock (paid, closed, 600 polls, the
// 20-minute window, the server's time moving the window once, a tick during a running check, a new order
// starting from nothing, cancelling).
#include "mall_fixture.h"
#include "shared/utils/log.h"

#include <QGuiApplication>
#include <QTest>

using namespace qvl;
using namespace qvl::test;
using namespace std::chrono_literals;

class OrderPaymentTest : public QObject, public MallFixture {
    Q_OBJECT

private slots:
    // Qt Test runs init before and cleanup after every test slot, so each test gets its own start
    // and stop of the fixture.
    void init() { start(); }
    void cleanup() { stop(); }

    // Each row breaks one precondition. Only "refused" reaches the backend, which is why one
    // createOrder request is expected for it and none for the others. The backend's msg is trimmed
    // and its code appended: "  库存不足 " with 500 gives "库存不足（500）".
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
        // The variant can only be chosen once a product is picked, so this setup comes after pick.
        if (setup == "noStock")
            mall->chooseSpecById(102);
        QVERIFY(!QCoro::waitFor(mall->createOrder()));
        QCOMPARE(mall->error(), error);
        QCOMPARE(sent("/app/points/createOrder"), setup == "refused" ? 1 : 0);
        // A failed order leaves no order to pay and starts no polling.
        QVERIFY(!mall->payOrderId());
        QVERIFY(!mall->polling());
    }

    void theOrderBodyGoesOutWholeAndIsLoggedMasked()
    {
        open();
        openFirstProduct();
        // The capture starts just before the order, so the lines checked are the order's own.
        LogCapture log;
        QVERIFY(QCoro::waitFor(mall->createOrder()));
        const RecordedRequest r = fake->requestsTo("/app/points/createOrder").first();
        QCOMPARE(r.query, QString("channel=wechat"));
        const FakeJson body = r.json();
        // Comparing the dumps checks each field together with its JSON type, e.g. points as the
        // float 1500.0 and waiveReturnRight as the number 1.
        QCOMPARE(QString::fromStdString(body.dump()),
                 QString::fromStdString(FakeJson{{"specId", 101}, {"quantity", 1}, {"buyType", 2}, {"points", 1500.0},
                                                 {"productId", 1}, {"productName", "商品 1"}, {"detailAddress", "科技园1 栋 101"},
                                                 {"receiverName", "李四"}, {"receiverPhone", "13900002222"},
                                                 {"province", "广东省"}, {"city", "深圳市"}, {"district", "南山区"},
                                                 {"postCode", "518000"}, {"waiveReturnRight", 1}, {"isHaveBlindBoxChane", 1}}
                                            .dump()));
        const QString all = log.lines().join('\n');
        QVERIFY(all.contains("createOrder"));
        // The phone appears in the log only in its masked form, and the detailed address not at
        // all.
        QVERIFY2(!all.contains("13900002222"), qPrintable(all));
        QVERIFY(all.contains("139****2222"));
        QVERIFY(!all.contains("1 栋 101"));
        // The first status check ran before the dialog opens.
        QCOMPARE(sent("/app/points/list"), 1);
        // Status 3 is pending; the remaining time is the whole 20 minutes because the manual clock
        // has not moved.
        QCOMPARE(mall->payStatus(), std::optional<qint64>(3));
        QCOMPARE(mall->payQrContent(), QString("qvl://order/pay?orderId=88"));
        QCOMPARE(mall->payRemaining(), std::optional<std::chrono::milliseconds>(20min));
    }

    void aPaidOrderStopsBothTimers()
    {
        shop->paidAtRead = 4; // the create's check and polls 1 and 2 see it pending
        open();
        openFirstProduct();
        QVERIFY(QCoro::waitFor(mall->createOrder()));
        // Each pass moves the clock by one 2-second poll: passes 0 and 1 send reads 2 and 3 and
        // see 3, pass 2 sends read 4 and sees paid (1).
        for (int i = 0; i < 3; ++i) {
            clock->advance(2000);
            QVERIFY(waitFor([&] { return sent("/app/points/list") == 2 + i; }));
            QVERIFY(waitFor([&] { return !mall->checking(); }));
            QCOMPARE(mall->payStatus(), std::optional<qint64>(i < 2 ? 3 : 1));
        }
        QVERIFY(!mall->polling());
        QVERIFY(!mall->countingDown());
        QCOMPARE(mall->payTitle(), QString("支付成功"));
        // Ten more seconds, five poll periods, send nothing: the count stays at 4.
        clock->advance(10000);
        QTest::qWait(50);
        QCOMPARE(sent("/app/points/list"), 4);
    }

    void aTickDuringARunningCheckSendsNothingButCounts()
    {
        open();
        openFirstProduct();
        QVERIFY(QCoro::waitFor(mall->createOrder()));
        // With the answer held for 500 ms, the second tick lands while the first poll's check is
        // still out. It is counted (pollCount 2) but sends no request, and once the delay passes
        // the third tick sends the third read.
        shop->orderListDelayMs = 500;
        clock->advance(2000);
        QVERIFY(waitFor([&] { return shop->orderListReads == 2; }));
        clock->advance(2000); // the check of the first tick is still out
        QCOMPARE(mall->pollCount(), 2);
        QTest::qWait(700);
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
        // The server's createTime is 5 minutes ahead of the local clock, so the window would end
        // 25 minutes from now, but the countdown is capped at 20:00.
        shop->orders = FakeJson::array({FakeJson{{"id", 77}, {"status", 3}, {"createTime", createTimeText(5 * 60 * 1000).toStdString()}}});
        QVERIFY(QCoro::waitFor(mall->createOrder()));
        QVERIFY(mall->anchored());
        // Never more than the 20 minutes of the window.
        QCOMPARE(mall->countdownText(), QString("20:00"));
        // 600 polls of 2000 ms take exactly 20 minutes: polling stops on the count, not on expiry,
        // so the countdown stops with 25 − 20 = 05:00 left and payExpired stays false.
        for (int i = 1; i <= 600; ++i) {
            clock->advance(2000);
            QVERIFY(waitFor([&] { return sent("/app/points/list") == 1 + i; }));
            QVERIFY(waitFor([&] { return !mall->checking(); }));
            QCOMPARE(mall->pollCount(), i);
        }
        QVERIFY(!mall->polling());
        QVERIFY(!mall->countingDown());
        QVERIFY(!mall->payExpired());
        const QString standing = mall->countdownText();
        QCOMPARE(standing, QString("05:00"));
        // A minute later nothing has been sent and the countdown text has not moved.
        clock->advance(60000);
        QTest::qWait(30);
        QCOMPARE(sent("/app/points/list"), 601);
        QCOMPARE(mall->countdownText(), standing);
    }

    void theWindowEndsAfter20Minutes()
    {
        open();
        openFirstProduct();
        QVERIFY(QCoro::waitFor(mall->createOrder()));
        shop->orders = FakeJson::array(); // the order is not on the first page
        // One minute gives 19:00; the wait lets the pending poll settle before the last 19 minutes
        // reach 00:00.
        clock->advance(60 * 1000);
        QCOMPARE(mall->countdownText(), QString("19:00"));
        QTest::qWait(50);
        clock->advance(19 * 60 * 1000);
        QVERIFY(waitFor([&] { return mall->payExpired(); }));
        QVERIFY(mall->timedOut());
        QVERIFY(mall->cancelRow());
        QCOMPARE(mall->countdownText(), QString("00:00"));
        QCOMPARE(mall->payTitle(), QString("支付超时，订单已不可支付"));
        QVERIFY(!mall->polling());
        QVERIFY(!mall->countingDown());
    }

    void aServerTimeLongAgoEndsTheWindowAtOnce()
    {
        // The code arrives as the string "200" and data as a JSON text holding the id as a string;
        // both are still read, giving order 61.
        shop->createAnswer = FakeJson{{"code", "200"}, {"data", "{\"orderId\":\"61\"}"}};
        // A createTime 25 minutes in the past is beyond the 20-minute window, so the order is
        // expired as soon as it is created and no timer starts.
        shop->orders = FakeJson::array({FakeJson{{"id", "61"}, {"status", 3}, {"createTime", createTimeText(-25 * 60 * 1000).toStdString()}}});
        open();
        openFirstProduct();
        QVERIFY(QCoro::waitFor(mall->createOrder()));
        QCOMPARE(mall->payOrderId(), std::optional<qint64>(61));
        QVERIFY(mall->payExpired());
        QVERIFY(!mall->polling());
        QVERIFY(!mall->countingDown());
    }

    void theWindowMovesToTheServerTimeOnce()
    {
        open();
        openFirstProduct();
        shop->createAnswer = FakeJson{{"code", 200}, {"data", {{"orderId", 5}}}};
        // Without a createTime the window cannot anchor to the server's time when the order is
        // created.
        shop->orders = FakeJson::array({FakeJson{{"id", 5}, {"status", 3}}});
        QVERIFY(QCoro::waitFor(mall->createOrder()));
        QVERIFY(!mall->anchored());
        const qint64 firstMs = clock->nowUs() / 1000 - 3 * 60 * 1000;
        shop->orders[0]["createTime"] = firstMs;
        clock->advance(2000);
        QVERIFY(waitFor([&] { return mall->anchored(); }));
        QCOMPARE(mall->payCreatedAt()->toMSecsSinceEpoch(), firstMs);
        // A later createTime one minute on is ignored: the anchor set by the first poll stays.
        shop->orders[0]["createTime"] = firstMs + 60 * 1000;
        clock->advance(2000);
        QVERIFY(waitFor([&] { return sent("/app/points/list") == 3; }));
        QTest::qWait(30);
        QCOMPARE(mall->payCreatedAt()->toMSecsSinceEpoch(), firstMs);
    }

    void aNewOrderStartsWithoutTheLastOnesStatus()
    {
        open();
        openFirstProduct();
        QVERIFY(QCoro::waitFor(mall->createOrder()));
        // Status 2 ends the order.
        shop->orders[0]["status"] = 2;
        clock->advance(2000);
        QVERIFY(waitFor([&] { return mall->payStatus() == 2; }));
        QVERIFY(mall->ended());
        // Ordered again without closing the dialog; the new order is not on the list yet.
        shop->createAnswer = FakeJson{{"code", 200}, {"data", {{"orderId", 99}}}};
        QVERIFY(QCoro::waitFor(mall->createOrder()));
        QCOMPARE(mall->payOrderId(), std::optional<qint64>(99));
        // The new order 99 starts with no status, not order 88's ended one, and polling restarts.
        QCOMPARE(mall->payStatus(), std::nullopt);
        QVERIFY(!mall->ended());
        QVERIFY(!mall->cancelling());
        QVERIFY(mall->polling());
        QCOMPARE(mall->payStatusText(), QString("正在查询…"));
    }

    void cancellingATimedOutOrder_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("cancelRow");
        QTest::newRow("accepted") << 200 << "" << false;
        // An accepted cancel clears the error and hides the cancel row; a refusal prefixes the
        // backend's msg and appends its code, and keeps the row.
        QTest::newRow("refused") << 500 << "取消订单失败：订单不可取消（500）" << true;
    }
    void cancellingATimedOutOrder()
    {
        QFETCH(int, code);
        QFETCH(QString, error);
        QFETCH(bool, cancelRow);
        shop->cancelAnswer = FakeJson{{"code", code}, {"msg", code == 200 ? "订单已取消" : "订单不可取消"}};
        open();
        openFirstProduct();
        QVERIFY(QCoro::waitFor(mall->createOrder()));
        shop->orders = FakeJson::array();
        // Twenty minutes in one step reach the end of the window; the emptied list means no status
        // ends it sooner.
        clock->advance(20 * 60 * 1000);
        QVERIFY(waitFor([&] { return mall->payExpired(); }));
        QCoro::waitFor(mall->cancelTimedOutOrder());
        // The cancel body holds just the order id, 88 here as in the QR content.
        QCOMPARE(fake->requestsTo("/app/points/cancelOrder").first().json().dump(), std::string("{\"orderId\":88}"));
        QCOMPARE(mall->error(), error);
        QCOMPARE(mall->cancelRow(), cancelRow);
        QVERIFY(!mall->cancelling());
        // Closing clears the order and the expired state but leaves the error text.
        mall->closePay();
        QVERIFY(!mall->payOrderId());
        QVERIFY(!mall->payExpired());
        QCOMPARE(mall->error(), error); // the error text stays
    }
};

QVL_TEST_MAIN(OrderPaymentTest)
#include "order_payment_test.moc"
