// Protects the mall's rules: price and spec labels, the order's street address, the order body and its
// masked log form, codes, data, order ids and messages read from answers, order rows with their statuses
// and creation times, the 20-minute payment window with its countdown, and the payment dialog's texts.
#include "features/mall/mall_rules.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QTest>
#include <limits>

using namespace qvl;
using namespace std::chrono_literals;

// The data tables carry optional columns, and QTest can fetch a column only if its type is known
// to Qt's meta-type system, so these three optional types are registered here.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// These helpers give each row a value of exactly its column's optional type, empty or filled, so
// it can be streamed into the row.
std::optional<double> noPrice() { return std::nullopt; }
std::optional<qint64> none() { return std::nullopt; }
std::optional<qint64> some(qint64 v) { return v; }
std::optional<QString> noText() { return std::nullopt; }
std::optional<QString> text(const QString &s) { return s; }
Json parse(const QString &s) { return Json::parse(s.toStdString()); }

// Renders an optional time in the local zone down to milliseconds, or "none" when empty, so
// expected times, including the empty case, compare as plain strings.
QString timeText(const std::optional<QDateTime> &t)
{
    return t ? t->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) : QStringLiteral("none");
}
} // namespace

class MallRulesTest : public QObject {
    Q_OBJECT

private slots:
    void prices_data();
    void prices();
    void specLabels_data();
    void specLabels();
    void detailAddresses_data();
    void detailAddresses();
    void orderBodyAndLog();
    void codes_data();
    void codes();
    void orderIds_data();
    void orderIds();
    void errorMessages_data();
    void errorMessages();
    void exceptionMessages();
    void rows_data();
    void rows();
    void statusesAndTimes_data();
    void statusesAndTimes();
    void orderTimes_data();
    void orderTimes();
    void payWindow_data();
    void payWindow();
    void countdowns_data();
    void countdowns();
    void dialogTexts_data();
    void dialogTexts();
};

#ifndef Q_MOC_RUN

// The rows trace the price rules. A positive, finite money price wins and shows two decimals
// unless it is whole: 19.9 gives "¥19.90", 100 gives "¥100" and 0.333 gives "¥0.33". A zero,
// missing or NaN price falls back to points, shown the same way (12.5 gives "12.50 积分"). Negative
// or infinite prices with no usable points give the pending text.
void MallRulesTest::prices_data()
{
    QTest::addColumn<std::optional<double>>("price");
    QTest::addColumn<std::optional<double>>("points");
    QTest::addColumn<QString>("shown");
    QTest::newRow("points only") << std::optional<double>(0) << std::optional<double>(1500) << "1500 积分";
    QTest::newRow("money 19.9") << std::optional<double>(19.9) << std::optional<double>(100) << "¥19.90";
    QTest::newRow("money 100") << std::optional<double>(100) << noPrice() << "¥100";
    QTest::newRow("a third") << std::optional<double>(0.333) << noPrice() << "¥0.33";
    QTest::newRow("points 12.5") << noPrice() << std::optional<double>(12.5) << "12.50 积分";
    QTest::newRow("both absent") << noPrice() << noPrice() << "价格待定";
    QTest::newRow("negative price") << std::optional<double>(-3) << std::optional<double>(-1) << "价格待定";
    QTest::newRow("NaN price, points") << std::optional<double>(std::numeric_limits<double>::quiet_NaN())
                                       << std::optional<double>(20) << "20 积分";
    QTest::newRow("infinite price") << std::optional<double>(std::numeric_limits<double>::infinity()) << noPrice()
                                    << "价格待定";
}

void MallRulesTest::prices()
{
    QFETCH(std::optional<double>, price);
    QFETCH(std::optional<double>, points);
    QFETCH(QString, shown);
    QCOMPARE(MallRules::priceText(price, points), shown);
}

