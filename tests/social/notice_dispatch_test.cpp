// Protects what a click on a notice opens: the dispatch table by target (each notice kind to its opener,
// with recorders in the table), and the client's own openers: the profile card, a post in the feed tab
// (fetched from the backend fake first; a missing post only a toast), and the information toast.
#include "app/shell_tabs.h"
#include "backend_fake.h"
#include "core/navigator.h"
#include "fake_messenger.h"
#include "features/feed/feed_controller.h"
#include "features/notice/notice_dispatcher.h"
#include "features/profile/profile_cards.h"
#include "shared/services/platform_channel.h"
#include "shared/services/registry.h"
#include "shared/services/request_service.h"
#include "shared/services/storage_service.h"
#include "shared/services/toast.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

using namespace qvl;
using namespace qvl::test;

namespace {
// A notice to the signed-in user 99 about another user.
UserNotice notice(const QString &type, const QString &refId, qint64 about)
{
    UserNotice n;
    n.id = 1;
    n.messageType = type;
    n.refId = refId;
    n.userId = 99; // the addressee: never the one opened
    n.targetUserId = about;
    return n;
}
} // namespace

class NoticeDispatchTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<BackendFake> fake;
    FakeMessenger messenger;

    void run(const UserNotice &n)
    {
        bool done = false;
        [](UserNotice n, bool &done) -> QCoro::Task<void> {
            co_await NoticeDispatcher::open(n);
            done = true;
        }(n, done);
        QVERIFY(waitFor([&] { return done; }));
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        fake = std::make_unique<BackendFake>();
        QVERIFY(fake->start());
        messenger.installDefaultPlugins();
        PlatformChannel::setMessenger(&messenger);
        Registry::putAsync<StorageService>(false, env->documentsDir(), env->supportDir());
        QVERIFY(waitFor([] { return Registry::isRegistered<StorageService>(); }));
        RequestService::instance().init(fake->baseUrl());
        Navigator::instance().start("/");
        Registry::put<ShellTabs>(new ShellTabs(4), true);
        ToastHost::instance().setMounted(true);
    }
    void cleanup()
    {
        NoticeDispatcher::table() = NoticeDispatcher::defaults();
        TestEnv::resetAppState();
        PlatformChannel::setMessenger(nullptr);
        fake.reset();
        env.reset();
    }

    void eachNoticeGoesToTheOpenerOfItsTarget_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("refId");
        QTest::addColumn<qint64>("about"); // the user the notice is about
        QTest::addColumn<QString>("opened");
        QTest::newRow("follow: the reference") << "FOLLOW" << "10016" << qint64(7) << "profile 10016";
        QTest::newRow("fans, reference with blanks") << "fans" << " 10010 " << qint64(7) << "profile 10010";
        QTest::newRow("follow, reference not a number") << "FOLLOW" << "abc" << qint64(10011) << "profile 10011";
        QTest::newRow("follow, no reference") << "FOLLOW" << "" << qint64(10011) << "profile 10011";
        QTest::newRow("follow, reference 0") << "FOLLOW" << "0" << qint64(10011) << "none 该通知缺少用户信息";
        QTest::newRow("follow, nobody") << "FOLLOW" << "" << qint64(0) << "none 该通知缺少用户信息";
        QTest::newRow("like: who liked") << "LIKE" << "2003" << qint64(10003) << "profile 10003";
        QTest::newRow("like with blanks around") << " like " << "" << qint64(10003) << "profile 10003";
        QTest::newRow("like without user") << "LIKE" << "2003" << qint64(0) << "none 该通知缺少用户信息";
        QTest::newRow("comment") << "COMMENT" << "123" << qint64(5) << "dynamic 123";
        QTest::newRow("collect") << "collect" << "2011" << qint64(5) << "dynamic 2011";
        QTest::newRow("comment without post") << "COMMENT" << "" << qint64(5) << "none 该通知缺少动态信息";
        QTest::newRow("comment on post -1") << "COMMENT" << "-1" << qint64(5) << "none 该通知缺少动态信息";
        QTest::newRow("order") << "ORDER" << "88" << qint64(5) << "none 订单通知请到手机端订单页查看";
        QTest::newRow("system") << "SYSTEM" << "1" << qint64(5) << "none 暂不支持打开该类型通知";
    }
    void eachNoticeGoesToTheOpenerOfItsTarget()
    {
        QFETCH(QString, type);
        QFETCH(QString, refId);
        QFETCH(qint64, about);
        QFETCH(QString, opened);
        QStringList seen;
        auto recorder = [&seen](const char *name) {
            return [&seen, name](NoticeAction a) -> QCoro::Task<void> {
                seen << QString::fromLatin1(name) + " " + (a.target == NoticeTarget::none ? a.message : QString::number(a.id));
                co_return;
            };
        };
        NoticeDispatcher::table() = {{NoticeTarget::none, recorder("none")},
                                     {NoticeTarget::profile, recorder("profile")},
                                     {NoticeTarget::dynamic, recorder("dynamic")}};
        run(notice(type, refId, about));
        QCOMPARE(seen, QStringList({opened}));
    }

    void theProfileOpenerAsksForTheCard()
    {
        QSignalSpy cards(&ProfileCards::instance(), &ProfileCards::openRequested);
        run(notice("FOLLOW", "10016", 7));
        QCOMPARE(cards.size(), 1);
        QCOMPARE(cards[0][0].toLongLong(), qint64(10016));
        QCOMPARE(ShellTabs::to().index(), 4);
    }

    void theMessageOpenerShowsAnInformationToast()
    {
        run(notice("ORDER", "", 7));
        QVERIFY(ToastHost::instance().hasToast());
        QCOMPARE(ToastHost::instance().message(), QString("订单通知请到手机端订单页查看"));
        QCOMPARE(ToastHost::instance().color(), Toast::colorOf(ToastKind::info));
    }

    void aPostOpensInTheFeedTab_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::newRow("the post exists") << true;
        QTest::newRow("deleted or hidden") << false;
    }
    void aPostOpensInTheFeedTab()
    {
        QFETCH(bool, exists);
        if (exists)
            fake->route("GET", "/app/dynamic/detail", FakeReply::ok({{"id", 123}, {"content", "周末去爬山"}, {"userId", 10002}}));
        else
            fake->route("GET", "/app/dynamic/detail", FakeReply::json(FakeJson{{"code", 500}, {"msg", "动态不存在"}}));
        QVERIFY(!Registry::isRegistered<FeedController>());
        run(notice("COMMENT", "123", 7));
        // The dispatcher asks whether the post is still there; the feed then refreshes the post it opens.
        QCOMPARE(fake->requestsTo("/app/dynamic/detail").size(), exists ? 2 : 1);
        for (const auto &request : fake->requestsTo("/app/dynamic/detail"))
            QCOMPARE(request.query, QString("id=123"));
        // The feed tab gets its controller in the shell's route when it has none yet.
        QCOMPARE(Registry::isRegistered<FeedController>(), exists);
        QCOMPARE(ShellTabs::to().index(), exists ? 0 : 4);
        if (!exists) {
            QCOMPARE(ToastHost::instance().message(), QString("动态已删除或不可见"));
            QCOMPARE(ToastHost::instance().color(), Toast::colorOf(ToastKind::error));
        } else {
            Navigator::instance().replaceAll("/login");
            QVERIFY(waitFor([] { return !Registry::isRegistered<FeedController>(); }));
        }
    }
};

QVL_TEST_MAIN(NoticeDispatchTest)
#include "notice_dispatch_test.moc"
