// Protects the global search over the backend fake on 127.0.0.1: what starts a search, the one re-run that
// asks made during a search fold into, answers dropped after the query is emptied or the scope changes,
// the failure texts, the grouped rows of the result model, and what opening each kind of hit does.
#include "app/shell_tabs.h"
#include "backend_fake.h"
#include "core/navigator.h"
#include "fake_messenger.h"
#include "features/feed/feed_controller.h"
#include "features/profile/profile_cards.h"
#include "features/search/global_search_controller.h"
#include "model_tester.h"
#include "shared/services/platform_channel.h"
#include "shared/services/registry.h"
#include "shared/services/request_service.h"
#include "shared/services/storage_service.h"
#include "shared/services/toast.h"
#include "social_backend.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

using namespace qvl;
using namespace qvl::test;

namespace {
// Builds a backend-shaped USER hit. The refId is the user id, and a userStatus of 1 makes
// resultRowsFollowTheGroupOrder and openingAHit treat the user as cancelled.
FakeJson user(qint64 id, const std::string &name, int status = 0)
{
    return {{"name", name}, {"avatar", ""}, {"refId", id}, {"userStatus", status}, {"searchType", "USER"}};
}
// Builds a DYNAMIC hit whose nested data object carries the post. The name and the content hold
// the same text.
FakeJson post(qint64 id, const std::string &content)
{
    return {{"name", content}, {"avatar", ""}, {"refId", id}, {"userStatus", 0}, {"searchType", "DYNAMIC"},
            {"data", {{"id", id}, {"content", content}, {"userId", 10002}, {"userName", "林小雨"}}}};
}
// Builds a TOPIC hit carrying only a name and a refId.
FakeJson topic(qint64 id, const std::string &name)
{
    return {{"name", name}, {"avatar", ""}, {"refId", id}, {"userStatus", 0}, {"searchType", "TOPIC"}};
}
} // namespace

