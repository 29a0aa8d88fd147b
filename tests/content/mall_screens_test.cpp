// Protects the mine tab and the mall screens in the real module, offscreen, over the backend fake: the
// profile card and its editors, delete offered on own posts only, a failed list with "重试" and the reload
// after a card's like or collect, the mall opening over the shell, the category sidebar, the product
// sheet, the mall's failure texts, and the payment dialog (Escape is its close action); the own name,
// signature and avatar from the server shown as text and loaded from the web only.
#include "app/shell_tabs.h"
#include "core/feed_post_view.h"
#include "core/session_bootstrap.h"
#include "backend_fake.h"
#include "fake_shop.h"
#include "hostile_text.h"
#include "features/mall/mall_controller.h"
#include "features/mine/mine_controller.h"
#include "module_harness.h"
#include "scroll_input.h"
#include "shared/services/registry.h"
#include "shared/services/storage_service.h"
#include "shared/services/toast.h"

#include <QFile>
#include <QImage>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>
#include <QUrlQuery>

using namespace qvl;
using namespace qvl::test;

class MallScreensTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<BackendFake> fake;
    std::unique_ptr<FakeShop> shop;
    std::unique_ptr<ModuleHarness> h;

    QQuickItem *visible(const QString &name) const
    {
        QQuickItem *item = h->find(name);
        return item && item->isVisible() ? item : nullptr;
    }
    QString textOf(const QString &name) const
    {
        QQuickItem *item = h->find(name);
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }
    QList<QQuickItem *> allNamed(QQuickItem *from, const QString &name) const
    {
        QList<QQuickItem *> out;
        if (from->objectName() == name)
            out << from;
        for (QQuickItem *c : from->childItems())
            out << allNamed(c, name);
        return out;
    }
    void openMineTab()
    {
        ShellTabs::to().go(3);
        QVERIFY2(waitFor([&] { return visible("minePage") != nullptr; }),
                 qPrintable(h->find("tabPage")->childItems().first()->property("failure").toString()));
        QVERIFY(waitFor([&] {
            auto *c = Registry::find<MineController>();
            return c && !c->loading() && c->nickname() == "星河";
        }));
    }
    void openMall()
    {
        openMineTab();
        h->click(h->find("menuMall"));
        QVERIFY(waitFor([&] { return visible("mallPage") != nullptr; }));
        QVERIFY(waitFor([&] {
            auto *m = Registry::find<MallController>();
            return m && !m->loading() && m->productModel()->count() > 0 && !m->addressesLoading();
        }));
        QVERIFY(waitFor([&] { return visible("productCard") != nullptr; }));
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        fake = std::make_unique<BackendFake>();
        QVERIFY(fake->start());
        shop = std::make_unique<FakeShop>(*fake);
        shop->categories = FakeJson::array({FakeJson{{"id", 1}, {"categoryName", "运动户外装备专区"}},
                                            FakeJson{{"id", 2}, {"categoryName", ""}}});
        shop->addProducts(1, 3, 1);
        shop->addresses = FakeJson::array({FakeShop::address("李四", "13900002222", true)});
        shop->addPosts(1, 2, 1, true);
        shop->addPosts(2, 2, 50, false);
        fake->route("GET", "/app/user/getInfo", FakeReply::ok(FakeJson{{"userId", 7}, {"nickName", "星河"}}));
        QVERIFY(env->writeSessionToken());
        h = std::make_unique<ModuleHarness>(*env);
        h->baseUrl = fake->baseUrl();
        h->wsUrl = fake->wsUrl();
        QVERIFY(h->start());
        QVERIFY(h->showAndWaitForFrame());
        QVERIFY(waitFor([&] { return h->find("appShell") != nullptr; }));
        QCoro::waitFor(StorageService::to().saveUserId(7));
        // The session has begun (the user known, the realtime connection signed in): its start reloads the
        // mine tab's lists, which would add a request to the ones a test counts.
        QVERIFY(waitFor([] { return SessionEvents::instance().generation() == 1; }));
    }
    void cleanup()
    {
        h.reset();
        shop.reset();
        fake.reset();
        env.reset();
    }

    void theCardShowsTheProfileAndOwnPostsOfferDelete()
    {
        openMineTab();
        QCOMPARE(textOf("mineName"), QString("星河"));
        QCOMPARE(textOf("mineId"), QString("ID：7"));
        QVERIFY(waitFor([&] { return h->find("feedCard") != nullptr; }));
        QList<QQuickItem *> deletes = allNamed(h->find("minePosts"), "deleteLink");
        QVERIFY(!deletes.isEmpty());
        for (QQuickItem *d : deletes)
            QVERIFY(d->isVisible());
        h->click(h->find("mineTab_1"));
        QVERIFY(waitFor([&] { return Registry::find<MineController>()->tab() == 1 && !Registry::find<MineController>()->loading(); }));
        QVERIFY(waitFor([&] { return !allNamed(h->find("minePosts"), "feedCard").isEmpty(); }));
        QTest::qWait(50);
        for (QQuickItem *d : allNamed(h->find("minePosts"), "deleteLink"))
            QVERIFY(!d->isVisible());
    }

    // Ids are 64-bit end to end on the own posts too: of two posts whose ids a JS number reads alike (2^53 + 3
    // as 2^53 + 4), the clicked one opens whole, is liked and is deleted; ids above 2^31 and small ones the same.
    void ownPostsActOnTheirOwnIds_data()
    {
        QTest::addColumn<qint64>("base");
        QTest::newRow("small") << qint64(600);
        QTest::newRow("above 2^31") << qint64(3000000000);
        QTest::newRow("above 2^53") << qint64(9007199254740992);
    }
    void ownPostsActOnTheirOwnIds()
    {
        QFETCH(qint64, base);
        const qint64 near = base + 4, far = base + 3; // above 2^53 a double holds far as near
        shop->posts[1] = FakeJson::array();
        shop->addPosts(1, 1, near, true);
        shop->addPosts(1, 1, far, true);
        openMineTab();
        Registry::find<MineController>()->reload();
        const auto card = [&](qint64 id) -> QQuickItem * {
            for (QQuickItem *c : allNamed(h->find("minePosts"), "feedCard"))
                if (c->isVisible() && c->property("post").value<FeedPostView>().id == id)
                    return c;
            return nullptr;
        };
        QVERIFY(waitFor([&] { return !Registry::find<MineController>()->loading() && card(near) && card(far); }));
        h->click(ModuleHarness::findIn(card(far), "commentAction"));
        QVERIFY(waitFor([&] { return card(far)->property("expanded").toBool(); }));
        QVERIFY(!card(near)->property("expanded").toBool());
        const int lists = int(fake->requestsTo("/app/dynamic/myList").size());
        h->click(ModuleHarness::findIn(card(far), "likeAction"));
        QVERIFY(waitFor([&] { return fake->requestsTo("/app/dynamic/likeDynamic").size() == 1; }));
        QCOMPARE(QUrlQuery(fake->requestsTo("/app/dynamic/likeDynamic").first().query).queryItemValue("dynamicId"),
                 QString::number(far));
        // The like brings the list again; the delete follows once it is in.
        QVERIFY(waitFor([&] {
            return int(fake->requestsTo("/app/dynamic/myList").size()) > lists && !Registry::find<MineController>()->loading() &&
                   card(far);
        }));
        h->click(ModuleHarness::findIn(card(far), "deleteLink"));
        QVERIFY(waitFor([&] { return fake->requestsTo("/app/dynamic/deleteDynamic").size() == 1; }));
        QCOMPARE(QUrlQuery(fake->requestsTo("/app/dynamic/deleteDynamic").first().query).queryItemValue("id"),
                 QString::number(far));
        // The list keeps the other post (a row item set aside by the view may still say it is visible).
        const auto listed = [&](qint64 id) {
            const QList<DynamicItem> items = Registry::find<MineController>()->items();
            return std::any_of(items.cbegin(), items.cend(), [&](const DynamicItem &p) { return p.id == id; });
        };
        QVERIFY(waitFor([&] { return !listed(far); }));
        QVERIFY(listed(near));
    }

    // The posts panel's failed first page: the error with "重试", which loads the list again; then a like
    // and a collect from a card each send their call and bring the first page again.
    void aFailedListRetriesAndACardsLikeReloads()
    {
        shop->failPosts = true;
        openMineTab();
        QVERIFY(waitFor([&] { return visible("mineError") != nullptr; }));
        QCOMPARE(ModuleHarness::findIn(h->find("mineError"), "hintText")->property("text").toString(), QString("加载我的动态失败"));
        QCOMPARE(ModuleHarness::findIn(h->find("mineError"), "hintReason")->property("text").toString(), QString("服务器错误（500）"));
        QQuickItem *retry = ModuleHarness::findIn(h->find("mineError"), "hintAction");
        QVERIFY(retry && retry->isVisible());
        QCOMPARE(retry->property("text").toString(), QString("重试"));
        QVERIFY(visible("mineEmpty") == nullptr);
        QVERIFY(visible("minePosts") == nullptr);
        shop->failPosts = false;
        const int before = int(fake->requestsTo("/app/dynamic/myList").size());
        h->click(retry);
        QVERIFY(waitFor([&] { return visible("minePosts") != nullptr && h->find("feedCard") != nullptr; }));
        QCOMPARE(int(fake->requestsTo("/app/dynamic/myList").size()), before + 1);
        QVERIFY(visible("mineError") == nullptr);

        for (const QString &action : {QString("likeAction"), QString("collectAction")}) {
            const int lists = int(fake->requestsTo("/app/dynamic/myList").size());
            QQuickItem *card = nullptr;
            QVERIFY(waitFor([&] { return (card = h->find("feedCard")) && card->isVisible(); }));
            h->click(ModuleHarness::findIn(card, action));
            const QString path = action == "likeAction" ? "/app/dynamic/likeDynamic" : "/app/dynamic/collectDynamic";
            QVERIFY(waitFor([&] { return fake->requestsTo(path).size() == 1; }));
            QVERIFY(waitFor([&] { return int(fake->requestsTo("/app/dynamic/myList").size()) == lists + 1; }));
            QCOMPARE(QUrlQuery(fake->requestsTo("/app/dynamic/myList").last().query).queryItemValue("pageNum"), QString("1"));
            // The reloaded list shows the backend's flag on the post of the card.
            const qint64 id = QUrlQuery(fake->requestsTo(path).first().query).queryItemValue("dynamicId").toLongLong();
            QVERIFY(waitFor([&] {
                for (const DynamicItem &item : Registry::find<MineController>()->items())
                    if (item.id == id)
                        return action == "likeAction" ? item.isLike : item.isCollect;
                return false;
            }));
        }
    }

    void anImpossibleBirthdayKeepsTheEditorOpen_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("closes");
        QTest::newRow("30 February") << "2-30" << false;
        QTest::newRow("6 August") << "8.6" << true;
    }
    void anImpossibleBirthdayKeepsTheEditorOpen()
    {
        QFETCH(QString, input);
        QFETCH(bool, closes);
        openMineTab();
        h->click(h->find("rowBirthday"));
        QVERIFY(waitFor([&] { return visible("birthdayField") != nullptr; }));
        QCOMPARE(textOf("birthdayField"), QString("08-06"));
        h->find("birthdayField")->setProperty("text", QString());
        h->find("birthdayField")->forceActiveFocus();
        for (const QChar c : input)
            QTest::keyClick(h->window.get(), c.toLatin1());
        QCOMPARE(Registry::find<MineController>()->birthdayInput(), input);
        h->click(h->find("editorSave"));
        if (closes) {
            QVERIFY(waitFor([&] { return visible("birthdayField") == nullptr; }));
            QVERIFY(waitFor([&] { return h->find("rowBirthday") && ModuleHarness::findIn(h->find("rowBirthday"), "infoValue")->property("text") == "08-06"; }));
            QCOMPARE(fake->requestsTo("/app/user/updateBirthday").size(), 1);
        } else {
            QVERIFY(waitFor([&] { return ToastHost::instance().message() == "请输入有效月-日（如 08-06）"; }));
            QTest::qWait(100);
            QVERIFY(visible("birthdayField") != nullptr);
            QCOMPARE(fake->requestsTo("/app/user/updateBirthday").size(), 0);
        }
    }

    // The mall lies over the mine tab: a click on its empty parts reaches nothing of the tab under it (the
    // rows of the mine menu).
    void theMallTakesTheClicksOverTheMineTab()
    {
        openMall();
        QObject *logout = h->root()->findChild<QObject *>("logoutConfirm");
        QVERIFY(logout);
        for (const char *name : {"menuLogout", "menuMall", "menuVersion"}) {
            QQuickItem *row = h->find(name);
            QVERIFY2(row, name);
            const QPointF at = row->mapToScene(QPointF(12, row->height() / 2));
            h->waitForLayout();
            QTest::mouseClick(h->window.get(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
            QTest::qWait(200);
            QVERIFY2(!logout->property("visible").toBool(), name);
            QVERIFY(visible("mallPage") != nullptr);
        }
        QCOMPARE(fake->requestsTo("/app/user/logout").size(), 0);
    }

    // The profile editors as the keyboard drives them: the nickname and signature fields stop at 8 and 32
    // characters (an emoji is one), Enter saves a one-line editor once, also when pressed again while the
    // save runs, and Tab in the signature moves on instead of writing a tab.
    void theEditorsKeys_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("path"); // where Enter saves; empty: Enter is no save key
        QTest::newRow("nickname") << "editNickname" << "nicknameField" << "abcdefghij" << "abcdefgh"
                                  << "/app/user/updateUserName";
        QTest::newRow("nickname of emoji") << "editNickname" << "nicknameField" << QString("😀").repeated(9)
                                           << QString("😀").repeated(8) << "/app/user/updateUserName";
        QTest::newRow("birthday") << "rowBirthday" << "birthdayField" << "8.6" << "8.6" << "/app/user/updateBirthday";
        QTest::newRow("signature") << "rowSlogan" << "sloganField" << QString("签").repeated(33)
                                   << QString("签").repeated(32) << "";
    }
    void theEditorsKeys()
    {
        QFETCH(QString, opener);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, path);
        openMineTab();
        if (!path.isEmpty()) // a save that takes a while, as over a slow network
            fake->route("POST", path, [](const RecordedRequest &) {
                FakeReply reply = FakeReply::ok();
                reply.delayMs = 600;
                return reply;
            });
        h->click(h->find(opener));
        QVERIFY(waitFor([&] { return visible(field) != nullptr && h->find(field)->hasActiveFocus(); }));
        QQuickItem *input = h->find(field);
        input->setProperty("text", QString());
        // Typed one character at a time, as an input method delivers them.
        const QList<uint> characters = typed.toUcs4();
        for (const uint c : characters) {
            const QString ch = QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1);
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, ch);
            QCoreApplication::sendEvent(h->window.get(), &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, ch);
            QCoreApplication::sendEvent(h->window.get(), &release);
        }
        QCOMPARE(input->property("text").toString(), shown);
        if (path.isEmpty()) {
            QTest::keyClick(h->window.get(), Qt::Key_Tab);
            QCOMPARE(input->property("text").toString(), shown);
            QVERIFY(waitFor([&] { return !input->hasActiveFocus(); }));
            return;
        }
        QTest::keyClick(h->window.get(), Qt::Key_Return);
        QVERIFY(waitFor([&] { return Registry::find<MineController>()->saving(); }));
        QTest::keyClick(h->window.get(), Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(h->window.get(), Qt::Key_Return);
        QVERIFY(waitFor([&] { return visible(field) == nullptr; }));
        QTest::qWait(800);
        QCOMPARE(fake->requestsTo(path).size(), 1);
    }

    void theMallOpensOverTheShellAndClosesItsController()
    {
        openMall();
        QVERIFY(h->find("category_运动户外装备...") != nullptr);
        QVERIFY(h->find("category_未知分类") != nullptr);
        QCOMPARE(ModuleHarness::findIn(h->find("productCard"), "productPrice")->property("text").toString(), QString("1500 积分"));
        QVERIFY(ModuleHarness::findIn(h->find("productCard"), "imageFallback")->isVisible());
        // The card's top corners are round over its picture box: the page's colour there, the box's beside.
        {
            QQuickItem *card = h->find("productCard");
            const auto distance = [](const QColor &x, const QColor &y) {
                return qAbs(x.red() - y.red()) + qAbs(x.green() - y.green()) + qAbs(x.blue() - y.blue());
            };
            const QColor page("#0B1622"), box("#0F1B2A");
            QImage frame;
            const QPoint top = card->mapToScene(QPointF(card->width() / 2, 1)).toPoint();
            QVERIFY(waitFor([&] { frame = h->window->grabWindow(); return distance(frame.pixelColor(top), box) < 3; }));
            for (const QPointF &p : {QPointF(0, 0), QPointF(card->width() - 1, 0)}) {
                const QColor shown = frame.pixelColor(card->mapToScene(p).toPoint());
                QVERIFY2(distance(shown, page) < distance(shown, box), qPrintable(shown.name()));
            }
        }
        // "重置" drops the name filter; the field keeps its text for the next Enter.
        QPointer<MallController> mall = Registry::find<MallController>();
        h->find("mallSearchField")->setProperty("text", QString("商品 2"));
        h->find("mallSearchField")->forceActiveFocus();
        h->key(Qt::Key_Return);
        QVERIFY(waitFor([&] { return !mall->loading() && mall->productModel()->count() == 1; }));
        h->click(h->find("mallReset"));
        QVERIFY(waitFor([&] { return !mall->loading() && mall->productModel()->count() == 3; }));
        QCOMPARE(h->find("mallSearchField")->property("text").toString(), QString("商品 2"));
        QCOMPARE(fake->requestsTo("/app/product/productList").last().query.contains("name=&"), true);
        h->click(h->find("mallBack"));
        QVERIFY(waitFor([&] { return visible("mallPage") == nullptr; }));
        QVERIFY(waitFor([&] { return mall.isNull(); }));
        QVERIFY(visible("minePage") != nullptr);
    }

    // The mall over the shell holds the keyboard: the shell's keys do nothing under it (also after a click
    // on the mall's background, which reaches nothing under it either), Esc leaves it, and then the shell's
    // keys work again.
    void theMallHoldsTheKeysWhileItShows()
    {
        openMall();
        // Through the window system's way in, as a keyboard's keys come: shortcuts first, then the focus.
        const auto key = [&](int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            QTest::keyClick(h->window.get(), Qt::Key(k), modifiers);
        };
        QPointer<MallController> mall = Registry::find<MallController>();
        QQuickItem *page = visible("mallPage");
        QVERIFY(waitFor([&] { return page->hasActiveFocus(); }));
        // Its empty background, over the profile card's logout row under it.
        QQuickItem *logout = h->find("menuLogout");
        const QPoint over = logout ? logout->mapToScene(QPointF(logout->width() / 2, logout->height() / 2)).toPoint()
                                   : QPoint(150, h->window->height() - 60);
        QTest::mouseClick(h->window.get(), Qt::LeftButton, Qt::NoModifier, over);
        QTest::qWait(100);
        QObject *logoutConfirm = h->root()->findChild<QObject *>("logoutConfirm");
        QVERIFY(!logoutConfirm || !logoutConfirm->property("visible").toBool());
        key(Qt::Key_1, Qt::ControlModifier);
        key(Qt::Key_F, Qt::ControlModifier);
        QTest::qWait(100);
        QCOMPARE(ShellTabs::to().index(), 3);
        QVERIFY(visible("mallPage") != nullptr);
        QObject *search = h->root()->findChild<QObject *>("searchDialog");
        QVERIFY(!search->property("visible").toBool());
        // From its search field too.
        h->find("mallSearchField")->forceActiveFocus();
        key(Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(ShellTabs::to().index(), 3);
        // With nothing holding the focus (as after a dialog closed) too.
        for (int i = 0; i < 10 && h->window->activeFocusItem() && h->window->activeFocusItem() != h->window->contentItem(); ++i)
            h->window->activeFocusItem()->setFocus(false);
        QVERIFY(!page->hasActiveFocus());
        key(Qt::Key_1, Qt::ControlModifier);
        key(Qt::Key_F, Qt::ControlModifier);
        QTest::qWait(100);
        QCOMPARE(ShellTabs::to().index(), 3);
        QVERIFY(!search->property("visible").toBool());
        page->forceActiveFocus();
        key(Qt::Key_Escape);
        QVERIFY(waitFor([&] { return visible("mallPage") == nullptr; }));
        QVERIFY(waitFor([&] { return mall.isNull(); }));
        key(Qt::Key_2, Qt::ControlModifier);
        QVERIFY(waitFor([&] { return ShellTabs::to().index() == 1; }));
    }

    // A failed load as the mall draws it: the grid's and the sheet's texts, an empty sidebar apart from
    // "全部", and the sheet's missing-address line.
    void failuresAsTheMallShowsThem_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown"); // the item that says what happened
        QTest::addColumn<QString>("text");
        QTest::newRow("products") << "/app/product/productList" << "gridEmpty" << "商品加载失败：服务器错误（500）";
        QTest::newRow("variants") << "/app/product/detail" << "sheetError" << "规格加载失败：服务器错误（500）";
        QTest::newRow("categories") << "/app/product/category" << "category_全部" << "";
        QTest::newRow("addresses") << "/app/address/list" << "noAddress" << "还没有收货地址 —— 请先在手机端「我的 → 收货地址」添加";
    }
    void failuresAsTheMallShowsThem()
    {
        QFETCH(QString, path);
        QFETCH(QString, shown);
        QFETCH(QString, text);
        fake->route("GET", path, FakeReply::json(FakeJson{{"code", 500}, {"msg", "Internal Server Error"}}, 500));
        openMineTab();
        h->click(h->find("menuMall"));
        QVERIFY(waitFor([&] { return visible("mallPage") != nullptr; }));
        MallController *mall = nullptr;
        QVERIFY(waitFor([&] {
            mall = Registry::find<MallController>();
            return mall && !mall->loading() && !mall->categoriesLoading() && !mall->addressesLoading();
        }));
        if (path.endsWith("productList")) {
            QVERIFY(waitFor([&] { return visible("gridEmpty") != nullptr; }));
            QVERIFY(visible("productGrid") == nullptr);
        } else {
            QVERIFY(waitFor([&] { return visible("productCard") != nullptr; }));
            QVERIFY(visible("gridEmpty") == nullptr);
        }
        if (path.endsWith("detail") || path.endsWith("address/list")) {
            h->click(h->find("productCard"));
            QVERIFY(waitFor([&] { return visible("detailSheet") != nullptr && !mall->specsLoading(); }));
        }
        QVERIFY(waitFor([&] { return visible(shown) != nullptr; }));
        if (!text.isEmpty())
            QCOMPARE(textOf(shown), text);
        if (path.endsWith("detail"))
            QVERIFY(visible("specChips") == nullptr);
        if (path.endsWith("address/list"))
            QVERIFY(visible("addressBox") == nullptr);
        if (path.endsWith("category")) {
            // The sidebar holds "全部" alone, and nothing says the categories failed.
            QVERIFY(h->find("category_运动户外装备...") == nullptr);
            QVERIFY(h->find("category_未知分类") == nullptr);
            QCOMPARE(mall->error(), QString());
        }
    }

    void theSheetCreatesAnOrderAndEscapeClosesThePayment()
    {
        openMall();
        h->click(h->find("productCard"));
        QVERIFY(waitFor([&] { return visible("detailSheet") != nullptr; }));
        QVERIFY(waitFor([&] { return visible("specChips") != nullptr; }));
        QCOMPARE(textOf("stockText"), QString("库存：5"));
        QCOMPARE(h->find("addressBox")->property("displayText").toString(),
                 QString("李四 13900002222 · 广东省深圳市南山区科技园1 栋 101"));
        h->click(h->find("createOrderButton"));
        QVERIFY(waitFor([&] { return visible("orderPayDialog") != nullptr; }));
        QVERIFY(waitFor([&] { return visible("detailSheet") == nullptr; }));
        QCOMPARE(textOf("payOrderId"), QString("订单号：88"));
        QCOMPARE(textOf("payTitle"), QString("等待支付"));
        QVERIFY(visible("payQrCode") != nullptr);
        QCOMPARE(h->find("payQrCode")->property("text").toString(), QString("qvl://order/pay?orderId=88"));
        QVERIFY(textOf("payCountdown").startsWith("剩余支付时间 "));
        MallController *mall = Registry::find<MallController>();
        QVERIFY(mall->polling());
        // A click outside does not close it; Escape does, and stops tracking the order.
        QTest::mouseClick(h->window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTest::qWait(50);
        QVERIFY(visible("orderPayDialog") != nullptr);
        h->key(Qt::Key_Escape);
        QVERIFY(waitFor([&] { return visible("orderPayDialog") == nullptr; }));
        QVERIFY(!mall->payOrderId());
        QVERIFY(!mall->polling());
        QVERIFY(visible("mallPage") != nullptr);
    }

    // Ids are 64-bit end to end: a category, a product and the second of its variants with ids above 2^31
    // and above 2^53 are chosen by a click, and the order goes out and shows with them whole. (A QML int
    // cuts 3000000003 to a negative number; a JS number reads 2^53 + 3 as 2^53 + 4.)
    void idsAbove32And53BitsAreChosenAndSentWhole_data()
    {
        QTest::addColumn<qint64>("base");
        QTest::newRow("small") << qint64(300);
        QTest::newRow("above 2^31") << qint64(3000000000);
        QTest::newRow("above 2^53") << qint64(9007199254740992);
    }
    void idsAbove32And53BitsAreChosenAndSentWhole()
    {
        QFETCH(qint64, base);
        const qint64 category = base + 7, product = base + 5, first = base + 1, second = base + 3, order = base + 9;
        shop->categories.push_back(FakeJson{{"id", category}, {"categoryName", "大件"}});
        shop->products.push_back(FakeJson{{"id", product}, {"productName", "帐篷"}, {"price", 0}, {"pointsPrice", 800.0},
                                          {"stockQuantity", 9}, {"categoryId", category}, {"mainImage", ""}});
        shop->skus.insert(product, FakeJson::array({FakeJson{{"id", first}, {"specText", "款式：甲"}, {"stock", 5}},
                                                    FakeJson{{"id", second}, {"specText", "款式：乙"}, {"stock", 4}}}));
        shop->nextOrderId = order;
        openMall();
        h->click(h->find("category_大件"));
        QVERIFY(waitFor([&] {
            auto *m = Registry::find<MallController>();
            return !m->loading() && m->productModel()->count() == 1 && m->categoryId() == category;
        }));
        QCOMPARE(QUrlQuery(fake->requestsTo("/app/product/productList").last().query).queryItemValue("categoryId"),
                 QString::number(category));
        QVERIFY(waitFor([&] { return h->find("category_大件")->property("selected").toBool(); }));
        h->click(h->find("productCard"));
        QVERIFY(waitFor([&] { return visible("specChips") != nullptr && allNamed(h->scene(), "specChip").size() == 2; }));
        QCOMPARE(QUrlQuery(fake->requestsTo("/app/product/detail").last().query).queryItemValue("id"), QString::number(product));
        QCOMPARE(textOf("stockText"), QString("库存：5"));
        QQuickItem *chosen = nullptr;
        for (QQuickItem *chip : allNamed(h->scene(), "specChip"))
            if (chip->property("text").toString() == "款式：乙")
                chosen = chip;
        QVERIFY(chosen);
        h->click(chosen);
        QVERIFY(waitFor([&] { return textOf("stockText") == "库存：4"; }));
        QVERIFY(chosen->property("checked").toBool());
        QCOMPARE(Registry::find<MallController>()->selectedSpec()->id, std::optional<qint64>(second));
        h->click(h->find("createOrderButton"));
        QVERIFY(waitFor([&] { return visible("orderPayDialog") != nullptr; }));
        const FakeJson body = fake->requestsTo("/app/points/createOrder").last().json();
        QCOMPARE(body.value("specId", qint64(0)), second);
        QCOMPARE(body.value("productId", qint64(0)), product);
        QCOMPARE(textOf("payOrderId"), "订单号：" + QString::number(order));
        QCOMPARE(h->find("payQrCode")->property("text").toString(), "qvl://order/pay?orderId=" + QString::number(order));
    }

    void thePaidDialogOffersDone()
    {
        shop->paidAtRead = 1;
        openMall();
        h->click(h->find("productCard"));
        QVERIFY(waitFor([&] { return visible("specChips") != nullptr; }));
        h->click(h->find("createOrderButton"));
        QVERIFY(waitFor([&] { return visible("orderPayDialog") != nullptr; }));
        QCOMPARE(textOf("payTitle"), QString("支付成功"));
        QCOMPARE(textOf("payStatus"), QString("支付成功"));
        QVERIFY(visible("payQr") == nullptr);
        QCOMPARE(textOf("payCloseButton"), QString("完成"));
        h->click(h->find("payCloseButton"));
        QVERIFY(waitFor([&] { return visible("orderPayDialog") == nullptr; }));
    }

    // The wheel, or a drag of the scroll bar, to the end of the own posts loads their next page.
    void ownPostsPageByWheelAndScrollBar_data()
    {
        QTest::addColumn<bool>("byBar");
        QTest::newRow("wheel") << false;
        QTest::newRow("scroll bar") << true;
    }
    void ownPostsPageByWheelAndScrollBar()
    {
        QFETCH(bool, byBar);
        shop->addPosts(1, 23, 300, true);
        openMineTab();
        QQuickItem *list = h->find("minePosts");
        QVERIFY(waitFor([&] { return list->isVisible() && list->property("count").toInt() == 10; }));
        QTest::qWait(100);
        const auto secondPages = [&] {
            int n = 0;
            for (const RecordedRequest &r : fake->requestsTo("/app/dynamic/myList"))
                n += QUrlQuery(r.query).queryItemValue("pageNum") == "2";
            return n;
        };
        QCOMPARE(secondPages(), 0);
        QVERIFY(scrollUntil(h->window.get(), list, byBar, [&] { return secondPages() > 0; }));
        QVERIFY(waitFor([&] { return list->property("count").toInt() >= 20; }));
        QCOMPARE(secondPages(), 1);
    }

    // A refused first page of products is no empty category: the failure and "重试", which asks again.
    void aRefusedProductPageOffersRetry()
    {
        fake->route("GET", "/app/product/productList", FakeReply::json(FakeJson{{"code", 500}, {"msg", "服务繁忙"}}));
        openMineTab();
        h->click(h->find("menuMall"));
        QVERIFY(waitFor([&] { return visible("mallPage") != nullptr; }));
        // The grid's empty state holds the retry.
        const auto retry = [&]() -> QQuickItem * {
            QQuickItem *empty = visible("gridEmpty");
            QQuickItem *button = empty ? ModuleHarness::findIn(empty, "hintAction") : nullptr;
            return button && button->isVisible() ? button : nullptr;
        };
        QVERIFY(waitFor([&] { return retry() != nullptr; }));
        QCOMPARE(textOf("gridEmpty"), QString("商品加载失败：服务繁忙"));
        const int asked = fake->requestsTo("/app/product/productList").size();
        h->click(retry());
        QVERIFY(waitFor([&] { return fake->requestsTo("/app/product/productList").size() == asked + 1; }));
        QVERIFY(waitFor([&] { return retry() != nullptr; }));
    }

    // The own nickname and signature made of markup show as the characters they are, and an avatar at a
    // local address loads nothing: the file the markup names is never opened.
    void theOwnProfileIsShownAsText()
    {
        HostileText hostile(env->home());
        shop->profile["nickname"] = hostile.imageMarkup.toStdString();
        shop->profile["slogan"] = hostile.boldMarkup.toStdString();
        shop->profile["avatar"] = hostile.fileUrl.toStdString();
        ShellTabs::to().go(3);
        QVERIFY(waitFor([&] { return visible("minePage") != nullptr; }));
        QVERIFY(waitFor([&] { return textOf("mineName") == hostile.imageMarkup; }));
        QQuickItem *slogan = ModuleHarness::findIn(h->find("rowSlogan"), "infoValue");
        QVERIFY(waitFor([&] { return slogan->property("text").toString() == hostile.boldMarkup; }));
        QTest::qWait(200); // images that would load have started to
        QCOMPARE(hostile.markupShown(h->scene()), QStringList());
        QCOMPARE(HostileText::localImages(h->scene()), QStringList());
        QVERIFY(!hostile.secretOpened());
        h->window->grabWindow().save(QCoreApplication::applicationDirPath() + "/../mine_markup_name.png");
    }
};

QVL_TEST_MAIN(MallScreensTest)
#include "mall_screens_test.moc"
