// Protects the search dialog and the notices tab as the user meets them: the real module in an offscreen
// window against the backend fake on 127.0.0.1, driven by keys and clicks. The dialog's result area in
// each state, hits opening the profile card, the query kept across closing; the notices column with its
// badges, the read-all button, the list's states, paging and read marks, and the rail badge following it.
#include "app/shell_tabs.h"
#include "backend_fake.h"
#include "core/session_bootstrap.h"
#include "features/notice/notice_controller.h"
#include "features/profile/profile_cards.h"
#include "module_harness.h"
#include "scroll_input.h"
#include "shared/services/badge_service.h"
#include "shared/services/registry.h"
#include "social_backend.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using namespace qvl;
using namespace qvl::test;

class NoticeScreensTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<BackendFake> fake;
    std::unique_ptr<SocialBackend> social;
    std::unique_ptr<ModuleHarness> h;

    bool shown(const QString &name) const
    {
        QQuickItem *item = h->find(name);
        return item && item->isVisible();
    }
    QString textOf(const QString &name) const
    {
        QQuickItem *item = h->find(name);
        return item ? item->property("text").toString() : QString("<none>");
    }
    QObject *dialog() const { return h->root()->findChild<QObject *>("searchDialog"); }
    // The profile card the shell opened over everything: closed again, so that clicks reach what lies below.
    bool closeProfileCard()
    {
        QObject *card = h->root()->findChild<QObject *>("profileDialog");
        if (!card || !waitFor([&] { return card->property("opened").toBool(); }))
            return false;
        QMetaObject::invokeMethod(card, "close");
        return waitFor([&] { return !card->property("visible").toBool(); });
    }
    // Open, laid out and drawn, the field holding the focus.
    bool dialogReady()
    {
        return waitFor([&] {
            QQuickItem *field = h->find("searchField");
            return dialogOpen() && field && field->hasActiveFocus() && field->width() > 0;
        }) && (QTest::qWait(50), true);
    }
    bool dialogOpen() const { return dialog() && dialog()->property("opened").toBool(); }
    void typeQuery(const QString &text)
    {
        QQuickItem *field = h->find("searchField");
        QVERIFY(field);
        QVERIFY(waitFor([&] { return field->hasActiveFocus(); }));
        for (const QChar ch : text) { // typed one character at a time, as an input method delivers it
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(h->window.get(), &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(h->window.get(), &release);
        }
        QTest::keyClick(h->window.get(), Qt::Key_Return);
    }
    QString railBadge() const
    {
        QQuickItem *nav = h->find("nav_通知");
        QQuickItem *badge = nav ? ModuleHarness::findIn(nav, "badge") : nullptr;
        return badge && badge->isVisible() ? ModuleHarness::findIn(nav, "badgeText")->property("text").toString() : QString();
    }
    QString tabBadge(const QString &label) const
    {
        QQuickItem *entry = h->find("noticeTab_" + label);
        QQuickItem *badge = entry ? ModuleHarness::findIn(entry, "badge") : nullptr;
        return badge && badge->isVisible() ? ModuleHarness::findIn(entry, "badgeText")->property("text").toString() : QString();
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        fake = std::make_unique<BackendFake>();
        QVERIFY(fake->start());
        social = std::make_unique<SocialBackend>(*fake);
        fake->route("GET", "/app/user/getInfo", FakeReply::ok({{"userId", 7}, {"userName", "我"}, {"avatar", ""}}));
        social->addNotice(2, "FOLLOW", false, "10016", 10016, "新的关注", "何佳 关注了你");
        social->addNotice(2, "FANS", true, "10010", 10010, "", "郑雪 成为了你的粉丝 https://example.com/u/10010");
        social->addNotices(7, "LIKE", 23);
        social->addNotice(6, "ORDER", false, "", 0, "订单已发货", "");
        QVERIFY(env->writeSessionToken());
        h = std::make_unique<ModuleHarness>(*env);
        h->baseUrl = fake->baseUrl();
        h->wsUrl = fake->wsUrl();
        QVERIFY(h->start());
        QVERIFY(h->showAndWaitForFrame());
        QVERIFY(waitFor([&] { return h->find("appShell") != nullptr; }));
    }
    void cleanup()
    {
        h.reset();
        social.reset();
        fake.reset();
        env.reset();
    }

    void theSearchDialogShowsEachState()
    {
        QImage face(64, 64, QImage::Format_RGB32);
        face.fill(QColor("#E0E0E0"));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        face.save(&buffer, "PNG");
        fake->route("GET", "/img/face.png", FakeReply::raw(png, "image/png"));
        const std::string face_ = (fake->baseUrl() + "/img/face.png").toStdString();
        social->setHits("ALL", "林", FakeJson::array({{{"name", "林小雨"}, {"refId", 10002}, {"searchType", "USER"}},
                                                       {{"name", "林间小路"}, {"refId", 3}, {"searchType", "TOPIC"}},
                                                       {{"name", "已注销的林"}, {"refId", 10030}, {"userStatus", 1}, {"searchType", "USER"},
                                                        {"avatar", face_}}}));
        h->key(Qt::Key_F, Qt::ControlModifier);
        QVERIFY(dialogReady());
        QVERIFY(shown("idleHint"));
        QVERIFY(!shown("resultList") && !shown("errorHint") && !shown("emptyHint"));

        typeQuery("林");
        QVERIFY(waitFor([&] { return shown("resultList"); }));
        QVERIFY(!shown("idleHint") && !shown("searchSpinner"));
        QVERIFY(waitFor([&] { return shown("hit_林小雨") && shown("hit_林间小路"); }));
        QCOMPARE(h->find("hit_已注销的林")->opacity(), 0.5);
        QCOMPARE(h->find("hit_林小雨")->opacity(), 1.0);
        // The dimmed hit's avatar stays round: its corners show the row's colour, as just beside it.
        QQuickItem *avatar = ModuleHarness::findIn(h->find("hit_已注销的林"), "hitAvatar");
        QVERIFY(waitFor([&] { return avatar->property("showsImage").toBool(); }));
        const QPointF corner = avatar->mapToScene(QPointF(1, 1));
        const QPointF beside = avatar->mapToScene(QPointF(-3, 1));
        const QPointF middle = avatar->mapToScene(QPointF(avatar->width() / 2, avatar->height() / 2));
        QImage frame;
        QVERIFY(waitFor([&] {
            frame = h->window->grabWindow();
            return frame.pixelColor(middle.toPoint()).lightness() > 100; // the light picture, dimmed
        }));
        const QColor atCorner = frame.pixelColor(corner.toPoint());
        const QColor atBeside = frame.pixelColor(beside.toPoint());
        QVERIFY2(qAbs(atCorner.lightness() - atBeside.lightness()) < 12, qPrintable(atCorner.name() + " " + atBeside.name()));
        h->window->grabWindow().save(QCoreApplication::applicationDirPath() + "/../search_dialog.png");

        // A user hit opens the card above the dialog, which stays.
        QSignalSpy cards(&ProfileCards::instance(), &ProfileCards::openRequested);
        h->click(h->find("hit_林小雨"));
        QCOMPARE(cards.size(), 1);
        QCOMPARE(cards[0][0].toLongLong(), qint64(10002));
        QVERIFY(closeProfileCard());
        QVERIFY(dialogOpen());

        // Nothing found: the query as typed without its blanks.
        h->click(h->find("clearButton"));
        QVERIFY(waitFor([&] { return shown("idleHint"); }));
        QCOMPARE(textOf("searchField"), QString());
        h->find("searchField")->forceActiveFocus();
        typeQuery("  无此人 ");
        QVERIFY(waitFor([&] { return shown("emptyHint"); }));
        QCOMPARE(textOf("emptyHint"), QString("没有找到「无此人」相关的结果"));

        // An error hides everything else until a new search.
        social->searchCode = 500;
        social->searchMsg = "";
        h->click(h->find("searchGo"));
        QVERIFY(waitFor([&] { return shown("errorHint"); }));
        QCOMPARE(ModuleHarness::findIn(h->find("errorHint"), "hintText")->property("text").toString(), QString("搜索失败"));
        QCOMPARE(ModuleHarness::findIn(h->find("errorHint"), "hintReason")->property("text").toString(), QString("服务器错误（500）"));
        QVERIFY(!shown("resultList") && !shown("searchSpinner") && !shown("emptyHint"));

        // Closing keeps the query: the dialog opens again with it.
        h->click(h->find("closeButton"));
        QVERIFY(waitFor([&] { return !dialogOpen(); }));
        h->click(h->find("searchButton"));
        QVERIFY(dialogReady());
        QCOMPARE(textOf("searchField"), QString("  无此人 "));
        QVERIFY(shown("errorHint"));
    }

    void scopeChipsSearchAgainAfterASearch()
    {
        social->setHits("ALL", "山", FakeJson::array({{{"name", "爬山"}, {"refId", 3}, {"searchType", "TOPIC"}}}));
        social->setHits("TOPIC", "山", FakeJson::array({{{"name", "登山"}, {"refId", 4}, {"searchType", "TOPIC"}}}));
        h->click(h->find("searchButton"));
        QVERIFY(dialogReady());
        h->click(h->find("scope_话题")); // before a search: nothing asked
        QTest::qWait(100);
        QCOMPARE(fake->requestsTo("/app/dynamic/search").size(), 0);
        QCOMPARE(h->find("scope_话题")->property("checked").toBool(), true);
        h->click(h->find("scope_全部"));
        typeQuery("山");
        QVERIFY(waitFor([&] { return shown("hit_爬山"); }));
        h->click(h->find("scope_话题"));
        QVERIFY(waitFor([&] { return shown("hit_登山"); }));
        QCOMPARE(fake->requestsTo("/app/dynamic/search").size(), 2);
        QCOMPARE(h->find("scope_全部")->property("checked").toBool(), false);
    }

    void theNoticesTab()
    {
        // The badge counts from start-up, before the tab is opened.
        QVERIFY(waitFor([&] { return railBadge() == "25"; }));
        // The first authentication finds the user id stored by the session check: a new session user, whose
        // reload of the list is let finish before the tab is used.
        QVERIFY(waitFor([] { return SessionEvents::instance().generation() == 1; }));
        QVERIFY(waitFor([] { return !Registry::to<NoticeController>().loading(); }));
        QTest::qWait(100);
        ShellTabs::to().go(4);
        QVERIFY(waitFor([&] { return shown("noticePage"); }));
        QVERIFY(waitFor([&] { return shown("notice_1") && shown("notice_2"); }));
        QCOMPARE(textOf("noticeHeader"), QString("关注"));
        QVERIFY(waitFor([&] { return h->find("noticeTab_订单") != nullptr; })); // laid out with the next frame
        QCOMPARE(tabBadge("关注"), QString("1"));
        QCOMPARE(tabBadge("评论"), QString());
        QCOMPARE(tabBadge("点赞"), QString("23"));
        QCOMPARE(tabBadge("订单"), QString("1"));
        QVERIFY(ModuleHarness::findIn(h->find("notice_1"), "unreadDot")->isVisible());
        QVERIFY(!ModuleHarness::findIn(h->find("notice_2"), "unreadDot")->isVisible());
        QVERIFY(!shown("loadMoreButton"));
        h->window->grabWindow().save(QCoreApplication::applicationDirPath() + "/../notices_tab.png");

        // A click marks the notice read and opens its target.
        QSignalSpy cards(&ProfileCards::instance(), &ProfileCards::openRequested);
        h->click(h->find("notice_1"));
        QVERIFY(waitFor([&] { return !ModuleHarness::findIn(h->find("notice_1"), "unreadDot")->isVisible(); }));
        QCOMPARE(cards.size(), 1);
        QCOMPARE(cards[0][0].toLongLong(), qint64(10016));
        QVERIFY(closeProfileCard());
        QVERIFY(waitFor([&] { return tabBadge("关注").isEmpty() && railBadge() == "24"; }));
        QCOMPARE(h->find("readAllButton")->property("enabled").toBool(), false);

        // An empty category.
        h->click(h->find("noticeTab_评论"));
        QVERIFY(waitFor([&] { return shown("noticeEmpty"); }));
        QCOMPARE(textOf("noticeHeader"), QString("评论"));

        // Likes: a first page of 20 with more behind, then read all.
        h->click(h->find("noticeTab_点赞"));
        QVERIFY(waitFor([&] { return shown("noticeList") && h->find("noticeList")->property("count").toInt() == 20; }));
        QCOMPARE(h->find("noticeTab_点赞")->property("selected").toBool(), true);
        QCOMPARE(h->find("readAllButton")->property("enabled").toBool(), true);
        QCOMPARE(textOf("readAllButton"), QString("全部标为已读"));
        QQuickItem *list = h->find("noticeList");
        // Scrolled to the end (again while the rows are still being laid out): the next page.
        QVERIFY(waitFor([&] {
            QMetaObject::invokeMethod(list, "positionViewAtEnd");
            return list->property("count").toInt() == 23;
        }));
        QTest::qWait(200);
        int secondPages = 0;
        for (const RecordedRequest &r : fake->requestsTo("/app/announcement/noticeList"))
            secondPages += r.query.contains("pageNum=2&pageSize=20&type=7") ? 1 : 0;
        QCOMPARE(secondPages, 1); // the controller's guards stop repeats
        QVERIFY(waitFor([&] { return !shown("loadMoreButton"); }));
        h->click(h->find("readAllButton"));
        QVERIFY(waitFor([&] { return tabBadge("点赞").isEmpty() && railBadge() == "1"; }));
        QCOMPARE(social->unread(7), 0);

        // Orders are read one by one.
        h->click(h->find("noticeTab_订单"));
        QVERIFY(waitFor([&] { return textOf("readAllButton") == "订单通知请逐条查看"; }));
        QCOMPARE(h->find("readAllButton")->property("enabled").toBool(), false);

        // A push for another category only moves its badge.
        social->pushUnread("COMMENT", 3);
        QVERIFY(waitFor([&] { return tabBadge("评论") == "3" && railBadge() == "4"; }));
    }

    // A click anywhere on a notice row that is no link (its title, its content text, the row beside them)
    // marks it read and opens it; dragging over the content selects text and opens nothing.
    void aClickAnywhereOnTheRowOpensTheNotice_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("opens");
        QTest::newRow("the title") << "title" << true;
        QTest::newRow("the content") << "content" << true;
        QTest::newRow("beside the text") << "row" << true;
        QTest::newRow("a drag over the content") << "drag" << false;
    }
    void aClickAnywhereOnTheRowOpensTheNotice()
    {
        QFETCH(QString, where);
        QFETCH(bool, opens);
        QVERIFY(waitFor([] { return SessionEvents::instance().generation() == 1; }));
        QVERIFY(waitFor([] { return !Registry::to<NoticeController>().loading(); }));
        ShellTabs::to().go(4);
        QVERIFY(waitFor([&] { return shown("notice_1"); }));
        QQuickItem *row = h->find("notice_1");
        QQuickItem *content = ModuleHarness::findIn(row, "linkTextEdit");
        QVERIFY(content);
        QVERIFY(waitFor([&] { return content->width() > 0 && content->height() > 0; }));
        h->waitForLayout();
        QSignalSpy cards(&ProfileCards::instance(), &ProfileCards::openRequested);
        auto scenePoint = [&](QQuickItem *item, qreal x) { return item->mapToScene(QPointF(x, item->height() / 2)).toPoint(); };
        if (where == "title") {
            QQuickItem *title = ModuleHarness::findIn(row, "noticeTitle");
            QTest::mouseClick(h->window.get(), Qt::LeftButton, Qt::NoModifier, scenePoint(title, 10));
        } else if (where == "content") {
            QTest::mouseClick(h->window.get(), Qt::LeftButton, Qt::NoModifier, scenePoint(content, 10));
        } else if (where == "row") {
            QTest::mouseClick(h->window.get(), Qt::LeftButton, Qt::NoModifier, row->mapToScene(QPointF(40, row->height() - 5)).toPoint());
        } else {
            QTest::mousePress(h->window.get(), Qt::LeftButton, Qt::NoModifier, scenePoint(content, 2));
            for (int x = 10; x <= 60; x += 10)
                QTest::mouseMove(h->window.get(), scenePoint(content, x));
            QTest::mouseRelease(h->window.get(), Qt::LeftButton, Qt::NoModifier, scenePoint(content, 60));
        }
        if (opens) {
            QVERIFY(waitFor([&] { return !ModuleHarness::findIn(row, "unreadDot")->isVisible(); }));
            QVERIFY(waitFor([&] { return cards.size() == 1; }));
            QCOMPARE(cards[0][0].toLongLong(), qint64(10016));
            QVERIFY(closeProfileCard());
        } else {
            QVERIFY(waitFor([&] { return content->property("selectedText").toString() != ""; }));
            QTest::qWait(200);
            QCOMPARE(cards.size(), 0);
            QVERIFY(ModuleHarness::findIn(row, "unreadDot")->isVisible());
        }
    }

    // Ids are 64-bit end to end: of two notices whose ids, and whose people's ids, a JS number reads alike
    // (2^53 + 3 as 2^53 + 4), a click marks the clicked one read and opens its own person's card; ids above
    // 2^31 and small ones the same.
    void idsAbove32And53BitsOpenTheirOwnNotice_data()
    {
        QTest::addColumn<qint64>("base");
        QTest::newRow("small") << qint64(500);
        QTest::newRow("above 2^31") << qint64(3000000000);
        QTest::newRow("above 2^53") << qint64(9007199254740992);
    }
    void idsAbove32And53BitsOpenTheirOwnNotice()
    {
        QFETCH(qint64, base);
        const qint64 near = base + 4, far = base + 3; // above 2^53 a double holds far as near
        const QString farText = QString::number(far), nearText = QString::number(near);
        social->nextId = far;
        QCOMPARE(social->addNotice(2, "FOLLOW", false, farText, far, "新的关注", "远方 关注了你"), far);
        QCOMPARE(social->addNotice(2, "FOLLOW", false, nearText, near, "新的关注", "近邻 关注了你"), near);
        QVERIFY(waitFor([] { return SessionEvents::instance().generation() == 1; }));
        QVERIFY(waitFor([] { return !Registry::to<NoticeController>().loading(); }));
        Registry::to<NoticeController>().reload();
        QVERIFY(waitFor([] { return !Registry::to<NoticeController>().loading(); }));
        ShellTabs::to().go(4);
        QVERIFY(waitFor([&] { return shown("notice_" + farText) && shown("notice_" + nearText); }));
        h->waitForLayout();
        QSignalSpy cards(&ProfileCards::instance(), &ProfileCards::openRequested);
        QQuickItem *row = h->find("notice_" + farText);
        QVERIFY(row);
        QTest::mouseClick(h->window.get(), Qt::LeftButton, Qt::NoModifier, row->mapToScene(QPointF(40, row->height() - 5)).toPoint());
        QVERIFY(waitFor([&] { return !fake->requestsTo("/app/announcement/readNotice").isEmpty(); }));
        QCOMPARE(QUrlQuery(fake->requestsTo("/app/announcement/readNotice").last().query).queryItemValue("id"), farText);
        // Read as the list has it (the view may keep a row item of an earlier load aside under the same name).
        const auto read = [&](qint64 id) {
            const UserNotice *notice = Registry::to<NoticeController>().notices()->find(id);
            return notice && notice->isRead == 1;
        };
        QVERIFY(waitFor([&] { return read(far); }));
        QVERIFY(!read(near));
        QVERIFY(waitFor([&] { return cards.size() == 1; }));
        QCOMPARE(cards[0][0].toLongLong(), far);
        QVERIFY(closeProfileCard());
    }

    // The wheel, or a drag of the scroll bar, to the end of a category's list loads its next page.
    void wheelAndScrollBarLoadTheNextPage_data()
    {
        QTest::addColumn<bool>("byBar");
        QTest::newRow("wheel") << false;
        QTest::newRow("scroll bar") << true;
    }
    void wheelAndScrollBarLoadTheNextPage()
    {
        QFETCH(bool, byBar);
        QVERIFY(waitFor([] { return SessionEvents::instance().generation() == 1; }, 8000));
        QVERIFY(waitFor([] { return !Registry::to<NoticeController>().loading(); }));
        ShellTabs::to().go(4);
        QVERIFY(waitFor([&] { return shown("noticePage") && shown("noticeTab_点赞"); }));
        h->click(h->find("noticeTab_点赞"));
        QQuickItem *list = h->find("noticeList");
        QVERIFY(waitFor([&] { return shown("noticeList") && list->property("count").toInt() == 20; }));
        QTest::qWait(100);
        const auto secondPages = [&] {
            int n = 0;
            for (const RecordedRequest &r : fake->requestsTo("/app/announcement/noticeList"))
                n += r.query.contains("pageNum=2&pageSize=20&type=7") ? 1 : 0;
            return n;
        };
        QCOMPARE(secondPages(), 0);
        QVERIFY(scrollUntil(h->window.get(), list, byBar, [&] { return secondPages() > 0; }));
        QVERIFY(waitFor([&] { return list->property("count").toInt() == 23; }));
        QCOMPARE(secondPages(), 1);
    }
};

QVL_TEST_MAIN(NoticeScreensTest)
#include "notice_screens_test.moc"
