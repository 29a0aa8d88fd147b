// The shared controls drawn offscreen in the real module: the avatar loads a picture only from an http or
// https address (a real image over 127.0.0.1) and falls back to the letter or the person icon when there is
// none or it fails; the empty state's one button reports its action.
#include "backend_fake.h"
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
        QVERIFY(image && placeholder);
        if (picture) {
            QVERIFY(waitFor([&] { return avatar->property("showsImage").toBool(); }));
            QVERIFY(image->isVisible());
            QVERIFY(!placeholder->isVisible());
        } else {
            if (asked) // a failed load: the fallback stays once the server has answered
                QVERIFY(waitFor([&] { return image->property("status").toInt() == 3; })); // Image.Error
            else
                QCOMPARE(image->property("source").toUrl(), QUrl());
            QVERIFY(placeholder->isVisible());
            QVERIFY(!image->isVisible());
            if (!letter.isEmpty())
                QCOMPARE(placeholder->property("text").toString(), letter);
        }
        QCOMPARE(!fake->requestsTo("/img/a.png").isEmpty() || !fake->requestsTo("/img/none.png").isEmpty(), asked);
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
