// Protects the strict records: profile, account envelopes, notices, search hits, mall catalogue, addresses,
// posts and comments; which keys fail the whole read and which lenient rules apply.
#include "shared/models/address_model.h"
#include "shared/models/dynamic_model.h"
#include "shared/models/notice_models.h"
#include "shared/models/product_models.h"
#include "shared/models/search_models.h"
#include "shared/models/user_models.h"
#include "shared/models/user_profile_info.h"
#include "test_env.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QTest>
#include <functional>

using namespace qvl;

// Registers std::optional<qint64> with Qt's meta-type system so the lastSeen and comments tables
// can use it as a column type.
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {
Json J(const QByteArray &text) { return Json::parse(text.toStdString()); }
// Gives an empty optional of the exact column type, because a QTest row only accepts a streamed
// value whose type matches its column.
std::optional<qint64> none() { return std::nullopt; }
// Wraps an integer into std::optional<qint64> so the row value matches the optional column type
// rather than a plain integer.
std::optional<qint64> some(qint64 v) { return v; }

// Runs a reader; gives the failing key, or "" when it read.
QString failingKey(const std::function<void()> &read)
{
    try {
        read();
        return QString();
    } catch (const JsonError &e) {
        // A JsonError without a key becomes "?", so it can never equal the empty string that a row
        // expecting success uses.
        return e.key.isEmpty() ? QStringLiteral("?") : e.key;
    }
}
} // namespace

class RecordsTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives one profile value of the wrong type and the key the read must fail on. ""
    // means the read must succeed. A strict key throws on a wrong type, while null on a strict key
    // reads as if absent.
    void profileStrictKeys_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("key");
        QTest::newRow("fansCount as text") << QByteArray(R"({"fansCount": "12"})") << "fansCount";
        QTest::newRow("userId as text") << QByteArray(R"({"userId": "1"})") << "userId";
        QTest::newRow("labels as text") << QByteArray(R"({"labels": "a"})") << "labels";
        QTest::newRow("nickname as number") << QByteArray(R"({"nickname": 1})") << "nickname";
        QTest::newRow("teenagerMode as flag") << QByteArray(R"({"teenagerMode": true})") << "teenagerMode";
        QTest::newRow("age as text is lenient") << QByteArray(R"({"age": "12"})") << "";
        QTest::newRow("avatar as number is lenient") << QByteArray(R"({"avatar": 5})") << "";
        QTest::newRow("null strict key") << QByteArray(R"({"ip": null, "fansCount": null})") << "";
    }
    void profileStrictKeys()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, key);
        // The read runs inside the lambda so that failingKey can catch its throw. The profile
        // itself is discarded.
        QCOMPARE(failingKey([&] { (void)UserProfileInfo::fromJson(J(json)); }), key);
    }

    // Traces the lenient rules. "online": 1 makes isOnline true even next to "isOnline": false. An
    // avatar object gives its fileUrl before its url. Text age becomes 0, mixed labels are turned
    // into text, and a numeric vipEndDate is dropped. A missing sex reads "0", a missing ip reads
    // the fixed placeholder text, and "isOnline": 2 does not count as online.
    void profileLenientFields()
    {
        auto p = UserProfileInfo::fromJson(J(R"({"online": 1, "isOnline": false, "avatar": {"url": "u"}, "age": "12",
            "labels": ["a", 2], "sex": 1, "vipEndDate": 5, "founderType": 3})"));
        QVERIFY(p.isOnline);
        QCOMPARE(p.avatar, QString("u"));
        QCOMPARE(p.age, qint64(0));
        QCOMPARE(p.labels, QStringList({"a", "2"}));
        QCOMPARE(p.sex, QString("1"));
        QCOMPARE(p.vipEndDate, QString());
        QCOMPARE(p.founderType, QString("3"));
        QCOMPARE(p.ip, QString("未知"));
        p = UserProfileInfo::fromJson(J(R"({"is_online": true, "avatar": {"fileUrl": "f", "url": "u"}})"));
        QVERIFY(p.isOnline);
        QCOMPARE(p.avatar, QString("f"));
        p = UserProfileInfo::fromJson(J(R"({"isOnline": 2})"));
        QVERIFY(!p.isOnline);
        QCOMPARE(p.sex, QString("0"));
        QCOMPARE(p.avatar, QString());
    }

    // A birthday is normalised to yyyy-MM-dd, and any form that cannot be read gives an empty
    // string. ISO text is trimmed before it is read. Milliseconds are accepted as a number or as
    // decimal text, but text "0" is empty while the number 0 reads as a date. Reals are truncated.
    // Flags and out-of-range values are rejected.
    void birthday_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("birthday");
        // Built from local noon, so converting the milliseconds back to a local date lands on
        // 1995-03-07 and not on a neighbouring day.
        const qint64 ms = QDateTime(QDate(1995, 3, 7), QTime(12, 0)).toMSecsSinceEpoch();
        QTest::newRow("ISO date-time text") << QByteArray(R"({"birthday": " 1995-03-07T10:00:00 "})") << "1995-03-07";
        QTest::newRow("slashes") << QByteArray(R"({"birthday": "1995/03/07"})") << "";
        QTest::newRow("integer milliseconds") << QByteArray("{\"birthday\": ") + QByteArray::number(ms) + "}" << "1995-03-07";
        QTest::newRow("milliseconds as text") << QByteArray("{\"birthday\": \"") + QByteArray::number(ms) + "\"}" << "1995-03-07";
        QTest::newRow("text 0") << QByteArray(R"({"birthday": "0"})") << "";
        QTest::newRow("number 0 is the epoch's local date") << QByteArray(R"({"birthday": 0})") << "1970-01-01";
        // Appending ".7" turns the milliseconds into a real. The fraction is dropped and the date
        // is unchanged.
        QTest::newRow("real truncated") << QByteArray("{\"birthday\": ") + QByteArray::number(ms) + ".7}" << "1995-03-07";
        QTest::newRow("flag") << QByteArray(R"({"birthday": true})") << "";
        QTest::newRow("beyond range") << QByteArray(R"({"birthday": 9000000000000000})") << "";
    }
    void birthday()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, birthday);
        QCOMPARE(UserProfileInfo::fromJson(J(json)).birthday, birthday);
    }

    // Several keys can carry the last-seen time, and the first one present and not null decides.
    // Numbers are kept as milliseconds without scaling. A first-present 0 gives none and does not
    // fall through to later keys.
    void lastSeen_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<qint64>>("ms");
        QTest::newRow("seconds are taken as milliseconds") << QByteArray(R"({"lastSeen": 1714523400})") << some(1714523400);
        QTest::newRow("first present decides") << QByteArray(R"({"lastSeenMillis": 0, "lastSeen": 5})") << none();
        QTest::newRow("null skipped") << QByteArray(R"({"lastSeenMillis": null, "lastSeen": 5})") << some(5);
        // Expects 1714523400500, which is 00:30:00.5 UTC, so the text "08:30:00.5" is read eight
        // hours ahead of UTC and the ".5" adds 500 ms.
        QTest::newRow("ISO text") << QByteArray(R"({"lastOnlineTime": "2024-05-01 08:30:00.5"})") << some(1714523400500);
        QTest::newRow("decimal text") << QByteArray(R"({"lastSeen": " 77 "})") << some(77);
        // A real value is truncated: 77.9 gives 77.
        QTest::newRow("real") << QByteArray(R"({"lastSeen": 77.9})") << some(77);
        QTest::newRow("garbage") << QByteArray(R"({"lastSeen": "soon"})") << none();
    }
    void lastSeen()
    {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<qint64>, ms);
        QCOMPARE(UserProfileInfo::fromJson(J(json)).lastSeenMillis, ms);
    }

    // copyWith(fans, followed) must change only those two fields. Setting them back by hand and
    // comparing equal to the original shows every other field, labels and lastSeen included, was
    // carried over.
    void profileCopyWithKeepsTheRest()
    {
        const auto p = UserProfileInfo::fromJson(J(R"({"userId": 3, "labels": ["x"], "lastSeen": 9, "fansCount": 1})"));
        const auto c = p.copyWith(2, true);
        QCOMPARE(c.fansCount, qint64(2));
        QVERIFY(c.isFollowByCurrentUser);
        auto back = c;
        back.fansCount = 1;
        back.isFollowByCurrentUser = false;
        QCOMPARE(back, p);
    }

    // The record column picks which reader runs, and key is the key it must fail on, or "" for
    // success. An array where the data object belongs fails on "data". rst must be a flag, so 1
    // fails. A numeric login token is accepted and read as text.
    void accountEnvelopes_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("key");
        QTest::newRow("user info id as text") << "userInfo" << QByteArray(R"({"code": 200, "data": {"userId": "12"}})") << "userId";
        QTest::newRow("user info imToken as number") << "userInfo" << QByteArray(R"({"code": 200, "data": {"imToken": 1}})") << "imToken";
        QTest::newRow("user info data as array") << "userInfo" << QByteArray(R"({"code": 200, "data": []})") << "data";
        QTest::newRow("user info ok") << "userInfo" << QByteArray(R"({"code": 200, "msg": "ok", "data": {"userId": 12, "imToken": null}})") << "";
        QTest::newRow("login code as text") << "login" << QByteArray(R"({"code": "200"})") << "code";
        QTest::newRow("login token as number is text form") << "login" << QByteArray(R"({"code": 200, "data": {"token": 5}})") << "";
        QTest::newRow("send code rst as 1") << "sendCode" << QByteArray(R"({"code": 200, "data": {"rst": 1}})") << "rst";
        QTest::newRow("base msg as number") << "base" << QByteArray(R"({"code": 200, "msg": 1})") << "msg";
    }
    void accountEnvelopes()
    {
        QFETCH(QString, record);
        QFETCH(QByteArray, json);
        QFETCH(QString, key);
        const Json j = J(json);
        QCOMPARE(failingKey([&] {
                     // Any record name other than the three tested here falls to BaseResponse.
                     if (record == "userInfo")
                         (void)UserInfoResponse::fromJson(j);
                     else if (record == "login")
                         (void)LoginResponse::fromJson(j);
                     else if (record == "sendCode")
                         (void)SendCodeResponse::fromJson(j);
                     else
                         (void)BaseResponse::fromJson(j);
                 }),
                 key);
    }

    // A missing code defaults to 500 for BaseResponse and SendCodeResponse but to 0 for
    // UserInfoResponse. A numeric token 5 gives validToken "5", and null data leaves no user.
    void accountDefaults()
    {
        QCOMPARE(BaseResponse::fromJson(J("{}")).code, qint64(500));
        QCOMPARE(SendCodeResponse::fromJson(J("{}")).code, qint64(500));
        QVERIFY(!SendCodeResponse::fromJson(J("{}")).rst);
        QVERIFY(SendCodeResponse::fromJson(J(R"({"data": {"rst": true}})")).rst);
        QCOMPARE(LoginResponse::fromJson(J(R"({"data": {"token": 5}})")).validToken(), QString("5"));
        QCOMPARE(LoginResponse::fromJson(J("{}")).validToken(), QString());
        QCOMPARE(UserInfoResponse::fromJson(J("{}")).code, qint64(0));
        QVERIFY(!UserInfoResponse::fromJson(J(R"({"data": null})")).data);
    }

    // One notice with a wrong-typed key fails the whole page with that notice's key. By contrast,
    // non-object elements are skipped: [1, {"id": 5}, "x"] keeps one record. Records that are not
    // an array, or data that is not an object, give zero records without an error.
    void noticePages_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("records");
        QTest::newRow("records absent") << QByteArray(R"({"code": 200, "data": {}})") << "" << 0;
        QTest::newRow("total as text") << QByteArray(R"({"code": 200, "data": {"total": "3"}})") << "total" << 0;
        QTest::newRow("notice id as text fails the page") << QByteArray(R"({"code": 200, "data": {"records": [{"id": "5"}]}})") << "id" << 0;
        QTest::newRow("non-object records skipped") << QByteArray(R"({"data": {"records": [1, {"id": 5}, "x"]}})") << "" << 1;
        QTest::newRow("records not an array") << QByteArray(R"({"data": {"records": {"id": 5}}})") << "" << 0;
        QTest::newRow("data not an object") << QByteArray(R"({"data": [{"id": 5}]})") << "" << 0;
        QTest::newRow("msg as number") << QByteArray(R"({"msg": 1})") << "msg" << 0;
    }
    void noticePages()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, key);
        QFETCH(int, records);
        UserNoticePage page;
        // page is assigned inside the lambda so the read result survives a successful read. After
        // a throw it keeps its default value.
        QCOMPARE(failingKey([&] { page = UserNoticePage::fromJson(J(json)); }), key);
        // The record count is checked only after a successful read, since a failed read leaves the
        // default page.
        if (key.isEmpty())
            QCOMPARE(page.records.size(), records);
    }

    // A numeric title is read as text. displayTime takes sendTime unless it is empty and then
    // createTime, giving empty when both are missing. copyWith() marks the notice read with isRead
    // 1 and leaves readTime unset. Resetting isRead must give back the original.
    void noticeFields()
    {
        const auto n = UserNotice::fromJson(J(R"({"id": 5, "title": 7, "sendTime": "", "createTime": "2024-05-01", "isRead": 0})"));
        QCOMPARE(n.title, QString("7"));
        QCOMPARE(n.displayTime(), QString("2024-05-01"));
        QCOMPARE(UserNotice::fromJson(J("{}")).displayTime(), QString());
        QCOMPARE(UserNotice::fromJson(J(R"({"sendTime": "s", "createTime": "c"})")).displayTime(), QString("s"));
        const auto read = n.copyWith();
        QCOMPARE(read.isRead, qint64(1));
        QVERIFY(!read.readTime);
        auto same = read;
        same.isRead = 0;
        QCOMPARE(same, n);
    }

    // refId is lenient: text "88" gives 88, the real 88.9 is truncated to 88, and garbage or a
    // flag gives 0. searchType defaults to "ALL" when absent or null. data is kept only when it is
    // an object, so [1] leaves it empty.
    void searchHits_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("refId");
        QTest::addColumn<QString>("searchType");
        QTest::addColumn<bool>("hasData");
        QTest::newRow("refId as text") << QByteArray(R"({"refId": "88", "data": {"id": 1}})") << qint64(88) << "ALL" << true;
        QTest::newRow("refId real") << QByteArray(R"({"refId": 88.9, "searchType": "USER"})") << qint64(88) << "USER" << false;
        QTest::newRow("refId garbage") << QByteArray(R"({"refId": "x", "data": [1]})") << qint64(0) << "ALL" << false;
        QTest::newRow("refId flag") << QByteArray(R"({"refId": true, "searchType": null})") << qint64(0) << "ALL" << false;
    }
    void searchHits()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, refId);
        QFETCH(QString, searchType);
        QFETCH(bool, hasData);
        const auto hit = SearchResultItem::fromJson(J(json));
        QCOMPARE(hit.refId, refId);
        QCOMPARE(hit.searchType, searchType);
        QCOMPARE(hit.data.has_value(), hasData);
    }

    // Unlike the login envelope, this code accepts the text "200". Items come either from a data
    // array or from data.list, and both forms yield the same entries. Text data gives no items,
    // while a non-object element inside the data array fails the read on "data".
    void searchResponses()
    {
        const auto a = SearchResultResponse::fromJson(J(R"({"code": "200", "msg": "ok", "data": [{"name": "a"}, {"name": "b"}]})"));
        const auto b = SearchResultResponse::fromJson(J(R"({"code": 200, "data": {"list": [{"name": "a"}, {"name": "b"}]}})"));
        QCOMPARE(a.code, qint64(200));
        QCOMPARE(a.items.size(), 2);
        QCOMPARE(b.items.size(), 2);
        QCOMPARE(a.items[1].name, b.items[1].name);
        QCOMPARE(SearchResultResponse::fromJson(J(R"({"data": "x"})")).items.size(), 0);
        QCOMPARE(failingKey([] { (void)SearchResultResponse::fromJson(J(R"({"data": [{"name": "a"}, 3]})")); }), QString("data"));
    }

    // The failing key is the innermost one, so a bad key inside a spec or category reports that
    // key and not "rows". Note the contrast with notices: here rows that are not an array fail,
    // and a non-object image element fails on "images". Also, 2.7 is accepted as a sortOrder while
    // 1e300 is rejected.
    void mallRecords_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("key");
        QTest::newRow("price as text fails the page") << "products" << QByteArray(R"({"rows": [{"price": "10"}]})") << "price";
        QTest::newRow("spec without specName") << "products" << QByteArray(R"({"rows": [{"specs": [{"specValue": "v"}]}]})") << "specName";
        QTest::newRow("image element not an object") << "products" << QByteArray(R"({"rows": [{"images": [1]}]})") << "images";
        QTest::newRow("category with text id") << "products" << QByteArray(R"({"rows": [{"category": {"id": "1"}}]})") << "id";
        QTest::newRow("createdAt as number") << "products" << QByteArray(R"({"rows": [{"createdAt": 1}]})") << "createdAt";
        QTest::newRow("rows not an array") << "products" << QByteArray(R"({"rows": {}})") << "rows";
        QTest::newRow("code as text") << "products" << QByteArray(R"({"code": "200", "rows": []})") << "code";
        QTest::newRow("no images reads") << "products" << QByteArray(R"({"total": 1, "rows": [{"id": 1, "specs": [{"specName": "s", "specValue": "v"}]}]})") << "";
        QTest::newRow("detail without product") << "detail" << QByteArray(R"({"data": {"skuList": []}})") << "product";
        QTest::newRow("detail sku price as text") << "detail" << QByteArray(R"({"data": {"product": {}, "skuList": [{"price": "1"}]}})") << "price";
        QTest::newRow("category sortOrder real") << "categories" << QByteArray(R"({"data": [{"sortOrder": 2.7}]})") << "";
        QTest::newRow("category sortOrder beyond range") << "categories" << QByteArray(R"({"data": [{"sortOrder": 1e300}]})") << "sortOrder";
        QTest::newRow("address isDefault as flag") << "addresses" << QByteArray(R"({"data": [{"isDefault": true}]})") << "isDefault";
        QTest::newRow("address ok") << "addresses" << QByteArray(R"({"code": 200, "data": [{"id": 1, "isDefault": 1, "createdAt": "2024-05-01 08:30:00"}]})") << "";
    }
    void mallRecords()
    {
        QFETCH(QString, record);
        QFETCH(QByteArray, json);
        QFETCH(QString, key);
        const Json j = J(json);
        QCOMPARE(failingKey([&] {
                     // Any record name other than the three tested here falls to
                     // AddressListResponse.
                     if (record == "products")
                         (void)ProductListResponse::fromJson(j);
                     else if (record == "detail")
                         (void)ProductDetailResponse::fromJson(j);
                     else if (record == "categories")
                         (void)CategoryListResponse::fromJson(j);
                     else
                         (void)AddressListResponse::fromJson(j);
                 }),
                 key);
    }

    // A createdAt ending in Z is kept as zoned and written back with milliseconds and Z. An absent
    // productName is written as JSON null. A detail whose data is {} gives no detail, yet a data
    // object with other keys but no product fails on "product". Object specs become (name, text)
    // pairs in document order, with 42 turned into "42". Array specs give none, and toString
    // prints absent values as null.
    void mallValues()
    {
        const auto page = ProductListResponse::fromJson(J(R"({"total": 3, "rows": [{"id": 1, "price": 10, "createdAt": "2024-05-01T00:30:00Z"}]})"));
        QCOMPARE(page.total, qint64(3));
        QCOMPARE(page.rows[0].price, std::optional<double>(10.0));
        QVERIFY(page.rows[0].createdAt->zoned);
        // dump() writes the JSON text of the value, so the expected bytes include the surrounding
        // quotes.
        QCOMPARE(QByteArray::fromStdString(page.rows[0].toJson()["createdAt"].dump()), QByteArray(R"("2024-05-01T00:30:00.000Z")"));
        QVERIFY(page.rows[0].toJson()["productName"].is_null());
        QCOMPARE(ProductListResponse::fromJson(J("{}")).rows.size(), 0);
        QCOMPARE(CategoryListResponse::fromJson(J(R"({"code": 500})")).code, qint64(500));
        // The real 2.7 is truncated to 2.
        QCOMPARE(CategoryListResponse::fromJson(J(R"({"data": [{"sortOrder": 2.7}]})")).data[0].sortOrder, some(2));
        QVERIFY(!ProductDetailResponse::fromJson(J(R"({"data": {}})")).data);
        QVERIFY(!ProductDetailResponse::fromJson(J("{}")).data);
        const auto detail = ProductDetailResponse::fromJson(J(R"({"data": {"product": {}, "skuList": [{"id": 4, "specs": {"颜色": "红", "size": 42}}]}})"));
        QCOMPARE(detail.data->skuList.size(), 1);
        const auto specs = *detail.data->skuList[0].specs;
        QCOMPARE(specs, (QList<QPair<QString, QString>>{{"颜色", "红"}, {"size", "42"}}));
        QVERIFY(!ProductSku::fromJson(J(R"({"specs": [1]})")).specs);
        const auto spec = ProductSpec::fromJson(J(R"({"id": 3, "specName": "n", "specValue": "v"})"));
        QCOMPARE(spec.toString(), QString("ProductSpec{id: 3, name: n, value: v, stock: null}"));
        QCOMPARE(ProductImage::fromJson(J(R"({"imageUrl": "u", "isMain": 1})")).toString(), QString("ProductImage{id: null, url: u, isMain: 1}"));
        const auto address = AddressListResponse::fromJson(J(R"({"data": [{"name": "张三", "isHome": 1}]})")).data[0];
        // Writing an address out and reading it back must give an equal record.
        QCOMPARE(AddressModel::fromJson(address.toJson()), address);
    }

    // Post counts must be JSON integers: even the whole real 3.0 fails. Flags must be booleans, so
    // 1 fails. A row that is not an object fails on "rows". The second row's bad key fails the
    // page even though the first row read cleanly, while topics given as text are accepted.
    void posts_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("key");
        QTest::newRow("second row likeCount as text") << QByteArray(R"({"code": 200, "rows": [{"id": 1}, {"likeCount": "3"}]})") << "likeCount";
        QTest::newRow("whole number as real") << QByteArray(R"({"rows": [{"commentCount": 3.0}]})") << "commentCount";
        QTest::newRow("flag as 1") << QByteArray(R"({"rows": [{"isLike": 1}]})") << "isLike";
        QTest::newRow("topic id as text") << QByteArray(R"({"rows": [{"topics": [{"id": "3"}]}]})") << "id";
        QTest::newRow("row not an object") << QByteArray(R"({"rows": [1]})") << "rows";
        QTest::newRow("userStatus as text") << QByteArray(R"({"rows": [{"userStatus": "1"}]})") << "userStatus";
        QTest::newRow("code as text") << QByteArray(R"({"code": "200"})") << "code";
        QTest::newRow("topics as text is fine") << QByteArray(R"({"rows": [{"topics": "x"}]})") << "";
    }
    void posts()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, key);
        QCOMPARE(failingKey([&] { (void)DynamicListResponse::fromJson(J(json)); }), key);
    }

    // An integer distance becomes a real. With userStatus null and status 1 the post gets
    // userStatus 1, while with neither key it gets 0. The non-object topic 5 is dropped, leaving
    // one topic. contentType and showLocation come out as 1 though neither key is given. An empty
    // list defaults its code to 500.
    void postValues()
    {
        auto post = DynamicItem::fromJson(J(R"({"id": 1, "distance": 1500, "status": 1, "userStatus": null,
            "topics": [{"id": 3, "name": "t"}, 5], "contentUrl": "a,b"})"));
        QCOMPARE(post.distance, 1500.0);
        QCOMPARE(post.userStatus, qint64(1));
        QCOMPARE(post.topics.size(), 1);
        QCOMPARE(post.contentType, qint64(1));
        QCOMPARE(post.showLocation, qint64(1));
        const auto bare = DynamicItem::fromJson(J("{}"));
        QCOMPARE(bare.distance, 0.0);
        QCOMPARE(bare.userStatus, qint64(0));
        const DynamicListResponse empty = DynamicListResponse::fromJson(J("{}"));
        QCOMPARE(empty.code, qint64(500));
        // The writer: 23 keys in order, without the fields it leaves out.
        QStringList keys;
        // The order check holds only because Json iterates keys in the order they were written.
        // The expected list is not sorted.
        const Json j = post.toJson();
        for (auto it = j.begin(); it != j.end(); ++it)
            keys << QString::fromStdString(it.key());
        QCOMPARE(keys, (QStringList{"id", "userAvatar", "userName", "nickName", "content", "likeCount", "commentCount", "isLike",
                                    "isCollect", "isFollow", "followCount", "contentUrl", "createTime", "duration", "topics", "isSelf",
                                    "showLocation", "locationText", "anonymous", "isAi", "coverUrl", "equippedFrameId", "equippedTitleId"}));
        // copyWith(likeCount, nullopt, isLike): std::nullopt leaves the middle field as it was.
        // Undoing the like must give back a record equal to the original.
        const auto liked = post.copyWith(5, std::nullopt, true);
        QCOMPARE(liked.likeCount, qint64(5));
        QVERIFY(liked.isLike);
        QCOMPARE(liked.topics, post.topics);
        QCOMPARE(liked.copyWith(post.likeCount, std::nullopt, false), post);
    }

    // Author fields come from a nested user object when present. A user userId of 0 marks the
    // comment anonymous, but a flat userId 0 does not. The author's nickName wins even when empty.
    // rootId is used when greater than 0 and otherwise parentId, and a status key feeds
    // userStatus.
    void comments_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("anonymous");
        QTest::addColumn<QString>("nickName");
        QTest::addColumn<std::optional<qint64>>("rootId");
        QTest::addColumn<qint64>("userStatus");
        QTest::newRow("author with userId 0 is anonymous")
            << QByteArray(R"({"user": {"userId": 0, "nickName": "u", "status": 2}})") << true << "u" << none() << qint64(2);
        QTest::newRow("flat userId 0 without author is not")
            << QByteArray(R"({"userId": 0, "nickName": "flat"})") << false << "flat" << none() << qint64(0);
        QTest::newRow("author's empty name wins")
            << QByteArray(R"({"user": {"userId": 3, "nickName": ""}, "nickName": "flat", "parentId": 7})") << false << "" << some(7) << qint64(0);
        QTest::newRow("rootId wins over parentId")
            << QByteArray(R"({"rootId": 1, "parentId": 7, "anonymous": true, "status": 4})") << true << "" << some(1) << qint64(4);
        // 0 or less names no comment: a top-level comment sent with zeros has no root.
        QTest::newRow("rootId and parentId 0 are none")
            << QByteArray(R"({"rootId": 0, "parentId": 0, "nickName": "z"})") << false << "z" << none() << qint64(0);
        QTest::newRow("negative rootId and parentId are none")
            << QByteArray(R"({"rootId": -1, "parentId": -3, "nickName": "z"})") << false << "z" << none() << qint64(0);
        QTest::newRow("rootId 0 falls back to parentId")
            << QByteArray(R"({"rootId": 0, "parentId": 7, "nickName": "z"})") << false << "z" << some(7) << qint64(0);
        // 9007199254740993 is 2^53 + 1, which a double cannot hold, so reading through a double
        // would yield a different value.
        QTest::newRow("a 64-bit rootId is kept whole")
            << QByteArray(R"({"rootId": 9007199254740993, "nickName": "z"})") << false << "z" << some(9007199254740993LL) << qint64(0);
    }
    void comments()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, anonymous);
        QFETCH(QString, nickName);
        QFETCH(std::optional<qint64>, rootId);
        QFETCH(qint64, userStatus);
        const auto c = DynamicComment::fromJson(J(json));
        QCOMPARE(c.anonymous, anonymous);
        QCOMPARE(c.nickName, nickName);
        QCOMPARE(c.rootId, rootId);
        QCOMPARE(c.userStatus, userStatus);
    }

    // Each comment flag must be a boolean: isTop and isUpvote given as 1 fail. A non-object child
    // fails on "children", and text total fails the list. isUpvote true is read into isLike.
    void commentStrictKeysAndDepth()
    {
        QCOMPARE(failingKey([] { (void)DynamicCommentListResponse::fromJson(J(R"({"rows": [{"children": [1]}]})")); }), QString("children"));
        QCOMPARE(failingKey([] { (void)DynamicCommentListResponse::fromJson(J(R"({"rows": [{"isTop": 1}]})")); }), QString("isTop"));
        QCOMPARE(failingKey([] { (void)DynamicCommentListResponse::fromJson(J(R"({"total": "1"})")); }), QString("total"));
        QCOMPARE(failingKey([] { (void)DynamicComment::fromJson(J(R"({"isUpvote": 1})")); }), QString("isUpvote"));
        QVERIFY(DynamicComment::fromJson(J(R"({"isUpvote": true})")).isLike);
        // Replies nested far deeper than any thread: read to 64 levels, the rest dropped unread.
        std::string deep;
        // Builds 5000 nested levels whose innermost id is text. Reading it would throw, so a
        // successful read shows that levels past kMaxDepth are dropped unread.
        for (int i = 0; i < 5000; ++i)
            deep += R"({"id": 1, "children": [)";
        deep += R"({"id": "not read"})";
        for (int i = 0; i < 5000; ++i)
            deep += "]}";
        const auto c = DynamicComment::fromJson(Json::parse(deep));
        int depth = 0;
        const DynamicComment *at = &c;
        // Follows the first child down, counting edges. The chain must end after exactly kMaxDepth
        // steps.
        while (!at->children.isEmpty()) {
            at = &at->children.first();
            ++depth;
        }
        QCOMPARE(depth, DynamicComment::kMaxDepth);
    }
};

QVL_TEST_MAIN(RecordsTest)
#include "records_test.moc"
