// Protects the chat tab's views drawn from their inputs, offscreen in the real module: the row of each
// message kind with its status suffix, avatar side and menu rule; images that load only from http and
// https (a real image over 127.0.0.1); the recommended-user card; and the gift dialogs' limits.
#include "backend_fake.h"
#include "module_harness.h"
#include "shared/services/toast.h"
#include "streaming_server.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QSignalSpy>
#include <QTest>

using namespace qvl;
using namespace qvl::test;

namespace {
// Every input a bubble row needs; a case overrides what it is about.
QVariantMap bubble(bool own, const QVariantMap &more = {})
{
    // The defaults are shaped like an own or partner row with nothing to quote, copy or recall, an
    // empty avatar and an empty status suffix; timeText "09:30" is the prefix every time-line
    // expectation starts with.
    QVariantMap p{{"messageId", "m1"},   {"isOwn", own},       {"timeText", "09:30"}, {"statusSuffix", ""},
                  {"avatarUrl", ""},     {"hasQuote", false},  {"quoteText", ""},     {"canCopy", false},
                  {"canQuote", false},   {"canRecall", false}, {"hasMenu", false},    {"copyText", ""}};
    // QVariantMap::insert replaces an existing key, so a case's value wins over the default; keys
    // the defaults lack, such as "content" or "mediaUrl", are simply added.
    for (auto it = more.begin(); it != more.end(); ++it)
        p.insert(it.key(), it.value());
    return p;
}

// Encodes a w by h image filled with #3366CC as PNG bytes in memory; the pixel checks later look
// for that same colour to tell the picture from the bubble around it.
QByteArray pngOf(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor("#3366CC"));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
} // namespace

// Each test function gets a fresh environment and module harness; rows are built offscreen from
// their QML files with explicit inputs and inspected by objectName, and the harness's window is
// grabbed for pixel checks.
class ChatViewsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // Rebuilt in init and dropped in cleanup, so no row or dialog carries state from one test
    // function, or one data row, to the next.
    std::unique_ptr<ModuleHarness> h;
    // Every object created by make, deleted in cleanup before the harness goes; dialogs from
    // makeDialog are not listed here but are parented to the window instead.
    QList<QObject *> made;

    // Creates a chat view from the module's qrc folder with its inputs as initial properties; on a
    // QML error it logs the reason and returns null, which the callers' QVERIFY(row) turns into a
    // failure.
    QQuickItem *make(const QString &file, const QVariantMap &props)
    {
        QQmlComponent c(h->engine.get(), QUrl("qrc:/qt/qml/Quorvel/features/chat/" + file));
        QObject *o = c.createWithInitialProperties(props, h->engine->rootContext());
        if (!o) {
            qWarning() << c.errorString();
            return nullptr;
        }
        made << o;
        auto *item = qobject_cast<QQuickItem *>(o);
        if (item) {
            // Parenting to the window's content item is what lets the row be laid out, drawn and
            // clicked; z 100 keeps it above the window's own content.
            item->setParentItem(h->window->contentItem());
            item->setZ(100);
        }
        return item;
    }
    // A dialog of the module, shown over the window's content.
    QObject *makeDialog(const QString &file, QVariantMap props)
    {
        // The props map is taken by value, so adding "parent" here leaves the caller's map as it
        // was; the parent puts the dialog over the window's content.
        props.insert("parent", QVariant::fromValue<QObject *>(h->window->contentItem()));
        QQmlComponent c(h->engine.get(), QUrl("qrc:/qt/qml/Quorvel/features/chat/" + file));
        QObject *o = c.createWithInitialProperties(props, h->engine->rootContext());
        if (!o)
            qWarning() << c.errorString();
        else
            o->setParent(h->window.get());
        return o;
    }
    static QString textOf(QQuickItem *in, const QString &name)
    {
        QQuickItem *item = ModuleHarness::findIn(in, name);
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }
    // An item that does not exist counts as not shown, so a negative check passes both when the
    // item is hidden and when it is absent.
    static bool shown(QQuickItem *in, const QString &name)
    {
        QQuickItem *item = ModuleHarness::findIn(in, name);
        return item && item->isVisible();
    }
    void rightClick(QQuickItem *item)
    {
        // The click point is the item's centre mapped to scene coordinates, because QTest clicks
        // in window coordinates.
        const QPointF c = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(h->window.get(), Qt::RightButton, Qt::NoModifier, c.toPoint());
    }