// The label comes from the first usable source in turn. Trimmed spec text comes first; a blank
// text counts as absent. Next are the key:value pairs joined by spaces, then "规格" with the id,
// then the default label. An empty pair list falls through to the id just as a missing one does.
void MallRulesTest::specLabels_data()
{
    using Specs = std::optional<QList<QPair<QString, QString>>>;
    QTest::addColumn<std::optional<QString>>("specText");
    QTest::addColumn<Specs>("specs");
    QTest::addColumn<std::optional<qint64>>("id");
    QTest::addColumn<QString>("label");
    // The two pairs are listed so that colour comes before size. The joined label therefore proves
    // that the list order is kept, not sorted.
    const Specs colourSize = QList<QPair<QString, QString>>{{"颜色", "红"}, {"尺码", "L"}};
    QTest::newRow("text trimmed") << text(" 红色 L ") << colourSize << some(3) << "红色 L";
    QTest::newRow("blank text, map in order") << text("  ") << colourSize << some(3) << "颜色:红 尺码:L";
    QTest::newRow("no text, empty map, id") << noText() << Specs(QList<QPair<QString, QString>>{}) << some(7)
                                            << "规格 7";
    QTest::newRow("nothing at all") << noText() << Specs() << none() << "默认规格";
}

void MallRulesTest::specLabels()
{
    using Specs = std::optional<QList<QPair<QString, QString>>>;
    QFETCH(std::optional<QString>, specText);
    QFETCH(Specs, specs);
    QFETCH(std::optional<qint64>, id);
    QFETCH(QString, label);
    QCOMPARE(MallRules::specLabel(specText, specs, id), label);
}

// Each part is trimmed and the street goes before the detail with no separator. Inner spaces
// survive, as in "3 号楼". A blank or missing part is dropped, and with neither part present the
// address is an empty string.
void MallRulesTest::detailAddresses_data()
{
    QTest::addColumn<std::optional<QString>>("detail");
    QTest::addColumn<std::optional<QString>>("street");
    QTest::addColumn<QString>("address");
    QTest::newRow("street first") << text(" 3 号楼 ") << text(" 文一路 ") << "文一路3 号楼";
    QTest::newRow("no street") << text("3 号楼") << noText() << "3 号楼";
    QTest::newRow("blank detail") << text("  ") << text("文一路") << "文一路";
    QTest::newRow("neither") << noText() << noText() << "";
}

void MallRulesTest::detailAddresses()
{
    QFETCH(std::optional<QString>, detail);
    QFETCH(std::optional<QString>, street);
    QFETCH(QString, address);
    QCOMPARE(MallRules::orderDetailAddress(detail, street), address);
}

// The body is compared as exact JSON text, so its key order and value forms are pinned. Points go
// out as a real (1500.0), quantity 1 and buyType 2 are fixed values, and detailAddress is built as
// in detailAddresses.
void MallRulesTest::orderBodyAndLog()
{
    Product product;
    product.id = 12;
    product.productName = QString("保温杯");
    product.pointsPrice = 1500;
    AddressModel address;
    address.name = QString("张三");
    address.phone = QString("13812345678");
    address.province = QString("浙江省");
    address.city = QString("杭州市");
    address.district = QString("西湖区");
    address.street = QString("文一路");
    address.detailAddress = QString(" 3 号楼 ");
    address.postalCode = QString("310000");
    // The middle argument becomes specId, 5 here.
    const Json body = MallRules::orderBody(product, 5, address);
    QCOMPARE(QString::fromStdString(body.dump()),
             R"({"specId":5,"quantity":1,"buyType":2,"points":1500.0,"productId":12,"productName":"保温杯",)"
             R"("detailAddress":"文一路3 号楼","receiverName":"张三","receiverPhone":"13812345678",)"
             R"("province":"浙江省","city":"杭州市","district":"西湖区","postCode":"310000",)"
             R"("waiveReturnRight":1,"isHaveBlindBoxChane":1})");

    // In the logged form the phone keeps its first three and last four digits, and neither street
    // nor detail text appears. The product id stays readable.
    const QString logged = QString::fromStdString(MallRules::loggedOrderBody(body).dump());
    QVERIFY2(!logged.contains("12345678") && !logged.contains("文一路") && !logged.contains("3 号楼"),
             qPrintable(logged));
    QVERIFY2(logged.contains(R"("receiverPhone":"138****5678")"), qPrintable(logged));
    QVERIFY2(logged.contains(R"("productId":12)"), qPrintable(logged));

    // With a default product and address the keys are still present: the missing product id goes
    // out as null, points as 0 and the phone as an empty string.
    const Json bare = MallRules::orderBody(Product{}, 1, AddressModel{});
    QVERIFY(bare["productId"].is_null());
    QCOMPARE(bare["points"].get<double>(), 0.0);
    QCOMPARE(bare["receiverPhone"].get<std::string>(), "");
    // Six digits are too few to keep three leading and four trailing digits (3 + 4 > 6), so the
    // whole phone becomes "****".
    AddressModel shortPhone;
    shortPhone.phone = QString("123456");
    const Json shortLogged = MallRules::loggedOrderBody(MallRules::orderBody(product, 5, shortPhone));
    QCOMPARE(shortLogged["receiverPhone"].get<std::string>(), "****");
}

