// Protects publishing over the backend fake on 127.0.0.1: presign and PUT per image in order, then the
// post; a failed upload posts nothing and keeps the draft; closing during an upload stops it; picking
// images keeps nine at most; topic search answers apply only for the latest query.
#include "backend_fake.h"
#include "core/navigator.h"
#include "features/feed/feed_controller.h"
#include "features/feed/publish_controller.h"
#include "features/mine/mine_controller.h"
#include "fake_messenger.h"
#include "feed_backend.h"
#include "model_tester.h"
#include "shared/services/platform_channel.h"
#include "shared/services/registry.h"
#include "shared/services/request_service.h"
#include "shared/services/storage_service.h"
#include "shared/services/toast.h"
#include "test_env.h"

#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroTask>

using namespace qvl;
using namespace qvl::test;

// p is obtained from the Registry in init and is set to null before the Registry entry goes, so no
// test uses it after that.
class PublishControllerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<BackendFake> fake;
    std::unique_ptr<FeedBackend> feed;
    PublishController *p = nullptr;

    // Writes a small file under the test home whose content is "PNG-" plus its name, not real
    // image data; the path is returned even if the write failed.
    QString image(const QString &name)
    {
        const QString path = env->home() + "/" + name;
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write("PNG-" + name.toUtf8());
        return path;
    }
    // Names run p<from>.png to p<from+count-1>.png, so a second call with a higher from gives
    // paths distinct from the first call's.
    QStringList images(int count, int from = 0)
    {
        QStringList out;
        for (int i = from; i < from + count; ++i)
            out << image(QString("p%1.png").arg(i));
        return out;
    }
    // The paths of every request in order, storage PUTs as "PUT <name>".
    QStringList flow() const
    {
        QStringList out;
        for (const RecordedRequest &r : fake->requests)
            out << (r.storage ? "PUT " + r.path.section('/', -1) : r.path);
        return out;
    }

