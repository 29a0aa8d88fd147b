// Protects what the chat views show beyond the message list's roles: only http and https images load,
// the recommended-user card's name, gender and slogan, the gift dialogs' balance, count limits and total
// line; the keys of the conversation list.
#include "features/chat/chat_views.h"
#include "features/chat/conversation_filter_model.h"
#include "features/chat/message_row_display.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QTest>

using namespace qvl;

// Q_DECLARE_METATYPE lets QTest::addColumn and QFETCH carry these optional types as data columns;
// without it the optional columns below would not compile.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// These helpers keep each balance cell typed as std::optional<qint64>: none() for a balance that
// is not known, some() for a loaded one, so a bare integer never lands in that column.
std::optional<qint64> none() { return std::nullopt; }
std::optional<qint64> some(qint64 v) { return v; }
} // namespace

// Each _data slot fills a table that QFETCH and QTEST read row by row in the slot of the same name
// without the suffix; the other slots check fixed cases directly.
class ChatViewRulesTest : public QObject {
    Q_OBJECT

private slots:
    // Per these rows, surrounding whitespace is trimmed, the scheme is matched without regard to
    // case but kept as written, and only http or https with a host survives; every other address,
    // including the empty one, maps to an empty source.
    void imageSources_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("source");
        QTest::newRow("https") << "https://cdn.example.com/a.png" << "https://cdn.example.com/a.png";
        QTest::newRow("http, blanks around") << "  http://10.0.0.2:8080/a.jpg \n" << "http://10.0.0.2:8080/a.jpg";
        QTest::newRow("scheme in capitals") << "HTTPS://cdn.example.com/a.png" << "HTTPS://cdn.example.com/a.png";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("no scheme") << "cdn.example.com/a.png" << "";
        QTest::newRow("local file") << "file:///etc/passwd" << "";
        QTest::newRow("resource") << "qrc:/qt/qml/Quorvel/assets/images/logo.png" << "";
        QTest::newRow("data address") << "data:image/png;base64,AAAA" << "";
        QTest::newRow("image provider") << "image://assets/images/logo.png" << "";
        QTest::newRow("look-alike scheme") << "httpx://cdn.example.com/a.png" << "";
        QTest::newRow("no host") << "http:///a.png" << "";
        QTest::newRow("ftp") << "ftp://cdn.example.com/a.png" << "";
    }
    void imageSources()
    {
        QFETCH(QString, address);
        QFETCH(QString, source);
        QCOMPARE(MessageRowDisplay::imageSource(address), source);
    }

    // Sex "1" gives ♂ and "2" gives ♀ with female true, while "0" and " 1" give no symbol, so the
    // sex text is not trimmed before it is matched. Slogans are trimmed and a blank one shows as
    // empty, and avatars follow the same scheme rule as images.
    void userCards_data()
    {
        QTest::addColumn<QString>("nickname");
        QTest::addColumn<std::optional<QString>>("sex");
        QTest::addColumn<std::optional<QString>>("slogan");
        QTest::addColumn<QString>("avatar");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<bool>("female");
        QTest::addColumn<QString>("shownSlogan");
        QTest::addColumn<QString>("shownAvatar");
        // An empty optional stands for an absent sex or slogan, which is different from an empty
        // string.
        const std::optional<QString> no;
        QTest::newRow("no nickname") << "" << no << no << "" << "用户77" << "" << false << "" << "";
        QTest::newRow("male") << "小林" << std::optional<QString>("1") << std::optional<QString>("  你好  ")
                              << "https://a.example.com/x.png" << "小林" << "♂" << false << "你好"
                              << "https://a.example.com/x.png";
        QTest::newRow("female") << "阿花" << std::optional<QString>("2") << no << "" << "阿花" << "♀" << true << "" << "";
        QTest::newRow("sex 0") << "a" << std::optional<QString>("0") << no << "" << "a" << "" << false << "" << "";
        QTest::newRow("sex with blanks") << "a" << std::optional<QString>(" 1") << no << "" << "a" << "" << false << "" << "";
        QTest::newRow("blank slogan") << "a" << no << std::optional<QString>(" \t ") << "" << "a" << "" << false << "" << "";
        QTest::newRow("avatar without scheme") << "a" << no << no << "a.example.com/x.png" << "a" << "" << false << "" << "";
    }
    void userCards()
    {
        QFETCH(QString, nickname);
        QFETCH(std::optional<QString>, sex);
        QFETCH(std::optional<QString>, slogan);
        QFETCH(QString, avatar);
        UserCardData card;
        // The id is fixed at 77 because the "no nickname" row expects the fallback name to end in
        // that id.
        card.userId = 77;
        card.nickname = nickname;
        card.sex = sex;
        card.slogan = slogan;
        card.avatar = avatar;
        const UserCardView v = MessageRowDisplay::cardOf(card);
        QTEST(v.name, "name");
        QTEST(v.genderSymbol, "symbol");
        QTEST(v.female, "female");
        QTEST(v.slogan, "shownSlogan");
        QTEST(v.avatar, "shownAvatar");
    }

    // Only 1 disables decrease and only 99 disables increase; the rows cover both edges, their
    // neighbours and a middle value.
    void giftCounts()
    {
        // The count buttons keep the count within 1 to 99.
        const QList<std::tuple<qint64, bool, bool>> cases{
            {1, false, true}, {2, true, true}, {50, true, true}, {98, true, true}, {99, true, false}};
        for (const auto &[count, minus, plus] : cases) {
            QCOMPARE(GiftPanelDisplay::canDecrease(count), minus);
            QCOMPARE(GiftPanelDisplay::canIncrease(count), plus);
        }
    }

    // The total is price times count, with a count below 1 raised to 1, so 7 with count 0 totals
    // 7. With no balance, currency 1 or 2 picks the unit word; with a balance, the balance is
    // shown in brackets instead. The shortage note appears when the balance is below the total, as
    // 29 against 30, but not when they are equal.
    void giftTotals_data()
    {
        QTest::addColumn<qint64>("price");
        QTest::addColumn<qint64>("currency");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<std::optional<qint64>>("balance");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isShort");
        QTest::addColumn<QString>("balanceText");
        QTest::newRow("no balance, coins") << qint64(10) << qint64(1) << qint64(3) << none() << "合计 30 金币" << false << "";
        QTest::newRow("no balance, diamonds") << qint64(10) << qint64(2) << qint64(3) << none() << "合计 30 钻石" << false << "";
        QTest::newRow("enough") << qint64(10) << qint64(1) << qint64(3) << some(30) << "合计 30（余额 30）" << false << "余额 30";
        QTest::newRow("short by one") << qint64(10) << qint64(1) << qint64(3) << some(29)
                                      << "合计 30（余额 29） · 余额不足" << true << "余额 29";
        QTest::newRow("count 0 counts as 1") << qint64(7) << qint64(1) << qint64(0) << some(0)
                                             << "合计 7（余额 0） · 余额不足" << true << "余额 0";
        QTest::newRow("free gift") << qint64(0) << qint64(1) << qint64(5) << some(0) << "合计 0（余额 0）" << false << "余额 0";
    }
    void giftTotals()
    {
        QFETCH(qint64, price);
        QFETCH(qint64, currency);
        QFETCH(qint64, count);
        QFETCH(std::optional<qint64>, balance);
        QTEST(GiftPanelDisplay::totalText(price, currency, count, balance), "text");
        // An unknown balance is never short, as the no-balance rows expect false.
        QTEST(GiftPanelDisplay::isShort(price, count, balance), "isShort");
        // An unknown balance yields empty balance text; a known one, even 0, is shown with its
        // number.
        QTEST(GiftPanelDisplay::balanceText(balance), "balanceText");
        // A failed load reads as such while the balance is unknown, never as 0.
        QCOMPARE(GiftPanelDisplay::balanceText(balance, true), balance ? GiftPanelDisplay::balanceText(balance) : QString("余额加载失败"));
    }

    // From no selection, Down and PageDown go to the first row, and Up, PageUp and End go to the
    // last. Up and Down stay put at the edges. A page moves ten rows, 3 to 13 out of 30, and is
    // clamped, 1 to 4 out of 5. With zero rows, or for a key other than these six, no target is
    // returned.
    void listKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("current"); // -1: no selected row visible
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("target");  // -1: not handled
        QTest::newRow("down, nothing selected") << int(Qt::Key_Down) << -1 << 5 << 0;
        QTest::newRow("up, nothing selected") << int(Qt::Key_Up) << -1 << 5 << 4;
        QTest::newRow("page down, nothing selected") << int(Qt::Key_PageDown) << -1 << 5 << 0;
        QTest::newRow("page up, nothing selected") << int(Qt::Key_PageUp) << -1 << 5 << 4;
        QTest::newRow("page down from the second") << int(Qt::Key_PageDown) << 1 << 5 << 4;
        QTest::newRow("page up from the second") << int(Qt::Key_PageUp) << 1 << 5 << 0;
        QTest::newRow("up on the first stays") << int(Qt::Key_Up) << 0 << 5 << 0;
        QTest::newRow("down on the last stays") << int(Qt::Key_Down) << 4 << 5 << 4;
        QTest::newRow("down") << int(Qt::Key_Down) << 2 << 5 << 3;
        QTest::newRow("page down far") << int(Qt::Key_PageDown) << 3 << 30 << 13;
        QTest::newRow("home") << int(Qt::Key_Home) << 3 << 5 << 0;
        QTest::newRow("end") << int(Qt::Key_End) << 1 << 5 << 4;
        QTest::newRow("end, nothing selected") << int(Qt::Key_End) << -1 << 5 << 4;
        QTest::newRow("nothing visible") << int(Qt::Key_Down) << -1 << 0 << -1;
        QTest::newRow("home, nothing visible") << int(Qt::Key_Home) << -1 << 0 << -1;
        QTest::newRow("another key") << int(Qt::Key_Left) << 2 << 5 << -1;
        QTest::newRow("enter") << int(Qt::Key_Return) << 2 << 5 << -1;
    }
    void listKeys()
    {
        QFETCH(int, key);
        QFETCH(int, current);
        QFETCH(int, count);
        QFETCH(int, target);
        // A negative current becomes std::nullopt, meaning no selected row, and value_or(-1) turns
        // a missing target into the table's -1.
        const auto got = ConversationListKeys::target(key, current < 0 ? std::nullopt : std::optional<int>(current), count);
        QCOMPARE(got.value_or(-1), target);
    }

    // Each label offers the opposite of the current state, so a pinned conversation gets the unpin
    // text.
    void viewTexts()
    {
        ChatViews views;
        QCOMPARE(views.pinLabel(true), QString("取消置顶"));
        QCOMPARE(views.pinLabel(false), QString("置顶会话"));
        QCOMPARE(views.muteLabel(true), QString("取消免打扰"));
        QCOMPARE(views.muteLabel(false), QString("消息免打扰"));
        QCOMPARE(views.deleteQuestion("小林"), QString("确定删除与「小林」的会话吗？\n聊天记录将从会话列表移除。"));
        // A hit's own markup is shown as text, never applied.
        QCOMPARE(views.highlight("<b>a", "Hi", "&\n", QColor("#ffd54f")),
                 QString("&lt;b&gt;a<font color=\"#ffd54f\"><b>Hi</b></font>&amp;<br>"));
    }

    // Return and keypad Enter send; KeypadModifier alone does not stop that, but Shift does, and
    // so does an input-method composition in progress. A letter key never sends.
    void sendKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("composing");
        QTest::addColumn<bool>("sends");
        QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << false << true;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << true;
        QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << false << false;
        QTest::newRow("Shift+keypad Enter") << int(Qt::Key_Enter) << int(Qt::ShiftModifier | Qt::KeypadModifier) << false << false;
        QTest::newRow("Enter ending a composition") << int(Qt::Key_Return) << 0 << true << false;
        QTest::newRow("a letter") << int(Qt::Key_A) << 0 << false << false;
    }
    void sendKeys()
    {
        QFETCH(int, key);
        // Modifiers travel as an int holding Qt::KeyboardModifier flags, so combined flags fit in
        // one column.
        QFETCH(int, modifiers);
        QFETCH(bool, composing);
        ChatViews views;
        QTEST(views.isSendKey(key, modifiers, composing), "sends");
    }

    void confirmTitle()
    {
        // The gift name is put inside corner brackets after the send verb.
        QCOMPARE(GiftPanelDisplay::confirmTitle("玫瑰"), QString("送出「玫瑰」"));
    }
};

// The .moc include that follows supplies the meta-object code for the Q_OBJECT class declared in
// this .cpp file, which its slots need to run as tests.
QVL_TEST_MAIN(ChatViewRulesTest)
#include "chat_view_rules_test.moc"