// A code is read from a JSON number or from text that is an exact whole number. Padded or lettered
// text, a missing code and an answer that is not an object all give 0. Data is present when it is
// an object, or text that trims to an object (" {...} " passes). The rows with no data hold a
// number, empty text, broken JSON text, or a list inside text.
void MallRulesTest::codes_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<qint64>("code");
    QTest::addColumn<bool>("hasData");
    QTest::newRow("integer, data object") << R"({"code":200,"data":{"orderId":1}})" << qint64(200) << true;
    QTest::newRow("text code, data as JSON text") << R"({"code":"200","data":" {\"orderId\":1} "})" << qint64(200)
                                                  << true;
    QTest::newRow("unparsable code") << R"({"code":"ok","data":"[1]"})" << qint64(0) << false;
    QTest::newRow("padded text code") << R"({"code":" 200","data":""})" << qint64(0) << false;
    QTest::newRow("no code, data number") << R"({"data":5})" << qint64(0) << false;
    QTest::newRow("broken JSON text") << R"({"code":500,"data":"{orderId"})" << qint64(500) << false;
    QTest::newRow("not a map") << R"([{"code":200}])" << qint64(0) << false;
}

void MallRulesTest::codes()
{
    QFETCH(QString, answer);
    QFETCH(qint64, code);
    QFETCH(bool, hasData);
    QCOMPARE(MallRules::responseCode(parse(answer)), code);
    QCOMPARE(MallRules::responseData(parse(answer)).has_value(), hasData);
}

// An id is given only for a 200 answer whose data holds a positive id, either as a number or as
// digit text; data itself may arrive as JSON text. The code may be text too, so the "id 0" row
// fails on the zero id alone. Non-digit ids and ids past 64 bits give no id instead of a wrapped
// value.
void MallRulesTest::orderIds_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<std::optional<qint64>>("id");
    QTest::newRow("number in object") << R"({"code":200,"data":{"orderId":88}})" << some(88);
    QTest::newRow("text in JSON text") << R"({"code":200,"data":"{\"orderId\":\"88\"}"})" << some(88);
    QTest::newRow("text code, id 0") << R"({"code":"200","data":{"orderId":0}})" << none();
    QTest::newRow("negative id") << R"({"code":200,"data":{"orderId":-4}})" << none();
    QTest::newRow("code 500") << R"({"code":500,"data":{"orderId":88}})" << none();
    QTest::newRow("no data") << R"({"code":200})" << none();
    QTest::newRow("id not a number") << R"({"code":200,"data":{"orderId":"x1"}})" << none();
    QTest::newRow("id beyond 64 bits") << R"({"code":200,"data":{"orderId":"99999999999999999999"}})" << none();
}

