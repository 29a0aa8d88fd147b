// The shared controls drawn offscreen in the real module: the avatar loads a picture only from an http or
// https address (a real image over 127.0.0.1) and falls back to the letter or the person icon when there is
// none or it fails; the empty state's one button reports its action.
#include "backend_fake.h"
#include "core/letter_avatar_provider.h"
#include "module_harness.h"

#include <QBuffer>
#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QSignalSpy>
#include <QTest>

using namespace qvl;
using namespace qvl::test;

class ControlsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<BackendFake> fake;
    std::unique_ptr<ModuleHarness> h;
    QList<QObject *> made;

    QQuickItem *make(const QString &file, const QVariantMap &props)
    {
        QQmlComponent c(h->engine.get(), QUrl("qrc:/qt/qml/Quorvel/core/controls/" + file));
        QObject *o = c.createWithInitialProperties(props, h->engine->rootContext());
        if (!o) {
            qWarning() << c.errorString();
            return nullptr;
        }
        made << o;
        auto *item = qobject_cast<QQuickItem *>(o);
        if (item)
            item->setParentItem(h->window->contentItem());
        return item;
    }
    static bool shown(QQuickItem *in, const QString &name)
    {
        QQuickItem *item = ModuleHarness::findIn(in, name);
        return item && item->isVisible();
    }
    static QByteArray png()
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        fake = std::make_unique<BackendFake>();
        QVERIFY(fake->start());
        fake->route("GET", "/img/a.png", FakeReply::raw(png(), "image/png"));
        h = std::make_unique<ModuleHarness>(*env);
        QVERIFY(h->start());
        QVERIFY(h->showAndWaitForFrame());
    }
    void cleanup()
    {
        qDeleteAll(made);
        made.clear();
        h.reset();
        fake.reset();
        env.reset();
    }

    // Which addresses show a picture, and what shows in place of one. "{base}" is the local server.
    void avatarPictureOrFallback_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<bool>("asked"); // the address reached the server
        QTest::newRow("http picture") << "{base}/img/a.png" << "" << true << true;
        QTest::newRow("blanks and upper-case scheme") << "  HTTP://{host}/img/a.png " << "" << true << true;
        QTest::newRow("picture over the letter") << "{base}/img/a.png" << "林" << true << true;
        QTest::newRow("no address, letter") << "" << "林" << false << false;
        QTest::newRow("no address, person icon") << "" << "" << false << false;
        QTest::newRow("missing picture") << "{base}/img/none.png" << "林" << false << true;
        QTest::newRow("local file") << "file:///etc/hostname" << "" << false << false;
        QTest::newRow("other scheme") << "ftp://{host}/img/a.png" << "" << false << false;
        QTest::newRow("no scheme") << "{host}/img/a.png" << "" << false << false;
    }
    void avatarPictureOrFallback()
    {
        QFETCH(QString, source);
        QFETCH(QString, letter);
        QFETCH(bool, picture);
        QFETCH(bool, asked);
        const QString base = fake->baseUrl();
        source.replace("{base}", base).replace("{host}", QString(base).remove("http://"));
        QQuickItem *avatar = make("Avatar.qml", {{"source", source}, {"letter", letter}, {"size", 40}});
        QVERIFY(avatar);
        QQuickItem *image = ModuleHarness::findIn(avatar, "avatarImage");
        QQuickItem *placeholder = ModuleHarness::findIn(avatar, "avatarPlaceholder");
        QQuickItem *letterImage = ModuleHarness::findIn(avatar, "avatarLetter");
        QVERIFY(image && placeholder && letterImage);
        if (picture) {
            QVERIFY(waitFor([&] { return avatar->property("showsImage").toBool(); }));
            QVERIFY(image->isVisible());
            QVERIFY(!placeholder->isVisible());
            QVERIFY(!letterImage->isVisible());
        } else {
            if (asked) // a failed load: the fallback stays once the server has answered
                QVERIFY(waitFor([&] { return image->property("status").toInt() == 3; })); // Image.Error
            else
                QCOMPARE(image->property("source").toUrl(), QUrl());
            QVERIFY(!image->isVisible());
            // The letter's picture, painted by the letter provider at the avatar's size; else the person icon.
            QCOMPARE(letterImage->isVisible(), !letter.isEmpty());
            QCOMPARE(placeholder->isVisible(), letter.isEmpty());
            if (!letter.isEmpty()) {
                const QUrl source = letterImage->property("source").toUrl();
                QCOMPARE(source.host(), QString("letter"));
                QCOMPARE(source.path().section('/', -1), letter);
                QVERIFY(waitFor([&] { return letterImage->property("status").toInt() == 1; })); // Image.Ready
                QCOMPARE(letterImage->property("sourceSize").toSize(), QSize(40, 40));
            }
        }
        QCOMPARE(!fake->requestsTo("/img/a.png").isEmpty() || !fake->requestsTo("/img/none.png").isEmpty(), asked);
    }

    // The letter's picture: the disc (or rounded square) in its colour with transparent corners and the
    // letter in its ink, at the side asked for (bounded); an address not of that form paints nothing.
    void letterAvatarPictures_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("painted"); // the side painted, 0 for nothing
        const QString font = QUrl::toPercentEncoding("Noto Sans CJK SC");
        QTest::newRow("round") << "round/%231C3148/%23FFFFFF/" + font + "/%E6%9E%97" << 40 << 40;
        QTest::newRow("square") << "square/%231C3148/%23FFFFFF/" + font + "/A" << 36 << 36;
        QTest::newRow("an emoji") << "round/%231C3148/%23FFFFFF/" + font + "/%F0%9F%98%80" << 36 << 36;
        QTest::newRow("no side asked") << "round/%231C3148/%23FFFFFF/" + font + "/A" << 0 << int(LetterAvatarProvider::kDefaultSide);
        QTest::newRow("a huge side") << "round/%231C3148/%23FFFFFF/" + font + "/A" << 100000 << int(LetterAvatarProvider::kMaxSide);
        QTest::newRow("another shape") << "oval/%231C3148/%23FFFFFF/" + font + "/A" << 40 << 0;
        QTest::newRow("a colour that is none") << "round/%23zz/%23FFFFFF/" + font + "/A" << 40 << 0;
        QTest::newRow("a part missing") << "round/%231C3148/%23FFFFFF/A" << 40 << 0;
        QTest::newRow("a part too many") << "round/%231C3148/%23FFFFFF/" + font + "/A/B" << 40 << 0;
    }
    void letterAvatarPictures()
    {
        QFETCH(QString, id);
        QFETCH(int, side);
        QFETCH(int, painted);
        LetterAvatarProvider provider;
        QSize size;
        const QImage image = provider.requestImage(id, &size, QSize(side, side));
        QCOMPARE(image.width(), painted);
        QCOMPARE(size, image.size());
        if (painted == 0)
            return;
        QCOMPARE(image.height(), painted);
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0); // the corner lies outside the shape
        QCOMPARE(QColor(image.pixel(painted / 2, 2)), QColor("#1C3148"));
        int ink = 0;
        for (int y = 0; y < painted; ++y)
            for (int x = 0; x < painted; ++x)
                ink += qGray(image.pixel(x, y)) > 200 ? 1 : 0;
        QVERIFY2(ink > 0, "no letter painted");
    }

    // Round unless told otherwise; the dot only while online.
    void avatarShapeAndDot()
    {
        QQuickItem *round = make("Avatar.qml", {{"size", 40}});
        QQuickItem *square = make("Avatar.qml", {{"size", 40}, {"round", false}, {"online", true}});
        QVERIFY(round && square);
        QCOMPARE(round->property("cornerRadius").toReal(), 20.0);
        QVERIFY(square->property("cornerRadius").toReal() < 20.0);
        QVERIFY(!shown(round, "onlineDot"));
        QVERIFY(shown(square, "onlineDot"));
    }

    // The empty state's button shows only with a text, and a click on it is its one action.
    void emptyStateAction()
    {
        QQuickItem *bare = make("EmptyState.qml", {{"iconName", "bell"}, {"text", "这里还没有通知"}});
        QQuickItem *failed = make("EmptyState.qml", {{"iconName", "cloudOff"}, {"text", "加载失败\n请稍后再试"}, {"actionText", "重试"}});
        QVERIFY(bare && failed);
        failed->setY(200);
        QVERIFY(!shown(bare, "hintAction"));
        QVERIFY(shown(failed, "hintAction"));
        QCOMPARE(ModuleHarness::findIn(failed, "hintText")->property("text").toString(), QString("加载失败\n请稍后再试"));
        QSignalSpy action(failed, SIGNAL(action()));
        QQuickItem *button = ModuleHarness::findIn(failed, "hintAction");
        QVERIFY(waitFor([&] { return button->width() > 0; }));
        h->click(button);
        QTRY_COMPARE(action.count(), 1);
    }
};

QVL_TEST_MAIN(ControlsTest)
#include "controls_test.moc"
