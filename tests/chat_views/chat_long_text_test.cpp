// Protects the chat page against texts of any length from the server, in the running module over the backend
// fake: a message of 15 MiB on one line, of 5 MB of Chinese or of 200,000 line breaks shows its beginning
// ending in "…" while the window goes on answering, the tile's preview is cut the same way, and 复制 still
// gives the whole text.
#include "app/shell_tabs.h"
#include "core/text_bounds.h"
#include "fake_conversations.h"
#include "module_harness.h"
#include "shared/services/storage_service.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>

using namespace qvl;
using namespace qvl::test;

namespace {
constexpr qint64 kSelf = 7;
constexpr qint64 kPartner = 11;
const QString kEllipsis = QStringLiteral("…");
} // namespace

class ChatLongTextTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<BackendFake> fake;
    std::unique_ptr<FakeConversations> im;
    std::unique_ptr<ModuleHarness> h;

    QString textOf(QQuickItem *item) const { return item ? item->property("text").toString() : QString(); }
    // An event-loop turn completes: nothing holds the window.
    bool answers() const
    {
        bool turned = false;
        QTimer::singleShot(0, [&turned] { turned = true; });
        return waitFor([&] { return turned; }, 20000);
    }
    // The middle of the part of an item that the message list shows.
    QPoint visiblePointOf(QQuickItem *item) const
    {
        QQuickItem *list = h->find("messageList");
        const QRectF inList = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))
                                  .intersected(list->mapRectToScene(QRectF(0, 0, list->width(), list->height())));
        return inList.center().toPoint();
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        fake = std::make_unique<BackendFake>();
        QVERIFY(fake->start());
        im = std::make_unique<FakeConversations>(*fake);
        fake->route("GET", "/app/user/getInfo", FakeReply::ok({{"userId", kSelf}, {"userName", "me"}, {"avatar", ""}}));
        QVERIFY(env->writeSessionToken());
        h = std::make_unique<ModuleHarness>(*env);
        h->baseUrl = fake->baseUrl();
        h->wsUrl = fake->wsUrl();
        QVERIFY(h->start());
        QVERIFY(h->showAndWaitForFrame());
        QVERIFY(waitFor([&] { return h->find("appShell") != nullptr; }));
        StorageService::to().saveUserId(kSelf);
        QVERIFY(waitFor([] { return StorageService::to().userId() == kSelf; }));
        QVERIFY(waitFor([&] { return !fake->requestsTo("/app/user/getInfo").isEmpty(); }));
        QGuiApplication::clipboard()->clear();
    }
    void cleanup()
    {
        h.reset();
        im.reset();
        fake.reset();
        env.reset();
    }

    void aLongMessageShowsItsBeginning_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("row"); // the text item of the row
        QTest::newRow("15 MiB on one line") << "TEXT" << QString("a").repeated(15 * 1024 * 1024) << "messageText";
        QTest::newRow("5 MB of Chinese") << "TEXT" << QString("汉字").repeated(5'000'000 / 6) << "messageText";
        QTest::newRow("200,000 line breaks")
            << "TEXT" << "开头 https://a.example/x" + QString("\n").repeated(200'000) + "结尾" << "messageText";
        QTest::newRow("a system line of 15 MiB") << "SYSTEM" << QString("系").repeated(5 * 1024 * 1024) << "systemText";
    }
    void aLongMessageShowsItsBeginning()
    {
        QFETCH(QString, type);
        QFETCH(QString, content);
        QFETCH(QString, row);
        const QString id = FakeConversations::singleId(kSelf, kPartner);
        FakeJson conversation = FakeConversations::single(kSelf, kPartner, "Alice");
        conversation["lastMessage"]["content"] = content.toStdString();
        conversation["lastMessage"]["type"] = type.toStdString();
        im->setMessages(id, {FakeConversations::message("m1", id, kPartner, content, type)});
        im->setConversations({conversation});
        ShellTabs::to().go(1);

        // The tile: the preview is one short line.
        QVERIFY(waitFor([&] { return h->find("tile_" + id) != nullptr; }, 20000));
        QQuickItem *tile = h->find("tile_" + id);
        QVERIFY(answers());
        const QString preview = textOf(ModuleHarness::findIn(tile, "tilePreview"));
        QVERIFY2(preview.size() <= TextBounds::kLineUnits && preview.endsWith(kEllipsis), qPrintable(preview.left(80)));

        // The row: the beginning of the text, ending in "…". The list is loaded again once the realtime
        // connection is authenticated, and a press while the list settles after a reload can be taken by the
        // list itself: the tile is pressed again until the conversation opens.
        QVERIFY(waitFor([&] { return h->find("listBanner") && !h->find("listBanner")->isVisible(); }, 20000));
        bool opened = false;
        for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
            QVERIFY(waitFor([&] { return h->find("tile_" + id) != nullptr; }, 20000));
            h->click(h->find("tile_" + id));
            opened = waitFor([&] { return !fake->requestsTo("/im/messages/" + id).isEmpty(); }, 3000);
        }
        QVERIFY(opened);
        QVERIFY(waitFor([&] { return h->find(row) != nullptr; }, 20000));
        QQuickItem *shown = h->find(row);
        QQuickItem *laidOut = type == "TEXT" ? ModuleHarness::findIn(shown, "linkTextEdit") : shown;
        QVERIFY(laidOut);
        QVERIFY(waitFor([&] { return laidOut->height() > 0; }, 20000));
        QVERIFY(answers());
        const QImage frame = h->window->grabWindow(); // a frame is drawn with the row on it
        QVERIFY(!frame.isNull());
        frame.save(QCoreApplication::applicationDirPath() + "/../chat_long_text_" + QTest::currentDataTag() + ".png"); // for a person to look at
        QVERIFY(answers());
        const QString expected = TextBounds::block(content);
        QVERIFY(expected.size() < content.size());
        if (type == "TEXT") {
            QCOMPARE(shown->property("shownText").toString(), expected);
            // The document holds as many characters as the shown text (with links it is drawn from markup).
            QCOMPARE(laidOut->property("length").toInt(), int(expected.size()));
        } else {
            QCOMPARE(textOf(laidOut), expected);
        }
        QVERIFY(expected.endsWith(kEllipsis));
        QVERIFY(content.startsWith(expected.chopped(1)));

        if (type != "TEXT")
            return;
        // 复制 in the message's menu copies the whole text.
        QQuickItem *bubble = nullptr;
        for (QQuickItem *p = shown; p && !bubble; p = p->parentItem())
            if (p->objectName() == "bubble")
                bubble = p;
        QVERIFY(bubble);
        QTest::mouseClick(h->window.get(), Qt::RightButton, Qt::NoModifier, visiblePointOf(bubble));
        QVERIFY(waitFor([&] { return h->find("copyEntry") && h->find("copyEntry")->isVisible(); }));
        QTest::qWait(300); // the menu's opening transition
        h->click(h->find("copyEntry"));
        QVERIFY(waitFor([&] { return QGuiApplication::clipboard()->text().size() == content.size(); }, 20000));
        QVERIFY(QGuiApplication::clipboard()->text() == content);
    }
};

QVL_TEST_MAIN(ChatLongTextTest)
#include "chat_long_text_test.moc"