void MallRulesTest::orderIds()
{
    QFETCH(QString, answer);
    QFETCH(std::optional<qint64>, id);
    QCOMPARE(MallRules::orderIdFromResponse(parse(answer)), id);
}

// After trimming, msg is preferred to message, and a null msg falls through to message. A blank
// msg instead ends the search with the generic text, so "x" is never used. The code follows the
// text in full-width brackets unless it is 200 or missing. An answer that is not an object gives
// the generic text.
void MallRulesTest::errorMessages_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("message");
    QTest::newRow("msg with code") << R"({"code":500,"msg":"  库存不足 "})" << "库存不足（500）";
    QTest::newRow("message when msg missing") << R"({"code":"601","message":"积分不足"})" << "积分不足（601）";
    QTest::newRow("null msg falls through") << R"({"code":601,"msg":null,"message":"积分不足"})" << "积分不足（601）";
    QTest::newRow("empty msg") << R"({"code":500,"msg":"  ","message":"x"})" << "下单失败，请稍后重试";
    QTest::newRow("code 200 without texts") << R"({"code":200})" << "下单失败，请稍后重试";
    QTest::newRow("code 200 with msg") << R"({"code":200,"msg":"成功"})" << "成功";
    QTest::newRow("no code") << R"({"msg":"出错了"})" << "出错了";
    QTest::newRow("not a map") << R"("boom")" << "下单失败，请稍后重试";
}

void MallRulesTest::errorMessages()
{
    QFETCH(QString, answer);
    QFETCH(QString, message);
    QCOMPARE(MallRules::errorMessage(parse(answer)), message);
}

// A standard exception contributes its message and a bare QString contributes itself, both after
// the same failure prefix.
void MallRulesTest::exceptionMessages()
{
    QCOMPARE(MallRules::errorMessageFromException(std::runtime_error("连接超时")), "下单失败：连接超时");
    QCOMPARE(MallRules::errorMessageFromException(QString("x")), "下单失败：x");
}

// Rows come from a top-level "rows" list, or else from data.rows. Entries that are not objects are
// skipped, as the 2 in the first row. A top-level "rows" that is not a list blocks the fallback,
// so the data rows there are ignored. Data given as a list, or an answer that is not an object,
// yields nothing.
void MallRulesTest::rows_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QList<qint64>>("ids");
    QTest::newRow("top-level rows") << R"({"rows":[{"id":1},2,{"id":3}]})" << QList<qint64>{1, 3};
    QTest::newRow("data rows") << R"({"data":{"rows":[{"id":4}]}})" << QList<qint64>{4};
    QTest::newRow("rows not a list") << R"({"rows":{"id":1},"data":{"rows":[{"id":4}]}})" << QList<qint64>{};
    QTest::newRow("data a list") << R"({"data":[{"id":4}]})" << QList<qint64>{};
    QTest::newRow("not a map") << R"([{"id":1}])" << QList<qint64>{};
}

void MallRulesTest::rows()
{
    QFETCH(QString, answer);
    QFETCH(QList<qint64>, ids);
    QList<qint64> got;
    for (const Json &row : MallRules::orderRows(parse(answer)))
        got << row.value("id", qint64(0));
    QCOMPARE(got, ids);
}

