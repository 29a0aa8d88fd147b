// Protects what a failed list tells the user, as the real module draws it offscreen against the backend
// fake: every list that could not be loaded shows the one failure state (what failed, why, "重试") and
// its "重试" asks again; a refresh that fails over rows on screen keeps them, says so over them and adds
// no "加载更多"; the mine tab's profile rows say that they load or failed, never a value the user did not set.
#include "app/shell_tabs.h"
#include "backend_fake.h"
#include "features/contacts/friend_requests_controller.h"
#include "features/mine/mine_controller.h"
#include "module_harness.h"
#include "shared/services/registry.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>

using namespace qvl;
using namespace qvl::test;

namespace {
// Why every call fails here: a reason the client words itself, so the screen shows the real one.
constexpr int kDown = 503;
const QString kWhy = "服务暂不可用（503）";
} // namespace

class FailureStatesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<BackendFake> fake;
    std::unique_ptr<ModuleHarness> h;
    // Paths answered as given; every other one fails with kDown.
    QHash<QString, FakeJson> answers;
    QHash<QString, int> delays;

    QQuickItem *shown(const QString &name) const
    {
        QQuickItem *item = h->find(name);
        return item && item->isVisible() ? item : nullptr;
    }
    QString textIn(QQuickItem *holder, const QString &name) const
    {
        QQuickItem *inner = holder ? ModuleHarness::findIn(holder, name) : nullptr;
        return inner && inner->isVisible() ? inner->property("text").toString() : QString("<hidden>");
    }
    int asked(const QString &path) const { return int(fake->requestsTo(path).size()); }
    // Saved beside the binaries for a person to look at.
    void snap(const QString &name)
    {
        h->waitForLayout();
        h->window->grabWindow().save(QCoreApplication::applicationDirPath() + "/../" + name + ".png");
    }
    static FakeJson posts(int from, int count)
    {
        FakeJson rows = FakeJson::array();
        for (int i = 0; i < count; ++i)
            rows.push_back({{"id", from + i}, {"userId", 100}, {"nickName", "我"}, {"content", "第" + std::to_string(from + i) + "条"},
                            {"createTime", "2026-03-11 10:00:00"}});
        return rows;
    }
    void start()
    {
        fake->fallback([this](const RecordedRequest &r) {
            FakeReply reply = answers.contains(r.path) ? FakeReply::json(answers.value(r.path))
                                                       : FakeReply::raw("down", "text/plain", kDown);
            reply.delayMs = delays.value(r.path, 0);
            return reply;
        });
        h = std::make_unique<ModuleHarness>(*env);
        h->baseUrl = fake->baseUrl();
        h->wsUrl = fake->wsUrl();
        QVERIFY(h->startShell());
    }
    void typeSearch(const QString &text)
    {
        QQuickItem *field = nullptr;
        QVERIFY(waitFor([&] { return (field = shown("searchField")) && field->hasActiveFocus(); }));
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(h->window.get(), &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(h->window.get(), &release);
        }
        QTest::keyClick(h->window.get(), Qt::Key_Return);
    }
    // Shows the list the way a user gets there.
    void open(const QString &list)
    {
        static const QHash<QString, int> tabs{{"feed", 0}, {"chat", 1}, {"contacts", 2}, {"friendRequests", 2},
                                              {"mine", 3}, {"notices", 4}};
        if (list == "search") {
            h->click(h->find("searchButton"));
            typeSearch("林");
            return;
        }
        ShellTabs::to().go(tabs.value(list));
        if (list == "friendRequests") {
            QQuickItem *entry = nullptr;
            QVERIFY(waitFor([&] { return (entry = shown("newFriends")) != nullptr; }));
            h->click(entry);
            QVERIFY(waitFor([&] { return h->popupOpened("friendRequestsDialog"); }));
        }
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        QVERIFY(env->writeSessionToken());
        fake = std::make_unique<BackendFake>();
        QVERIFY(fake->start());
        answers.clear();
        delays.clear();
        answers["/app/user/getInfo"] = {{"code", 200}, {"data", {{"userId", 100}, {"userName", "我"}, {"avatar", ""}}}};
    }
    void cleanup()
    {
        h.reset();
        fake.reset();
        env.reset();
    }

    // Each list that fails: its failure state names what failed and why, with the failure icon and "重试",
    // and "重试" asks the server again.
    void everyFailedListSaysWhatAndWhy_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("failure"); // the failure state's objectName
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("path"); // what "重试" asks again
        QTest::newRow("feed") << "feed" << "feedError" << "加载动态失败" << kWhy << "/app/dynamic/list";
        QTest::newRow("conversations") << "chat" << "conversationsError" << "加载会话列表失败" << kWhy << "/im/conversations";
        QTest::newRow("contacts") << "contacts" << "contactsError" << "加载好友失败" << kWhy << "/im/friends";
        QTest::newRow("friend requests") << "friendRequests" << "requestsError" << "加载好友申请失败" << kWhy << "/im/friend-requests";
        QTest::newRow("own posts") << "mine" << "mineError" << "加载我的动态失败" << kWhy << "/app/dynamic/myList";
        QTest::newRow("notices") << "notices" << "noticeError" << "加载通知失败" << kWhy << "/app/announcement/noticeList";
        QTest::newRow("search") << "search" << "errorHint" << "搜索失败" << kWhy << "/app/dynamic/search";
    }
    void everyFailedListSaysWhatAndWhy()
    {
        QFETCH(QString, list);
        QFETCH(QString, failure);
        QFETCH(QString, what);
        QFETCH(QString, why);
        QFETCH(QString, path);
        start();
        open(list);
        QQuickItem *state = nullptr;
        QVERIFY2(waitFor([&] { return (state = shown(failure)) != nullptr; }), qPrintable(failure));
        QCOMPARE(textIn(state, "hintText"), what);
        QCOMPARE(textIn(state, "hintReason"), why);
        QVERIFY(ModuleHarness::findIn(state, "hintIcon")->isVisible());
        QCOMPARE(textIn(state, "hintAction"), QString("重试"));
        snap("failure_" + list);
        const int before = asked(path);
        QVERIFY(before > 0);
        h->click(ModuleHarness::findIn(state, "hintAction"));
        QVERIFY2(waitFor([&] { return asked(path) > before; }), qPrintable(path));
        // Asked again and failed again: the same state, not an empty list.
        QVERIFY(waitFor([&] { return shown(failure) != nullptr; }));
        QCOMPARE(textIn(shown(failure), "hintReason"), why);
    }

    // A refresh that fails over rows on screen: the rows stay, a strip over them says what failed and why
    // with "重试", and no "加载更多" comes under a list whose pages were all shown.
    void aFailedRefreshKeepsTheRowsAndSaysSo_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("refresh"); // what the user clicks to refresh
        QTest::addColumn<QString>("strip");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("loadMore");
        QTest::newRow("own posts") << "mine" << "/app/dynamic/myList" << "mineRefresh" << "mineFailureStrip"
                                   << "加载我的动态失败：" + kWhy << "mineLoadMore";
        QTest::newRow("friend requests") << "friendRequests" << "/im/friend-requests" << "requestsRefresh"
                                         << "requestsFailureStrip" << "加载好友申请失败：" + kWhy << "";
    }
    void aFailedRefreshKeepsTheRowsAndSaysSo()
    {
        QFETCH(QString, list);
        QFETCH(QString, path);
        QFETCH(QString, refresh);
        QFETCH(QString, strip);
        QFETCH(QString, said);
        QFETCH(QString, loadMore);
        if (list == "mine") {
            answers[path] = {{"code", 200}, {"total", 3}, {"rows", posts(1, 3)}};
        } else {
            answers[path] = {{"code", 200}, {"data", FakeJson::array({{{"id", 5}, {"senderId", 9}, {"senderName", "小王"}, {"status", "pending"}}})}};
            answers[path + "/sent"] = {{"code", 200}, {"data", FakeJson::array()}};
        }
        start();
        open(list);
        const QString rows = list == "mine" ? "minePosts" : "requestList";
        QVERIFY(waitFor([&] { return shown(rows) && shown(rows)->property("count").toInt() > 0; }));
        const int count = shown(rows)->property("count").toInt();
        // Nothing on its way any more ("刷新" does nothing while a load runs).
        if (list == "friendRequests")
            QVERIFY(waitFor([&] { return !Registry::find<FriendRequestsController>()->loading(); }));
        if (!loadMore.isEmpty())
            QVERIFY(!shown(loadMore)); // one page, all shown
        answers.remove(path);
        const int before = asked(path);
        h->click(h->find(refresh));
        QQuickItem *bar = nullptr;
        QVERIFY(waitFor([&] { return asked(path) > before && (bar = shown(strip)) != nullptr; }));
        QCOMPARE(textIn(bar, "stripText"), said);
        snap("failure_strip_" + list);
        QCOMPARE(shown(rows)->property("count").toInt(), count);
        if (!loadMore.isEmpty())
            QVERIFY(!shown(loadMore));
        // Its "重试" asks again; once the answer comes the strip goes.
        answers[path] = list == "mine" ? FakeJson{{"code", 200}, {"total", 3}, {"rows", posts(1, 3)}}
                                       : FakeJson{{"code", 200}, {"data", FakeJson::array()}};
        h->click(ModuleHarness::findIn(bar, "stripRetry"));
        QVERIFY(waitFor([&] { return !shown(strip); }));
    }

    // The profile rows while the server's profile is on its way, then the user's values; a profile that
    // failed says so on each row, until an edit the backend accepted gives that row its value.
    void theMineRowsSayTheyLoadOrFailed_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("afterEdit"); // once the signature "新签名" is saved; empty: no edit
        QTest::newRow("answered") << false << QStringList{"男", "03-11", "写代码，也写生活"} << QStringList();
        QTest::newRow("failed") << true << QStringList{"加载失败", "加载失败", "加载失败"} << QStringList();
        QTest::newRow("failed, then the signature saved")
            << true << QStringList{"加载失败", "加载失败", "加载失败"} << QStringList{"加载失败", "加载失败", "新签名"};
    }
    void theMineRowsSayTheyLoadOrFailed()
    {
        QFETCH(bool, fails);
        QFETCH(QStringList, values);
        QFETCH(QStringList, afterEdit);
        const QString profile = "/app/user/getUserInfo";
        if (!fails)
            answers[profile] = {{"code", 200}, {"data", {{"userId", 100}, {"sex", "1"}, {"birthday", "2000-03-11"}, {"slogan", "写代码，也写生活"}}}};
        delays[profile] = 1500;
        start();
        open("mine");
        const QStringList rows{"rowGender", "rowBirthday", "rowSlogan"};
        const auto valuesShown = [&] {
            QStringList out;
            for (const QString &row : rows)
                out << textIn(shown(row), "infoValue");
            return out;
        };
        QVERIFY(waitFor([&] { return shown("rowGender") != nullptr; }));
        QCOMPARE(valuesShown(), (QStringList{"加载中…", "加载中…", "加载中…"}));
        if (fails)
            snap("mine_rows_loading");
        QVERIFY2(waitFor([&] { return valuesShown() == values; }), qPrintable(valuesShown().join(" / ")));
        if (afterEdit.isEmpty()) {
            snap(fails ? "mine_rows_failed" : "mine_rows_answered");
            return;
        }
        answers["/app/user/updateSlogan"] = {{"code", 200}};
        MineController *mine = Registry::find<MineController>();
        QVERIFY(mine);
        mine->setSloganInput("新签名");
        mine->save("slogan", "");
        QVERIFY2(waitFor([&] { return valuesShown() == afterEdit && !mine->saving(); }), qPrintable(valuesShown().join(" / ")));
        // The saved row reads as a value, the others still as failed.
        QVERIFY(!shown("rowSlogan")->property("unset").toBool());
        QVERIFY(shown("rowGender")->property("unset").toBool());
        snap("mine_rows_failed_then_edited");
    }
};

QVL_TEST_MAIN(FailureStatesTest)
#include "failure_states_test.moc"
