// Protects the gift rules: levels, price texts, the reasons that block a gift, the remark default, the
// content of a gift message and its read-back (receipts and catalogue), the bubble line, and the points
// balance read from the balance answer.
#include "features/chat/gift_rules.h"
#include "shared/models/asset_display.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QTest>
#include <limits>

using namespace qvl;

// The optional types must be registered before they can be QTest columns or QFETCH targets.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<qvl::ImGift>)

namespace {
std::optional<qint64> none() { return std::nullopt; }
std::optional<qint64> some(qint64 v) { return v; }

// The animation is kept optional so that an absent animation (nullopt) stays distinct from a
// present but empty one. The catalogue rows in receipts depend on that difference.
ImGift gift(qint64 id, qint64 level, const QString &name = QString(), const QString &icon = QString(),
            std::optional<QString> animation = std::nullopt)
{
    ImGift g;
    g.id = id;
    g.level = level;
    g.name = name;
    g.icon = icon;
    g.animation = std::move(animation);
    return g;
}

// A view written as its fields joined by "|": id|name|icon|animation|count|remark.
QString fields(const GiftView &v)
{
    return QStringList{QString::number(v.giftId), v.name, v.icon, v.animation, QString::number(v.count), v.remark}
        .join(QLatin1Char('|'));
}
} // namespace

class GiftRulesTest : public QObject {
    Q_OBJECT

private slots:
    void levelsAndCatalogue();
    void priceTexts_data();
    void priceTexts();
    void remarks_data();
    void remarks();
    void blockReasons_data();
    void blockReasons();
    void receipts_data();
    void receipts();
    void contentText();
    void contentRoundTrip_data();
    void contentRoundTrip();
    void contents_data();
    void contents();
    void bubbles();
    void balances_data();
    void balances();
};

// The tables use raw string literals, which moc does not read; it needs only the class above.
#ifndef Q_MOC_RUN

void GiftRulesTest::levelsAndCatalogue()
{
    // Each level must come in order from 1 to 4 with its label. byLevel keeps catalogue order and
    // only the matching level, so level 1 gives ids 1 and 3, and level 3 gives an empty list.
    QStringList levels;
    for (const GiftLevel &l : GiftRules::levels())
        levels << l.label + QString::number(l.level);
    QCOMPARE(levels, (QStringList{"低1", "中2", "高3", "典藏4"}));

    const QList<ImGift> catalogue{gift(1, 1), gift(2, 2), gift(3, 1), gift(4, 4)};
    QList<qint64> ids;
    for (const ImGift &g : GiftRules::byLevel(catalogue, 1))
        ids << g.id;
    QCOMPARE(ids, (QList<qint64>{1, 3}));
    QVERIFY(GiftRules::byLevel(catalogue, 3).isEmpty());
}

void GiftRulesTest::priceTexts_data()
{
    QTest::addColumn<qint64>("price");
    QTest::addColumn<qint64>("currency");
    QTest::addColumn<QString>("text");
    // Currency 2 reads as 钻石, and any other value, 3 included, reads as 金币. A price of 0 is still
    // printed.
    QTest::newRow("diamonds") << qint64(30) << qint64(2) << "30 钻石";
    QTest::newRow("coins") << qint64(30) << qint64(1) << "30 金币";
    QTest::newRow("other currency") << qint64(30) << qint64(3) << "30 金币";
    QTest::newRow("free") << qint64(0) << qint64(1) << "0 金币";
}

void GiftRulesTest::priceTexts()
{
    QFETCH(qint64, price);
    QFETCH(qint64, currency);
    QFETCH(QString, text);
    ImGift g = gift(1, 1);
    g.price = price;
    g.currencyType = currency;
    QCOMPARE(GiftRules::priceText(g), text);
}