// Order 88 is looked for, and its id matches whether written as a number or as text ("88"). Only
// the first matching row is used, and rows with another id or no id are passed over. Status parses
// from a number or digit text; "paid" gives none. The creation time is read from createTime,
// createdTime or time, whichever the row has.
void MallRulesTest::statusesAndTimes_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<std::optional<qint64>>("status");
    QTest::addColumn<QString>("created");
    QTest::newRow("text id, data rows")
        << R"({"data":{"rows":[{"id":7,"status":1},{"id":"88","status":"3","createTime":"2025-06-01 12:30:00"}]}})"
        << some(3) << "2025-06-01 12:30:00.000";
    QTest::newRow("first matching row wins")
        << R"({"rows":[{"id":88,"status":2,"createdTime":1748752200000},{"id":88,"status":1}]})" << some(2)
        << "2025-06-01 12:30:00.000";
    QTest::newRow("time key last") << R"({"rows":[{"id":88,"time":"1748752200000"}]})" << none()
                                   << "2025-06-01 12:30:00.000";
    QTest::newRow("unparsable status, no time") << R"({"rows":[{"id":88,"status":"paid"}]})" << none() << "none";
    QTest::newRow("not listed") << R"({"rows":[{"id":87,"status":1},{"status":1}]})" << none() << "none";
}

void MallRulesTest::statusesAndTimes()
{
    QFETCH(QString, answer);
    QFETCH(std::optional<qint64>, status);
    QFETCH(QString, created);
    QCOMPARE(MallRules::findOrderStatus(parse(answer), 88), status);
    QCOMPARE(timeText(MallRules::findOrderCreatedAt(parse(answer), 88)), created);
}

// Numbers and digit text are read as milliseconds, with any fraction dropped (.9 is lost). They
// are accepted only from 2020-01-01 00:00 to 2030-12-31 08:00 local, both ends included, so values
// in seconds fall below the range and give none. Date text with a space or a T is local time, and
// a Z suffix is UTC converted to local. Impossible days, blank text, null, flags, huge reals and
// objects give none.
void MallRulesTest::orderTimes_data()
{
    // Tests run at UTC+8: 1748752200000 ms is 2025-06-01 12:30 local.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("time");
    QTest::newRow("millis") << "1748752200000" << "2025-06-01 12:30:00.000";
    QTest::newRow("millis as a real") << "1748752200000.9" << "2025-06-01 12:30:00.000";
    QTest::newRow("millis as text") << R"(" 1748752200000 ")" << "2025-06-01 12:30:00.000";
    QTest::newRow("seconds") << "1748752200" << "none";
    QTest::newRow("seconds as text") << R"("1748752200")" << "none";
    QTest::newRow("lowest bound") << "1577808000000" << "2020-01-01 00:00:00.000";
    QTest::newRow("below lowest") << "1577807999999" << "none";
    QTest::newRow("highest bound") << "1924905600000" << "2030-12-31 08:00:00.000";
    QTest::newRow("above highest") << "1924905600001" << "none";
    QTest::newRow("local text") << R"("2025-06-01 12:30:00")" << "2025-06-01 12:30:00.000";
    QTest::newRow("T text") << R"("2025-06-01T12:30:00")" << "2025-06-01 12:30:00.000";
    QTest::newRow("UTC text shown local") << R"("2025-06-01T04:30:00Z")" << "2025-06-01 12:30:00.000";
    QTest::newRow("no such day") << R"("2025-02-30 12:30:00")" << "none";
    QTest::newRow("garbage") << R"("昨天")" << "none";
    QTest::newRow("blank") << R"("  ")" << "none";
    QTest::newRow("null") << "null" << "none";
    QTest::newRow("flag") << "true" << "none";
    QTest::newRow("huge real") << "1e300" << "none";
    QTest::newRow("object") << R"({"t":1})" << "none";
}

void MallRulesTest::orderTimes()
{
    QFETCH(QString, value);
    QFETCH(QString, time);
    QCOMPARE(timeText(MallRules::parseOrderTime(parse(value))), time);
}

