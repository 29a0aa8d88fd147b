// Protects the pages' healing: a page whose load failed for a network fault loads again, once, when the
// connection returns, and its failure goes; a page the backend refused (HTTP 500) stays as it is. And what
// a failed page says: why it failed, in Chinese, with the reader's detail in the log only.
#include "backend_fake.h"
#include "fake_messenger.h"
#include "test_env.h"

#include "core/navigator.h"
#include "features/chat/chat_detail_controller.h"
#include "features/contacts/contacts_controller.h"
#include "features/feed/feed_controller.h"
#include "features/mall/mall_controller.h"
#include "features/mine/mine_controller.h"
#include "features/notice/notice_controller.h"
#include "shared/services/connection_return.h"
#include "shared/services/netty_web_socket_service.h"
#include "shared/services/platform_channel.h"
#include "shared/services/registry.h"
#include "shared/services/request_service.h"
#include "shared/services/storage_service.h"
#include "shared/utils/log.h"

#include <QCoro/QCoroTask>
#include <QTest>
#include <functional>
#include <memory>

using namespace qvl;
using namespace qvl::test;

namespace {

// One page as its controller loads it: what it asks for, how it opens, what failure it shows.
struct Page {
    QStringList paths;
    std::function<QObject *()> open; // the controller, its first load started
    std::function<QString(QObject *)> error;
    std::function<bool(QObject *)> idle;
};

template <class C> C *as(QObject *o) { return static_cast<C *>(o); }

ImConversation conversation()
{
    ImConversation c;
    c.conversationId = QStringLiteral("7_8");
    c.type = 1;
    c.targetUserId = 8;
    c.name = QStringLiteral("王五");
    return c;
}

DynamicItem post()
{
    DynamicItem p;
    p.id = 501;
    p.content = QStringLiteral("一条动态");
    return p;
}

const QHash<QString, Page> &pages()
{
    static const QHash<QString, Page> table{
        {"feed",
         {{"/app/dynamic/list"}, [] { return new FeedController; },
          [](QObject *o) { return as<FeedController>(o)->error(); },
          [](QObject *o) { return !as<FeedController>(o)->loading(); }}},
        {"comments",
         {{"/app/dynamic/commentList"},
          [] {
              auto *c = new FeedController;
              c->open(post());
              c->loadComments(); // as the detail pane does for the post it shows
              return c;
          },
          [](QObject *o) { return as<FeedController>(o)->commentsError(); },
          [](QObject *o) { return !as<FeedController>(o)->commentsLoading(); }}},
        {"contacts",
         {{"/im/friends"}, [] { return new ContactsController; },
          [](QObject *o) { return as<ContactsController>(o)->error(); },
          [](QObject *o) { return !as<ContactsController>(o)->loading(); }}},
        {"blacklist",
         {{"/im/blocks"},
          [] {
              auto *c = new ContactsController;
              c->chooseTab(int(ContactTab::blocked));
              return c;
          },
          [](QObject *o) { return as<ContactsController>(o)->error(); },
          [](QObject *o) { return !as<ContactsController>(o)->loading(); }}},
        {"mine",
         {{"/app/dynamic/myList"},
          [] {
              auto *c = new MineController;
              c->onInit();
              return c;
          },
          [](QObject *o) { return as<MineController>(o)->error(); },
          [](QObject *o) { return !as<MineController>(o)->loading(); }}},
        {"notices",
         {{"/app/announcement/noticeList"},
          [] {
              auto *c = new NoticeController;
              c->onInit();
              return c;
          },
          [](QObject *o) { return as<NoticeController>(o)->error(); },
          [](QObject *o) { return !as<NoticeController>(o)->notices()->loading(); }}},
        {"chat",
         {{"/im/messages/7_8"},
          [] {
              auto *c = new ChatDetailController;
              c->open(conversation());
              return c;
          },
          [](QObject *o) { return as<ChatDetailController>(o)->error(); },
          [](QObject *o) { return !as<ChatDetailController>(o)->loading(); }}},
        {"mall",
         {{"/app/product/productList", "/app/product/category", "/app/address/list"},
          [] {
              auto *c = new MallController;
              c->onInit();
              return c;
          },
          [](QObject *o) { return as<MallController>(o)->error(); },
          [](QObject *o) {
              auto *c = as<MallController>(o);
              return !c->loading() && !c->categoriesLoading() && !c->addressesLoading();
          }}},
    };
    return table;
}

// Empty answers of the right shape for every path of the table.
void answerEmpty(BackendFake &fake)
{
    for (const char *path : {"/app/dynamic/list", "/app/dynamic/myList", "/app/product/productList"})
        fake.route("GET", path, FakeReply::json(FakeJson{{"code", 200}, {"rows", FakeJson::array()}, {"total", 0}}));
    fake.route("GET", "/app/dynamic/commentList",
               FakeReply::json(FakeJson{{"code", 200}, {"rows", FakeJson::array()}, {"total", 0}}));
    fake.route("GET", "/app/announcement/noticeList",
               FakeReply::ok(FakeJson{{"records", FakeJson::array()}, {"total", 0}}));
    for (const char *path : {"/im/friends", "/im/blocks", "/im/remarks", "/app/product/category", "/app/address/list",
                             "/im/messages/7_8"})
        fake.route("GET", path, FakeReply::ok(FakeJson::array()));
    fake.route("GET", "/sentinel", FakeReply::ok());
}

} // namespace

class ConnectionReturnTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<BackendFake> fake;
    FakeMessenger messenger;

    int asked(const QString &path) const { return int(fake->requestsTo(path).size()); }
    // Waits until a request asked after everything before it has come in.
    bool settled()
    {
        const int before = asked("/sentinel");
        RequestService::instance().get("/sentinel"); // not awaited
        return waitFor([&] { return asked("/sentinel") > before; });
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        fake = std::make_unique<BackendFake>();
        QVERIFY(fake->start());
        answerEmpty(*fake);
        messenger.calls.clear();
        messenger.connectivity = "wifi";
        messenger.installDefaultPlugins();
        PlatformChannel::setMessenger(&messenger);
        Registry::putAsync<StorageService>(false, env->documentsDir(), env->supportDir());
        QVERIFY(waitFor([] { return Registry::isRegistered<StorageService>(); }));
        QCoro::waitFor(StorageService::to().saveToken("tok-1"));
        QCoro::waitFor(StorageService::to().saveUserId(7));
        RequestService::instance().init(fake->baseUrl());
        Registry::put<NettyWebSocketService>(new NettyWebSocketService(fake->wsUrl()), true);
        Navigator::instance().start("/");
    }
    void cleanup()
    {
        TestEnv::resetAppState();
        PlatformChannel::setMessenger(nullptr);
        fake.reset();
        env.reset();
    }

    void aPageThatFailedForTheNetworkLoadsOnceOnTheReturn_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("network"); // refused on the way, or refused by the backend (HTTP 500)
        for (const char *page : {"feed", "comments", "contacts", "blacklist", "mine", "notices", "chat", "mall"}) {
            QTest::newRow(qPrintable(QString("%1, network").arg(page))) << QString(page) << true;
            QTest::newRow(qPrintable(QString("%1, HTTP 500").arg(page))) << QString(page) << false;
        }
    }
    void aPageThatFailedForTheNetworkLoadsOnceOnTheReturn()
    {
        QFETCH(QString, page);
        QFETCH(bool, network);
        const Page &p = pages().value(page);
        if (network) {
            fake->refuseRequests(true);
        } else {
            for (const QString &path : p.paths)
                fake->route("GET", path, FakeReply::json(FakeJson{{"code", 500}, {"msg", "系统繁忙"}}, 500));
        }
        std::unique_ptr<QObject> controller(p.open());
        QObject *c = controller.get();
        QVERIFY(waitFor([&] { return p.idle(c) && !p.error(c).isEmpty(); }));
        if (network)
            fake->refuseRequests(false);
        QVERIFY(settled());
        QHash<QString, int> before;
        for (const QString &path : p.paths)
            before.insert(path, asked(path));

        ConnectionReturn::findOrCreate().announce();
        if (!network) {
            QVERIFY(settled());
            for (const QString &path : p.paths)
                QCOMPARE(asked(path), before.value(path));
            QVERIFY(!p.error(c).isEmpty());
            return;
        }
        for (const QString &path : p.paths)
            QVERIFY2(waitFor([&] { return asked(path) == before.value(path) + 1; }), qPrintable(path));
        QVERIFY(waitFor([&] { return p.idle(c) && p.error(c).isEmpty(); }));
        // Healed: a second return asks for nothing more.
        ConnectionReturn::findOrCreate().announce();
        QVERIFY(settled());
        for (const QString &path : p.paths)
            QCOMPARE(asked(path), before.value(path) + 1);
    }

    // A start without a network: the first page that fails on the way to the server asks for the network
    // state, so that a network reported afterwards is a return and the page loads again, once, even with
    // no realtime connection. A page that loaded or that the backend refused asks nothing (the network
    // state costs a backend loaded at start).
    void aNetworkBackAfterNoneHealsAFailedPage_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("outcome"); // "network", "HTTP 500", "loaded"
        for (const char *page : {"feed", "comments", "contacts", "blacklist", "mine", "notices", "chat", "mall"})
            QTest::newRow(qPrintable(QString("%1, network").arg(page))) << QString(page) << "network";
        QTest::newRow("feed, HTTP 500") << "feed" << "HTTP 500";
        QTest::newRow("notices, loaded") << "notices" << "loaded";
    }
    void aNetworkBackAfterNoneHealsAFailedPage()
    {
        QFETCH(QString, page);
        QFETCH(QString, outcome);
        const Page &p = pages().value(page);
        const bool network = outcome == "network";
        messenger.connectivity = "none";
        if (network)
            fake->refuseRequests(true);
        else if (outcome == "HTTP 500")
            for (const QString &path : p.paths)
                fake->route("GET", path, FakeReply::json(FakeJson{{"code", 500}, {"msg", "系统繁忙"}}, 500));
        std::unique_ptr<QObject> controller(p.open());
        QObject *c = controller.get();
        QVERIFY(waitFor([&] { return p.idle(c) && p.error(c).isEmpty() == (outcome == "loaded"); }));
        if (network)
            fake->refuseRequests(false);
        QVERIFY(settled());
        const QString check = "qvl/connectivity/check";
        if (!network) {
            QCOMPARE(messenger.calls.count(check), 0);
            return;
        }
        QHash<QString, int> before;
        for (const QString &path : p.paths)
            before.insert(path, asked(path));

        messenger.setConnectivity("wifi");
        for (const QString &path : p.paths)
            QVERIFY2(waitFor([&] { return asked(path) == before.value(path) + 1; }), qPrintable(path));
        QVERIFY(waitFor([&] { return p.idle(c) && p.error(c).isEmpty(); }));
        // Another report of the same network is no return.
        messenger.setConnectivity("ethernet");
        QVERIFY(settled());
        for (const QString &path : p.paths)
            QCOMPARE(asked(path), before.value(path) + 1);
        QCOMPARE(messenger.calls.count(check), 1);
    }

    // A list that failed says why: the request's own reason after what failed, a refusal's message (or
    // its code), "返回数据格式错误" for an answer of the wrong shape, whose detail with the key is logged.
    void aFailedPageSaysWhy_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("logged"); // "": no reader's detail to log
        struct Texts {
            const char *page;
            const char *head; // what the page puts before a reason
            const char *refusal; // for {"code": 500, "msg": "系统繁忙"}
            const char *unnamedRefusal;
            const char *misread; // the reader's detail, as logged
        };
        for (const Texts &t : {Texts{"feed", "加载动态失败：", "系统繁忙", "加载失败（500）", "📋 [DynamicApi] /app/dynamic/list 返回数据格式错误: key \"rows\": expected array, got object"},
                               Texts{"mine", "加载失败：", "系统繁忙", "加载失败（500）", "📋 [DynamicApi] /app/dynamic/myList 返回数据格式错误: key \"rows\": expected array, got object"},
                               Texts{"notices", "加载通知失败：", "加载通知失败：系统繁忙", "加载通知失败：服务器错误（500）", "[NoticeApi] /app/announcement/noticeList 返回数据格式错误: key \"total\""}}) {
            const QString head = t.head;
            const auto row = [&](const char *fault, const QString &shown, const QString &logged = {}) {
                QTest::newRow(qPrintable(QString("%1, %2").arg(t.page, fault))) << QString(t.page) << QString(fault) << shown << logged;
            };
            row("network refused", head + "连接被拒绝");
            row("HTTP 500 without a message", head + "服务器错误（500）");
            row("wrong JSON type", head + "返回数据格式错误", t.misread);
            row("refused with a message", t.refusal);
            row("refused without a message", t.unnamedRefusal);
        }
    }
    void aFailedPageSaysWhy()
    {
        QFETCH(QString, page);
        QFETCH(QString, fault);
        QFETCH(QString, shown);
        QFETCH(QString, logged);
        const Page &p = pages().value(page);
        const QString path = p.paths.first();
        if (fault == "network refused")
            fake->refuseRequests(true);
        else if (fault == "HTTP 500 without a message")
            fake->route("GET", path, FakeReply::raw("Internal Server Error", "text/plain", 500));
        else if (fault == "wrong JSON type")
            fake->route("GET", path, page == "notices" ? FakeReply::json(FakeJson{{"code", 200}, {"data", {{"records", FakeJson::array()}, {"total", "3"}}}})
                                                       : FakeReply::json(FakeJson{{"code", 200}, {"total", 1}, {"rows", FakeJson::object()}}));
        else if (fault == "refused with a message")
            fake->route("GET", path, FakeReply::json(FakeJson{{"code", 500}, {"msg", "系统繁忙"}}));
        else
            fake->route("GET", path, FakeReply::json(FakeJson{{"code", 500}}));
        LogCapture log;
        std::unique_ptr<QObject> controller(p.open());
        QObject *c = controller.get();
        QVERIFY(waitFor([&] { return p.idle(c) && !p.error(c).isEmpty(); }));
        QCOMPARE(p.error(c), shown);
        if (!logged.isEmpty())
            QVERIFY2(log.contains(logged), qPrintable(log.lines().join('\n')));
    }

    // The chat's strip of a send refused while the connection was down goes once it is authenticated.
    void theDisconnectedStripGoesWhenTheConnectionIsBack()
    {
        auto *ws = &NettyWebSocketService::to();
        std::unique_ptr<ChatDetailController> c(new ChatDetailController);
        c->open(conversation());
        QVERIFY(waitFor([&] { return !c->loading(); }));
        fake->refuseConnections(true);
        c->setInput("你好");
        c->sendText();
        QCOMPARE(c->error(), QString("连接已断开，正在重连…请稍后重试"));
        ConnectionReturn::findOrCreate().announce(); // the network is back, the connection not yet
        QCOMPARE(c->error(), QString("连接已断开，正在重连…请稍后重试"));
        fake->refuseConnections(false);
        ws->connect();
        QVERIFY(waitFor([&] { return c->error().isEmpty(); }));
        QVERIFY(ws->isConnected());
    }
};

QVL_TEST_MAIN(ConnectionReturnTest)
#include "connection_return_test.moc"