void GiftRulesTest::remarks_data()
{
    QTest::addColumn<QString>("remark");
    QTest::addColumn<QString>("sent");
    // A blank or empty remark becomes the default "送给你", and any other remark is trimmed.
    QTest::newRow("blanks") << "   " << "送给你";
    QTest::newRow("empty") << "" << "送给你";
    QTest::newRow("trimmed") << " 生日快乐 " << "生日快乐";
}

void GiftRulesTest::remarks()
{
    QFETCH(QString, remark);
    QFETCH(QString, sent);
    QCOMPARE(GiftRules::normalizeRemark(remark), sent);
}

void GiftRulesTest::blockReasons_data()
{
    QTest::addColumn<std::optional<qint64>>("balance");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<qint64>("price");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<qint64>("teenager");
    QTest::addColumn<QString>("reason");
    // The checks run in order: teenager mode first (value 1 only, since 2 does not count), then a
    // cancelled partner, then points. An unknown balance never blocks. The total is price times
    // count, with a count of 0 treated as 1, so 30 × 2 = 60 against a balance of 50 is refused
    // with 60 in the text, while a balance of exactly 60 passes.
    QTest::newRow("teenager mode first") << some(0) << true << qint64(10) << qint64(1) << qint64(1)
                                         << "青少年模式下不可送礼";
    QTest::newRow("cancelled partner") << some(1000) << true << qint64(10) << qint64(1) << qint64(0)
                                       << "该用户已注销，无法送礼";
    QTest::newRow("balance unknown never blocks") << none() << false << qint64(1000) << qint64(9) << qint64(0)
                                                  << "";
    QTest::newRow("too few points") << some(50) << false << qint64(30) << qint64(2) << qint64(0)
                                    << "积分不足，需要 60";
    QTest::newRow("exactly enough") << some(60) << false << qint64(30) << qint64(2) << qint64(0) << "";
    QTest::newRow("count 0 counts as 1") << some(50) << false << qint64(60) << qint64(0) << qint64(0)
                                         << "积分不足，需要 60";
    QTest::newRow("free gift, no points") << some(0) << false << qint64(0) << qint64(1) << qint64(0) << "";
    QTest::newRow("teenager value 2 is not the mode") << some(100) << false << qint64(10) << qint64(1) << qint64(2)
                                                      << "";
    // 10 × the largest qint64 would overflow. totalOf holds it at 9223372036854775807 instead, so
    // a balance one below that is still too small.
    QTest::newRow("total held at the limit")
        << some(std::numeric_limits<qint64>::max() - 1) << false << qint64(10) << std::numeric_limits<qint64>::max()
        << qint64(0) << "积分不足，需要 9223372036854775807";
}

void GiftRulesTest::blockReasons()
{
    QFETCH(std::optional<qint64>, balance);
    QFETCH(bool, cancelled);
    QFETCH(qint64, price);
    QFETCH(qint64, count);
    QFETCH(qint64, teenager);
    QFETCH(QString, reason);
    QCOMPARE(GiftRules::blockReason(balance, cancelled, GiftRules::totalOf(price, count), teenager), reason);
}