// Remaining time is 1200000 ms minus the elapsed time, floored at 0, and the order expires once
// elapsed reaches 1200000 exactly. So 1199999 ms leaves 1 ms and is not yet expired. A negative
// elapsed time is capped at 1200000, not added to the window.
void MallRulesTest::payWindow_data()
{
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<bool>("expired");
    QTest::addColumn<qint64>("remainingMs");
    QTest::newRow("just created") << qint64(0) << false << qint64(1200000);
    QTest::newRow("one second later") << qint64(1000) << false << qint64(1199000);
    QTest::newRow("one millisecond before the end") << qint64(1199999) << false << qint64(1);
    QTest::newRow("at the end") << qint64(1200000) << true << qint64(0);
    QTest::newRow("25 minutes") << qint64(1500000) << true << qint64(0);
    // The server's clock ahead of ours: the window still holds no more than 20 minutes.
    QTest::newRow("start in the future") << qint64(-300000) << false << qint64(1200000);
}

void MallRulesTest::payWindow()
{
    QFETCH(qint64, elapsedMs);
    QFETCH(bool, expired);
    QFETCH(qint64, remainingMs);
    // A fixed local start keeps the rows independent of the clock that runs the test; only the
    // difference to now matters.
    const QDateTime start(QDate(2025, 6, 1), QTime(12, 30));
    const QDateTime now = start.addMSecs(elapsedMs);
    QCOMPARE(MallRules::isPayExpired(start, now), expired);
    QCOMPARE(MallRules::remainPayTime(start, now).count(), remainingMs);
}

// Milliseconds are cut down to whole seconds, then shown as minutes and seconds, each padded to
// two digits, with no cap on minutes. 65000 ms is 65 s, giving "01:05", and any negative time
// gives "00:00". The largest qint64 is 9223372036854775 whole seconds: 153722867280912 minutes and
// 55 seconds, so the arithmetic must not overflow.
void MallRulesTest::countdowns_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("20 minutes") << qint64(1200000) << "20:00";
    QTest::newRow("1199 seconds") << qint64(1199000) << "19:59";
    QTest::newRow("part second rounds down") << qint64(1199999) << "19:59";
    QTest::newRow("65 seconds") << qint64(65000) << "01:05";
    QTest::newRow("under a second") << qint64(999) << "00:00";
    QTest::newRow("negative") << qint64(-5000) << "00:00";
    QTest::newRow("minutes not capped") << qint64(100 * 60000 + 7000) << "100:07";
    QTest::newRow("longest") << std::numeric_limits<qint64>::max() << "153722867280912:55";
}

void MallRulesTest::countdowns()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(MallRules::countdownText(std::chrono::milliseconds(ms)), text);
}

// A paid status (1) wins even after the timeout. Otherwise the timeout is checked before status 2,
// so a timed-out closed order shows the timeout texts. Status 2 means closed and 3 pending. Any
// other status, or none yet, keeps the waiting title with the querying line. Title and line are
// checked separately because the closed, pending and unknown rows differ in the line only.
void MallRulesTest::dialogTexts_data()
{
    QTest::addColumn<bool>("timedOut");
    QTest::addColumn<std::optional<qint64>>("status");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("line");
    QTest::newRow("paid wins over timed out") << true << some(1) << "支付成功" << "支付成功";
    QTest::newRow("timed out, cancelled") << true << some(2) << "支付超时，订单已不可支付"
                                          << "已超过 20 分钟支付时限，已停止查询（服务端订单仍是待支付）";
    QTest::newRow("closed") << false << some(2) << "订单已关闭" << "支付失败或已关闭";
    QTest::newRow("pending") << false << some(3) << "等待支付" << "待支付";
    QTest::newRow("unknown status") << false << some(9) << "等待支付" << "正在查询…";
    QTest::newRow("no status yet") << false << none() << "等待支付" << "正在查询…";
}

void MallRulesTest::dialogTexts()
{
    QFETCH(bool, timedOut);
    QFETCH(std::optional<qint64>, status);
    QFETCH(QString, title);
    QFETCH(QString, line);
    QCOMPARE(MallRules::payDialogTitle(timedOut, status), title);
    QCOMPARE(MallRules::payDialogStatusText(timedOut, status), line);
}

#endif

QVL_TEST_MAIN(MallRulesTest)
#include "mall_rules_test.moc"
