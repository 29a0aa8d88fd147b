// Protects the mine tab's controller over the backend fake on 127.0.0.1: paging of the own lists, the
// cache per list, a switch while a first page loads, duplicate further pages, delete only on own posts,
// the profile from the store and the backend, the first page again after a like or a collect, a failed
// first page until its retry, the profile rows after a failed profile and an accepted edit, and the editors'
// checks (birthday as a table).
#include "backend_fake.h"
#include "core/navigator.h"
#include "core/session_bootstrap.h"
#include "fake_shop.h"
#include "features/mine/mine_controller.h"
#include "model_tester.h"
#include "shared/services/netty_web_socket_service.h"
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
#include <algorithm>
#include <memory>

#include <QCoro/QCoroTask>

using namespace qvl;
using namespace qvl::test;

class MineControllerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<BackendFake> fake;
    std::unique_ptr<FakeShop> shop;
    MineController *mine = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;

    int sent(const QString &path) const { return int(fake->requestsTo(path).size()); }
    QString lastQuery(const QString &path, const QString &key) const
    {
        return QUrlQuery(fake->requestsTo(path).last().query).queryItemValue(key);
    }
    void open()
    {
        mine = Registry::put(new MineController);
        tester = attachModelTester(mine->itemModel());
        mine->onInit();
        QVERIFY(waitFor([&] { return !mine->loading() && sent("/app/user/getUserInfo") == 1; }));
        QTest::qWait(20);
    }
    QString toast() const { return ToastHost::instance().message(); }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        fake = std::make_unique<BackendFake>();
        QVERIFY(fake->start());
        shop = std::make_unique<FakeShop>(*fake);
        auto *storage = new StorageService(env->documentsDir(), env->supportDir());
        QCoro::waitFor(storage->init());
        Registry::put<StorageService>(storage);
        QCoro::waitFor(storage->saveToken("tok-1"));
        QCoro::waitFor(storage->saveUserId(7));
        QCoro::waitFor(storage->saveUserPhone("13812345678"));
        Registry::put<NettyWebSocketService>(new NettyWebSocketService(fake->wsUrl()), true);
        RequestService::instance().init(fake->baseUrl());
        Navigator::instance().start("/");
        ToastHost::instance().setMounted(true);
        shop->addPosts(1, 25, 1, true);
        shop->addPosts(2, 20, 100, false);
        shop->addPosts(3, 3, 200, false);
    }
    void cleanup()
    {
        tester.reset();
        mine = nullptr;
        TestEnv::resetAppState();
        shop.reset();
        fake.reset();
        env.reset();
    }

    void theProfileComesFromTheStoreThenTheBackend()
    {
        open();
        QCOMPARE(mine->userId(), 7);
        QCOMPARE(mine->maskedPhone(), QString("138****5678"));
        QCOMPARE(mine->displayName(), QString("星河"));
        QCOMPARE(mine->sexText(), QString("女"));
        QCOMPARE(mine->birthdayText(), QString("08-06"));
        QCOMPARE(mine->authText(), QString("未认证"));
        QCOMPARE(lastQuery("/app/user/getUserInfo", "userId"), QString("7"));
        QCOMPARE(StorageService::to().userNickName(), std::optional<QString>("星河"));
    }

    // The own avatar loads only from http or https, like every other avatar: the store keeps what came.
    void theOwnAvatarLoadsOnlyFromTheWeb_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("shown");
        QTest::newRow("https") << "https://cdn.example.com/me.png" << "https://cdn.example.com/me.png";
        QTest::newRow("local file") << "file:///tmp/secret.png" << "";
        QTest::newRow("share") << "file://server/share/a.png" << "";
        QTest::newRow("share path") << "\\\\server\\share\\a.png" << "";
        QTest::newRow("inline blob") << "data:image/png;base64,iVBORw0KGgo=" << "";
    }
    void theOwnAvatarLoadsOnlyFromTheWeb()
    {
        QFETCH(QString, address);
        QFETCH(QString, shown);
        shop->profile["avatar"] = address.toStdString();
        open();
        QVERIFY(waitFor([&] { return StorageService::to().userAvatar() == std::optional<QString>(address); }));
        QCOMPARE(mine->avatar(), shown);
        // Read back from the store on the next start of the tab.
        mine->refreshProfile();
        QCOMPARE(mine->avatar(), shown);
    }

    void ownPostsPageByTen()
    {
        open();
        QCOMPARE(mine->itemModel()->count(), 10);
        QVERIFY(mine->hasMore());
        QCOMPARE(lastQuery("/app/dynamic/myList", "type"), QString("1"));
        QCoro::waitFor(mine->loadNextPage());
        QCoro::waitFor(mine->loadNextPage());
        QCOMPARE(mine->itemModel()->count(), 25);
        QVERIFY(!mine->hasMore());
        QCOMPARE(lastQuery("/app/dynamic/myList", "pageNum"), QString("3"));
    }

    void aCachedListComesBackWithItsPage()
    {
        open();
        QCoro::waitFor(mine->switchTab(MineController::Collect));
        QCoro::waitFor(mine->loadNextPage());
        QCOMPARE(mine->itemModel()->count(), 20);
        QCoro::waitFor(mine->switchTab(MineController::Liked));
        QCOMPARE(mine->itemModel()->count(), 3);
        QVERIFY(!mine->hasMore());
        const int before = sent("/app/dynamic/myList");
        QCoro::waitFor(mine->switchTab(MineController::Collect));
        QCOMPARE(sent("/app/dynamic/myList"), before);
        QCOMPARE(mine->itemModel()->count(), 20);
        QVERIFY(mine->hasMore());
        QCOMPARE(mine->page(), 3);
        QCoro::waitFor(mine->loadNextPage());
        QCOMPARE(lastQuery("/app/dynamic/myList", "pageNum"), QString("3"));
        // Page 3 is empty: the paging ends without a change.
        QVERIFY(!mine->hasMore());
        QCOMPARE(mine->itemModel()->count(), 20);
    }

    void aFurtherPageOfKnownPostsEndsThePaging()
    {
        shop->posts[1] = FakeJson::array();
        shop->addPosts(1, 10, 1, true);
        shop->addPosts(1, 10, 1, true); // page 2 repeats page 1
        open();
        QCoro::waitFor(mine->loadNextPage());
        QVERIFY(!mine->hasMore());
        QCOMPARE(mine->itemModel()->count(), 10);
    }

    void aSwitchWhileAFirstPageLoadsShowsTheNewList()
    {
        open();
        shop->postsDelayMs = 300;
        auto reload = mine->load(); // posts, slow
        shop->postsDelayMs = 0;
        QCoro::waitFor(mine->switchTab(MineController::Liked));
        QCoro::waitFor(std::move(reload));
        QVERIFY(waitFor([&] { return !mine->loading() && mine->itemModel()->count() == 3; }));
        QCOMPARE(mine->itemModel()->at(0).id, 200);
        QCOMPARE(mine->tab(), int(MineController::Liked));
    }

    // Asking for the shown list again while its first page is on its way asks nothing more: that page
    // answers. Another list or a new session asks for its first page once the running one is answered
    // (and drops that answer).
    void anAskDuringAFirstPageWaitsForIt_data()
    {
        QTest::addColumn<QString>("ask");
        QTest::addColumn<QStringList>("types"); // the list type of each first page asked for from the reload on
        QTest::addColumn<qint64>("firstId");
        QTest::newRow("reload") << "reload" << QStringList{"1"} << qint64(1);
        QTest::newRow("another list") << "switch" << QStringList{"1", "3"} << qint64(200);
        QTest::newRow("a new session") << "session" << QStringList{"1", "1"} << qint64(1);
    }
    void anAskDuringAFirstPageWaitsForIt()
    {
        QFETCH(QString, ask);
        QFETCH(QStringList, types);
        QFETCH(qint64, firstId);
        const QString path = "/app/dynamic/myList";
        open();
        const int before = sent(path);
        constexpr int kDelayMs = 300;
        shop->postsDelayMs = kDelayMs;
        QElapsedTimer clock;
        clock.start();
        QList<qint64> arrivals; // when each list request reached the backend
        const QMetaObject::Connection watch = connect(fake.get(), &BackendFake::requestReceived, this, [&] {
            if (fake->requests.last().path == path)
                arrivals << clock.elapsed();
        });
        mine->reload();
        QVERIFY(mine->loading());
        if (ask == "reload")
            mine->reload();
        else if (ask == "switch")
            mine->showTab(MineController::Liked);
        else
            emit SessionEvents::instance().generationChanged();
        QVERIFY(mine->loading());
        QVERIFY(waitFor([&] { return !mine->loading(); }));
        QStringList asked;
        for (const RecordedRequest &r : fake->requestsTo(path).mid(before)) {
            QCOMPARE(QUrlQuery(r.query).queryItemValue("pageNum"), QString("1"));
            asked << QUrlQuery(r.query).queryItemValue("type");
        }
        QCOMPARE(asked, types);
        QVERIFY(!mine->empty());
        QCOMPARE(mine->itemModel()->at(0).id, firstId);
        QCOMPARE(mine->error(), QString());
        // The next first page left only after the running one was answered.
        QCOMPARE(arrivals.size(), types.size());
        for (qsizetype i = 1; i < arrivals.size(); ++i)
            QVERIFY2(arrivals[i] - arrivals[i - 1] >= kDelayMs, qPrintable(QString::number(arrivals[i] - arrivals[i - 1])));
        disconnect(watch);
    }

    // A list brought back from the cache keeps the error of the last load, whichever list that was; a list
    // asked for afresh clears it.
    void aCachedListKeepsTheLastError()
    {
        open();
        QCOMPARE(mine->itemModel()->count(), 10);
        shop->failPosts = true;
        QCoro::waitFor(mine->switchTab(MineController::Collect));
        QCOMPARE(mine->error(), QString("加载失败：服务器错误（500）"));
        QSignalSpy errors(mine, &MineController::errorChanged);
        const int before = sent("/app/dynamic/myList");
        QCoro::waitFor(mine->switchTab(MineController::Dynamic));
        QCOMPARE(sent("/app/dynamic/myList"), before);
        QCOMPARE(mine->itemModel()->count(), 10);
        QCOMPARE(mine->error(), QString("加载失败：服务器错误（500）"));
        QCOMPARE(errors.size(), 0);
        shop->failPosts = false;
        QCoro::waitFor(mine->switchTab(MineController::Liked));
        QCOMPARE(mine->error(), QString());
        QCOMPARE(mine->itemModel()->count(), 3);
    }

    // Another user authenticates while a first page of the former session is on its way: that answer is
    // dropped when it comes, and the new user's own list and profile show, whichever list is on screen.
    void aSessionChangeWhileAFirstPageLoadsShowsTheNewUsersList_data()
    {
        QTest::addColumn<int>("tab");
        QTest::newRow("own posts") << int(MineController::Dynamic);
        QTest::newRow("collected") << int(MineController::Collect);
        QTest::newRow("liked") << int(MineController::Liked);
    }
    void aSessionChangeWhileAFirstPageLoadsShowsTheNewUsersList()
    {
        QFETCH(int, tab);
        open();
        QCoro::waitFor(mine->switchTab(MineController::Tab(tab)));
        QVERIFY(waitFor([&] { return !mine->loading() && !mine->empty(); }));
        shop->postsDelayMs = 400;
        const int asked = sent("/app/dynamic/myList");
        mine->reload(); // the former user's list, answered late
        QVERIFY(mine->loading());
        QVERIFY(waitFor([&] { return sent("/app/dynamic/myList") == asked + 1; }));
        shop->postsDelayMs = 0;
        shop->posts.clear();
        shop->addPosts(tab + 1, 2, 900, true);
        shop->profile = FakeJson{{"userId", 8}, {"nickname", "新用户"}, {"avatar", ""}, {"sex", "1"}, {"birthday", ""}, {"slogan", ""}};
        QCoro::waitFor(StorageService::to().saveUserId(8));
        QList<qint64> shown; // every post shown from the change on
        const QMetaObject::Connection watch = connect(mine, &MineController::itemsChanged, this, [&] {
            for (const DynamicItem &post : mine->items())
                shown << post.id;
        });
        emit SessionEvents::instance().generationChanged();
        QVERIFY2(waitFor([&] { return !mine->loading() && mine->itemModel()->count() == 2; }, 4000),
                 qPrintable(QString::number(mine->itemModel()->count())));
        QCOMPARE(mine->itemModel()->at(0).id, 900);
        QCOMPARE(mine->tab(), tab);
        for (qint64 id : std::as_const(shown))
            QVERIFY2(id >= 900, qPrintable(QString::number(id)));
        QVERIFY(mine->error().isEmpty());
        QVERIFY(waitFor([&] { return mine->displayName() == "新用户"; }));
        QCOMPARE(mine->userId(), 8);
        disconnect(watch);
    }

    void deleteIsOfferedOnOwnPostsOnly()
    {
        open();
        mine->deletePost(1);
        // The toast follows the removal. The count is not waited for: with the row gone, the model tester
        // asks for more and the second page may already be in.
        QVERIFY(waitFor([&] { return toast() == "已删除"; }));
        const QList<DynamicItem> left = mine->items();
        QVERIFY(std::none_of(left.begin(), left.end(), [](const DynamicItem &post) { return post.id == 1; }));
        QCOMPARE(left.first().id, 2);
        QCoro::waitFor(mine->switchTab(MineController::Collect));
        mine->deletePost(100); // another user's post
        QTest::qWait(100);
        QCOMPARE(sent("/app/dynamic/deleteDynamic"), 1);
        QCOMPARE(mine->itemModel()->count(), 10);
        QVERIFY(!mine->itemModel()->data(mine->itemModel()->index(0), PostListModel::IsSelfRole).toBool());
    }

    // A like or a collect is not shown ahead of the backend: the call goes out, then the list's first page
    // is loaded again, whatever the answer, dropping the further pages already shown.
    void aLikeOrCollectReloadsTheFirstPage_data()
    {
        QTest::addColumn<QString>("action");  // like / collect
        QTest::addColumn<bool>("before");     // the post's flag before
        QTest::addColumn<QString>("refused"); // the backend's refusal, empty when it accepts
        QTest::addColumn<QString>("path");
        QTest::newRow("like") << "like" << false << "" << "/app/dynamic/likeDynamic";
        QTest::newRow("unlike") << "like" << true << "" << "/app/dynamic/cancelLikeDynamic";
        QTest::newRow("collect") << "collect" << false << "" << "/app/dynamic/collectDynamic";
        QTest::newRow("uncollect") << "collect" << true << "" << "/app/dynamic/uncollectedDynamic";
        QTest::newRow("refused like") << "like" << false << "操作太频繁" << "/app/dynamic/likeDynamic";
        QTest::newRow("refused uncollect") << "collect" << true << "操作太频繁" << "/app/dynamic/uncollectedDynamic";
    }
    void aLikeOrCollectReloadsTheFirstPage()
    {
        QFETCH(QString, action);
        QFETCH(bool, before);
        QFETCH(QString, refused);
        QFETCH(QString, path);
        const char *key = action == "like" ? "isLike" : "isCollect";
        // Post 3 on the first page, post 13 on the second.
        for (FakeJson &p : shop->posts[1])
            p[key] = before;
        shop->refuseFlags = refused;
        open();
        QCoro::waitFor(mine->loadNextPage());
        QCOMPARE(mine->itemModel()->count(), 20);
        const int lists = sent("/app/dynamic/myList");
        action == "like" ? mine->likePost(13) : mine->collectPost(13);
        QVERIFY(waitFor([&] { return sent("/app/dynamic/myList") == lists + 1 && !mine->loading(); }));
        QCOMPARE(sent(path), 1);
        QCOMPARE(fake->requestsTo(path).first().query, QString("dynamicId=13"));
        // The first page only, as the backend has it now.
        QCOMPARE(lastQuery("/app/dynamic/myList", "pageNum"), QString("1"));
        QCOMPARE(lastQuery("/app/dynamic/myList", "type"), QString("1"));
        QCOMPARE(mine->itemModel()->count(), 10);
        QVERIFY(mine->hasMore());
        QCOMPARE(mine->page(), 2);
        QCOMPARE(mine->error(), QString());
        if (!refused.isEmpty())
            QCOMPARE(toast(), refused);
        const bool now = refused.isEmpty() ? !before : before;
        for (const FakeJson &p : shop->posts[1])
            if (p["id"] == 13)
                QCOMPARE(p[key].get<bool>(), now);
        // Further pages carry on from the reloaded first page.
        QCoro::waitFor(mine->loadNextPage());
        QCOMPARE(lastQuery("/app/dynamic/myList", "pageNum"), QString("2"));
        QCOMPARE(mine->itemModel()->count(), 20);
        const QList<DynamicItem> shown = mine->items();
        const auto post = std::find_if(shown.begin(), shown.end(), [](const DynamicItem &item) { return item.id == 13; });
        QVERIFY(post != shown.end());
        QCOMPARE(action == "like" ? post->isLike : post->isCollect, now);
    }

    // A failed first page shows its text only while the list is empty; "重试" (load) brings the list.
    void aFailedFirstPageKeepsItsTextUntilARetry()
    {
        shop->failPosts = true;
        open();
        QCOMPARE(mine->error(), QString("加载失败：服务器错误（500）"));
        QCOMPARE(mine->itemModel()->count(), 0);
        shop->failPosts = false;
        QCoro::waitFor(mine->load());
        QCOMPARE(mine->error(), QString());
        QCOMPARE(mine->itemModel()->count(), 10);
        // A failure with posts on screen keeps them.
        shop->failPosts = true;
        QCoro::waitFor(mine->load());
        QCOMPARE(mine->error(), QString("加载失败：服务器错误（500）"));
        QCOMPARE(mine->itemModel()->count(), 10);
    }

    void birthdayInput_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("sent"); // empty: refused, nothing sent
        QTest::newRow("month.day") << "8.6" << "2000-08-06";
        QTest::newRow("slashes") << "08/06" << "2000-08-06";
        QTest::newRow("leap day") << "2-29" << "2000-02-29";
        QTest::newRow("30 February") << "2-30" << "";
        QTest::newRow("31 April") << "4-31" << "";
        QTest::newRow("with a year") << "2001-02-29" << "";
        QTest::newRow("month 13") << "13-01" << "";
        QTest::newRow("empty") << "  " << "";
    }
    void birthdayInput()
    {
        QFETCH(QString, input);
        QFETCH(QString, sent);
        open();
        mine->setBirthdayInput(input);
        const bool saved = QCoro::waitFor(mine->saveBirthday());
        QCOMPARE(saved, !sent.isEmpty());
        if (sent.isEmpty()) {
            QCOMPARE(toast(), QString("请输入有效月-日（如 08-06）"));
            QCOMPARE(this->sent("/app/user/updateBirthday"), 0);
            QCOMPARE(mine->birthdayText(), QString("08-06"));
        } else {
            QCOMPARE(QString::fromStdString(fake->requestsTo("/app/user/updateBirthday").first().json().value("birthday", "")), sent);
            QCOMPARE(mine->birthdayText(), sent.mid(5));
        }
        QVERIFY(!mine->saving());
    }

    void editorsCheckTheirLimits_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("toast");
        QTest::newRow("8 emoji") << "nickname" << QString("😀").repeated(8) << "已保存";
        QTest::newRow("9 letters") << "nickname" << "abcdefghi" << "昵称最多 8 个字符";
        QTest::newRow("blank nickname") << "nickname" << "   " << "请输入昵称";
        QTest::newRow("32 signs") << "slogan" << QString("签").repeated(32) << "已保存";
        QTest::newRow("33 signs") << "slogan" << QString("签").repeated(33) << "个性签名最多 32 个字";
    }
    void editorsCheckTheirLimits()
    {
        QFETCH(QString, editor);
        QFETCH(QString, input);
        QFETCH(QString, toast);
        open();
        const bool nick = editor == "nickname";
        nick ? mine->setNicknameInput(input) : mine->setSloganInput(input);
        const bool ok = QCoro::waitFor(nick ? mine->saveNickname() : mine->saveSlogan());
        QCOMPARE(this->toast(), toast);
        QCOMPARE(ok, toast == "已保存");
        const QString path = nick ? "/app/user/updateUserName" : "/app/user/updateSlogan";
        QCOMPARE(sent(path), ok ? 1 : 0);
        if (ok && nick) {
            QCOMPARE(mine->nickname(), input);
            QCOMPARE(StorageService::to().userNickName(), std::optional<QString>(input));
        }
    }

    void genderNeedsANickname()
    {
        shop->profile["nickname"] = "";
        QCoro::waitFor(StorageService::to().saveUserNickName(""));
        open();
        QVERIFY(!QCoro::waitFor(mine->saveGender("1")));
        QCOMPARE(toast(), QString("请先设置昵称"));
        QCOMPARE(sent("/app/user/perfectInfo"), 0);
    }

    // A profile that failed to load: each row says so until the client holds its value, from an edit the
    // backend accepted or from the profile asked for again after it; never a value the user did not set.
    void anAcceptedEditClearsTheFailedRows_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<bool>("profileBack"); // the profile answers when asked again
        QTest::addColumn<QStringList>("rows"); // gender, birthday, signature once settled
        const QString failed = "加载失败";
        QTest::newRow("signature, profile back") << "slogan" << true << QStringList{"女", "08-06", "新签名"};
        QTest::newRow("signature, profile still refused") << "slogan" << false << QStringList{failed, failed, "新签名"};
        QTest::newRow("birthday, profile back") << "birthday" << true << QStringList{"女", "09-01", "你好"};
        QTest::newRow("birthday, profile still refused") << "birthday" << false << QStringList{failed, "09-01", failed};
        QTest::newRow("gender, profile back") << "gender" << true << QStringList{"男", "08-06", "你好"};
        QTest::newRow("gender, profile still refused") << "gender" << false << QStringList{"男", failed, failed};
    }
    void anAcceptedEditClearsTheFailedRows()
    {
        QFETCH(QString, editor);
        QFETCH(bool, profileBack);
        QFETCH(QStringList, rows);
        const auto shown = [&] { return QStringList{mine->sexText(), mine->birthdayText(), mine->sloganText()}; };
        const auto known = [&] { return QList<bool>{mine->sexKnown(), mine->birthdayKnown(), mine->sloganKnown()}; };
        shop->failProfile = true;
        QCoro::waitFor(StorageService::to().saveUserNickName("星河")); // a former session's, as the gender asks for one
        open();
        QVERIFY(waitFor([&] { return mine->profileState() == MineController::ProfileFailed; }));
        QCOMPARE(shown(), (QStringList{"加载失败", "加载失败", "加载失败"}));
        QCOMPARE(known(), (QList<bool>{false, false, false}));
        shop->failProfile = !profileBack;
        bool saved = false;
        if (editor == "slogan") {
            mine->setSloganInput("新签名");
            saved = QCoro::waitFor(mine->saveSlogan());
        } else if (editor == "birthday") {
            mine->setBirthdayInput("09-01");
            saved = QCoro::waitFor(mine->saveBirthday());
        } else {
            saved = QCoro::waitFor(mine->saveGender("1"));
        }
        QVERIFY(saved);
        // The backend answered the edit: the profile is asked for once more.
        QVERIFY(waitFor([&] { return sent("/app/user/getUserInfo") == 2 && mine->profileState() != MineController::ProfileLoading; }));
        QCOMPARE(mine->profileState(), profileBack ? MineController::ProfileLoaded : MineController::ProfileFailed);
        QCOMPARE(shown(), rows);
        QList<bool> held;
        for (const QString &row : rows)
            held << (row != "加载失败");
        QCOMPARE(known(), held);
        // "刷新" asks again for a profile still failed, and only then.
        const int asked = sent("/app/user/getUserInfo");
        shop->failProfile = false;
        mine->reload();
        QVERIFY(waitFor([&] { return !mine->loading() && mine->profileState() != MineController::ProfileLoading; }));
        QCOMPARE(sent("/app/user/getUserInfo"), asked + (profileBack ? 0 : 1));
        QCOMPARE(known(), (QList<bool>{true, true, true}));
    }

    // An edit accepted while the profile is on its way: the older answer does not take the value back.
    void anEditDuringTheProfileLoadStays()
    {
        shop->profileDelayMs = 400;
        mine = Registry::put(new MineController);
        mine->onInit();
        QVERIFY(waitFor([&] { return sent("/app/user/getUserInfo") == 1; }));
        QCOMPARE(mine->profileState(), MineController::ProfileLoading);
        mine->setSloganInput("新签名");
        QVERIFY(QCoro::waitFor(mine->saveSlogan()));
        QCOMPARE(mine->sloganText(), QString("新签名"));
        QCOMPARE(mine->sexText(), QString("加载中…"));
        QVERIFY(waitFor([&] { return mine->profileState() == MineController::ProfileLoaded; }));
        QCOMPARE(mine->sloganText(), QString("新签名"));
        QCOMPARE(mine->sexText(), QString("女"));
        QCOMPARE(sent("/app/user/getUserInfo"), 1);
    }

    void aRefusedEditKeepsTheValue()
    {
        shop->editsSucceed = false;
        open();
        QVERIFY(!QCoro::waitFor(mine->saveGender("1")));
        QCOMPARE(toast(), QString("服务繁忙"));
        QCOMPARE(mine->sex(), QString("2"));
        mine->setSloganInput("新签名");
        QVERIFY(!QCoro::waitFor(mine->saveSlogan()));
        QCOMPARE(toast(), QString("保存失败，请稍后重试"));
        QCOMPARE(mine->slogan(), QString("你好"));
    }
};

QVL_TEST_MAIN(MineControllerTest)
#include "mine_controller_test.moc"
