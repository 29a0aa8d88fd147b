// Protects the feed tab against posts and comments of any length from the server, in the real module offscreen
// against the backend fake: a post of 10 MB shows its beginning ending in "…" on its card and in its detail,
// a long comment and a long name are cut the same way, the window goes on answering, and copying the card's
// text still gives the whole post.
#include "backend_fake.h"
#include "core/text_bounds.h"
#include "core/feed_post_view.h"
#include "feed_backend.h"
#include "module_harness.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>

using namespace qvl;
using namespace qvl::test;

namespace {
const QString kEllipsis = QStringLiteral("…");
} // namespace

class FeedLongTextTest : public QObject {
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
    QQuickItem *first(const QString &name, QQuickItem *under = nullptr) const
    {
        QList<QQuickItem *> out;
        collect(under ? under : h->window->contentItem(), name, out);
        return out.value(0);
    }
    static QQuickItem *in(QQuickItem *item, const QString &name) { return item ? ModuleHarness::findIn(item, name) : nullptr; }
    static QString textOf(QQuickItem *item) { return item ? item->property("text").toString() : QString(); }
    bool answers() const
    {
        bool turned = false;
        QTimer::singleShot(0, [&turned] { turned = true; });
        return waitFor([&] { return turned; }, 20000);
    }
    // The link-text view shows the cut text, and its document holds no more than that.
    static bool showsCut(QQuickItem *linkText, const QString &whole)
    {
        const QString expected = TextBounds::block(whole);
        QQuickItem *edit = in(linkText, "linkTextEdit");
        return expected.endsWith(kEllipsis) && linkText->property("shownText").toString() == expected && edit &&
               edit->property("length").toInt() == expected.size();
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        fake = std::make_unique<BackendFake>();
        QVERIFY(fake->start());
        feed = std::make_unique<FeedBackend>(*fake);
        QVERIFY(env->writeSessionToken());
        QGuiApplication::clipboard()->clear();
    }
    void cleanup()
    {
        h.reset();
        feed.reset();
        fake.reset();
        env.reset();
    }

    void aLongPostShowsItsBeginning_data()
    {
        QTest::addColumn<QString>("content");
        QTest::newRow("10 MB on one line") << QString("长文").repeated(10'000'000 / 6);
        QTest::newRow("10 MB in short lines") << QString("这是一行\n").repeated(10'000'000 / 13);
    }
    void aLongPostShowsItsBeginning()
    {
        QFETCH(QString, content);
        FakeJson post = FeedBackend::post(1, content, 8);
        const QString name = QString("名").repeated(100'000);
        post["nickName"] = name.toStdString();
        post["commentCount"] = 1;
        feed->posts = {post};
        const QString comment = QString("评论 https://a.example/c ").repeated(40'000);
        feed->comments[1] = FakeJson::array({FeedBackend::comment(10, comment)});

        h = std::make_unique<ModuleHarness>(*env);
        h->baseUrl = fake->baseUrl();
        h->wsUrl = fake->wsUrl();
        QVERIFY(h->start());
        QVERIFY(h->showAndWaitForFrame());
        QVERIFY(waitFor([&] { return first("feedCard") != nullptr; }, 20000));
        QQuickItem *card = first("feedCard");
        QVERIFY(answers());
        QVERIFY(!h->window->grabWindow().isNull()); // a frame is drawn with the card on it
        QVERIFY(answers());

        // The card: the post's beginning, and a name of one short line.
        QQuickItem *cardContent = in(card, "cardContent");
        QVERIFY(cardContent);
        QVERIFY(showsCut(cardContent, content));
        QVERIFY(content.startsWith(cardContent->property("shownText").toString().chopped(1)));
        const QString shownName = textOf(in(card, "cardName"));
        QVERIFY2(shownName.size() <= TextBounds::kLineUnits && shownName.endsWith(kEllipsis), qPrintable(shownName.left(40)));

        // Copying all of the card's text gives the whole post.
        QQuickItem *edit = in(cardContent, "linkTextEdit");
        edit->forceActiveFocus();
        QMetaObject::invokeMethod(edit, "selectAll");
        h->key(Qt::Key_C, Qt::ControlModifier);
        QVERIFY(waitFor([&] { return QGuiApplication::clipboard()->text().size() == content.size(); }, 20000));
        QVERIFY(QGuiApplication::clipboard()->text() == content);

        // The detail: the post's beginning, the title and the comment cut as well.
        QTest::mouseClick(h->window.get(), Qt::LeftButton, Qt::NoModifier,
                          card->mapToScene(QPointF(card->width() - 140, 30)).toPoint());
        QVERIFY(waitFor([&] { return first("detailContent") != nullptr; }, 20000));
        // The comments come below the post's text: the list is moved to its end to show them.
        QVERIFY(waitFor([&] {
            QMetaObject::invokeMethod(h->find("commentList"), "positionViewAtEnd");
            return first("commentRow") != nullptr;
        }, 20000));
        QVERIFY(answers());
        const QImage frame = h->window->grabWindow();
        QVERIFY(!frame.isNull());
        frame.save(QCoreApplication::applicationDirPath() + "/../feed_long_text_" + QTest::currentDataTag() + ".png"); // for a person to look at
        const QString detail = textOf(first("detailContent"));
        QCOMPARE(detail.size(), TextBounds::block(content).size());
        QCOMPARE(detail, TextBounds::block(content));
        const QString title = textOf(first("detailTitle"));
        QVERIFY2(title.size() <= TextBounds::kLineUnits + 4 && title.endsWith("… 的动态"), qPrintable(title.left(40)));
        // The comment cut as well, and the links of its shown part still work. Waited for, at the list's end:
        // the list lays its rows out anew while the long post above them settles.
        QVERIFY(waitFor([&] {
            QMetaObject::invokeMethod(h->find("commentList"), "positionViewAtEnd");
            QQuickItem *commentText = in(first("commentRow"), "commentText");
            return commentText && showsCut(commentText, comment) && commentText->property("hasLinks").toBool();
        }, 20000));
    }
};

QVL_TEST_MAIN(FeedLongTextTest)
#include "feed_long_text_test.moc"