// The fake, the backend routes and the environment are created in init and torn down in cleanup. c
// is the controller handed out by SearchCenter and is not owned here.
class GlobalSearchTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<BackendFake> fake;
    std::unique_ptr<SocialBackend> social;
    FakeMessenger messenger;
    GlobalSearchController *c = nullptr;

    // Lists every recorded request to the search endpoint as (searchType, searchContent), in the
    // order the requests were sent. The trimming and scope of each request are checked through
    // this list.
    QList<QPair<QString, QString>> asked() const
    {
        QList<QPair<QString, QString>> out;
        for (const RecordedRequest &r : fake->requestsTo("/app/dynamic/search")) {
            const FakeJson b = r.json();
            out.append({QString::fromStdString(b["searchType"].get<std::string>()),
                        QString::fromStdString(b["searchContent"].get<std::string>())});
        }
        return out;
    }
    // Waits until no search runs, then waits 50 ms more, so a queued re-run or a late answer has
    // time to land before the test asserts. The comma expression lets the void qWait take part in
    // the &&.
    bool idle() { return waitFor([&] { return !c->searching(); }) && (QTest::qWait(50), true); }
    QStringList titles() const
    {
        QStringList out;
        for (const SearchRow &row : c->results()->rows())
            out << SearchDisplay::titleOf(row.hit);
        return out;
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        fake = std::make_unique<BackendFake>();
        QVERIFY(fake->start());
        social = std::make_unique<SocialBackend>(*fake);
        messenger.installDefaultPlugins();
        PlatformChannel::setMessenger(&messenger);
        // Storage is registered asynchronously. The test waits for the registration before
        // anything else runs.
        Registry::putAsync<StorageService>(false, env->documentsDir(), env->supportDir());
        QVERIFY(waitFor([] { return Registry::isRegistered<StorageService>(); }));
        RequestService::instance().init(fake->baseUrl());
        Navigator::instance().start("/");
        // 3 is the tab that openingAHit expects to remain whenever an opened hit does not switch
        // tabs.
        Registry::put<ShellTabs>(new ShellTabs(3), true);
        // A mounted toast host lets openingAHit read the toast message.
        ToastHost::instance().setMounted(true);
        c = SearchCenter::instance().controller();
    }
    void cleanup()
    {
        c = nullptr;
        // The app state is reset while the messenger and the fake still exist; only then are they
        // dropped.
        TestEnv::resetAppState();
        PlatformChannel::setMessenger(nullptr);
        social.reset();
        fake.reset();
        env.reset();
    }

    void theControllerOutlivesTheDialogUntilSignOut()
    {
        QCOMPARE(SearchCenter::instance().controller(), c);
        c->setInput("林");
        // After the route goes, SearchCenter hands out a new controller, and its input is empty.
        Navigator::instance().replaceAll("/login"); // the shell's route goes, and its controllers with it
        QVERIFY(waitFor([] { return !Registry::isRegistered<GlobalSearchController>(); }));
        c = SearchCenter::instance().controller();
        QCOMPARE(c->input(), QString());
    }

    void aBlankQueryStartsNothing_data()
    {
        QTest::addColumn<QString>("input");
        // Empty and whitespace-only input both count as blank. Neither search() nor a scope switch
        // sends anything, and the view stays HintView.
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "   ";
        QTest::newRow("tab and newline") << "\t\n";
    }
    void aBlankQueryStartsNothing()
    {
        QFETCH(QString, input);
        c->setInput(input);
        c->search();
        c->switchScope(SearchType::user);
        QTest::qWait(100);
        QVERIFY(asked().isEmpty());
        QVERIFY(!c->searching());
        QCOMPARE(c->view(), GlobalSearchController::HintView);
    }

    void asksDuringASearchFoldIntoOneRerunWithTheLatestQuery()
    {
        // Only the first query is delayed, so the calls below arrive while it is still running.
        social->searchDelayMs["林"] = 300;
        social->setHits("ALL", "林", FakeJson::array({user(10002, "林小雨")}));
        social->setHits("ALL", "林小", FakeJson::array({user(10002, "林小雨"), user(10020, "林小北")}));
        // The blanks are trimmed off before sending, as the first entry "林" of asked() shows.
        c->setInput("  林 ");
        c->search();
        QVERIFY(c->searching());
        // These three calls, the last one with new input, fold into a single re-run. That re-run
        // uses the latest query "林小", which makes exactly two requests in all.
        c->search();
        c->search();
        c->setInput("林小");
        c->search();
        QVERIFY(idle());
        QTest::qWait(100);
        QCOMPARE(asked(), (QList<QPair<QString, QString>>{{"ALL", "林"}, {"ALL", "林小"}}));
        QCOMPARE(titles(), QStringList({"林小雨", "林小北"}));
        QVERIFY(c->searched());
        QCOMPARE(c->view(), GlobalSearchController::ResultsView);
    }

    void clearingDropsTheAnswerOnItsWay()
    {
        // The delay keeps the answer on its way while clear() runs.
        social->searchDelayMs["林"] = 250;
        social->setHits("ALL", "林", FakeJson::array({user(10002, "林小雨")}));
        c->setInput("林");
        c->search();
        QVERIFY(waitFor([&] { return asked().size() == 1; }));
        c->clear();
        QVERIFY(!c->searching());
        // The wait runs past the 250 ms delay, so a late answer would have landed if it had not
        // been dropped.
        QTest::qWait(400);
        QCOMPARE(c->results()->count(), 0);
        QVERIFY(!c->searched());
        QCOMPARE(c->input(), QString());
        QCOMPARE(c->view(), GlobalSearchController::HintView);
    }

    void aScopeChange_data()
    {
        // The before column is not a count but a case code.
        QTest::addColumn<int>("before"); // 0 no search yet, 1 after a search, 2 while one runs
        QTest::addColumn<QStringList>("scopes");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("before any search") << 0 << QStringList() << QStringList();
        // After a search, the switch re-runs the query in the USER scope. Before any search, it
        // asks nothing.
        QTest::newRow("after a search") << 1 << QStringList({"ALL", "USER"}) << QStringList({"林小雨"});
        // The running ALL answer would also have shown 林间. Only 林小雨 is shown, so that answer was
        // dropped when the scope changed.
        QTest::newRow("while one runs") << 2 << QStringList({"ALL", "USER"}) << QStringList({"林小雨"});
    }
    void aScopeChange()
    {
        QFETCH(int, before);
        QFETCH(QStringList, scopes);
        QFETCH(QStringList, shown);
        social->setHits("ALL", "林", FakeJson::array({user(10002, "林小雨"), topic(5, "林间")}));
        social->setHits("USER", "林", FakeJson::array({user(10002, "林小雨")}));
        auto tester = attachModelTester(c->results());
        c->setInput("林");
        if (before == 1) {
            c->search();
            QVERIFY(idle());
        } else if (before == 2) {
            social->searchDelayMs["林"] = 250;
            c->search();
            QVERIFY(waitFor([&] { return asked().size() == 1; }));
            // The delay is cleared once the ALL request has gone out, so the USER re-run answers
            // promptly.
            social->searchDelayMs.clear();
        }
        c->switchScope(SearchType::user);
        QCOMPARE(c->scope(), SearchType::user);
        QTest::qWait(400);
        QVERIFY(idle());
        QStringList sent;
        for (const auto &a : asked())
            sent << a.first;
        QCOMPARE(sent, scopes);
        QCOMPARE(titles(), shown);
    }

    void failuresShowTheirText_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("msg");
        QTest::addColumn<bool>("unreachable");
        QTest::addColumn<QString>("error");
        // A message sent with a refusal is shown as it is. Without one, the HTTP code is shown.
        QTest::newRow("refused with a message") << 403 << "关键词包含敏感内容" << false << "关键词包含敏感内容";
        QTest::newRow("refused without one") << 500 << "" << false << "服务器错误（500）";
        // Port 1 on loopback refuses the connection, so the request never reaches the fake and the
        // 200 code is ignored.
        QTest::newRow("unreachable") << 200 << "" << true << "搜索失败：连接被拒绝";
    }
    void failuresShowTheirText()
    {
        QFETCH(int, code);
        QFETCH(QString, msg);
        QFETCH(bool, unreachable);
        QFETCH(QString, error);
        social->setHits("ALL", "林", FakeJson::array({user(10002, "林小雨")}));
        c->setInput("林");
        c->search();
        QVERIFY(idle());
        // The first search above succeeded with the normal settings, so the later failure has
        // earlier hits to keep behind it.
        social->searchCode = code;
        social->searchMsg = msg;
        if (unreachable)
            RequestService::instance().init("http://127.0.0.1:1");
        c->setInput("林小");
        c->search();
        QVERIFY(waitFor([&] { return !c->error().isEmpty(); }));
        QCOMPARE(c->error(), error);
        QCOMPARE(c->view(), GlobalSearchController::ErrorView);
        QCOMPARE(titles(), QStringList({"林小雨"})); // the earlier hits stay behind the error
        QVERIFY(c->searched());
        c->clear();
        QCOMPARE(c->error(), QString());
    }

    void resultRowsFollowTheGroupOrder()
    {
        // The hits arrive in a mixed order, with one hit that has no searchType and one whose type
        // is lowercase "room".
        FakeJson hits = FakeJson::array({post(2003, "周末去爬山"), user(10002, "林小雨"),
                                         {{"name", "无类型"}, {"refId", 1}},
                                         {{"name", "语音房"}, {"refId", 9}, {"searchType", "room"}},
                                         topic(5, "爬山"), user(10003, "陈子墨", 1)});
        social->setHits("ALL", "山", hits);
        auto tester = attachModelTester(c->results());
        c->setInput("山");
        c->search();
        QVERIFY(idle());
        QStringList lines;
        for (int i = 0; i < c->results()->count(); ++i) {
            const QModelIndex ix = c->results()->index(i);
            lines << SearchResultModel::headerOf(ix.data(SearchResultModel::SectionRole).toString()) + " " +
                         ix.data(SearchResultModel::TitleRole).toString() + " | " +
                         ix.data(SearchResultModel::SubtitleRole).toString() + " | " +
                         (ix.data(SearchResultModel::OpenableRole).toBool() ? "opens" : ix.data(SearchResultModel::BlockReasonRole).toString());
        }
        // Rows are grouped as user, topic, post, voice room, and other. Within a group they keep
        // the order they arrived in. Each header carries its group's count, and the lowercase
        // "room" still falls into the voice room group.
        QCOMPARE(lines, QStringList({"用户（2） 林小雨 | ID：10002 | opens", "用户（2） 陈子墨 | 已注销 | 该用户已注销",
                                     "话题（1） 爬山 | 点开看该话题下的动态 | opens",
                                     "动态（1） 周末去爬山 | 周末去爬山 | opens",
                                     "语音房（1） 语音房 | 语音房（PC 端暂不支持） | PC 端暂不支持语音房",
                                     "其它（1） 无类型 |  | 暂不支持打开该结果"}));
    }

    void openingAHit_data()
    {
        QTest::addColumn<QByteArray>("hit");
        // The profile column gives the id asked for, and the tab column gives the shell's tab
        // index afterwards. Only the post row moves the tab, to 0.
        QTest::addColumn<qint64>("profile"); // the profile card asked for; 0: none
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("tab");        // the shell's tab afterwards
        QTest::newRow("user") << QByteArray::fromStdString(user(10002, "林小雨").dump()) << qint64(10002) << "" << 3;
        // " user " is matched after trimming and without regard to case, so it opens profile 42.
        QTest::newRow("user in lower case") << QByteArray(R"({"name":"x","refId":42,"searchType":" user "})") << qint64(42) << "" << 3;
        QTest::newRow("cancelled user") << QByteArray::fromStdString(user(10003, "陈子墨", 1).dump()) << qint64(0) << "该用户已注销" << 3;
        QTest::newRow("room") << QByteArray(R"({"name":"语音房","refId":9,"searchType":"ROOM"})") << qint64(0) << "PC 端暂不支持语音房" << 3;
        QTest::newRow("no type") << QByteArray(R"({"name":"?","refId":9})") << qint64(0) << "暂不支持打开该结果" << 3;
        QTest::newRow("post") << QByteArray::fromStdString(post(2003, "周末去爬山").dump()) << qint64(0) << "" << 0;
        // A post whose data id is not numeric cannot be read. It gets the generic toast, and the
        // tab stays where it was.
        QTest::newRow("post that does not read") << QByteArray(R"({"name":"x","refId":1,"searchType":"DYNAMIC","data":{"id":"x"}})")
                                                 << qint64(0) << "暂不支持打开该结果" << 3;
    }
    void openingAHit()
    {
        QFETCH(QByteArray, hit);
        QFETCH(qint64, profile);
        QFETCH(QString, toast);
        QFETCH(int, tab);
        social->setHits("ALL", "q", FakeJson::array({FakeJson::parse(hit.toStdString())}));
        c->setInput("q");
        c->search();
        QVERIFY(idle());
        QCOMPARE(c->results()->count(), 1);
        // The spy is attached before openAt, so the single openRequested emission is caught.
        QSignalSpy cards(&ProfileCards::instance(), &ProfileCards::openRequested);
        c->openAt(0);
        QTest::qWait(100);
        QCOMPARE(cards.size(), profile ? 1 : 0);
        if (profile)
            QCOMPARE(cards[0][0].toLongLong(), profile);
        // When no toast is showing, the message counts as an empty string, which matches the empty
        // toast column.
        QCOMPARE(ToastHost::instance().hasToast() ? ToastHost::instance().message() : QString(), toast);
        QCOMPARE(ShellTabs::to().index(), tab);
        // FeedController is registered exactly when a post opened the feed tab.
        QCOMPARE(Registry::isRegistered<FeedController>(), tab == 0);
    }

    void aTopicHitSearchesItsPosts()
    {
        // The topic name carries blanks, which checks that the input keeps them while the request
        // does not.
        social->setHits("ALL", "山", FakeJson::array({topic(5, " 爬山 ")}));
        social->setHits("DYNAMIC", "爬山", FakeJson::array({post(2003, "周末去爬山")}));
        c->setInput("山");
        c->search();
        QVERIFY(idle());
        c->openAt(0);
        // Opening the topic puts its untrimmed name in the input and switches the scope to
        // DYNAMIC. The search that follows sends the trimmed "爬山".
        QCOMPARE(c->input(), QString(" 爬山 "));
        QCOMPARE(c->scope(), SearchType::dynamic);
        QVERIFY(waitFor([&] { return asked().size() == 2; }));
        QVERIFY(idle());
        QCOMPARE(asked().last(), (QPair<QString, QString>{"DYNAMIC", "爬山"}));
    }
};

QVL_TEST_MAIN(GlobalSearchTest)
#include "global_search_test.moc"