void GiftRulesTest::receipts_data()
{
    // Receipt fields are read leniently. Ids and counts come from numbers or text, reals are
    // truncated, a count of 0 or below becomes 1, and an unreadable id becomes 0. The remark is
    // message, else remark, trimmed. The name is the first non-blank of giftName and name, else
    // 神秘礼物. The icon is the first non-blank of picUrl, iconUrl and giftIcon, trimmed.
    QTest::addColumn<QString>("data");
    QTest::addColumn<std::optional<ImGift>>("known");
    QTest::addColumn<QString>("view");
    const std::optional<ImGift> unknown;
    QTest::newRow("full receipt")
        << R"({"giftId":3,"count":2,"message":" 生日快乐 ","giftName":"玫瑰","picUrl":"https://h/r.png","animation":"rose"})"
        << unknown << "3|玫瑰|https://h/r.png|rose|2|生日快乐";
    QTest::newRow("no name, not in the catalogue") << R"({"giftId":9,"count":0})" << unknown << "9|神秘礼物|||1|";
    QTest::newRow("lenient numbers") << R"({"giftId":"7","count":"3"})" << unknown << "7|神秘礼物|||3|";
    QTest::newRow("real count truncated") << R"({"giftId":7.9,"count":2.9})" << unknown << "7|神秘礼物|||2|";
    QTest::newRow("negative count") << R"({"giftId":"x","count":-1})" << unknown << "0|神秘礼物|||1|";
    QTest::newRow("remark when no message") << R"({"message":null,"remark":" 加油 "})" << unknown
                                            << "0|神秘礼物|||1|加油";
    QTest::newRow("blank gift name, then name") << R"({"giftName":"  ","name":"花"})" << unknown << "0|花|||1|";
    QTest::newRow("icon keys in order, trimmed") << R"({"picUrl":" ","iconUrl":" https://h/i.png ","giftIcon":"g"})"
                                                 << unknown << "0|神秘礼物|https://h/i.png||1|";
    // A catalogue entry's non-empty name and icon replace the receipt's. With an empty name or
    // icon, the receipt's value stays.
    QTest::newRow("catalogue wins")
        << R"({"giftId":3,"giftName":"x","picUrl":"https://h/x.png","animation":"x"})"
        << std::optional<ImGift>(gift(3, 1, "玫瑰", "https://cat/r.png", QStringLiteral("cat")))
        << "3|玫瑰|https://cat/r.png|cat|1|";
    QTest::newRow("catalogue without name or animation")
        << R"({"giftId":3,"giftName":"星星","picUrl":"https://h/s.png","animation":"s"})"
        << std::optional<ImGift>(gift(3, 1)) << "3|星星|https://h/s.png|s|1|";
    // The catalogue's animation is used whenever it is present, even when empty, so the receipt's
    // "s" is dropped.
    QTest::newRow("catalogue's empty animation wins") << R"({"giftId":3,"animation":"s"})"
                                                      << std::optional<ImGift>(gift(3, 1, "玫瑰", "", QString()))
                                                      << "3|玫瑰|||1|";
    QTest::newRow("not a map") << "[1]" << unknown << "0|神秘礼物|||1|";
}

void GiftRulesTest::receipts()
{
    QFETCH(QString, data);
    QFETCH(std::optional<ImGift>, known);
    QFETCH(QString, view);
    const Json json = Json::parse(data.toStdString());
    // The catalogue entry goes in as a pointer, or as nullptr when the row has none.
    QCOMPARE(fields(GiftRules::viewOf(json, known ? &*known : nullptr)), view);
}

