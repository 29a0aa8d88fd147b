// Protects the feed tab on screen, in the real module offscreen against the backend fake: the cards show
// each post's facts and offer only their links, a card opens its detail with comments and the comment
// box, the image viewer pages through a post's images, and the publish dialog's states; names, places and
// texts from the server show as text, avatars and pictures only from the web, and picked pictures show.
#include "app/shell_tabs.h"
#include "backend_fake.h"
#include "core/file_picker.h"
#include "features/feed/feed_controller.h"
#include "core/feed_post_view.h"
#include "features/feed/publish_controller.h"
#include "feed_backend.h"
#include "hostile_text.h"
#include "module_harness.h"
#include "scroll_input.h"
#include "shared/services/registry.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

using namespace qvl;
using namespace qvl::test;

class FeedPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<BackendFake> fake;
    std::unique_ptr<FeedBackend> feed;
    std::unique_ptr<ModuleHarness> h;

    static void collect(QQuickItem *item, const QString &name, QList<QQuickItem *> &out)
    {
        if (!item)
            return;
        if (item->objectName() == name && item->isVisible())
            out << item;
        for (QQuickItem *child : item->childItems())
            collect(child, name, out);
    }
    QList<QQuickItem *> all(const QString &name, QQuickItem *under = nullptr) const
    {
        QList<QQuickItem *> out;
        collect(under ? under : h->window->contentItem(), name, out);
        return out;
    }
    QQuickItem *card(qint64 id) const
    {
        for (QQuickItem *c : all("feedCard"))
            if (c->property("post").value<FeedPostView>().id == id)
                return c;
        return nullptr;
    }
    void type(const char *text)
    {
        for (const char *c = text; *c; ++c)
            QTest::keyClick(h->window.get(), *c);
    }
    static QQuickItem *in(QQuickItem *item, const QString &name) { return item ? ModuleHarness::findIn(item, name) : nullptr; }
    static bool shown(QQuickItem *item) { return item && item->isVisible(); }
    QString text(const QString &name) const
    {
        QQuickItem *i = h->find(name);
        return i ? i->property("text").toString() : QString("<none>");
    }
    QByteArray png(const QColor &color, QSize size = QSize(40, 30))
    {
        QImage img(size, QImage::Format_RGB32);
        img.fill(color);
        QByteArray bytes;
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "PNG");
        return bytes;
    }

    // The backend with the three posts, their images and comments.
    bool startBackend()
    {
        fake = std::make_unique<BackendFake>();
        if (!fake->start())
            return false;
        feed = std::make_unique<FeedBackend>(*fake);
        const QString base = fake->baseUrl();
        for (const char *name : {"a", "b", "c"})
            fake->route("GET", QString("/img/%1.png").arg(name), FakeReply::raw(png(Qt::darkCyan), "image/png"));
        FakeJson own = FeedBackend::post(1, "{\"kind\":\"card\"}", 1);
        own["isSelf"] = true;
        own["anonymous"] = 1;
        own["userAvatar"] = (base + "/img/a.png").toStdString();
        FakeJson zero = FeedBackend::post(2, "没有作者编号", 0);
        zero["nickName"] = "路人";
        FakeJson pictures = FeedBackend::post(3, "三张图", 8);
        pictures["contentUrl"] = (base + "/img/a.png," + base + "/img/b.png," + base + "/img/c.png").toStdString();
        pictures["isAi"] = 1;
        pictures["showLocation"] = 1;
        pictures["locationText"] = "杭州";
        pictures["distance"] = 1500.0;
        pictures["commentCount"] = 2;
        feed->posts = {own, zero, pictures};
        FakeJson top = FeedBackend::comment(30, "顶层评论");
        FakeJson reply = FeedBackend::comment(31, "回复内容", 30);
        reply["replyToNickName"] = "评论者30";
        reply["userStatus"] = 1;
        top["children"].push_back(reply);
        feed->comments[3] = FakeJson::array({top});
        feed->topics = FakeJson::array({{{"id", 1}, {"name", "周末去哪儿"}}, {{"id", 2}, {"name", "摄影分享"}}});
        return true;
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        QVERIFY(startBackend());
        QVERIFY(env->writeSessionToken());
        h = std::make_unique<ModuleHarness>(*env);
        h->baseUrl = fake->baseUrl();
        h->wsUrl = fake->wsUrl();
        QVERIFY(h->start());
        QVERIFY(h->showAndWaitForFrame());
        QVERIFY(waitFor([&] { return h->find("feedPage") != nullptr; }));
        QVERIFY(waitFor([&] { return card(1) && card(2) && card(3); }));
    }
    void cleanup()
    {
        h.reset();
        feed.reset();
        fake.reset();
        env.reset();
    }

    // Each card shows what its post says and offers only the links that apply.
    void cardsShowTheirPosts_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("personIcon");
        QTest::addColumn<bool>("authorLink");
        QTest::addColumn<bool>("deleteLink");
        QTest::addColumn<bool>("aiMark");
        QTest::addColumn<QString>("place");
        QTest::newRow("own anonymous post") << qint64(1) << "匿名用户" << true << false << true << false << "";
        QTest::newRow("no author id") << qint64(2) << "路人" << true << false << false << false << "";
        QTest::newRow("AI post with place") << qint64(3) << "用户8" << true << true << false << true << "杭州 · 1.5km";
    }
    void cardsShowTheirPosts()
    {
        QFETCH(qint64, id);
        QFETCH(QString, name);
        QFETCH(bool, personIcon);
        QFETCH(bool, authorLink);
        QFETCH(bool, deleteLink);
        QFETCH(bool, aiMark);
        QFETCH(QString, place);
        QQuickItem *c = card(id);
        QVERIFY(c);
        QCOMPARE(in(c, "cardName")->property("text").toString(), name);
        QCOMPARE(shown(in(c, "avatarPlaceholder")), personIcon);
        QCOMPARE(shown(in(c, "authorChevron")), authorLink);
        QCOMPARE(shown(in(c, "deleteLink")), deleteLink);
        QCOMPARE(shown(in(c, "aiMark")), aiMark);
        QCOMPARE(shown(in(c, "cardPlace")), !place.isEmpty());
        if (!place.isEmpty())
            QCOMPARE(in(c, "cardPlaceText")->property("text").toString(), place);
    }

    // A right click offers only the entries that apply; a card without any opens no menu.
    void theCardMenuHoldsOnlyWhatApplies()
    {
        QObject *menu = nullptr;
        QQuickItem *page = h->find("feedPage");
        for (QObject *o : page->findChildren<QObject *>())
            if (o->objectName() == "feedCardMenu")
                menu = o;
        QVERIFY(menu);
        // Own anonymous post with structured content: only "删除动态".
        QQuickItem *own = card(1);
        QTest::mouseClick(h->window.get(), Qt::RightButton, Qt::NoModifier, own->mapToScene(QPointF(own->width() - 30, 20)).toPoint());
        QVERIFY(waitFor([&] { return menu->property("opened").toBool(); }));
        QCOMPARE(menu->property("entries").toStringList(), QStringList{"delete"});
        QMetaObject::invokeMethod(menu, "close");
        QVERIFY(waitFor([&] { return !menu->property("opened").toBool(); }));
        QQuickItem *pictures = card(3);
        QTest::mouseClick(h->window.get(), Qt::RightButton, Qt::NoModifier, pictures->mapToScene(QPointF(pictures->width() - 30, 20)).toPoint());
        QVERIFY(waitFor([&] { return menu->property("opened").toBool(); }));
        QCOMPARE(menu->property("entries").toStringList(), (QStringList{"copy", "author"}));
        QMetaObject::invokeMethod(menu, "close");
    }

    // A card opens its post beside the list: title, media, comments with a reply indented, the comment box.
    void aCardOpensItsDetail()
    {
        QVERIFY(shown(h->find("detailHint")));
        QQuickItem *opened = card(3);
        // A click on the card's head, beside the time: the card itself opens the post.
        QTest::mouseClick(h->window.get(), Qt::LeftButton, Qt::NoModifier, opened->mapToScene(QPointF(opened->width() - 140, 30)).toPoint());
        QVERIFY(waitFor([&] { return text("detailTitle") == "用户8 的动态"; }));
        QVERIFY(card(3)->property("selected").toBool());
        QVERIFY(!card(2)->property("selected").toBool());
        QCOMPARE(text("detailCommentCount"), QString("2 条评论"));
        QVERIFY(waitFor([&] { return all("commentRow").size() == 2; }));
        QList<QQuickItem *> rows = all("commentRow");
        std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
        QCOMPARE(rows[0]->property("comment").value<FeedCommentView>().indent, 0);
        QCOMPARE(rows[1]->property("comment").value<FeedCommentView>().indent, 28);
        QCOMPARE(in(rows[1], "commentName")->property("text").toString(), QString("评论者31 回复 评论者30"));
        QVERIFY(shown(in(rows[1], "commentDeregistered")));
        QVERIFY(!shown(in(rows[0], "commentDeregistered")));
        QCOMPARE(all("gridCell", h->find("feedDetail")).size(), 3);

        // Enter in an empty box sends nothing; a reply names its comment and goes out with Enter.
        QQuickItem *input = h->find("commentInput");
        input->forceActiveFocus();
        QTest::keyClick(h->window.get(), Qt::Key_Return);
        QTest::qWait(100);
        QCOMPARE(fake->requestsTo("/app/dynamic/addComment").size(), 0);
        QQuickItem *replyLink = nullptr;
        QMetaObject::invokeMethod(h->find("commentList"), "positionViewAtEnd");
        QVERIFY(waitFor([&] {
            for (QQuickItem *row : all("commentRow"))
                if (row->property("comment").value<FeedCommentView>().id == 31)
                    replyLink = in(row, "replyLink");
            return replyLink != nullptr;
        }));
        h->click(replyLink);
        QVERIFY(waitFor([&] { return shown(h->find("replyToLine")); }));
        QCOMPARE(text("replyToLine"), QString("回复 评论者31"));
        input->forceActiveFocus();
        type("hello");
        QTest::keyClick(h->window.get(), Qt::Key_Return);
        QVERIFY(waitFor([&] { return fake->requestsTo("/app/dynamic/addComment").size() == 1; }));
        QCOMPARE(QString::fromUtf8(fake->requestsTo("/app/dynamic/addComment").first().body),
                 QString(R"({"dynamicId":3,"content":"hello","parentId":31,"rootId":30})"));
        QVERIFY(waitFor([&] { return text("detailCommentCount") == "3 条评论"; }));
        QVERIFY(!shown(h->find("replyToLine")));
        QCOMPARE(input->property("text").toString(), QString());
    }

    // Ids are 64-bit end to end: of two posts, two comments and two authors whose ids a JS number reads
    // alike (2^53 + 3 as 2^53 + 4), the clicked one is opened, marked, liked, collected, answered and
    // shown; ids above 2^31 and small ones the same.
    void idsAbove32And53BitsActOnTheirOwnPost_data()
    {
        QTest::addColumn<qint64>("base");
        QTest::newRow("small") << qint64(100);
        QTest::newRow("above 2^31") << qint64(3000000000);
        QTest::newRow("above 2^53") << qint64(9007199254740992);
    }
    void idsAbove32And53BitsActOnTheirOwnPost()
    {
        QFETCH(qint64, base);
        const qint64 near = base + 4, far = base + 3; // above 2^53 a double holds far as near
        const QString farText = QString::number(far);
        const auto query = [&](const char *path, const char *key) {
            const auto sent = fake->requestsTo(path);
            return sent.isEmpty() ? QString("<none>") : QUrlQuery(sent.last().query).queryItemValue(key);
        };
        feed->posts = {FeedBackend::post(near, "前一条", near), FeedBackend::post(far, "后一条", far)};
        feed->comments[far] = FakeJson::array({FeedBackend::comment(near, "另一条评论"), FeedBackend::comment(far, "被回复的评论")});
        auto *controller = Registry::find<FeedController>();
        QVERIFY(controller);
        controller->reload();
        // The list holds only the two (a row item set aside by the view may still say it is visible).
        QVERIFY(waitFor([&] { return !controller->loading() && controller->items()->count() == 2 && card(near) && card(far); }));

        QQuickItem *chosen = card(far);
        QTest::mouseClick(h->window.get(), Qt::LeftButton, Qt::NoModifier, chosen->mapToScene(QPointF(chosen->width() - 140, 30)).toPoint());
        QVERIFY(waitFor([&] { return controller->selectedId() == far && text("detailTitle") == "用户" + farText + " 的动态"; }));
        QVERIFY(waitFor([&] { return card(far)->property("selected").toBool(); }));
        QVERIFY(!card(near)->property("selected").toBool());

        h->click(in(card(far), "likeAction"));
        QVERIFY(waitFor([&] { return fake->requestsTo("/app/dynamic/likeDynamic").size() == 1; }));
        QCOMPARE(query("/app/dynamic/likeDynamic", "dynamicId"), farText);
        h->click(in(card(far), "collectAction"));
        QVERIFY(waitFor([&] { return fake->requestsTo("/app/dynamic/collectDynamic").size() == 1; }));
        QCOMPARE(query("/app/dynamic/collectDynamic", "dynamicId"), farText);

        QQuickItem *replyLink = nullptr;
        QVERIFY(waitFor([&] {
            for (QQuickItem *row : all("commentRow"))
                if (row->property("comment").value<FeedCommentView>().id == far)
                    replyLink = in(row, "replyLink");
            return replyLink != nullptr;
        }));
        h->click(replyLink);
        QVERIFY(waitFor([&] { return text("replyToLine") == "回复 评论者" + farText; }));
        h->find("commentInput")->forceActiveFocus();
        type("hi");
        QTest::keyClick(h->window.get(), Qt::Key_Return);
        QVERIFY(waitFor([&] { return fake->requestsTo("/app/dynamic/addComment").size() == 1; }));
        QCOMPARE(QString::fromUtf8(fake->requestsTo("/app/dynamic/addComment").first().body),
                 QString(R"({"dynamicId":%1,"content":"hi","parentId":%1,"rootId":%1})").arg(farText));

        h->click(in(card(far), "cardName"));
        QVERIFY(waitFor([&] { return !fake->requestsTo("/app/user/getUserInfo").isEmpty(); }));
        QCOMPARE(query("/app/user/getUserInfo", "userId"), farText);
    }

    // The like on a card turns the heart on at once and counts one more.
    void likingFromTheCard()
    {
        QQuickItem *like = in(card(2), "likeAction");
        QCOMPARE(in(like, "actionLabel")->property("text").toString(), QString("3"));
        h->click(like);
        QVERIFY(waitFor([&] { return in(in(card(2), "likeAction"), "actionLabel")->property("text").toString() == "4"; }));
        QVERIFY(waitFor([&] { return fake->requestsTo("/app/dynamic/likeDynamic").size() == 1; }));
    }

    // The viewer pages through the post's images without wrapping around.
    void theViewerPagesThroughImages()
    {
        QList<QQuickItem *> cells = all("gridCell", card(3));
        QCOMPARE(cells.size(), 3);
        // Two columns for three images: the third cell starts the second row, 4 below the first.
        std::sort(cells.begin(), cells.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y() || (a->y() == b->y() && a->x() < b->x()); });
        QCOMPARE(cells[1]->x(), cells[0]->width() + 4);
        QCOMPARE(cells[2]->x(), 0.0);
        QCOMPARE(cells[2]->y(), cells[0]->height() + 4);
        QQuickItem *third = cells[2];
        h->click(third);
        QVERIFY(waitFor([&] { return shown(h->find("viewerCounter")); }));
        // The image opens the viewer only, not the post.
        QVERIFY(!Registry::find<FeedController>()->hasSelection());
        QCOMPARE(text("viewerCounter"), QString("3 / 3"));
        QVERIFY(shown(h->find("viewerLeft")));
        QVERIFY(!shown(h->find("viewerRight")));
        h->click(h->find("viewerLeft"));
        QVERIFY(waitFor([&] { return text("viewerCounter") == "2 / 3"; }));
        QVERIFY(shown(h->find("viewerRight")));
        QVERIFY(waitFor([&] { return h->find("viewerImage")->property("status").toInt() == 1; })); // Image.Ready
        h->window->grabWindow().save(QCoreApplication::applicationDirPath() + "/../feed_viewer.png");
        // Left and Right page as the arrows do, and stop at the ends.
        const QStringList pages{"3 / 3", "3 / 3", "2 / 3", "1 / 3", "1 / 3"};
        const QList<int> keys{Qt::Key_Right, Qt::Key_Right, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left};
        for (int i = 0; i < keys.size(); ++i) {
            QTest::keyClick(h->window.get(), Qt::Key(keys[i]));
            QVERIFY2(waitFor([&] { return text("viewerCounter") == pages[i]; }), qPrintable(text("viewerCounter")));
        }
        QTest::keyClick(h->window.get(), Qt::Key_Escape);
        QVERIFY(waitFor([&] { return !shown(h->find("viewerCounter")); }));
    }

    // A post's pictures have rounded corners in the card: the corners show the card's colour, the middle
    // and the edges the picture (the grid's cells by 6, one picture and the video box by 8).
    void picturesHaveRoundedCorners_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("corners");
        QTest::addColumn<int>("radius");
        QTest::newRow("grid cell") << "grid" << "gridCell" << "cellCorners" << 6;
        QTest::newRow("one picture") << "single" << "singleImage" << "singleCorners" << 8;
        QTest::newRow("video cover") << "video" << "videoBox" << "videoCorners" << 8;
    }
    void picturesHaveRoundedCorners()
    {
        QFETCH(QString, form);
        QFETCH(QString, box);
        QFETCH(QString, corners);
        QFETCH(int, radius);
        const QString base = fake->baseUrl();
        fake->route("GET", "/img/wide.png", FakeReply::raw(png(Qt::darkCyan, QSize(800, 300)), "image/png"));
        FakeJson post = FeedBackend::post(7, "图", 8);
        if (form == "grid") {
            post["contentUrl"] = (base + "/img/a.png," + base + "/img/b.png").toStdString();
        } else if (form == "single") {
            post["contentUrl"] = (base + "/img/wide.png").toStdString();
        } else {
            post["contentUrl"] = (base + "/v/clip.mp4").toStdString();
            post["duration"] = 5;
            post["coverUrl"] = (base + "/img/wide.png").toStdString();
        }
        feed->posts = {post};
        Registry::find<FeedController>()->reload();
        QVERIFY(waitFor([&] { return card(7) && all(box, card(7)).size() >= 1; }));
        QQuickItem *c = card(7);
        QQuickItem *b = all(box, c).first();
        QCOMPARE(in(b, corners)->property("radius").toInt(), radius);
        const QColor cardColor = c->property("color").value<QColor>();
        const auto near = [](const QColor &x, const QColor &y) {
            return qAbs(x.red() - y.red()) < 10 && qAbs(x.green() - y.green()) < 10 && qAbs(x.blue() - y.blue()) < 10;
        };
        // The picture has loaded when its colour (under the video's veil, darker) shows at the top edge.
        const QColor cyan(Qt::darkCyan);
        const QColor picture = form == "video" ? QColor(0, cyan.green() * 72 / 100, cyan.blue() * 72 / 100) : cyan;
        const QPointF topLeft = b->mapToScene(QPointF(0, 0));
        const QPoint edge = (topLeft + QPointF(b->width() / 2, 1)).toPoint();
        QImage frame;
        QVERIFY(waitFor([&] {
            frame = h->window->grabWindow();
            return near(frame.pixelColor(edge), picture);
        }));
        const QList<QPointF> at{{0, 0}, {b->width() - 1, 0}, {0, b->height() - 1}, {b->width() - 1, b->height() - 1}};
        for (const QPointF &p : at) {
            const QColor shown = frame.pixelColor((topLeft + p).toPoint());
            QVERIFY2(near(shown, cardColor), qPrintable(shown.name() + " at " + QString::number(p.x()) + "," + QString::number(p.y())));
        }
        frame.save(QCoreApplication::applicationDirPath() + "/../feed_corners_" + form + ".png");
    }

    // The video box: the dark loading box without a cover or when the cover fails, the light one while it
    // loads, none once it shows.
    void theVideoBoxLoadingBox_data()
    {
        QTest::addColumn<QString>("cover");
        QTest::addColumn<bool>("loadingBox");
        QTest::addColumn<bool>("dark");
        QTest::newRow("no cover") << "" << true << true;
        QTest::newRow("failed cover") << "/img/gone.png" << true << true;
        QTest::newRow("cover loading") << "/img/slow.png" << true << false;
        QTest::newRow("cover shown") << "/img/cover.png" << false << false;
    }
    void theVideoBoxLoadingBox()
    {
        QFETCH(QString, cover);
        QFETCH(bool, loadingBox);
        QFETCH(bool, dark);
        fake->route("GET", "/img/gone.png", FakeReply::raw("Bad Gateway", "text/plain", 502));
        FakeReply slow = FakeReply::raw(png(Qt::darkCyan), "image/png");
        slow.delayMs = 20000;
        fake->route("GET", "/img/slow.png", slow);
        fake->route("GET", "/img/cover.png", FakeReply::raw(png(Qt::darkCyan), "image/png"));
        FakeJson post = FeedBackend::post(8, "视频", 8);
        post["contentUrl"] = (fake->baseUrl() + "/v/clip.mp4").toStdString();
        post["duration"] = 5;
        post["coverUrl"] = cover.isEmpty() ? std::string() : (fake->baseUrl() + cover).toStdString();
        feed->posts = {post};
        Registry::find<FeedController>()->reload();
        QVERIFY(waitFor([&] { return card(8) && shown(in(card(8), "videoBox")); }));
        QQuickItem *box = in(card(8), "videoLoading");
        QVERIFY(box);
        if (!cover.isEmpty())
            QVERIFY(waitFor([&] { return fake->requestsTo(cover).size() >= 1; }));
        QVERIFY(waitFor([&] { return shown(box) == loadingBox && (!loadingBox || box->property("dark").toBool() == dark); }));
        // The dark box has the video box's own dark colour; the light one does not.
        if (loadingBox)
            QCOMPARE(box->property("color") == in(card(8), "videoBox")->property("color"), dark);
        QCOMPARE(in(card(8), "videoCaption")->property("text").toString(), QString("视频（PC 端不内嵌播放，点击用系统播放器打开）"));
    }

    // While topics are being searched the spinner shows instead of the chips; the answer brings the
    // chips back and takes the spinner away.
    void topicChipsAndTheSpinnerNeverShowTogether()
    {
        feed->topics.push_back({{"id", 3}, {"name", "vlog"}});
        feed->topicDelays = {800, 800, 800, 800, 800};
        h->click(h->find("feedPublish"));
        QVERIFY(waitFor([&] { return shown(h->find("publishText")); }));
        QVERIFY(waitFor([&] { return shown(h->find("topicsLoading")); }));
        QVERIFY(all("topicChip").isEmpty());
        QVERIFY(waitFor([&] { return all("topicChip").size() == 3; }));
        QVERIFY(!shown(h->find("topicsLoading")));

        QQuickItem *search = h->find("topicSearch");
        search->forceActiveFocus();
        type("vlog");
        QVERIFY(waitFor([&] { return shown(h->find("topicsLoading")); }));
        QVERIFY(all("topicChip").isEmpty());
        QVERIFY(waitFor([&] { return all("topicChip").size() == 1 && !shown(h->find("topicsLoading")); }));
        QCOMPARE(all("topicChip").first()->property("label").toString(), QString("#vlog"));
    }

    // The publish dialog: the button follows the draft, a refusal shows in the footer, the draft outlives
    // the dialog, and a success closes it and reloads the list.
    void thePublishDialogStates()
    {
        h->click(h->find("feedPublish"));
        QVERIFY(waitFor([&] { return shown(h->find("publishPanel")) || shown(h->find("publishText")); }));
        QVERIFY(waitFor([&] { return all("topicChip").size() == 2; }));
        QQuickItem *submit = h->find("publishSubmit");
        QVERIFY(!submit->isEnabled());
        QVERIFY(shown(h->find("addImageTile")));
        QQuickItem *textArea = h->find("publishText");
        textArea->forceActiveFocus();
        type("hi there");
        // Tab moves on; it writes no tab into the post.
        QTest::keyClick(h->window.get(), Qt::Key_Tab);
        QVERIFY(waitFor([&] { return !textArea->hasActiveFocus(); }));
        QCOMPARE(textArea->property("text").toString(), QString("hi there"));
        QVERIFY(waitFor([&] { return submit->isEnabled(); }));
        QCOMPARE(text("publishCounter"), QString("8/2000"));
        h->click(all("topicChip").first());
        QVERIFY(waitFor([&] { return shown(h->find("chosenTopic")) && all("topicChip").isEmpty(); }));
        feed->refusing << "/app/dynamic/add";
        h->click(submit);
        QVERIFY(waitFor([&] { return shown(h->find("publishError")); }));
        QCOMPARE(text("publishError"), QString("拒绝"));
        h->window->grabWindow().save(QCoreApplication::applicationDirPath() + "/../feed_publish.png");
        h->click(h->find("publishCancel"));
        QVERIFY(waitFor([&] { return !shown(h->find("publishText")); }));
        h->click(h->find("feedPublish"));
        QVERIFY(waitFor([&] { return shown(h->find("publishText")); }));
        QCOMPARE(h->find("publishText")->property("text").toString(), QString("hi there"));
        feed->refusing.clear();
        const int lists = fake->requestsTo("/app/dynamic/list").size();
        h->click(h->find("publishSubmit"));
        QVERIFY(waitFor([&] { return !shown(h->find("publishText")); }));
        QVERIFY(waitFor([&] { return fake->requestsTo("/app/dynamic/list").size() == lists + 1; }));
        QVERIFY(waitFor([&] { return card(5000) != nullptr; }));
        QCOMPARE(Registry::find<PublishController>()->text(), QString());
    }

    // A click on a card's text opens the post, as a click on the card does; dragging over the text selects
    // it and opens nothing.
    void aClickOnTheTextOpensThePost()
    {
        QQuickItem *content = in(card(2), "linkTextEdit");
        QVERIFY(content);
        const qreal y = content->height() / 2;
        QTest::mousePress(h->window.get(), Qt::LeftButton, Qt::NoModifier, content->mapToScene(QPointF(2, y)).toPoint());
        for (int x = 10; x <= 70; x += 10) {
            QTest::mouseMove(h->window.get(), content->mapToScene(QPointF(x, y)).toPoint());
            QTest::qWait(10);
        }
        QTest::mouseRelease(h->window.get(), Qt::LeftButton, Qt::NoModifier, content->mapToScene(QPointF(70, y)).toPoint());
        QVERIFY(waitFor([&] { return !content->property("selectedText").toString().isEmpty(); }));
        QTest::qWait(200);
        QVERIFY(!Registry::find<FeedController>()->hasSelection());
        QVERIFY(shown(h->find("detailHint")));

        QTest::mouseClick(h->window.get(), Qt::LeftButton, Qt::NoModifier, content->mapToScene(QPointF(20, y)).toPoint());
        QVERIFY(waitFor([&] { return text("detailTitle") == "路人 的动态"; }));
        QVERIFY(card(2)->property("selected").toBool());
    }

    // While the post is being published the dialog stays: ×, "取消" and Esc do nothing until the answer,
    // which closes it; one post is created.
    void thePublishDialogHoldsWhilePublishing()
    {
        feed->delays["/app/dynamic/add"] = 1500;
        h->click(h->find("feedPublish"));
        QVERIFY(waitFor([&] { return shown(h->find("publishText")); }));
        h->find("publishText")->forceActiveFocus();
        type("slow post");
        QQuickItem *submit = h->find("publishSubmit");
        QVERIFY(waitFor([&] { return submit->isEnabled(); }));
        h->click(submit);
        auto *publish = Registry::find<PublishController>();
        QVERIFY(waitFor([&] { return publish->publishing(); }));
        QVERIFY(!h->find("publishClose")->isEnabled());
        QVERIFY(!h->find("publishCancel")->isEnabled());
        h->click(h->find("publishClose"));
        h->click(h->find("publishCancel"));
        QTest::keyClick(h->window.get(), Qt::Key_Escape);
        QTest::qWait(100);
        QVERIFY(publish->publishing());
        QVERIFY(shown(h->find("publishText")));
        QVERIFY(waitFor([&] { return !shown(h->find("publishText")); }));
        QCOMPARE(fake->requestsTo("/app/dynamic/add").size(), 1);
        QVERIFY(waitFor([&] { return card(5000) != nullptr; }));
        // Closed again after the answer: the buttons are back for the next draft.
        h->click(h->find("feedPublish"));
        QVERIFY(waitFor([&] { return shown(h->find("publishText")); }));
        QVERIFY(h->find("publishClose")->isEnabled());
        QTest::keyClick(h->window.get(), Qt::Key_Escape);
        QVERIFY(waitFor([&] { return !shown(h->find("publishText")); }));
    }

    // With the backend down (its gateway answering 502), the opened post says that its comments failed,
    // with a retry, never "no comments"; its pictures shown a moment before still show. Back again, the
    // retry loads the comments.
    void aFailedLoadIsNoEmptyList()
    {
        const auto ready = [&](QQuickItem *under) {
            const QList<QQuickItem *> pictures = all("cellPicture", under);
            return pictures.size() == 3 && std::all_of(pictures.begin(), pictures.end(), [](QQuickItem *p) {
                       return p->property("status").toInt() == 1; // Image.Ready
                   });
        };
        QVERIFY(waitFor([&] { return ready(card(3)); }));
        const FakeReply down = FakeReply::raw("Bad Gateway", "text/plain", 502);
        for (const char *path : {"/app/dynamic/detail", "/app/dynamic/commentList", "/img/a.png", "/img/b.png", "/img/c.png"})
            fake->route("GET", path, down);

        QQuickItem *opened = card(3);
        QTest::mouseClick(h->window.get(), Qt::LeftButton, Qt::NoModifier, opened->mapToScene(QPointF(opened->width() - 140, 30)).toPoint());
        QVERIFY(waitFor([&] { return text("detailTitle") == "用户8 的动态"; }));
        QCOMPARE(text("detailCommentCount"), QString("2 条评论"));
        QVERIFY(waitFor([&] { return shown(h->find("commentsFailed")); }));
        QVERIFY2(text("commentsErrorText").startsWith("加载评论失败："), qPrintable(text("commentsErrorText")));
        QVERIFY(!shown(h->find("noComments")));
        QVERIFY(shown(h->find("commentsRetry")));
        QVERIFY(waitFor([&] { return ready(h->find("feedDetail")); }));
        QVERIFY(all("emptyBoxText", h->find("feedDetail")).isEmpty());
        h->window->grabWindow().save(QCoreApplication::applicationDirPath() + "/../feed_comments_failed.png");

        auto back = std::make_unique<FeedBackend>(*fake);
        back->posts = feed->posts;
        back->comments = feed->comments;
        feed = std::move(back);
        // The retry lies below the window's fold, under the detail's pictures: pressed from the keyboard's side.
        QMetaObject::invokeMethod(h->find("commentsRetry"), "clicked");
        QVERIFY(waitFor([&] { return all("commentRow").size() == 2; }));
        QVERIFY(!shown(h->find("commentsFailed")));
        QVERIFY(!shown(h->find("noComments")));
    }

    // A picture that failed because its server could not be reached shows the empty box and loads again
    // once the network is back.
    void aFailedPictureLoadsWhenTheNetworkIsBack()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        feed->posts[1]["contentUrl"] = QString("http://127.0.0.1:%1/img/late.png").arg(port).toStdString();
        h->click(h->find("feedRefresh"));
        QQuickItem *picture = nullptr;
        QVERIFY(waitFor([&] {
            picture = in(card(2), "singlePicture");
            return picture && picture->property("status").toInt() == 3; // Image.Error
        }));
        QVERIFY(waitFor([&] {
            const QList<QQuickItem *> failed = all("emptyBoxText", card(2));
            return failed.size() == 1 && failed.first()->property("text").toString() == "图片加载失败";
        }));
        // The failed picture's box is the empty box, as tall as the one of a bad address, not the picture's.
        QVERIFY(waitFor([&] { return in(card(2), "singleImage")->height() == 90; }));

        BackendFake pictures;
        QVERIFY(pictures.start(port));
        pictures.route("GET", "/img/late.png", FakeReply::raw(png(Qt::darkYellow), "image/png"));
        h->messenger.setConnectivity("none");
        h->messenger.setConnectivity("wifi");
        QVERIFY(waitFor([&] { return in(card(2), "singlePicture")->property("status").toInt() == 1; }));
        QVERIFY(all("emptyBoxText", card(2)).isEmpty());
        QCOMPARE(pictures.requestsTo("/img/late.png").size(), 1);
    }

    // The wheel, or a drag of the scroll bar, to the end of the feed loads the next page.
    void wheelAndScrollBarLoadTheNextPage_data()
    {
        QTest::addColumn<bool>("byBar");
        QTest::newRow("wheel") << false;
        QTest::newRow("scroll bar") << true;
    }
    void wheelAndScrollBarLoadTheNextPage()
    {
        QFETCH(bool, byBar);
        feed->posts.clear();
        for (int i = 1; i <= 25; ++i)
            feed->posts << FeedBackend::post(100 + i, QString("第 %1 条动态").arg(i));
        h->click(h->find("feedRefresh"));
        QQuickItem *list = h->find("feedList");
        QVERIFY(waitFor([&] { return card(101) && list->property("count").toInt() == 10; }));
        QTest::qWait(100);
        const auto secondPages = [&] {
            int n = 0;
            for (const RecordedRequest &r : fake->requestsTo("/app/dynamic/list"))
                n += QUrlQuery(r.query).queryItemValue("pageNum") == "2";
            return n;
        };
        QCOMPARE(secondPages(), 0);
        QVERIFY(scrollUntil(h->window.get(), list, byBar, [&] { return secondPages() > 0; }));
        QVERIFY(waitFor([&] { return list->property("count").toInt() >= 20; }));
        QCOMPARE(secondPages(), 1);
    }

    // A text cut at five lines on its card says that more follows ("…全文"); one that fits says nothing.
    void aCutTextSaysMoreFollows_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("cut");
        QStringList six;
        for (int i = 1; i <= 6; ++i)
            six << QString("第 %1 行").arg(i);
        QTest::newRow("one line") << "只有一行" << false;
        QTest::newRow("five lines") << QStringList(six.mid(0, 5)).join('\n') << false;
        QTest::newRow("six lines") << six.join('\n') << true;
        QTest::newRow("a long paragraph") << QString("很长的一段话，").repeated(60) << true;
    }
    void aCutTextSaysMoreFollows()
    {
        QFETCH(QString, content);
        QFETCH(bool, cut);
        feed->posts = {FeedBackend::post(50, content)};
        h->click(h->find("feedRefresh"));
        QVERIFY(waitFor([&] { return card(50) && h->find("feedList")->property("count").toInt() == 1; }));
        QQuickItem *more = in(card(50), "cardMore");
        QVERIFY(more);
        QVERIFY(waitFor([&] { return in(card(50), "cardContent")->height() > 0; }));
        QTest::qWait(50);
        QCOMPARE(more->isVisible(), cut);
        if (!cut)
            return;
        QCOMPARE(more->property("text").toString(), QString("…全文"));
        h->window->grabWindow().save(QCoreApplication::applicationDirPath() + "/../feed_cut_text.png");
        // A click on the sign opens the whole post.
        h->click(more);
        QVERIFY(waitFor([&] { return h->find("detailContent") && h->find("detailContent")->isVisible(); }));
        QCOMPARE(h->find("detailContent")->property("text").toString(), content);
    }

    // A sent comment is in view in the detail pane: the pane does not go back to its top. A comment lands
    // at the end of the list, a reply under its own thread in the middle of it.
    void aSentCommentStaysInView_data()
    {
        QTest::addColumn<int>("answered"); // the comment replied to, 0 for a comment on the post
        QTest::newRow("a comment at the end") << 0;
        QTest::newRow("a reply in the middle") << 615;
    }
    void aSentCommentStaysInView()
    {
        QFETCH(int, answered);
        FakeJson many = FakeJson::array();
        for (int i = 1; i <= 30; ++i)
            many.push_back(FeedBackend::comment(600 + i, QString("第 %1 条评论").arg(i)));
        feed->comments[3] = many;
        // On the card's head, beside the time: the card itself opens the post.
        QTest::mouseClick(h->window.get(), Qt::LeftButton, Qt::NoModifier,
                          card(3)->mapToScene(QPointF(card(3)->width() - 140, 30)).toPoint());
        QQuickItem *list = h->find("commentList");
        QVERIFY(waitFor([&] { return list->property("count").toInt() == 30; }));
        const auto row = [&](const QString &content) -> QQuickItem * {
            for (QQuickItem *r : all("commentRow", list))
                if (r->property("comment").value<FeedCommentView>().content == content)
                    return r;
            return nullptr;
        };
        const auto inView = [&](QQuickItem *r) {
            const QPointF top = r->mapToItem(list, QPointF(0, 0));
            return top.y() >= -1 && top.y() + r->height() <= list->height() + 1;
        };
        if (answered) {
            QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, answered - 601), Q_ARG(int, 1 /* Center */));
            QQuickItem *target = nullptr;
            QVERIFY(waitFor([&] { return (target = row(QString("第 %1 条评论").arg(answered - 600))) && inView(target); }));
            h->click(in(target, "replyLink"));
            QVERIFY(waitFor([&] { return shown(h->find("replyToLine")); }));
        }
        h->find("commentInput")->forceActiveFocus();
        type("hello");
        QTest::keyClick(h->window.get(), Qt::Key_Return);
        QVERIFY(waitFor([&] { return list->property("count").toInt() == 31; }));
        QQuickItem *sent = nullptr;
        QVERIFY(waitFor([&] { return (sent = row("hello")) && inView(sent); }));
        QVERIFY(waitFor([&] { return text("detailCommentCount") == "3 条评论"; })); // the post's new copy...
        QTest::qWait(100);
        QVERIFY(row("hello") && inView(row("hello"))); // ...and its comments loaded again keep the place
    }

    // The feed keeps its place over a tab switch: the page built again shows the same post at the top,
    // as far into it as before.
    void theFeedKeepsItsPlaceOverATabSwitch_data()
    {
        QTest::addColumn<qreal>("scrolledBy");
        QTest::newRow("into the first card") << qreal(60);
        QTest::newRow("a few cards down") << qreal(500);
        QTest::newRow("down the second page") << qreal(1500);
    }
    void theFeedKeepsItsPlaceOverATabSwitch()
    {
        QFETCH(qreal, scrolledBy);
        feed->posts.clear();
        for (int i = 1; i <= 25; ++i)
            feed->posts << FeedBackend::post(100 + i, QString("第 %1 条动态\n第二行\n第三行").arg(i));
        h->click(h->find("feedRefresh"));
        QQuickItem *list = h->find("feedList");
        QVERIFY(waitFor([&] { return card(101) && list->property("count").toInt() == 10; }));
        // The card at the top of the view and how far above the view's top it begins.
        const auto top = [&](QQuickItem *view) -> std::pair<qint64, qreal> {
            for (QQuickItem *c : all("feedCard", view)) {
                const qint64 id = c->property("post").value<FeedPostView>().id;
                const qreal y = c->mapToItem(view, QPointF(0, 0)).y();
                if (id > 100 && y <= 0.5 && y + c->height() > 0.5) // not a card of the first posts, kept for reuse
                    return {id, y};
            }
            return {0, 0};
        };
        if (scrolledBy > 1000) { // the second page first
            QVERIFY(waitFor([&] {
                QMetaObject::invokeMethod(list, "positionViewAtEnd"); // until the next page is asked for and in
                return list->property("count").toInt() == 20;
            }));
            h->waitForLayout();
        }
        list->setProperty("contentY", list->property("originY").toReal() + scrolledBy);
        h->waitForLayout();
        QVERIFY(waitFor([&] { return top(list).first != 0; }));
        QTest::qWait(100);
        const auto before = top(list);
        QVERIFY(before.second < -10); // some way into that card
        ShellTabs::to().go(1);
        QVERIFY(waitFor([&] { return h->find("feedPage") == nullptr; }));
        ShellTabs::to().go(0);
        QVERIFY(waitFor([&] { return h->find("feedList") != nullptr; }));
        QQuickItem *again = h->find("feedList");
        QVERIFY(waitFor([&] { return top(again).first == before.first; }));
        QVERIFY(std::abs(top(again).second - before.second) <= 1);
    }

    // A nickname, a place and a text made of markup show as the characters they are; local, share and
    // inline avatar and picture addresses load nothing, and the file the markup names is never opened.
    void serverTextIsShownAsText()
    {
        HostileText hostile(env->home());
        FakeJson markup = FeedBackend::post(4, hostile.imageMarkup, 9);
        markup["nickName"] = hostile.imageMarkup.toStdString();
        markup["userAvatar"] = hostile.fileUrl.toStdString();
        markup["showLocation"] = 1;
        markup["locationText"] = hostile.boldMarkup.toStdString();
        markup["contentUrl"] = (hostile.fileUrl + "," + hostile.shareUrl + "," + hostile.dataUrl).toStdString();
        FakeJson share = FeedBackend::post(5, hostile.sharePath, 10);
        share["nickName"] = hostile.boldMarkup.toStdString();
        share["userAvatar"] = hostile.shareUrl.toStdString();
        feed->posts = {markup, share};
        Registry::find<FeedController>()->reload();
        QVERIFY(waitFor([&] { return card(4) && card(5); }));
        QCOMPARE(in(card(4), "cardName")->property("text").toString(), hostile.imageMarkup);
        QCOMPARE(in(card(5), "cardName")->property("text").toString(), hostile.boldMarkup);
        QVERIFY(in(card(4), "cardPlaceText")->property("text").toString().startsWith(hostile.boldMarkup));
        QVERIFY(!HostileText::textsEqualTo(card(4), hostile.imageMarkup).isEmpty());
        QVERIFY(!HostileText::textsEqualTo(card(5), hostile.sharePath).isEmpty());
        QTest::qWait(200); // images that would load have started to
        QCOMPARE(hostile.markupShown(h->scene()), QStringList());
        QCOMPARE(HostileText::localImages(h->scene()), QStringList());
        QVERIFY(!hostile.secretOpened());
    }

    // Without a system dialog the add tile opens the application's own picker above the publish dialog: in
    // Chinese, on the pictures folder (sub-folders first, only pictures), scrolled by the wheel; the files
    // clicked are picked in that order and their thumbnails show. Esc picks nothing.
    void theOwnPickerPicksPictures()
    {
        h->messenger.setMethodHandler("qvl/file_selector", [](const QString &, const QVariant &, ChannelResult r) {
            r.error("dialog_unavailable", "no desktop portal on the session bus");
        });
        const QString folder = env->home() + "/Pictures";
        QVERIFY(QDir().mkpath(folder + "/相册"));
        QImage picture(60, 40, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        for (int i = 1; i <= 30; ++i)
            QVERIFY(picture.save(folder + QString("/p%1.png").arg(i)));
        QFile note(folder + "/notes.txt");
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.close();

        h->click(h->find("feedPublish"));
        QVERIFY(waitFor([&] { return shown(h->find("addImageTile")); }));
        // The click that opens the picker stays in the dialog: the feed card under it opens nothing.
        QSignalSpy opened(Registry::find<FeedController>(), &FeedController::selectedChanged);
        h->click(h->find("addImageTile"));
        QQuickItem *list = nullptr;
        QVERIFY(waitFor([&] { return (list = h->find("pickerList")) && shown(list) && list->property("count").toInt() == 31; }));
        QCOMPARE(opened.size(), 0);
        QCOMPARE(text("pickerTitle"), QString("选择图片"));
        QCOMPARE(text("pickerCancel"), QString("取消"));
        QCOMPARE(text("pickerOpen"), QString("打开"));
        QCOMPARE(text("pickerFilter"), QString("文件类型：图片（png、jpg、jpeg、gif、webp、bmp）"));
        QCOMPARE(QDir::fromNativeSeparators(text("pickerPath")), folder);
        QVERIFY(!h->find("pickerOpen")->isEnabled());
        const auto entry = [&](const QString &name) -> QQuickItem * {
            for (QQuickItem *e : all("pickerEntry"))
                if (e->property("name").toString() == name)
                    return e;
            return nullptr;
        };
        // Sub-folders first, then the pictures only, numbers in names compared as numbers.
        QStringList names;
        for (const FilePickerFolderModel::Entry &e : FilePicker::instance().entries()->entries())
            names << e.name;
        QStringList expected{"相册"};
        for (int i = 1; i <= 30; ++i)
            expected << QString("p%1.png").arg(i);
        QCOMPARE(names, expected);
        QVERIFY(waitFor([&] { return entry("相册") && entry("p1.png") && entry("p2.png"); }));
        QVERIFY(entry("相册")->y() < entry("p1.png")->y());
        h->window->grabWindow().save(QCoreApplication::applicationDirPath() + "/../file_picker.png");

        // The wheel over the list scrolls it, above the publish dialog.
        QVERIFY2(wheelUntil(h->window.get(), list, [&] { return list->property("contentY").toReal() > 40; }, true, 50), qPrintable(QString::number(list->property("contentY").toReal()) + " " + QString::number(list->property("contentHeight").toReal()) + " " + QString::number(list->height())));
        QVERIFY(wheelUntil(h->window.get(), list, [&] { return list->property("contentY").toReal() <= 0; }, false, 20));

        QVERIFY(waitFor([&] { return entry("p3.png") != nullptr; }));
        h->click(entry("p3.png"));
        QVERIFY(waitFor([&] { return entry("p3.png")->property("selected").toBool(); }));
        h->click(entry("p1.png"));
        QVERIFY(waitFor([&] { return text("pickerCount") == "已选择 2 个"; }));
        QVERIFY(h->find("pickerOpen")->isEnabled());
        h->click(h->find("pickerOpen"));
        QVERIFY(waitFor([&] { return !shown(h->find("pickerList")); }));
        auto *publish = Registry::find<PublishController>();
        QVERIFY(waitFor([&] { return publish->images().size() == 2; }));
        QCOMPARE(publish->images(), (QStringList{folder + "/p3.png", folder + "/p1.png"}));
        QVERIFY(waitFor([&] { return all("publishImage").size() == 2; }));
        for (QQuickItem *tile : all("publishImage"))
            for (QQuickItem *i : tile->findChildren<QQuickItem *>())
                if (i->inherits("QQuickImage"))
                    QVERIFY(waitFor([&] { return i->property("status").toInt() == 1; })); // Image.Ready

        h->click(h->find("addImageTile"));
        QVERIFY(waitFor([&] { return shown(h->find("pickerList")); }));
        QTest::keyClick(h->window.get(), Qt::Key_Escape);
        QVERIFY(waitFor([&] { return !shown(h->find("pickerList")); }));
        QVERIFY(shown(h->find("publishText")));
        QCOMPARE(publish->images().size(), 2);
        QCOMPARE(opened.size(), 0);
    }

    // A picture picked for a post shows its thumbnail from disk (the guard lets exactly that file through),
    // its corners rounded.
    void aPickedPictureShowsItsThumbnail()
    {
        const QString picked = env->home() + "/picked.png";
        QImage picture(120, 90, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QVERIFY(picture.save(picked));
        h->click(h->find("feedPublish"));
        QVERIFY(waitFor([&] { return shown(h->find("publishText")); }));
        Registry::find<PublishController>()->addImages({picked});
        QVERIFY(waitFor([&] { return shown(h->find("publishImage")); }));
        QQuickItem *thumb = nullptr;
        for (QQuickItem *i : h->find("publishImage")->findChildren<QQuickItem *>())
            if (i->inherits("QQuickImage"))
                thumb = i;
        QVERIFY(thumb);
        QCOMPARE(thumb->property("source").toUrl(), QUrl::fromLocalFile(picked));
        QVERIFY(waitFor([&] { return thumb->property("status").toInt() == 1; })); // Image.Ready
        // Its corners are rounded like its box: they show the dialog's colour, the middle the picture.
        QQuickItem *tile = h->find("publishImage");
        const QPointF topLeft = tile->mapToScene(QPointF(0, 0));
        const auto near = [](const QColor &x, const QColor &y) {
            return qAbs(x.red() - y.red()) < 10 && qAbs(x.green() - y.green()) < 10 && qAbs(x.blue() - y.blue()) < 10;
        };
        QImage frame;
        QVERIFY(waitFor([&] {
            frame = h->window->grabWindow();
            return near(frame.pixelColor((topLeft + QPointF(tile->width() / 2, tile->height() / 2)).toPoint()), QColor(Qt::darkGreen));
        }));
        // The lower corners: the upper right one holds the remove button.
        for (const QPointF &p : {QPointF(0, 0), QPointF(0, tile->height() - 1), QPointF(tile->width() - 1, tile->height() - 1)}) {
            const QColor shown = frame.pixelColor((topLeft + p).toPoint());
            QVERIFY2(near(shown, QColor("#142536")), qPrintable(shown.name() + " at " + QString::number(p.x()) + "," + QString::number(p.y())));
        }
        frame.save(QCoreApplication::applicationDirPath() + "/../publish_thumbnail.png");
    }
};

QVL_TEST_MAIN(FeedPageTest)
#include "feed_page_test.moc"