private slots:
    // The fake is started before RequestService is pointed at its URL, storage is initialized and
    // holds a token before any controller sends, and the toast host is mounted so toasts can be
    // read; the controller is created last.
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
        p = Registry::findOrPut<PublishController>();
    }
    void cleanup()
    {
        // p is dropped and app state reset before the fake and the environment are destroyed, the
        // reverse of init.
        p = nullptr;
        TestEnv::resetAppState();
        feed.reset();
        fake.reset();
        env.reset();
    }

    // Two images: presign, PUT, presign, PUT, then the post with both addresses; the draft empties and
    // the shown feed list reloads.
    void publishesImagesInOrder()
    {
        // The feed is loaded and switched to Latest first so that the reload after the post can be
        // seen; clearing requests makes flow() start with the publish.
        auto *c = Registry::findOrPut<FeedController>();
        QVERIFY(waitFor([&] { return !c->loading(); }));
        c->switchTab(FeedController::Latest);
        QVERIFY(waitFor([&] { return !c->loading(); }));
        fake->requests.clear();
        p->addImages({image("a.png"), image("b.png")});
        p->setText("  周末  ");
        p->setAnonymous(true);
        p->chooseTopic(Topic{3, QString("摄影分享"), 1});
        QVERIFY(QCoro::waitFor(p->publish()));
        // The list reload comes after publish() returns, so it is waited for.
        QVERIFY(waitFor([&] { return fake->requestsTo("/app/dynamic/list").size() == 1; }));
        QCOMPARE(flow(), (QStringList{"/app/oss/presign", "PUT 1-a.png", "/app/oss/presign", "PUT 2-b.png",
                                      "/app/dynamic/add", "/app/dynamic/list"}));
        QCOMPARE(fake->requestsTo("/app/dynamic/list").first().query, QString("pageNum=1&pageSize=10"));
        // The text goes out trimmed, the image addresses joined by commas in the order picked, the
        // topic as id and name only, and anonymous as 1.
        QCOMPARE(QString::fromStdString(fake->requestsTo("/app/dynamic/add").first().json().dump()),
                 QString(R"({"content":"周末","contentUrl":"https://cdn.test/1-a.png,https://cdn.test/2-b.png",)"
                         R"("contentType":1,"topics":[{"id":3,"name":"摄影分享"}],"anonymous":1,"showLocation":0})"));
        QCOMPARE(p->imageCount(), 0);
        QCOMPARE(p->text(), QString());
        QVERIFY(!p->anonymous());
        QVERIFY(!p->hasTopic());
        QVERIFY(!p->publishing());
        QCOMPARE(ToastHost::instance().message(), QString("发布成功"));
    }

    // A failed upload of the second image posts nothing and keeps the draft with the error.
    void aFailedUploadKeepsTheDraft()
    {
        // The second upload fails; uploads stays at 2, so the third image is never tried.
        feed->failingUpload = 2;
        p->addImages(images(3));
        p->setText("草稿");
        QVERIFY(!QCoro::waitFor(p->publish()));
        QCOMPARE(fake->requestsTo("/app/dynamic/add").size(), 0);
        QCOMPARE(feed->uploads, 2);
        QVERIFY2(p->error().startsWith("发布失败: "), qPrintable(p->error()));
        QCOMPARE(p->imageCount(), 3);
        QCOMPARE(p->text(), QString("草稿"));
        QVERIFY(p->canPublish());
    }

    // The controller going with its route (a sign-out) while an image uploads: nothing more goes out and
    // nothing is posted.
    void aControllerThatGoesStopsThePublish()
    {
        // PUTs answer after 300 ms, which gives time to remove the controller while the first
        // upload is still out.
        feed->delays["PUT"] = 300;
        p->addImages(images(2));
        QSignalSpy published(p, &PublishController::published);
        // submit() returns at once, unlike publish(), so publishing is already true on the next
        // line.
        p->submit();
        QVERIFY(p->publishing());
        QVERIFY(!p->canPublish());
        QVERIFY(waitFor([&] { return fake->requestsTo("/app/oss/presign").size() == 1; }));
        Registry::remove<PublishController>();
        p = nullptr;
        // 800 ms is longer than the PUT delay, so a second presign or a post would have shown up
        // by now.
        QTest::qWait(800);
        QCOMPARE(fake->requestsTo("/app/oss/presign").size(), 1);
        QCOMPARE(fake->requestsTo("/app/dynamic/add").size(), 0);
        QCOMPARE(published.count(), 0);
    }

    // The backend's refusal: its msg, or "发布失败" without one; nothing to publish: the check's text.
    void refusalsAndChecks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("error");
        // The msg is trimmed; an empty msg falls back to "发布失败"; a code given as the string "200"
        // also ends in "发布失败"; blank text with no images fails the check before any request, so
        // that row sets no route.
        QTest::newRow("msg") << "文字" << QByteArray(R"({"code":500,"msg":" 审核中 "})") << "审核中";
        QTest::newRow("empty msg") << "文字" << QByteArray(R"({"code":500,"msg":""})") << "发布失败";
        QTest::newRow("code as text") << "文字" << QByteArray(R"({"code":"200"})") << "发布失败";
        QTest::newRow("nothing written") << "   " << QByteArray() << "写点什么，或者选一张图片";
    }
    void refusalsAndChecks()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, answer);
        QFETCH(QString, error);
        if (!answer.isEmpty())
            fake->route("POST", "/app/dynamic/add", FakeReply::json(answer));
        p->setText(text);
        QVERIFY(!QCoro::waitFor(p->publish()));
        QCOMPARE(p->error(), error);
        // On failure the text stays as typed, untrimmed.
        QCOMPARE(p->text(), text);
        QCOMPARE(fake->requestsTo("/app/dynamic/add").size(), answer.isEmpty() ? 0 : 1);
    }

    // Only spaces with one image: empty content, contentType 1.
    void spacesWithAnImage()
    {
        // Blank text is publishable with an image; the content is sent trimmed to empty.
        p->addImages({image("x.png")});
        p->setText("   ");
        QVERIFY(QCoro::waitFor(p->publish()));
        const FakeJson body = fake->requestsTo("/app/dynamic/add").first().json();
        QCOMPARE(QString::fromStdString(body["content"].get<std::string>()), QString());
        QCOMPARE(body["contentType"].get<int>(), 1);
    }

    // Picking: new paths after the current ones, no repeats, never more than nine.
    void picking_data()
    {
        QTest::addColumn<int>("have");
        QTest::addColumn<int>("pick");
        QTest::addColumn<int>("kept");
        QTest::addColumn<bool>("toast");
        // 6 + 3 fills exactly nine with no toast; 6 + 5 would make 11, so two are dropped and the
        // toast is shown.
        QTest::newRow("6 + 3") << 6 << 3 << 9 << false;
        QTest::newRow("6 + 5") << 6 << 5 << 9 << true;
        QTest::newRow("0 + 2") << 0 << 2 << 2 << false;
    }
    void picking()
    {
        QFETCH(int, have);
        QFETCH(int, pick);
        QFETCH(int, kept);
        QFETCH(bool, toast);
        // The tester is held by a local, so it lives for the whole slot.
        auto tester = attachModelTester(p->imageModel());
        const QStringList first = images(have);
        p->addImages(first);
        // Removing the first add's toast means only this add can satisfy the toast check.
        ToastHost::instance().remove();
        const QStringList more = images(pick, have);
        // A repeat of the first path, an empty path and a missing file are all ignored, so only
        // the new files count; with no images before, first.value(0) is itself empty.
        p->addImages(QStringList{first.value(0)} + more + QStringList{"", env->home() + "/missing.png"});
        QCOMPARE(p->imageCount(), kept);
        QCOMPARE(p->images(), (first + more).mid(0, kept));
        QCOMPARE(p->imageModel()->count(), kept);
        QCOMPARE(p->canAddImage(), kept < 9);
        QCOMPARE(ToastHost::instance().hasToast() && ToastHost::instance().message() == "最多 9 张，已保留前 9 张", toast);
        // With no earlier images, the first of the new paths is removed instead.
        p->removeImage(first.value(0, more.first()));
        QCOMPARE(p->imageCount(), kept - 1);
    }

    // A pick through the system dialog: the plug-in's paths; a cancelled dialog changes nothing.
    void pickingThroughTheFileDialog()
    {
        FakeMessenger messenger;
        PlatformChannel::setMessenger(&messenger);
        QStringList answer = images(2);
        QVariantMap asked;
        // The handler records the method and arguments and answers with whatever answer holds at
        // call time.
        messenger.setMethodHandler("qvl/file_selector", [&](const QString &m, const QVariant &a, ChannelResult r) {
            asked = a.toMap();
            asked["method"] = m;
            r.success(answer);
        });
        QCoro::waitFor(p->pickImages());
        QCOMPARE(asked.value("method").toString(), QString("openFiles"));
        QCOMPARE(asked.value("title").toString(), QString("选择图片"));
        QCOMPARE(p->images(), answer);
        // Captured by reference, the list answers empty on the second pick, which leaves the two
        // images in place.
        answer.clear();
        QCoro::waitFor(p->pickImages());
        QCOMPARE(p->imageCount(), 2);
        // The messenger is a local, so the channel is reset before it goes out of scope.
        PlatformChannel::setMessenger(nullptr);
    }

    // Overlapping searches: the answer to an older query never replaces the latest one's.
    void onlyTheLatestTopicQueryApplies()
    {
        feed->topics = FakeJson::array({{{"id", 1}, {"name", "美食探店"}}, {{"id", 2}, {"name", "美食日记"}},
                                        {{"id", 3}, {"name", "运动打卡"}}, {{"id", 4}, {"name", " "}}});
        auto tester = attachModelTester(p->topicModel());
        // The first query's answer is held 400 ms and the second's comes at once, so the older
        // answer arrives last and must be dropped; the 500 ms wait outlasts that delay.
        feed->topicDelays = {400, 0};
        p->search("美");
        p->search("运动");
        QVERIFY(waitFor([&] { return fake->requestsTo("/app/dynamic/topics").size() == 2 && !p->topicsLoading(); }));
        QCOMPARE(p->topicModel()->count(), 1);
        QTest::qWait(500);
        QCOMPARE(p->topicModel()->count(), 1);
        QCOMPARE(p->topicResults().first().name, std::optional<QString>("运动打卡"));
        // Choosing a topic sets the label with a leading '#' and empties the results; an empty key
        // clears the choice.
        p->chooseTopicByKey(PublishTopicListModel::keyFor(p->topicResults().first()));
        QCOMPARE(p->topicLabel(), QString("#运动打卡"));
        QCOMPARE(p->topicModel()->count(), 0);
        QCoro::waitFor(p->searchTopics(""));
        QCOMPARE(p->topicModel()->count(), 3); // the blank name is left out
        p->chooseTopicByKey("");
        QVERIFY(!p->hasTopic());
        QCOMPARE(p->topicModel()->count(), 0);
    }

    // The field's limit counts characters as seen; the check counts UTF-16 code units.
    void emojiTextPassesTheFieldButNotTheCheck()
    {
        QString emoji;
        for (int i = 0; i < 1500; ++i)
            emoji += QString::fromUcs4(U"😀", 1);
        QCOMPARE(p->limitText(emoji), emoji);
        // 3000 emoji are cut to 2000 characters, which is 4000 code units.
        QCOMPARE(p->limitText(emoji + emoji).size(), 4000);
        p->setText(emoji);
        // The counter shows 1500 characters, while the check sees 3000 code units, over the 2000
        // limit, so publishing is refused.
        QCOMPARE(p->counterText(), QString("1500/2000"));
        QVERIFY(!p->canPublish());
        QVERIFY(!QCoro::waitFor(p->publish()));
        QCOMPARE(p->error(), QString("正文最多 2000 字（当前 3000）"));
    }

    // A published post is in "我的动态" without a refresh: at once when that list is shown, else when it is
    // shown next.
    void theOwnListFollowsAPublish_data()
    {
        QTest::addColumn<bool>("ownListShown");
        QTest::newRow("own list shown") << true;
        QTest::newRow("another list shown") << false;
    }
    void theOwnListFollowsAPublish()
    {
        QFETCH(bool, ownListShown);
        // The route serves the fake's posts flagged isSelf, so the list grows once the publish
        // adds one.
        fake->route("GET", "/app/dynamic/myList", [this](const RecordedRequest &) {
            FakeJson rows = FakeJson::array();
            for (const FakeJson &post : feed->posts)
                if (post.value("isSelf", false))
                    rows.push_back(post);
            return FakeReply::json(FakeJson{{"code", 200}, {"msg", "ok"}, {"total", rows.size()}, {"rows", rows}});
        });
        // The controller is put in the Registry and onInit is called by hand; its own list starts
        // empty.
        auto *mine = Registry::put(new MineController);
        mine->onInit();
        QVERIFY(waitFor([&] { return !mine->loading() && mine->hasCache(MineController::Dynamic); }));
        QCOMPARE(mine->itemModel()->count(), 0);
        if (!ownListShown) {
            // Switching to Collect first covers the case where the publish happens while another
            // list is shown.
            mine->showTab(MineController::Collect);
            QVERIFY(waitFor([&] { return !mine->loading() && mine->tab() == MineController::Collect; }));
        }
        p->setText("新的一条");
        QVERIFY(QCoro::waitFor(p->publish()));
        if (!ownListShown)
            mine->showTab(MineController::Dynamic);
        QVERIFY(waitFor([&] { return !mine->loading() && mine->itemModel()->count() == 1; }));
        // 5000 is the id the fake gives the new post.
        QCOMPARE(mine->items().first().id, qint64(5000));
    }
};

QVL_TEST_MAIN(PublishControllerTest)
#include "publish_controller_test.moc"