private slots:
    // Waiting for the first frame is needed before any layout, click or grabWindow in the tests
    // below gives real results.
    void init()
    {
        env = std::make_unique<TestEnv>();
        h = std::make_unique<ModuleHarness>(*env);
        QVERIFY(h->start());
        QVERIFY(h->showAndWaitForFrame());
    }
    // Rows go before the harness since its engine created them; the environment goes last because
    // the harness was built on it.
    void cleanup()
    {
        qDeleteAll(made);
        made.clear();
        h.reset();
        env.reset();
    }

    // The time line carries the status suffix for own messages only.
    void timeLineAndStatus_data()
    {
        // The "shown" column is checked by QTEST against the time line's text: for an own row it
        // is "09:30" followed by the suffix, and a partner's row drops the suffix it was given.
        QTest::addColumn<bool>("own");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("shown");
        QTest::newRow("own, sending") << true << "  · 发送中…" << "09:30  · 发送中…";
        QTest::newRow("own, delivered") << true << "  · 已送达" << "09:30  · 已送达";
        QTest::newRow("own, read") << true << "  · 已读" << "09:30  · 已读";
        QTest::newRow("own, no status") << true << "" << "09:30";
        QTest::newRow("partner's") << false << "  · 已读" << "09:30";
    }
    void timeLineAndStatus()
    {
        QFETCH(bool, own);
        QFETCH(QString, suffix);
        QQuickItem *row = make("TextMessageRow.qml", bubble(own, {{"statusSuffix", suffix}, {"content", "你好"}}));
        QVERIFY(row);
        // A fixed width of 800 gives the row room to place the avatar beside the bubble, which the
        // side checks below depend on.
        row->setWidth(800);
        QTEST(textOf(row, "timeLine"), "shown");
        // Own messages keep their avatar right of the bubble, partners' left of it.
        QQuickItem *avatar = ModuleHarness::findIn(row, "rowAvatar");
        QQuickItem *bubbleItem = ModuleHarness::findIn(row, "bubble");
        // A bubble wider than 24, its horizontal padding, has been laid out around its text;
        // before that its x and width are not final.
        QVERIFY(waitFor([&] { return bubbleItem->width() > 24; }));
        if (own)
            QVERIFY(avatar->x() > bubbleItem->x() + bubbleItem->width());
        else
            QVERIFY(avatar->x() + avatar->width() < bubbleItem->x());
    }

    // Each kind draws its own body.
    void bodies_data()
    {
        // "item" is the objectName that must be visible; an empty "text" means only visibility is
        // checked, as with the image cases.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QVariantMap>("inputs");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("text");
        QTest::newRow("text") << "TextMessageRow.qml" << QVariantMap{{"content", "看 https://example.com 吧"}}
                              << "messageText" << "看 https://example.com 吧";
        QTest::newRow("voice with duration") << "VoiceMessageRow.qml" << QVariantMap{{"voiceText", "[语音] 12秒"}}
                                             << "voiceText" << "[语音] 12秒";
        QTest::newRow("gift") << "GiftMessageRow.qml"
                              << QVariantMap{{"giftText", "收到 玫瑰 ×2"}, {"giftRemark", "生日快乐"}, {"giftIcon", ""}}
                              << "giftText" << "收到 玫瑰 ×2";
        QTest::newRow("gift remark") << "GiftMessageRow.qml"
                                     << QVariantMap{{"giftText", "收到 玫瑰 ×2"}, {"giftRemark", "生日快乐"}, {"giftIcon", ""}}
                                     << "giftRemark" << "生日快乐";
        QTest::newRow("unreadable card") << "UserCardMessageRow.qml"
                                         << QVariantMap{{"cardValid", false}, {"cardName", ""}, {"cardGenderSymbol", ""},
                                                        {"cardFemale", false}, {"cardSloganText", ""}, {"cardAvatarSource", ""}}
                                         << "brokenCardNote" << "用户推荐卡片（内容无法解析）";
        QTest::newRow("card") << "UserCardMessageRow.qml"
                              << QVariantMap{{"cardValid", true}, {"cardName", "用户77"}, {"cardGenderSymbol", "♀"},
                                             {"cardFemale", true}, {"cardSloganText", "爱旅行"}, {"cardAvatarSource", ""}}
                              << "userCardName" << "用户77";
        // An empty address and a file: address both stay off the network: one shows the
        // placeholder, the other the failure item.
        QTest::newRow("image without address") << "ImageMessageRow.qml" << QVariantMap{{"mediaUrl", ""}, {"imageSource", ""}}
                                               << "imagePlaceholder" << "";
        QTest::newRow("image not http") << "ImageMessageRow.qml"
                                        << QVariantMap{{"mediaUrl", "file:///etc/x.png"}, {"imageSource", ""}}
                                        << "imageFailed" << "";
    }
    void bodies()
    {
        QFETCH(QString, file);
        QFETCH(QVariantMap, inputs);
        QFETCH(QString, item);
        QFETCH(QString, text);
        // Every body is built as a partner's row; the kind's own inputs are merged over the shared
        // defaults.
        QQuickItem *row = make(file, bubble(false, inputs));
        QVERIFY(row);
        QVERIFY2(shown(row, item), qPrintable(item));
        if (!text.isEmpty())
            QCOMPARE(textOf(row, item), text);
    }

    void systemLine()
    {
        // A system row is given only an id and content, without the bubble defaults, and must have
        // no bubble or time line at all.
        QQuickItem *row = make("SystemMessageRow.qml", {{"messageId", "m9"}, {"content", "[消息已撤回]"}});
        QVERIFY(row);
        QCOMPARE(textOf(row, "systemText"), QString("[消息已撤回]"));
        QVERIFY(!ModuleHarness::findIn(row, "bubble"));
        QVERIFY(!ModuleHarness::findIn(row, "timeLine"));
    }

    void userCardParts()
    {
        // The 200-character slogan is long enough to overflow three lines at the card's width.
        QQuickItem *card = make("UserCardView.qml", {{"name", "小林"}, {"genderSymbol", "♂"}, {"female", false},
                                                    {"slogan", QString(200, QChar(0x5F88))}, {"avatar", ""}});
        QVERIFY(card);
        // The card keeps a width of 240 whatever its content.
        QCOMPARE(card->width(), 240.0);
        QVERIFY(shown(card, "userCardGender"));
        QVERIFY(shown(card, "avatarPlaceholder"));
        QQuickItem *slogan = ModuleHarness::findIn(card, "userCardSloganText");
        QVERIFY(slogan->isVisible());
        // Three lines and truncated together mean the text is cut at its line limit rather than
        // growing the card.
        QCOMPARE(slogan->property("lineCount").toInt(), 3); // cut after three lines
        QVERIFY(slogan->property("truncated").toBool());

        // With an empty gender symbol and an empty slogan, both parts are hidden or absent.
        QQuickItem *plain = make("UserCardView.qml", {{"name", "a"}, {"genderSymbol", ""}, {"female", false},
                                                     {"slogan", ""}, {"avatar", ""}});
        QVERIFY(!shown(plain, "userCardGender"));
        QVERIFY(!shown(plain, "userCardSlogan"));
    }

    // A right click asks for the menu only when the message allows something.
    void menuOnlyWhenAllowed_data()
    {
        QTest::addColumn<bool>("hasMenu");
        QTest::newRow("copy allowed") << true;
        QTest::newRow("nothing allowed") << false;
    }
    void menuOnlyWhenAllowed()
    {
        QFETCH(bool, hasMenu);
        // canCopy follows hasMenu, so the row either allows copying and has a menu or allows
        // nothing.
        QQuickItem *row = make("TextMessageRow.qml", bubble(true, {{"content", "在吗"}, {"hasMenu", hasMenu},
                                                                   {"canCopy", hasMenu}, {"copyText", "在吗"}}));
        QVERIFY(row);
        row->setWidth(800);
        // The spy's signature lists six arguments; argument 0 is the message id and argument 4 the
        // copy text, as checked below.
        QSignalSpy spy(row, SIGNAL(menuRequested(QString, bool, bool, bool, QString, QPointF)));
        QQuickItem *b = ModuleHarness::findIn(row, "bubble");
        // The right click lands at the bubble's centre, so the bubble must have a size beyond its
        // padding before the click is sent.
        QVERIFY(waitFor([&] { return b->width() > 24 && b->height() > 20; }));
        rightClick(b);
        QTRY_COMPARE(spy.count(), hasMenu ? 1 : 0);
        if (hasMenu) {
            // "m1" is the id from the bubble defaults.
            QCOMPARE(spy.at(0).at(0).toString(), QString("m1"));
            QCOMPARE(spy.at(0).at(4).toString(), QString("在吗"));
        }
        // The row asks for the chat menu through its signal; the text item's own copy menu must be
        // absent or closed.
        QVERIFY(!h->find("copyMenu") || !h->find("copyMenu")->isVisible()); // the text's own menu stays shut
    }

    // An image from an http address loads and is drawn within 260 by 260; the box shows until then.
    void imageFromHttp()
    {
        BackendFake backend;
        QVERIFY(backend.start());
        backend.route("GET", "/img/wide.png", FakeReply::raw(pngOf(800, 400), "image/png"));
        const QString url = backend.baseUrl() + "/img/wide.png";
        QQuickItem *row = make("ImageMessageRow.qml", bubble(false, {{"mediaUrl", url}, {"imageSource", url}}));
        QVERIFY(row);
        QQuickItem *picture = ModuleHarness::findIn(row, "picture");
        QVERIFY(waitFor([&] { return picture->isVisible(); }));
        QVERIFY(picture->width() <= 260 && picture->height() <= 260);
        // 800 by 400 scaled to fit 260: the factor is 260/800 = 0.325, giving 260 by 130.
        QCOMPARE(picture->width(), 260.0);
        QCOMPARE(picture->height(), 130.0); // its own shape, not cut to a square
        // Once the picture is visible, the waiting box is hidden.
        QVERIFY(!shown(row, "imageBox"));

        // A body that is not an image, even one labelled image/png, must end in the failure item
        // rather than a picture.
        backend.route("GET", "/img/broken.png", FakeReply::raw("not an image", "image/png"));
        const QString broken = backend.baseUrl() + "/img/broken.png";
        QQuickItem *bad = make("ImageMessageRow.qml", bubble(false, {{"mediaUrl", broken}, {"imageSource", broken}}));
        QVERIFY(waitFor([&] { return shown(bad, "imageFailed"); }));
    }

    // A picture keeps its shape within 260 by 260, and its corners are rounded into the bubble's colour
    // (the picture's own colour shows only inside the rounded shape).
    void picturesKeepTheirShapeWithRoundedCorners_data()
    {
        // 900 by 300 gives 260 by 86.67, expected as 87, so the row rounds to whole pixels; 300 by
        // 900 is the same turned; 520 square is halved to 260.
        QTest::addColumn<int>("pictureWidth");
        QTest::addColumn<int>("pictureHeight");
        QTest::addColumn<bool>("own");
        QTest::addColumn<QSizeF>("shown");
        QTest::newRow("wide, partner's") << 900 << 300 << false << QSizeF(260, 87);
        QTest::newRow("tall, own") << 300 << 900 << true << QSizeF(87, 260);
        QTest::newRow("square") << 520 << 520 << false << QSizeF(260, 260);
    }
    void picturesKeepTheirShapeWithRoundedCorners()
    {
        QFETCH(int, pictureWidth);
        QFETCH(int, pictureHeight);
        QFETCH(bool, own);
        QFETCH(QSizeF, shown);
        BackendFake backend;
        QVERIFY(backend.start());
        backend.route("GET", "/img/p.png", FakeReply::raw(pngOf(pictureWidth, pictureHeight), "image/png"));
        const QString url = backend.baseUrl() + "/img/p.png";
        QQuickItem *row = make("ImageMessageRow.qml", bubble(own, {{"mediaUrl", url}, {"imageSource", url}}));
        QVERIFY(row);
        row->setWidth(800);
        QQuickItem *picture = ModuleHarness::findIn(row, "picture");
        // The image loads asynchronously, so its size is read only once it is visible and has a
        // width.
        QVERIFY(waitFor([&] { return picture->isVisible() && picture->width() > 0; }));
        QCOMPARE(picture->size(), shown);
        QQuickItem *bubbleItem = ModuleHarness::findIn(row, "bubble");
        // The bubble is the picture plus 24 across and 20 down; a tolerance of 0.5 allows for
        // rounding.
        QVERIFY(waitFor([&] { return qAbs(bubbleItem->width() - (shown.width() + 24)) < 0.5; }));
        // As tall as the picture and its padding: no band under it.
        QVERIFY2(waitFor([&] { return qAbs(bubbleItem->height() - (shown.height() + 20)) < 0.5; }),
                 qPrintable(QString::number(bubbleItem->height())));

        QImage frame;
        // Grabs are repeated until the picture's centre has its fill colour, which shows the
        // picture has reached the frame; the last grab is kept for the corner checks.
        QVERIFY(waitFor([&] {
            frame = h->window->grabWindow();
            const QPointF middle = picture->mapToScene(QPointF(picture->width() / 2, picture->height() / 2));
            return frame.pixelColor(middle.toPoint()) == QColor("#3366CC");
        }));
        const QColor bubbleColor = bubbleItem->property("color").value<QColor>();
        // A tolerance under 8 per channel allows for antialiasing at the rounded edge.
        const auto near = [](const QColor &a, const QColor &b) {
            return qAbs(a.red() - b.red()) < 8 && qAbs(a.green() - b.green()) < 8 && qAbs(a.blue() - b.blue()) < 8;
        };
        const QPointF topLeft = picture->mapToScene(QPointF(0, 0));
        // The corners are the outermost pixels still inside the picture, at width - 1 and height -
        // 1, where the rounded clip leaves the bubble's colour.
        const QList<QPoint> corners{topLeft.toPoint(), (topLeft + QPointF(picture->width() - 1, 0)).toPoint(),
                                    (topLeft + QPointF(0, picture->height() - 1)).toPoint(),
                                    (topLeft + QPointF(picture->width() - 1, picture->height() - 1)).toPoint()};
        for (const QPoint &corner : corners)
            QVERIFY2(near(frame.pixelColor(corner), bubbleColor), qPrintable(frame.pixelColor(corner).name()));
        // Along the edges, away from the corners, the picture itself shows.
        const QPoint edge = (topLeft + QPointF(picture->width() / 2, 0)).toPoint();
        QVERIFY2(near(frame.pixelColor(edge), QColor("#3366CC")), qPrintable(frame.pixelColor(edge).name()));
    }

    // A quoting bubble is its quote card, the gap and the text: nothing blank under the card or the text.
    void aQuotingBubbleHasNoBlankBand_data()
    {
        QTest::addColumn<QString>("quote");
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("own");
        QTest::newRow("short quote, short text") << "Bob: 你好" << "好的" << false;
        // Repeating the short phrases makes the quote or the reply run over several lines, so the
        // heights below are tested for wrapped text too.
        QTest::newRow("long quote, short text") << QString("很长的引用内容").repeated(12) << "嗯" << true;
        QTest::newRow("short quote, long text") << "Bob: 在吗" << QString("一段较长的回复").repeated(10) << false;
    }
    void aQuotingBubbleHasNoBlankBand()
    {
        QFETCH(QString, quote);
        QFETCH(QString, content);
        QFETCH(bool, own);
        QQuickItem *row = make("TextMessageRow.qml",
                               bubble(own, {{"hasQuote", true}, {"quoteText", quote}, {"content", content}}));
        QVERIFY(row);
        row->setWidth(800);
        QQuickItem *card = nullptr;
        // The card is looked up inside the wait, since it may be created only after the row's
        // first layout.
        QVERIFY(waitFor([&] { return (card = ModuleHarness::findIn(row, "quoteCard")) && card->height() > 0; }));
        QQuickItem *text = ModuleHarness::findIn(row, "messageText");
        QQuickItem *bubbleItem = ModuleHarness::findIn(row, "bubble");
        QQuickItem *label = ModuleHarness::findIn(card, "quoteText");
        // Heights are compared only after layout has settled, or the bubble could still hold an
        // earlier size.
        h->waitForLayout();
        // The card holds its lines and their padding; the text's lines are what it shows.
        QVERIFY2(qAbs(card->height() - (label->property("contentHeight").toReal() + 10)) < 1.5,
                 qPrintable(QString("card %1, its text %2").arg(card->height()).arg(label->property("contentHeight").toReal())));
        QQuickItem *edit = ModuleHarness::findIn(text, "linkTextEdit");
        // The text item must be exactly as tall as its inner text edit's content, so it adds no
        // blank band under the lines.
        QVERIFY2(qAbs(text->height() - edit->property("contentHeight").toReal()) < 1.5,
                 qPrintable(QString("text %1, its lines %2").arg(text->height()).arg(edit->property("contentHeight").toReal())));
        // Top padding 10, the card, a gap of 6, the text and bottom padding 10; for example a card
        // of 30 and text of 20 expect a bubble of 76.
        const qreal expected = 10 + card->height() + 6 + text->height() + 10;
        QVERIFY2(qAbs(bubbleItem->height() - expected) < 1.5,
                 qPrintable(QString("bubble %1 instead of %2").arg(bubbleItem->height()).arg(expected)));
        // The text starts under the card, the bubble ends under the text.
        const qreal cardBottom = card->mapToScene(QPointF(0, card->height())).y();
        const qreal textTop = text->mapToScene(QPointF(0, 0)).y();
        QVERIFY2(qAbs(textTop - (cardBottom + 6)) < 1.5, qPrintable(QString("text at %1, card ends at %2").arg(textTop).arg(cardBottom)));
        // The screenshot is saved beside the test's directory for inspection; nothing is asserted
        // on it.
        h->window->grabWindow().save(QCoreApplication::applicationDirPath() + "/../quote_bubble.png");
    }

    // A picture whose answer never ends is given up near 20 MiB, and the row shows its failure.
    void anEndlessImageShowsTheFailure()
    {
        // The untilClose framing sends a body that ends only when the connection closes, so only
        // the client can stop it.
        StreamingServer server(StreamingServer::Framing::untilClose);
        QVERIFY(server.start());
        const QString url = server.url("/endless.png");
        QQuickItem *row = make("ImageMessageRow.qml", bubble(false, {{"mediaUrl", url}, {"imageSource", url}}));
        QVERIFY(row);
        // The long timeouts allow the row to read up to its cap before giving up.
        QVERIFY(waitFor([&] { return shown(row, "imageFailed"); }, 60000));
        QVERIFY(waitFor([&] { return server.clientHungUp(); }, 30000));
        // The 48 MiB bound is looser than the cap named above, so it catches a read without a
        // limit rather than checking the exact limit.
        QVERIFY2(server.bodyBytesWritten() < 48 * 1024 * 1024, qPrintable(QString::number(server.bodyBytesWritten())));
        QVERIFY(!shown(row, "picture"));
        h->window->grabWindow().save(QCoreApplication::applicationDirPath() + "/../image_failed.png");
    }

    // A voice message plays nothing here; a video opens only http and https addresses.
    void voiceAndVideoActions()
    {
        // The voice row's play button shows a toast rather than playing.
        QQuickItem *voice = make("VoiceMessageRow.qml", bubble(false, {{"voiceText", "[语音]"}}));
        h->click(ModuleHarness::findIn(voice, "voicePlay"));
        QVERIFY(waitFor([] { return ToastHost::instance().message() == "请在手机上收听语音消息"; }));

        QQuickItem *video = make("VideoMessageRow.qml", bubble(false, {{"mediaUrl", "ftp://example.com/v.mp4"}}));
        // All rows share one parent at the same spot and z, so each video row is moved down to
        // keep clicks on the intended one.
        video->setY(120);
        QQuickItem *open = ModuleHarness::findIn(video, "videoOpen");
        // The open button shows for an ftp address; the address is refused only when clicked.
        QVERIFY(open->isVisible());
        h->click(open);
        QVERIFY(waitFor([] { return ToastHost::instance().message() == "这个链接不能打开"; }));
        // A refused address reaches no opened-URL record at all.
        QVERIFY(h->messenger.openedUrls.isEmpty());

        QQuickItem *good = make("VideoMessageRow.qml", bubble(false, {{"mediaUrl", "https://v.example.com/a.mp4"}}));
        good->setY(240);
        h->click(ModuleHarness::findIn(good, "videoOpen"));
        QVERIFY(waitFor([&] { return h->messenger.openedUrls.contains("https://v.example.com/a.mp4"); }));

        // With no address, the open button is hidden.
        QQuickItem *none = make("VideoMessageRow.qml", bubble(false, {{"mediaUrl", ""}}));
        QVERIFY(!shown(none, "videoOpen"));
    }

    // The count buttons, the total line and the empty level of the gift dialogs.
    void giftDialogLimits_data()
    {
        // The count runs from 1 to 99: minus is disabled at 1 and plus at 99.
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("minus");
        QTest::addColumn<bool>("plus");
        QTest::newRow("at 1") << 1 << false << true;
        QTest::newRow("at 2") << 2 << true << true;
        QTest::newRow("at 98") << 98 << true << true;
        QTest::newRow("at 99") << 99 << true << false;
    }
    void giftDialogLimits()
    {
        QFETCH(int, count);
        QFETCH(bool, minus);
        QFETCH(bool, plus);
        // With a balance of 50, counts of 5 or less cover the total and larger ones are short, by
        // the count * 10 rule checked below.
        QObject *dialog = makeDialog("GiftConfirmDialog.qml", {{"count", count}, {"balanceKnown", true}, {"balance", 50}});
        QVERIFY(dialog);
        QMetaObject::invokeMethod(dialog, "show", Q_ARG(QVariant, 3), Q_ARG(QVariant, "玫瑰"), Q_ARG(QVariant, 10), Q_ARG(QVariant, 1));
        QVERIFY(waitFor([&] { return dialog->property("opened").toBool(); }));
        QCOMPARE(h->find("giftMinus")->isEnabled(), minus);
        QCOMPARE(h->find("giftPlus")->isEnabled(), plus);
        QCOMPARE(h->find("giftConfirmTitle")->property("text").toString(), QString("送出「玫瑰」"));
        // The spy starts after the dialog opens, so it records only the two clicks below.
        QSignalSpy counts(dialog, SIGNAL(countChosen(int)));
        h->click(h->find("giftPlus"));
        h->click(h->find("giftMinus"));
        QList<int> chosen;
        for (const auto &args : counts)
            chosen << args.at(0).toInt();
        // The dialog only emits countChosen and keeps the count it was given, so plus then minus
        // yield count + 1 then count - 1; a disabled button adds nothing, giving [2] at 1 and [98]
        // at 99.
        QList<int> expected;
        if (plus)
            expected << count + 1;
        if (minus)
            expected << count - 1;
        QCOMPARE(chosen, expected);
        // For example, at 2 the total is 20, within 50; at 98 it is 980, so the total line ends
        // with the shortage note.
        const bool isShort = count * 10 > 50;
        QCOMPARE(h->find("giftTotal")->property("text").toString().endsWith(" · 余额不足"), isShort);
    }

    void giftRemarkIsShort()
    {
        // The remark given as an input is shown in the field when the dialog opens.
        QObject *dialog = makeDialog("GiftConfirmDialog.qml", {{"remark", "上次的话"}});
        QVERIFY(dialog);
        QMetaObject::invokeMethod(dialog, "show", Q_ARG(QVariant, 3), Q_ARG(QVariant, "玫瑰"), Q_ARG(QVariant, 10), Q_ARG(QVariant, 2));
        QVERIFY(waitFor([&] { return dialog->property("opened").toBool(); }));
        QQuickItem *field = h->find("giftRemarkField");
        QCOMPARE(field->property("text").toString(), QString("上次的话"));
        QCOMPARE(h->find("giftTotal")->property("text").toString(), QString("合计 10 钻石"));
        QSignalSpy edits(dialog, SIGNAL(remarkEdited(QString)));
        field->forceActiveFocus();
        // Ctrl+A selects the prefilled remark, so the typed letters replace it instead of adding
        // to it.
        QTest::keyClick(h->window.get(), Qt::Key_A, Qt::ControlModifier);
        // Forty keys against a limit of 30: the field, the last remarkEdited and the counter all
        // stop at 30.
        for (int i = 0; i < 40; ++i)
            QTest::keyClick(h->window.get(), Qt::Key_X);
        QCOMPARE(field->property("text").toString(), QString(30, 'x'));
        QCOMPARE(edits.last().at(0).toString(), QString(30, 'x'));
        QCOMPARE(h->find("giftRemarkCounter")->property("text").toString(), QString("30/30"));
        QSignalSpy sends(dialog, SIGNAL(sendRequested(QString)));
        h->click(h->find("giftSend"));
        QCOMPARE(sends.count(), 1);
        // The request carries "3", the first value passed to show.
        QCOMPARE(sends.at(0).at(0).toString(), QString("3"));
        // While sending is set, the send button is disabled, so a second request cannot be
        // started.
        dialog->setProperty("sending", true);
        QVERIFY(!h->find("giftSend")->isEnabled());
    }
};

QVL_TEST_MAIN(ChatViewsTest)
#include "chat_views_test.moc"
