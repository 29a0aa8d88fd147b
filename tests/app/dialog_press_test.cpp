// Protects what lies under a dialog: a click on a row of a popup, a dialog or a sheet acts on that row
// alone. Each case opens a tab with rows that react to a click (notices that are marked read, feed cards
// that open), opens a dialog over it and clicks one of its rows at a point where a row of the page lies
// under it; the dialog's row reacts, and the page under it neither asks the backend nor changes.
#include "app/shell_tabs.h"
#include "backend_fake.h"
#include "core/file_picker.h"
#include "core/feed_post_view.h"
#include "features/feed/feed_controller.h"
#include "features/notice/notice_controller.h"
#include "features/profile/profile_cards.h"
#include "feed_backend.h"
#include "module_harness.h"
#include "shared/services/registry.h"
#include "social_backend.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

using namespace qvl;
using namespace qvl::test;

// Each test builds a fresh environment, a fake backend with social and feed data on it, and a
// running shell; init creates them in that order because each later one is given an earlier one,
// and cleanup releases them in reverse.
class DialogPressTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<BackendFake> fake;
    std::unique_ptr<SocialBackend> social;
    std::unique_ptr<FeedBackend> feed;
    std::unique_ptr<ModuleHarness> h;

    // Depth-first walk from the given item that drops any invisible item together with everything
    // under it, and adds matches parent before children, so the list follows the item tree's
    // order.
    static void collect(QQuickItem *item, const std::function<bool(QQuickItem *)> &match, QList<QQuickItem *> &out)
    {
        if (!item || !item->isVisible())
            return;
        if (match(item))
            out << item;
        for (QQuickItem *child : item->childItems())
            collect(child, match, out);
    }
    // Searches everything under the window's content item; the result is empty when nothing
    // visible matches.
    QList<QQuickItem *> visible(const std::function<bool(QQuickItem *)> &match) const
    {
        QList<QQuickItem *> out;
        collect(h->window->contentItem(), match, out);
        return out;
    }
    // Every visible item with exactly this object name, so a name used by several rows yields all
    // of them.
    QList<QQuickItem *> named(const QString &name) const
    {
        return visible([&](QQuickItem *i) { return i->objectName() == name; });
    }
    // The item's own bounds in window coordinates, so rects of items in different parents can be
    // compared.
    static QRectF sceneRect(QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }
    // A point of the row with one of the page's items under it (the item it lies over), or a null point.
    static QPointF overlap(QQuickItem *row, const QList<QQuickItem *> &under, QQuickItem **found = nullptr)
    {
        for (QQuickItem *u : under) {
            const QRectF both = sceneRect(row).intersected(sceneRect(u)).adjusted(4, 4, -4, -4);
            if (both.isValid() && both.width() > 0 && both.height() > 0) {
                if (found)
                    *found = u;
                return both.center();
            }
        }
        return QPointF();
    }
    // Layout is awaited first so the point, computed from earlier geometry, still lands where it
    // was measured; the point is rounded to whole pixels.
    void clickAt(QPointF at)
    {
        h->waitForLayout();
        QTest::mouseClick(h->window.get(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
    }
    // A small solid-colour PNG built in memory, for the backend to serve as a picture.
    static QByteArray png(const QColor &color)
    {
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(color);
        QByteArray bytes;
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "PNG");
        return bytes;
    }
    QObject *popup(const QString &name) const { return h->findPopup(name); }
    // Keys are sent to the window, so the loop waits until the search field holds active focus
    // before typing; each character is sent as a press and a release carrying its text, and Return
    // submits. Success is judged by the row for 林小雨 appearing, whatever the query.
    bool searchFor(const QString &query)
    {
        h->click(h->find("searchButton"));
        QQuickItem *field = nullptr;
        if (!waitFor([&] { return h->popupOpened("searchDialog") && (field = h->find("searchField")) && field->hasActiveFocus(); }))
            return false;
        for (const QChar ch : query) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(h->window.get(), &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(h->window.get(), &release);
        }
        QTest::keyClick(h->window.get(), Qt::Key_Return);
        return waitFor([&] { return !named("hit_林小雨").isEmpty(); });
    }
    int requests(const QString &path) const { return int(fake->requestsTo(path).size()); }
    // The feed's cards, without the one given.
    QList<QQuickItem *> cardsBut(qint64 id) const
    {
        QList<QQuickItem *> out;
        for (QQuickItem *c : named("feedCard"))
            if (c->property("post").value<FeedPostView>().id != id)
                out << c;
        return out;
    }

private slots:
    // The backend answers the user info for user 7, gives one search hit for "林" (a user with
    // refId 10002, which the search case expects), and serves five posts, post 3 carrying three
    // pictures from the served PNG so the feed shows grid cells for the image viewer case. The
    // session token is written before the shell starts.
    void init()
    {
        env = std::make_unique<TestEnv>();
        fake = std::make_unique<BackendFake>();
        QVERIFY(fake->start());
        fake->route("GET", "/app/user/getInfo", FakeReply::ok({{"userId", 7}, {"userName", "我"}, {"avatar", ""}}));
        social = std::make_unique<SocialBackend>(*fake);
        social->addNotices(2, "FOLLOW", 12);
        social->setHits("ALL", "林", FakeJson::array({{{"name", "林小雨"}, {"refId", 10002}, {"searchType", "USER"}}}));
        feed = std::make_unique<FeedBackend>(*fake);
        const QString base = fake->baseUrl();
        fake->route("GET", "/img/a.png", FakeReply::raw(png(Qt::darkCyan), "image/png"));
        FakeJson pictures = FeedBackend::post(3, "三张图", 8);
        pictures["contentUrl"] = (base + "/img/a.png," + base + "/img/a.png," + base + "/img/a.png").toStdString();
        feed->posts = {FeedBackend::post(1, "第一条", 5), pictures, FeedBackend::post(2, "第二条", 6),
                       FeedBackend::post(4, "第四条", 9), FeedBackend::post(5, "第五条", 9)};
        QVERIFY(env->writeSessionToken());
        h = std::make_unique<ModuleHarness>(*env);
        h->baseUrl = fake->baseUrl();
        h->wsUrl = fake->wsUrl();
        QVERIFY(h->startShell());
    }
    // A file picker still shown is rejected first so it does not outlive its test.
    void cleanup()
    {
        if (FilePicker::instance().shown())
            FilePicker::instance().reject();
        h.reset();
        feed.reset();
        social.reset();
        fake.reset();
        env.reset();
    }

    // Each row names the dialog to open and the page whose rows must lie under the clicked row.
    void aRowOfADialogTakesTheClick_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("page");
        QTest::newRow("search hit over the notices") << "searchDialog" << "notices";
        QTest::newRow("search hit over the feed") << "searchDialog" << "feed";
        QTest::newRow("file picker's file over the publish dialog and the feed") << "filePickerDialog" << "feed";
        QTest::newRow("image viewer's picture over the feed") << "imageViewer" << "feed";
    }
    void aRowOfADialogTakesTheClick()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, page);

        // ---- The page, with rows that react to a click.
        QList<QQuickItem *> under;
        // The notice controller must have loaded before tab 4 is chosen; the short wait lets the
        // rows finish placing themselves.
        if (page == "notices") {
            QVERIFY(waitFor([] { return !Registry::to<NoticeController>().loading(); }));
            ShellTabs::to().go(4);
            QVERIFY(waitFor([&] { return named("notice_12").size() == 1 || named("notice_1").size() == 1; }));
            QTest::qWait(100);
        } else {
            // At least three cards are needed so one lies under the dialog's row.
            QVERIFY(waitFor([&] { return named("feedCard").size() >= 3; }));
        }
        auto *feedController = Registry::find<FeedController>();
        QVERIFY(feedController);
        // The selection and a half-written comment are recorded now and must be the same after the
        // click.
        const qint64 selectedBefore = feedController->selectedId();
        feedController->setCommentInput("写了一半的评论");
        // Evaluated on each call so the rows and their positions are current when used.
        const auto pageRows = [&] {
            return page == "notices" ? visible([](QQuickItem *i) { return i->objectName().startsWith("notice_"); })
                                     : cardsBut(selectedBefore);
        };
        const int unreadBefore = social->unread(2);

        // ---- The dialog and its row.
        QQuickItem *row = nullptr;
        std::function<bool()> rowReacted;
        // Opening a profile card is the search hit's reaction; the spy also proves no other click
        // opens one.
        QSignalSpy cards(&ProfileCards::instance(), &ProfileCards::openRequested);
        if (dialog == "searchDialog") {
            QVERIFY(searchFor("林"));
            row = named("hit_林小雨").first();
            rowReacted = [&] { return cards.size() == 1 && cards[0][0].toLongLong() == 10002; };
        } else if (dialog == "filePickerDialog") {
            // The platform's file selector answers with an error, after which the case waits for
            // the in-app picker dialog.
            h->messenger.setMethodHandler("qvl/file_selector", [](const QString &, const QVariant &, ChannelResult r) {
                r.error("dialog_unavailable", "no desktop portal on the session bus");
            });
            // Twelve pictures give the picker enough entries, at least eight, for its list to
            // reach over the feed's cards.
            const QString folder = env->home() + "/Pictures";
            QVERIFY(QDir().mkpath(folder));
            QImage picture(60, 40, QImage::Format_RGB32);
            picture.fill(Qt::darkGreen);
            for (int i = 1; i <= 12; ++i)
                QVERIFY(picture.save(folder + QString("/p%1.png").arg(i)));
            h->click(h->find("feedPublish"));
            QVERIFY(waitFor([&] { return h->popupOpened("publishPanel") && h->find("addImageTile"); }));
            h->click(h->find("addImageTile"));
            QVERIFY(waitFor([&] { return h->popupOpened("filePickerDialog") && named("pickerEntry").size() >= 8; }));
            // The lowest file row over a card: the picker's list lies over the feed's column.
            for (QQuickItem *entry : named("pickerEntry"))
                if (!overlap(entry, pageRows()).isNull())
                    row = entry;
            QVERIFY(row);
            // The row is captured by value, since the loop variable holding it does not outlive
            // this block.
            rowReacted = [&, row] { return row->property("selected").toBool(); };
        } else {
            // The first grid cell is a picture of post 3; the viewer's reaction to a click on its
            // image is to close.
            QQuickItem *cell = nullptr;
            QVERIFY(waitFor([&] {
                const QList<QQuickItem *> cells = named("gridCell");
                cell = cells.isEmpty() ? nullptr : cells.first();
                return cell != nullptr;
            }));
            h->click(cell);
            QVERIFY(waitFor([&] { return h->popupOpened("imageViewer"); }));
            QVERIFY(waitFor([&] { return !named("viewerImage").isEmpty(); }));
            row = named("viewerImage").first();
            rowReacted = [&] { return !popup("imageViewer")->property("visible").toBool(); };
            QTest::qWait(300); // the card's own click on its picture has had its turn
        }
        QVERIFY(row);

        // ---- A click on the row where a row of the page lies under it.
        QVERIFY(feedController); // the shell starts on the feed
        // The selection is read again after the dialog opened, and only cards other than the one
        // now selected count as rows under the click.
        const qint64 selectedNow = feedController->selectedId();
        QSignalSpy selections(feedController, &FeedController::selectedChanged);
        const int reads = requests("/app/announcement/readNotice");
        // Opening a post asks for its detail or its comments, so the sum of both counts stands for
        // any post the page opened.
        const int details = requests("/app/dynamic/detail") + requests("/app/dynamic/commentList");
        const QPointF at = overlap(row, page == "notices" ? pageRows() : cardsBut(selectedNow));
        QVERIFY2(!at.isNull(), "no row of the page under the dialog's row");
        clickAt(at);

        // After the dialog's row has reacted, every state of the page must equal what was recorded
        // before the click.
        QVERIFY2(waitFor(rowReacted), qPrintable(dialog));
        QTest::qWait(300); // what the page would have done has had its turn
        QCOMPARE(requests("/app/announcement/readNotice"), reads);
        QCOMPARE(social->unread(2), unreadBefore);
        QCOMPARE(requests("/app/dynamic/detail") + requests("/app/dynamic/commentList"), details);
        QCOMPARE(selections.size(), 0);
        QCOMPARE(feedController->selectedId(), selectedNow);
        QCOMPARE(feedController->commentInput(), QString("写了一半的评论"));
        // Only the search hit may open a profile card, and exactly once.
        if (dialog != "searchDialog")
            QCOMPARE(cards.size(), 0);
        else
            QCOMPARE(cards.size(), 1);
    }
};

QVL_TEST_MAIN(DialogPressTest)
#include "dialog_press_test.moc"