void GiftRulesTest::contentText()
{
    // The arguments are animation, count, id, icon, name and remark. The expected text fixes the
    // key order and writes the name under two keys and the icon under two keys.
    QCOMPARE(GiftRules::contentOf("rose", 2, 3, "https://h/r.png", "玫瑰", "送给你"),
             QStringLiteral(R"({"giftId":3,"name":"玫瑰","giftName":"玫瑰","picUrl":"https://h/r.png","giftIcon":"https://h/r.png","animation":"rose","count":2,"remark":"送给你"})"));
}

void GiftRulesTest::contentRoundTrip_data()
{
    QTest::addColumn<QString>("view");
    QTest::newRow("catalogue gift") << "3|玫瑰|https://h/r.png|rose|2|送给你";
    QTest::newRow("quotes and blanks kept") << "12|\"星\" 光 |||1|说 \"嗨\"";
    QTest::newRow("no icon or animation") << "0|神秘礼物|||1|";
}

// Writing a view as content and reading it back must give the same six fields, with quotes, inner
// blanks and the name's trailing blank kept.
void GiftRulesTest::contentRoundTrip()
{
    QFETCH(QString, view);
    // The table rows must hold exactly six fields with no "|" inside any of them.
    const QStringList f = view.split(QLatin1Char('|'));
    const GiftView v{f[0].toLongLong(), f[1], f[2], f[3], f[4].toLongLong(), f[5]};
    QCOMPARE(fields(GiftRules::viewOfContent(GiftRules::contentOf(v))), view);
}

void GiftRulesTest::contents_data()
{
    // Content that is blank gives the name 礼物. Content that is not a JSON object with gift keys
    // (plain text, broken JSON, "{}", a list) becomes the name itself, trimmed. An object with a
    // giftId but no name gives 神秘礼物. The count defaults to 1 throughout.
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("view");
    QTest::newRow("empty") << "  " << "0|礼物|||1|";
    QTest::newRow("plain text is the name") << " 玫瑰 " << "0|玫瑰|||1|";
    QTest::newRow("broken JSON is the name") << "{\"giftId\":" << "0|{\"giftId\":|||1|";
    QTest::newRow("empty object is the name") << "{}" << "0|{}|||1|";
    QTest::newRow("list is the name") << "[1]" << "0|[1]|||1|";
    QTest::newRow("object without names") << R"({"giftId":5})" << "5|神秘礼物|||1|";
}

void GiftRulesTest::contents()
{
    QFETCH(QString, content);
    QFETCH(QString, view);
    QCOMPARE(fields(GiftRules::viewOfContent(content)), view);
}

void GiftRulesTest::bubbles()
{
    const GiftView v{3, QStringLiteral("玫瑰"), QString(), QString(), 2, QString()};
    // true chooses the sent wording (送出) and false the received wording (收到), with the count after
    // ×.
    QCOMPARE(GiftRules::bubbleText(v, true), QStringLiteral("送出 玫瑰 ×2"));
    QCOMPARE(GiftRules::bubbleText(v, false), QStringLiteral("收到 玫瑰 ×2"));
}

void GiftRulesTest::balances_data()
{
    // Reals round half away from zero: 12.5 gives 13, -2.5 gives -3, and 12.4 gives 12. Text is
    // trimmed and parsed the same way. Missing, null, non-numeric, flag, out-of-range and infinite
    // values all give 0.
    QTest::addColumn<QString>("map"); // JSON, or "" for no answer
    QTest::addColumn<qint64>("points");
    QTest::newRow("no answer") << "" << qint64(0);
    QTest::newRow("not a map") << "[1]" << qint64(0);
    QTest::newRow("integer") << R"({"availablePoints":120,"frozenPoints":5})" << qint64(120);
    QTest::newRow("missing") << R"({"frozenPoints":5})" << qint64(0);
    QTest::newRow("null") << R"({"availablePoints":null})" << qint64(0);
    QTest::newRow("real half up") << R"({"availablePoints":12.5})" << qint64(13);
    QTest::newRow("negative half away from zero") << R"({"availablePoints":-2.5})" << qint64(-3);
    QTest::newRow("real down") << R"({"availablePoints":12.4})" << qint64(12);
    QTest::newRow("text 12.5") << R"({"availablePoints":"12.5"})" << qint64(13);
    QTest::newRow("text integer with blanks") << R"({"availablePoints":" 42 "})" << qint64(42);
    QTest::newRow("text abc") << R"({"availablePoints":"abc"})" << qint64(0);
    QTest::newRow("flag") << R"({"availablePoints":true})" << qint64(0);
    QTest::newRow("beyond 64 bits") << R"({"availablePoints":1e300})" << qint64(0);
    QTest::newRow("infinite text") << R"({"availablePoints":"inf"})" << qint64(0);
}

void GiftRulesTest::balances()
{
    QFETCH(QString, map);
    QFETCH(qint64, points);
    // An empty string stands for no answer and goes in as nullopt, so it is never parsed.
    const std::optional<Json> answer = map.isEmpty() ? std::nullopt : std::optional<Json>(Json::parse(map.toStdString()));
    QCOMPARE(AssetDisplay::balanceFrom(answer).availablePoints, points);
}

#endif

QVL_TEST_MAIN(GiftRulesTest)
#include "gift_rules_test.moc"
