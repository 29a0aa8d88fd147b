// Protects the feed controller over the backend fake on 127.0.0.1: first pages and further pages, answers
// of another list or an earlier session dropped, the list cache per tab, optimistic likes and collections
// that change one row and roll that row back, comments and replies, deleting own posts, and open().
#include "backend_fake.h"
#include "core/navigator.h"
#include "core/session_bootstrap.h"
#include "features/feed/feed_controller.h"
#include "feed_backend.h"
#include "model_tester.h"
#include "shared/services/registry.h"
#include "shared/services/request_service.h"
#include "shared/services/storage_service.h"
#include "shared/services/toast.h"
#include "test_env.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <QCoro/QCoroTask>

using namespace qvl;
using namespace qvl::test;

class FeedControllerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<BackendFake> fake;
    std::unique_ptr<FeedBackend> feed;
    FeedController *c = nullptr;

    void seed(int count, qint64 firstId = 1)
    {
        feed->posts.clear();
        for (int i = 0; i < count; ++i)
            feed->posts << FeedBackend::post(firstId + i);
    }
    // Creates the controller (its first page is asked for at once) and waits for that page.
    bool start()
    {
        c = Registry::findOrPut<FeedController>();
        return waitFor([&] { return !c->loading(); });
    }
    QList<qint64> ids() const
    {
        QList<qint64> out;
        for (const DynamicItem &p : c->items()->rows())
            out << p.id;
        return out;
    }
    QStringList listQueries() const
    {
        QStringList out;
        for (const RecordedRequest &r : fake->requestsTo("/app/dynamic/list"))
            out << r.query;
        return out;
    }
    static QList<qint64> range(qint64 from, qint64 to)
    {
        QList<qint64> out;
        for (qint64 i = from; i <= to; ++i)
            out << i;
        return out;
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        fake = std::make_unique<BackendFake>();
        QVERIFY(fake->start());
        feed = std::make_unique<FeedBackend>(*fake);
        auto *storage = new StorageService(env->documentsDir(), env->supportDir());
        QCoro::waitFor(storage->init());
        Registry::put<StorageService>(storage);
        QCoro::waitFor(storage->saveToken("tok-1"));
        RequestService::instance().init(fake->baseUrl());
        Navigator::instance().start("/");
        ToastHost::instance().setMounted(true);
    }
    void cleanup()
    {
        c = nullptr;
        TestEnv::resetAppState();
        feed.reset();
        fake.reset();
        env.reset();
    }

    // hasMore after the first page: at least 10 rows and fewer rows than the total.
    void firstPageHasMore_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("hasMore");
        QTest::newRow("10 of 10") << 10 << 10 << false;
        QTest::newRow("10 of 25") << 10 << 25 << true;
        QTest::newRow("9 of 100") << 9 << 100 << false;
        QTest::newRow("none") << 0 << 0 << false;
    }
    void firstPageHasMore()
    {
        QFETCH(int, rows);
        QFETCH(int, total);
        QFETCH(bool, hasMore);
        seed(rows);
        feed->totalOverride = total;
        QVERIFY(start());
        QCOMPARE(c->items()->count(), rows);
        QCOMPARE(c->hasMore(), hasMore);
        QCOMPARE(c->items()->hasMore(), hasMore);
        QCOMPARE(c->nextPage(), 2);
        QCOMPARE(listQueries(), QStringList{"pageNum=1&pageSize=10&type=1"});
    }

    // Further pages come through the list's fetchMore and append only posts not yet listed.
    void pagingThroughFetchMore()
    {
        seed(25);
        c = Registry::findOrPut<FeedController>();
        auto tester = attachModelTester(c->items()); // its own fetchMore is refused while page 1 loads
        QVERIFY(waitFor([&] { return !c->loading(); }));
        ModelSignals signals_(c->items());
        QVERIFY(c->items()->canFetchMore({}));
        c->items()->fetchMore({});
        QVERIFY(c->loadingMore());
        c->items()->fetchMore({}); // a second ask while one runs sends nothing
        QVERIFY(waitFor([&] { return !c->loadingMore(); }));
        QCOMPARE(ids(), range(1, 20));
        QCOMPARE(signals_.take(), QStringList{"insert 10-19"});
        QVERIFY(c->hasMore());
        QCOMPARE(c->nextPage(), 3);
        c->loadMore();
        QVERIFY(waitFor([&] { return !c->loadingMore() && c->items()->count() == 25; }));
        QVERIFY(!c->hasMore()); // 5 rows: the end
        QVERIFY(!c->items()->canFetchMore({}));
        c->loadMore();
        QTest::qWait(100);
        QCOMPARE(listQueries(), (QStringList{"pageNum=1&pageSize=10&type=1", "pageNum=2&pageSize=10&type=1",
                                             "pageNum=3&pageSize=10&type=1"}));
    }

    // A page holding only listed posts appends nothing, keeps the page number and ends paging.
    void aPageOfKnownPostsEndsPaging()
    {
        seed(10);
        feed->lists[1] = range(1, 10) + range(1, 10);
        QVERIFY(start());
        QVERIFY(c->hasMore());
        ModelSignals signals_(c->items());
        c->loadMore();
        QVERIFY(waitFor([&] { return !c->loadingMore(); }));
        QCOMPARE(c->items()->count(), 10);
        QCOMPARE(c->nextPage(), 2);
        QVERIFY(!c->hasMore());
        QCOMPARE(signals_.take(), QStringList{});
    }

    // Switching lists during a first-page load shows the new list's first page, never the old one's.
    void aSwitchDuringALoadShowsTheNewList()
    {
        seed(30);
        feed->lists[1] = range(1, 10);
        feed->lists[0] = range(21, 30);
        feed->delays["/app/dynamic/list"] = 300;
        c = Registry::findOrPut<FeedController>();
        QVERIFY(c->loading());
        c->switchTab(FeedController::Latest);
        QCOMPARE(c->items()->count(), 0);
        QVERIFY(waitFor([&] { return listQueries().size() == 2 && !c->loading(); }));
        QCOMPARE(ids(), range(21, 30));
        QCOMPARE(listQueries(), (QStringList{"pageNum=1&pageSize=10&type=1", "pageNum=1&pageSize=10"}));
        QTest::qWait(100);
        QCOMPARE(ids(), range(21, 30));
    }

    // Asking for the shown list again while its first page is on its way asks nothing more: that page
    // answers. Another list or a new session asks for its first page once the running one is answered
    // (and drops that answer).
    void anAskDuringAFirstPageWaitsForIt_data()
    {
        QTest::addColumn<QString>("ask");
        QTest::addColumn<QStringList>("queries");
        QTest::addColumn<QList<qint64>>("shownIds");
        const QString recommend = "pageNum=1&pageSize=10&type=1";
        QTest::newRow("reload") << "reload" << QStringList{recommend} << range(1, 10);
        QTest::newRow("reload twice") << "reload twice" << QStringList{recommend} << range(1, 10);
        QTest::newRow("another list") << "switch" << QStringList{recommend, "pageNum=1&pageSize=10"} << range(21, 30);
        QTest::newRow("another list, then reload") << "switch, reload" << QStringList{recommend, "pageNum=1&pageSize=10"}
                                                   << range(21, 30);
        QTest::newRow("a new session") << "session" << QStringList{recommend, recommend} << range(1, 10);
    }
    void anAskDuringAFirstPageWaitsForIt()
    {
        QFETCH(QString, ask);
        QFETCH(QStringList, queries);
        QFETCH(QList<qint64>, shownIds);
        seed(30);
        feed->lists[1] = range(1, 10);
        feed->lists[0] = range(21, 30);
        constexpr int kDelayMs = 300;
        feed->delays["/app/dynamic/list"] = kDelayMs;
        QElapsedTimer clock;
        clock.start();
        QList<qint64> arrivals; // when each list request reached the backend
        const QMetaObject::Connection watch = connect(fake.get(), &BackendFake::requestReceived, this, [&] {
            if (fake->requests.last().path == "/app/dynamic/list")
                arrivals << clock.elapsed();
        });
        c = Registry::findOrPut<FeedController>();
        QVERIFY(c->loading());
        if (ask.startsWith("reload"))
            c->reload();
        if (ask == "reload twice")
            c->reload();
        if (ask.startsWith("switch"))
            c->switchTab(FeedController::Latest);
        if (ask == "switch, reload")
            c->reload();
        if (ask == "session")
            emit SessionEvents::instance().generationChanged();
        QVERIFY(c->loading());
        QVERIFY(waitFor([&] { return !c->loading(); }));
        QCOMPARE(listQueries(), queries);
        QCOMPARE(ids(), shownIds);
        QCOMPARE(c->error(), QString());
        // The next first page left only after the running one was answered.
        QCOMPARE(arrivals.size(), queries.size());
        for (qsizetype i = 1; i < arrivals.size(); ++i)
            QVERIFY2(arrivals[i] - arrivals[i - 1] >= kDelayMs, qPrintable(QString::number(arrivals[i] - arrivals[i - 1])));
        disconnect(watch);
    }

    // A further page that answers after a switch is not appended to the new list.
    void aFurtherPageAfterASwitchIsDropped()
    {
        seed(30);
        feed->lists[1] = range(1, 20);
        feed->lists[3] = range(21, 25);
        QVERIFY(start());
        feed->delays["/app/dynamic/list"] = 300;
        c->loadMore();
        c->switchTab(FeedController::Following);
        QVERIFY(waitFor([&] { return !c->loading() && !c->loadingMore() && listQueries().size() == 3; }));
        QTest::qWait(50);
        QCOMPARE(ids(), range(21, 25));
    }

    // A session change empties every cache and reloads the shown list; one during a load reloads after it.
    void aSessionChangeReloadsTheShownList()
    {
        seed(12);
        feed->lists[2] = range(1, 3);
        QVERIFY(start());
        c->switchTab(FeedController::Nearby);
        QVERIFY(waitFor([&] { return !c->loading() && c->items()->count() == 3; }));
        c->openPost(2);
        QVERIFY(c->hasSelection());
        feed->lists[2] = range(4, 6);
        feed->delays["/app/dynamic/list"] = 250;
        const int before = listQueries().size();
        emit SessionEvents::instance().generationChanged();
        QCOMPARE(c->items()->count(), 0);
        QVERIFY(!c->hasSelection());
        QCOMPARE(c->tab(), FeedController::Nearby);
        emit SessionEvents::instance().generationChanged(); // while that load runs
        QVERIFY(waitFor([&] { return listQueries().size() == before + 2 && !c->loading(); }));
        QCOMPARE(ids(), range(4, 6));
        // The cache of the first list went with the old session: it is asked for again.
        c->switchTab(FeedController::Recommend);
        QVERIFY(waitFor([&] { return listQueries().size() == before + 3 && !c->loading(); }));
    }

    // A list seen before comes back from the cache without a request; the next page follows the ones held.
    void aCachedListShowsAtOnce_data()
    {
        QTest::addColumn<int>("held");
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<int>("nextPage");
        QTest::newRow("20 posts") << 20 << true << 3;
        QTest::newRow("9 posts") << 9 << false << 2;
    }
    void aCachedListShowsAtOnce()
    {
        QFETCH(int, held);
        QFETCH(bool, hasMore);
        QFETCH(int, nextPage);
        seed(40);
        feed->lists[1] = range(1, held);
        QVERIFY(start());
        if (held > 10) {
            c->loadMore();
            QVERIFY(waitFor([&] { return !c->loadingMore(); }));
        }
        QCOMPARE(c->items()->count(), held);
        c->switchTab(FeedController::Latest);
        QVERIFY(waitFor([&] { return !c->loading(); }));
        const int before = listQueries().size();
        c->switchTab(FeedController::Recommend);
        QCOMPARE(listQueries().size(), before);
        QCOMPARE(c->items()->count(), held);
        QCOMPARE(c->hasMore(), hasMore);
        QCOMPARE(c->nextPage(), nextPage);
    }

    // An empty cached list is loaded afresh.
    void anEmptyCachedListIsLoadedAgain()
    {
        seed(5);
        feed->lists[3] = {};
        QVERIFY(start());
        c->switchTab(FeedController::Following);
        QVERIFY(waitFor([&] { return !c->loading(); }));
        c->switchTab(FeedController::Recommend);
        const int before = listQueries().size();
        c->switchTab(FeedController::Following);
        QVERIFY(waitFor([&] { return listQueries().size() == before + 1 && !c->loading(); }));
    }

    // A first-page failure names the backend's msg or the code; posts already listed stay.
    void aFailedFirstPageKeepsThePosts()
    {
        seed(3);
        QVERIFY(start());
        feed->refusing << "/app/dynamic/list";
        c->reload();
        QVERIFY(waitFor([&] { return !c->loading(); }));
        QCOMPARE(c->error(), QString("拒绝"));
        QCOMPARE(c->items()->count(), 3);
        fake->route("GET", "/app/dynamic/list", FakeReply::json(FakeJson{{"code", 403}}));
        c->reload();
        QVERIFY(waitFor([&] { return !c->loading(); }));
        QCOMPARE(c->error(), QString("加载失败（403）"));
    }

    // A list brought back from the cache keeps the error of the last load, whichever list that was; a list
    // asked for afresh clears it.
    void aCachedListKeepsTheLastError()
    {
        seed(12);
        feed->lists[1] = range(1, 12);
        QVERIFY(start());
        feed->refusing << "/app/dynamic/list";
        c->switchTab(FeedController::Latest);
        QVERIFY(waitFor([&] { return !c->loading(); }));
        QCOMPARE(c->error(), QString("拒绝"));
        QSignalSpy errors(c, &FeedController::errorChanged);
        const int before = listQueries().size();
        c->switchTab(FeedController::Recommend);
        QCOMPARE(listQueries().size(), before);
        QCOMPARE(ids(), range(1, 10));
        QCOMPARE(c->error(), QString("拒绝"));
        QCOMPARE(errors.size(), 0);
        feed->refusing.clear();
        c->switchTab(FeedController::Following);
        QCOMPARE(c->error(), QString());
        QVERIFY(waitFor([&] { return !c->loading(); }));
        QCOMPARE(c->error(), QString());
    }

    // Like and collect: the row changes at once and, when the backend refuses, that row alone goes back.
    void aRefusedToggleRollsBackOneRow_data()
    {
        QTest::addColumn<bool>("collect");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("toast");
        QTest::newRow("like") << false << false << "/app/dynamic/likeDynamic" << "点赞失败";
        QTest::newRow("unlike") << false << true << "/app/dynamic/cancelLikeDynamic" << "取消点赞失败";
        QTest::newRow("collect") << true << false << "/app/dynamic/collectDynamic" << "收藏失败";
        QTest::newRow("uncollect") << true << true << "/app/dynamic/uncollectedDynamic" << "取消收藏失败";
    }
    void aRefusedToggleRollsBackOneRow()
    {
        QFETCH(bool, collect);
        QFETCH(bool, on);
        QFETCH(QString, path);
        QFETCH(QString, toast);
        seed(4);
        feed->posts[2][collect ? "isCollect" : "isLike"] = on;
        feed->refusing << path;
        feed->delays[path] = 200;
        c = Registry::findOrPut<FeedController>();
        auto tester = attachModelTester(c->items());
        QVERIFY(waitFor([&] { return !c->loading(); }));
        ModelSignals signals_(c->items());
        const DynamicItem before = c->items()->at(2);
        collect ? c->collect(3) : c->like(3);
        const DynamicItem shown = c->items()->at(2);
        QCOMPARE(collect ? shown.isCollect : shown.isLike, !on);
        QCOMPARE(shown.likeCount, collect ? before.likeCount : before.likeCount + (on ? -1 : 1));
        collect ? c->collect(3) : c->like(3); // the same post while its request runs: nothing
        c->items()->flushChanges();
        QCOMPARE(signals_.take(), QStringList{"changed 2 []"});
        QVERIFY(waitFor([&] { return c->items()->at(2) == before; }));
        c->items()->flushChanges();
        QCOMPARE(signals_.take(), QStringList{"changed 2 []"});
        QCOMPARE(fake->requestsTo(path).size(), 1);
        QCOMPARE(ToastHost::instance().message(), toast);
        // The pending mark is gone: a new toggle is sent.
        feed->refusing.clear();
        collect ? c->collect(3) : c->like(3);
        QVERIFY(waitFor([&] { return fake->requestsTo(path).size() == 2; }));
    }

    // An accepted like keeps the optimistic copy; the selected post follows; unliking at 0 stays at 0.
    void anAcceptedLikeStays()
    {
        seed(2);
        feed->posts[0]["likeCount"] = 0;
        feed->posts[0]["isLike"] = true;
        QVERIFY(start());
        c->openPost(1);
        QVERIFY(waitFor([&] { return fake->requestsTo("/app/dynamic/detail").size() == 1; }));
        QTest::qWait(50);
        c->like(1);
        QCOMPARE(c->items()->at(0).likeCount, 0);
        QVERIFY(!c->items()->at(0).isLike);
        QVERIFY(!c->selected()->isLike);
        QVERIFY(waitFor([&] { return fake->requestsTo("/app/dynamic/cancelLikeDynamic").size() == 1; }));
        QTest::qWait(100);
        QVERIFY(!c->items()->at(0).isLike);
    }

    // A detail refresh read before a like was sent does not undo the like on screen.
    void aRefreshDuringALikeKeepsTheLike()
    {
        seed(1);
        QVERIFY(start());
        feed->delays["/app/dynamic/detail"] = 300;
        c->openPost(1);
        QVERIFY(waitFor([&] { return fake->requestsTo("/app/dynamic/detail").size() == 1; }));
        feed->delays["/app/dynamic/likeDynamic"] = 600;
        feed->delays["/app/dynamic/collectDynamic"] = 600;
        c->like(1);
        c->collect(1);
        QVERIFY(c->items()->at(0).isLike);
        QVERIFY(waitFor([&] { return c->selected()->likeCount == 4 && fake->requestsTo("/app/dynamic/detail").size() == 1; }));
        QTest::qWait(400); // the refresh has answered, the like not yet
        QVERIFY(c->items()->at(0).isLike);
        QCOMPARE(c->items()->at(0).likeCount, 4);
        QVERIFY(c->selected()->isLike);
        QVERIFY(c->selected()->isCollect);
        QVERIFY(waitFor([&] { return fake->requestsTo("/app/dynamic/likeDynamic").size() == 1; }));
    }

    // Replies send the answered comment as parent and its thread's top as root. A top-level comment is its own
    // root, whether its "rootId" and "parentId" are missing, 0 or negative: 0 or less names no comment.
    void replyIds_data()
    {
        QTest::addColumn<qint64>("replyId");
        QTest::addColumn<QString>("topIds"); // the keys of the top-level comment 9 beside its id, as JSON
        QTest::addColumn<QString>("sent");
        const QString top = R"({"dynamicId":1,"content":"好","parentId":9,"rootId":9})";
        QTest::newRow("top-level, no rootId") << qint64(9) << "{}" << top;
        QTest::newRow("top-level, rootId 0") << qint64(9) << R"({"rootId":0})" << top;
        QTest::newRow("top-level, rootId and parentId 0") << qint64(9) << R"({"rootId":0,"parentId":0})" << top;
        QTest::newRow("top-level, rootId -1") << qint64(9) << R"({"rootId":-1,"parentId":-1})" << top;
        QTest::newRow("top-level, rootId null") << qint64(9) << R"({"rootId":null})" << top;
        QTest::newRow("reply to a reply") << qint64(11) << "{}" << R"({"dynamicId":1,"content":"好","parentId":11,"rootId":5})";
        QTest::newRow("reply, rootId 0, parentId 5") << qint64(12) << "{}" << R"({"dynamicId":1,"content":"好","parentId":12,"rootId":5})";
        QTest::newRow("no reply") << qint64(0) << "{}" << R"({"dynamicId":1,"content":"好"})";
    }
    void replyIds()
    {
        QFETCH(qint64, replyId);
        QFETCH(QString, topIds);
        QFETCH(QString, sent);
        seed(1);
        FakeJson top = FeedBackend::comment(9, "顶层");
        top.erase("rootId");
        top.update(FakeJson::parse(topIds.toStdString()));
        FakeJson thread = FeedBackend::comment(5, "另一条");
        thread["children"].push_back(FeedBackend::comment(11, "回复", 5));
        FakeJson reply = FeedBackend::comment(12, "又一条回复", 0);
        reply["parentId"] = 5;
        thread["children"].push_back(reply);
        feed->comments[1] = FakeJson::array({top, thread});
        QVERIFY(start());
        auto tester = attachModelTester(c->comments());
        c->openPost(1);
        c->reloadComments();
        QVERIFY(waitFor([&] { return c->comments()->count() == 4; }));
        c->replyToComment(replyId);
        QCOMPARE(c->hasReplyTo(), replyId != 0);
        c->setCommentInput("  好 ");
        const qint64 count = c->selected()->commentCount;
        c->send();
        QVERIFY(c->sending());
        QVERIFY(waitFor([&] { return !c->sending(); }));
        const auto posted = fake->requestsTo("/app/dynamic/addComment");
        QCOMPARE(posted.size(), 1);
        QCOMPARE(QString::fromUtf8(posted.first().body), sent);
        QCOMPARE(c->commentInput(), QString());
        QVERIFY(!c->hasReplyTo());
        QCOMPARE(c->comments()->count(), 5);
        QCOMPARE(c->selected()->commentCount, count + 1);
        QCOMPARE(c->items()->at(0).commentCount, count + 1);
    }

    // Blank text sends nothing; a refused comment keeps the text and says so.
    void blankAndRefusedComments()
    {
        seed(1);
        QVERIFY(start());
        c->openPost(1);
        c->setCommentInput("   ");
        c->send();
        QVERIFY(!c->sending());
        feed->refusing << "/app/dynamic/addComment";
        c->setCommentInput("在吗");
        c->send();
        QVERIFY(waitFor([&] { return !c->sending(); }));
        QCOMPARE(fake->requestsTo("/app/dynamic/addComment").size(), 1);
        QCOMPARE(c->commentInput(), QString("在吗"));
        QCOMPARE(ToastHost::instance().message(), QString("评论失败，请稍后重试"));
    }

    // Comments that answer for a post no longer selected are not shown; depth 1 rows follow their thread.
    void commentsOfAnotherPostAreDropped()
    {
        seed(2);
        feed->comments[1] = FakeJson::array({FeedBackend::comment(9, "一")});
        feed->comments[2] = FakeJson::array({FeedBackend::comment(7, "二")});
        feed->comments[2][0]["children"].push_back(FeedBackend::comment(8, "二的回复", 7));
        QVERIFY(start());
        feed->delays["/app/dynamic/commentList"] = 250;
        c->openPost(1);
        c->reloadComments();
        feed->delays.clear();
        c->openPost(2);
        c->reloadComments();
        QVERIFY(waitFor([&] { return fake->requestsTo("/app/dynamic/commentList").size() == 2 && !c->commentsLoading(); }));
        QTest::qWait(350);
        QCOMPARE(c->comments()->count(), 2);
        QCOMPARE(c->comments()->at(0).comment.id, 7);
        QCOMPARE(c->comments()->at(1).depth, 1);
    }

    // Only own posts are deleted; deleting the selected one empties the detail pane.
    void deleteOwnPostsOnly()
    {
        seed(3);
        feed->posts[1]["isSelf"] = true;
        c = Registry::findOrPut<FeedController>();
        auto tester = attachModelTester(c->items());
        QVERIFY(waitFor([&] { return !c->loading(); }));
        c->remove(1);
        QTest::qWait(100);
        QCOMPARE(fake->requestsTo("/app/dynamic/deleteDynamic").size(), 0);
        c->openPost(2);
        QVERIFY(waitFor([&] { return fake->requestsTo("/app/dynamic/detail").size() == 1; }));
        c->remove(2);
        QVERIFY(waitFor([&] { return c->items()->count() == 2; }));
        QCOMPARE(ids(), (QList<qint64>{1, 3}));
        QVERIFY(!c->hasSelection());
        QCOMPARE(ToastHost::instance().message(), QString("已删除"));
        // The cache of the list holds the same posts: back from another list, the post is still gone.
        c->switchTab(FeedController::Latest);
        QVERIFY(waitFor([&] { return !c->loading(); }));
        c->switchTab(FeedController::Recommend);
        QCOMPARE(ids(), (QList<qint64>{1, 3}));
    }

    // open() of a post from elsewhere selects it and refreshes it without adding it to the list.
    void openAPostFromElsewhere()
    {
        seed(2);
        FakeJson other = FeedBackend::post(77, "别处的动态");
        other["likeCount"] = 41;
        QVERIFY(start());
        feed->posts << other;
        DynamicItem stale;
        stale.id = 77;
        stale.likeCount = 1;
        QCoro::waitFor(c->open(stale));
        QCOMPARE(c->selectedId(), 77);
        QCOMPARE(c->selected()->likeCount, 41);
        QCOMPARE(c->items()->count(), 2);
        // A failed refresh keeps the first copy.
        DynamicItem gone;
        gone.id = 88;
        gone.content = "已不存在";
        QCoro::waitFor(c->open(gone));
        QCOMPARE(c->selected()->content, QString("已不存在"));
    }
};

QVL_TEST_MAIN(FeedControllerTest)
#include "feed_controller_test.moc"
