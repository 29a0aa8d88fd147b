// Protects the contacts tab's controller against the backend fake: the first load (remarks, then
// friends), the per-category cache, a category chosen while another one loads, failures that are not
// cached and come back with "重试", answers of a former session, unblocking (a second click while the
// first runs), presence on every list, opening a chat, and the rows the list model shows.
#include "core/session_bootstrap.h"
#include "features/chat/chat_controller.h"
#include "features/contacts/contacts_controller.h"
#include "features/contacts/friend_requests_controller.h"
#include "model_tester.h"
#include "shared/services/badge_service.h"
#include "social_fixture.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

using namespace qvl;
using namespace qvl::test;

namespace {

const QString kFriends = "/im/friends";
const QString kFollowing = "/im/follows/following";
const QString kFollowers = "/im/follows/followers";
const QString kBlocks = "/im/blocks";
const QStringList kLists{kFriends, kFollowing, kFollowers, "/im/contacts/ai", "/im/contacts/official", kBlocks};

QString idsOf(const QList<ImContact> &list)
{
    QStringList out;
    for (const ImContact &c : list)
        out << QString::number(c.userId);
    return out.join(',');
}

// The rows as the view sees them: "section:name" in order.
QString rowsOf(const ContactListModel &m)
{
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i) {
        const QModelIndex idx = m.index(i);
        out << m.data(idx, ContactListModel::SectionRole).toString() + ":" + m.data(idx, ContactListModel::NameRole).toString();
    }
    return out.join(' ');
}

} // namespace

class ContactsControllerTest : public QObject {
    Q_OBJECT
    std::unique_ptr<SocialFixture> f;
    std::unique_ptr<QAbstractItemModelTester> tester;

    ContactsController *make()
    {
        auto *c = Registry::findOrPut<ContactsController>();
        tester = attachModelTester(c->list());
        return c;
    }
    // The shown category's fetch has ended, well or not.
    static bool settled(ContactsController *c)
    {
        return waitFor([c] { return !c->loading() && (c->isCached(c->currentTab()) || !c->error().isEmpty()); });
    }

private slots:
    void init()
    {
        f = std::make_unique<SocialFixture>();
        QVERIFY(f->start());
        f->social->lists[kFriends] = FakeJson::array({SocialRoutes::contact(3, "bob", true), SocialRoutes::contact(1, "alice"),
                                                      SocialRoutes::contact(2, "张三"), SocialRoutes::contact(4, "Carol")});
        f->social->lists[kFollowing] = FakeJson::array({SocialRoutes::contact(3, "bob", true), SocialRoutes::contact(7, "dan")});
        f->social->lists[kBlocks] = FakeJson::array({SocialRoutes::contact(8, "eve"), SocialRoutes::contact(9, "frank")});
        f->social->remarks = {{2, "Zed"}, {4, "  "}};
    }
    void cleanup()
    {
        tester.reset();
        f.reset();
    }

    // The first load asks for the remarks, then the friends; names, sections and order follow them.
    void firstLoadShowsFriendsWithRemarks()
    {
        auto *c = make();
        QVERIFY(waitFor([&] { return c->contactCount() == 4 && !c->loading(); }));
        QCOMPARE(f->pathsAmong(QStringList(kLists) << "/im/remarks"), QStringList({"/im/remarks", kFriends}));
        QCOMPARE(rowsOf(*c->list()), QString("A:alice B:bob C:Carol Z:Zed"));
        QVERIFY(c->remarksLoaded());
        QVERIFY(c->isCached(ContactTab::friends));
        QCOMPARE(c->error(), QString());
        c->setQuery("  ZE ");
        QCOMPARE(rowsOf(*c->list()), QString("Z:Zed"));
        c->setQuery("nobody");
        QCOMPARE(c->list()->rowCount(), 0);
        QCOMPARE(c->emptyText(), QString("没有匹配的联系人"));
    }

    // A category chosen while another one's list is on its way shows its cache, or nothing with the
    // spinner, and is fetched once the running fetch has ended; the late answer only fills its own cache.
    void switchingDuringALoad_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<int>("shownTab");
        QTest::addColumn<QString>("shown");
        QTest::newRow("to an uncached category") << QStringList{"tab 1"} << QStringList{kFriends, kFollowing} << 1 << "3,7";
        QTest::newRow("there and back") << QStringList{"tab 1", "tab 0"} << QStringList{kFriends} << 0 << "3,1,2,4";
        QTest::newRow("refresh while waiting") << QStringList{"tab 1", "load"} << QStringList{kFriends, kFollowing} << 1 << "3,7";
        QTest::newRow("through two categories") << QStringList{"tab 1", "tab 5"} << QStringList{kFriends, kBlocks} << 5 << "8,9";
    }
    void switchingDuringALoad()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, requests);
        QFETCH(int, shownTab);
        QFETCH(QString, shown);
        f->social->delayMs[kFriends] = 300;
        auto *c = make();
        QVERIFY(waitFor([&] { return f->requestsTo(kFriends) == 1; }));
        for (const QString &step : steps) {
            if (step == "load")
                c->load();
            else
                c->switchTab(ContactTab(step.mid(4).toInt()));
        }
        if (shownTab != 0) {
            QCOMPARE(c->contactCount(), 0); // nothing of friends in another category
            QVERIFY(c->loading());          // the spinner
        }
        QVERIFY(waitFor([&] { return !c->loading() && f->requestsTo(kFriends) == 1; }));
        QTest::qWait(50);
        QCOMPARE(f->pathsAmong(kLists), requests);
        QCOMPARE(c->tab(), shownTab);
        QCOMPARE(idsOf(c->contacts()), shown);
        QVERIFY(c->isCached(ContactTab::friends)); // the late answer went to its own cache
        QCOMPARE(idsOf(*c->cached(ContactTab::friends)), QString("3,1,2,4"));
    }

    // A category shown again comes from its cache, without a request.
    void aCategoryShownAgainComesFromTheCache()
    {
        auto *c = make();
        QVERIFY(settled(c) && c->contactCount() == 4);
        c->switchTab(ContactTab::following);
        QVERIFY(waitFor([&] { return c->contactCount() == 2 && !c->loading(); }));
        c->switchTab(ContactTab::friends);
        QCOMPARE(idsOf(c->contacts()), QString("3,1,2,4"));
        c->switchTab(ContactTab::following);
        QCOMPARE(idsOf(c->contacts()), QString("3,7"));
        QCOMPARE(f->pathsAmong(kLists), QStringList({kFriends, kFollowing}));
    }

    // A failed fetch says so, is not cached, and "重试" fetches again; an empty answer is a list, cached.
    void aFailedLoadIsNotCached_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("error");
        QTest::newRow("HTTP 500") << int(SocialRoutes::Failure::http500) << "加载好友失败：";
        QTest::newRow("code 500") << int(SocialRoutes::Failure::code500) << "加载好友失败：系统繁忙";
        QTest::newRow("data not a list") << int(SocialRoutes::Failure::wrongType) << "加载好友失败：返回数据格式错误";
    }
    void aFailedLoadIsNotCached()
    {
        QFETCH(int, failure);
        QFETCH(QString, error);
        f->social->failures[kFriends] = SocialRoutes::Failure(failure);
        auto *c = make();
        QVERIFY(waitFor([&] { return !c->error().isEmpty() && !c->loading(); }));
        QVERIFY2(c->error().startsWith(error), qPrintable(c->error()));
        QVERIFY(!c->isCached(ContactTab::friends));
        // Away and back: still not cached, so it is fetched again.
        c->switchTab(ContactTab::following);
        QVERIFY(settled(c));
        QCOMPARE(c->error(), QString());
        f->social->failures.remove(kFriends);
        c->switchTab(ContactTab::friends);
        QVERIFY(waitFor([&] { return c->contactCount() == 4 && !c->loading(); }));
        QCOMPARE(c->error(), QString());
        QCOMPARE(f->requestsTo(kFriends), 2);
    }
    void anEmptyAnswerIsCached()
    {
        f->social->lists[kFriends] = FakeJson::array();
        auto *c = make();
        QVERIFY(waitFor([&] { return f->requestsTo(kFriends) == 1 && !c->loading(); }));
        QVERIFY(c->isCached(ContactTab::friends));
        QCOMPARE(c->error(), QString());
        QCOMPARE(c->emptyText(), QString("这里还没有人"));
    }

    // Failed remarks do not count as loaded: the next load asks again, and the names follow.
    void failedRemarksAreAskedForAgain()
    {
        f->social->failures["/im/remarks"] = SocialRoutes::Failure::http500;
        auto *c = make();
        QVERIFY(waitFor([&] { return c->contactCount() == 4 && !c->loading(); }));
        QVERIFY(!c->remarksLoaded());
        QCOMPARE(rowsOf(*c->list()), QString("A:alice B:bob C:Carol #:张三"));
        f->social->failures.remove("/im/remarks");
        c->load();
        QVERIFY(waitFor([&] { return c->remarksLoaded() && !c->loading(); }));
        QCOMPARE(f->requestsTo("/im/remarks"), 2);
        QCOMPARE(rowsOf(*c->list()), QString("A:alice B:bob C:Carol Z:Zed"));
    }

    // An answer begun in a former session never shows in the new one.
    void aFormerSessionsAnswerIsDropped()
    {
        f->social->delayMs[kFriends] = 300;
        auto *c = make();
        QVERIFY(waitFor([&] { return f->requestsTo(kFriends) == 1; }));
        f->social->lists[kFriends] = FakeJson::array({SocialRoutes::contact(50, "new session")});
        f->social->delayMs[kFriends] = 0;
        emit SessionEvents::instance().generationChanged();
        QVERIFY(waitFor([&] { return f->requestsTo(kFriends) == 2; }));
        QVERIFY(waitFor([&] { return idsOf(c->contacts()) == "50" && !c->loading(); }));
        QTest::qWait(400); // the former answer arrives meanwhile
        QCOMPARE(idsOf(c->contacts()), QString("50"));
        QCOMPARE(idsOf(*c->cached(ContactTab::friends)), QString("50"));
    }

    // A second click on "移出黑名单" while the first request runs does nothing; success removes the row.
    void unblockIgnoresASecondClick_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("left");
        QTest::newRow("accepted") << int(SocialRoutes::Failure::none) << "已移出黑名单" << "9";
        QTest::newRow("code 500") << int(SocialRoutes::Failure::code500) << "移除失败，请稍后重试" << "8,9";
    }
    void unblockIgnoresASecondClick()
    {
        QFETCH(int, failure);
        QFETCH(QString, toast);
        QFETCH(QString, left);
        auto *c = make();
        QVERIFY(settled(c));
        c->switchTab(ContactTab::blocked);
        QVERIFY(waitFor([&] { return c->contactCount() == 2 && !c->loading(); }));
        c->selectUser(8);
        f->social->delayMs["/app/user/unBlockUser"] = 200;
        f->social->failures["/app/user/unBlockUser"] = SocialRoutes::Failure(failure);
        c->unblockSelected();
        QVERIFY(c->unblocking());
        c->unblockSelected();
        QVERIFY(waitFor([&] { return !c->unblocking(); }));
        QTest::qWait(300);
        QCOMPARE(f->requestsTo("/app/user/unBlockUser"), 1);
        QCOMPARE(f->fake->requestsTo("/app/user/unBlockUser").first().query, QString("userId=8"));
        QCOMPARE(f->toasts.last(), toast);
        QCOMPARE(idsOf(c->contacts()), left);
        QCOMPARE(c->hasSelection(), left.contains("8"));
    }

    // Unblocking while another category shows touches only the blocked category's cache.
    void unblockFromAnotherCategory()
    {
        auto *c = make();
        QVERIFY(settled(c));
        c->switchTab(ContactTab::blocked);
        QVERIFY(waitFor([&] { return c->contactCount() == 2 && !c->loading(); }));
        const ImContact eve = c->contacts().first();
        c->switchTab(ContactTab::friends);
        c->unblock(eve);
        QVERIFY(waitFor([&] { return idsOf(*c->cached(ContactTab::blocked)) == "9"; }));
        QCOMPARE(idsOf(c->contacts()), QString("3,1,2,4"));
    }

    // Presence changes each list holding the user once, and redraws only that row's dot.
    void presenceReachesEveryList()
    {
        auto *c = make();
        QVERIFY(settled(c));
        c->switchTab(ContactTab::following);
        QVERIFY(waitFor([&] { return c->contactCount() == 2 && !c->loading(); }));
        c->selectUser(3);
        c->list()->flushChanges();
        ModelSignals recorded(c->list());
        c->applyPresence({3, false});
        c->list()->flushChanges();
        QCOMPARE(recorded.take(), QStringList({"changed 0 [" + QString::number(ContactListModel::OnlineDotRole) + "]"}));
        QVERIFY(!c->contacts().first().isOnline);
        QVERIFY(!c->cached(ContactTab::friends)->first().isOnline);
        QVERIFY(!c->cached(ContactTab::following)->first().isOnline);
        QCOMPARE(c->selectedStatusText(), QString("离线"));
        c->applyPresence({3, false}); // nothing left to change
        c->list()->flushChanges();
        QCOMPARE(recorded.take(), QStringList());
        c->applyPresence({7, true});
        QVERIFY(c->list()->data(c->list()->index(1), ContactListModel::OnlineDotRole).toBool());
    }

    // The filter and the sections follow the list, the remarks and the query; rows built on a keystroke
    // after a presence change show the new dot.
    void filterFollowsListRemarksAndPresence()
    {
        auto *c = make();
        QVERIFY(waitFor([&] { return c->contactCount() == 4 && !c->loading(); }));
        for (const QString &q : {QString(), QString("a"), QString(" ZE"), QString("张"), QString("4"), QString("x")}) {
            c->setQuery(q);
            QCOMPARE(idsOf(c->visible()), idsOf(ContactDisplay::filter(c->contacts(), q, c->remarks())));
            QVERIFY(c->grouped() == ContactDisplay::groupByLetter(c->visible(), c->remarks()));
        }
        c->setQuery("bo");
        QCOMPARE(rowsOf(*c->list()), QString("B:bob"));
        c->applyPresence({3, false});
        c->setQuery("b");
        QCOMPARE(rowsOf(*c->list()), QString("B:bob"));
        QVERIFY(!c->list()->data(c->list()->index(0), ContactListModel::OnlineDotRole).toBool());
        QVERIFY(!c->visible().first().isOnline);
        QVERIFY(!c->grouped().first().contacts.first().isOnline);
        c->applyPresence({3, true});
        c->setQuery("");
        QCOMPARE(rowsOf(*c->list()), QString("A:alice B:bob C:Carol Z:Zed"));
        QVERIFY(c->list()->data(c->list()->index(1), ContactListModel::OnlineDotRole).toBool());
        // Another category's list: names and sections of its own.
        c->switchTab(ContactTab::following);
        QVERIFY(waitFor([&] { return c->contactCount() == 2 && !c->loading(); }));
        QCOMPARE(rowsOf(*c->list()), QString("B:bob D:dan"));
        c->setQuery("d");
        QCOMPARE(rowsOf(*c->list()), QString("D:dan"));
        QCOMPARE(idsOf(c->visible()), QString("7"));
    }

    // The pane shows a contact of the list: a query that leaves the selected contact out drops it (and a
    // query cleared afterwards does not bring it back); one that still lists it keeps it.
    void theSearchDropsASelectedContactItFiltersOut_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("kept");
        QTest::newRow("matches the selected") << "bo" << true;
        QTest::newRow("by its id") << "3" << true;
        QTest::newRow("matches another") << "alice" << false;
        QTest::newRow("matches nobody") << "x" << false;
    }
    void theSearchDropsASelectedContactItFiltersOut()
    {
        QFETCH(QString, query);
        QFETCH(bool, kept);
        auto *c = make();
        QVERIFY(waitFor([&] { return c->contactCount() == 4 && !c->loading(); }));
        c->selectUser(3);
        QVERIFY(c->hasSelection());
        QSignalSpy changed(c, &ContactsController::selectedChanged);
        c->setQuery(query);
        QCOMPARE(c->hasSelection(), kept);
        QCOMPARE(c->selectedUserId(), qint64(kept ? 3 : 0));
        QCOMPARE(changed.count(), kept ? 0 : 1);
        c->setQuery("");
        QCOMPARE(c->hasSelection(), kept);
        // No row is drawn as selected when the pane is empty.
        for (int i = 0; i < c->list()->rowCount(); ++i)
            QCOMPARE(c->list()->data(c->list()->index(i), ContactListModel::SelectedRole).toBool(),
                     kept && c->list()->data(c->list()->index(i), ContactListModel::NameRole).toString() == "bob");
    }

    // Opening a chat: the refusals end with their toast and open nothing; a contact opens the chat tab.
    void openChat_data()
    {
        QTest::addColumn<qint64>("userId");
        QTest::addColumn<int>("userStatus");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("toast");
        QTest::newRow("cancelled account") << qint64(5) << 1 << true << "该用户已注销，无法聊天";
        QTest::newRow("signed out") << qint64(5) << 0 << false << "登录状态异常，请重新登录";
        QTest::newRow("id 0") << qint64(0) << 0 << true << "联系人信息异常，无法发起会话";
        QTest::newRow("oneself") << kSelfId << 0 << true << "联系人信息异常，无法发起会话";
        QTest::newRow("a friend") << qint64(5) << 0 << true << "";
    }
    void openChat()
    {
        QFETCH(qint64, userId);
        QFETCH(int, userStatus);
        QFETCH(bool, signedIn);
        QFETCH(QString, toast);
        if (!signedIn)
            QCoro::waitFor(StorageService::to().remove("user_id"));
        auto *c = make();
        QVERIFY(settled(c));
        ImContact contact;
        contact.userId = userId;
        contact.nickname = "小五";
        contact.userStatus = userStatus;
        QCoro::waitFor(c->openChat(contact));
        if (toast.isEmpty()) {
            QVERIFY(f->toasts.isEmpty());
            QVERIFY(Registry::isRegistered<ChatController>());
            QCOMPARE(ShellTabs::to().index(), 1);
        } else {
            QCOMPARE(f->toasts, QStringList{toast});
            QVERIFY(!Registry::isRegistered<ChatController>());
            QCOMPARE(ShellTabs::to().index(), 2);
        }
    }

    void realtimeEventsReachThePeopleControllers_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("chatList"); // the conversation list exists
        QTest::addColumn<int>("contactLoads");
        QTest::addColumn<int>("requestLoads");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("bobOnline"); // afterwards, in the shown list and the cache
        const QByteArray offline = R"({"type":"FRIEND_PRESENCE","data":{"userId":3,"online":false}})";
        const QByteArray answered = R"({"type":"FRIEND_RESPONSE_NOTIFY","data":{"requestId":1}})";
        QTest::newRow("presence") << offline << true << 0 << 0 << "" << false;
        QTest::newRow("presence without a user") << QByteArray(R"({"type":"FRIEND_PRESENCE","data":{"online":false}})")
                                                 << true << 0 << 0 << "" << true;
        QTest::newRow("an answered request") << answered << true << 1 << 1 << "" << true;
        QTest::newRow("a new request") << QByteArray(R"({"type":"FRIEND_APPLY_NOTIFY"})") << true << 0 << 1
                                       << "收到新的好友申请" << true;
        for (const char *type : {"BLOCK_NOTIFY", "UNBLOCK_NOTIFY", "FOLLOW_NOTIFY", "UNFOLLOW_NOTIFY"})
            QTest::newRow(type) << QByteArray("{\"type\":\"") + type + "\"}" << true << 1 << 0 << "" << true;
        QTest::newRow("lower-case block_notify") << QByteArray(R"({"type":"block_notify"})") << true << 0 << 0 << "" << true;
        // The contacts follow their own events: the conversation list plays no part in them.
        QTest::newRow("presence without the conversation list") << offline << false << 0 << 0 << "" << false;
        QTest::newRow("an answer without the conversation list") << answered << false << 1 << 1 << "" << true;
        QTest::newRow("a new request without the conversation list") << QByteArray(R"({"type":"FRIEND_APPLY_NOTIFY"})")
                                                                      << false << 0 << 1 << "收到新的好友申请" << true;
    }
    // Presence, friend requests and relation changes over the wire reach the contacts and the friend
    // requests, with or without the conversation list.
    void realtimeEventsReachThePeopleControllers()
    {
        QFETCH(QByteArray, frame);
        QFETCH(bool, chatList);
        QFETCH(int, contactLoads);
        QFETCH(int, requestLoads);
        QFETCH(QString, toast);
        QFETCH(bool, bobOnline);
        auto *c = make();
        QVERIFY(settled(c));
        auto *requests = Registry::findOrPut<FriendRequestsController>();
        QCoro::waitFor(requests->load());
        if (chatList)
            Registry::findOrPut<ChatController>();
        auto &ws = NettyWebSocketService::to();
        QCoro::waitFor(ws.connect());
        QVERIFY(ws.isConnected());
        const int friendsBefore = f->requestsTo(kFriends);
        const int requestsBefore = f->requestsTo("/im/friend-requests");
        f->toasts.clear();
        QSignalSpy delivered(&ws, &NettyWebSocketService::messages);
        QVERIFY(f->fake->push(QString::fromUtf8(frame)));
        QVERIFY(delivered.wait());
        // The handlers ran in the turn that delivered the frame: a load they started runs now.
        QCOMPARE(c->loading(), contactLoads > 0);
        QCOMPARE(requests->loading(), requestLoads > 0);
        QVERIFY(waitFor([&] { return !c->loading() && !requests->loading(); }));
        QCOMPARE(f->requestsTo(kFriends), friendsBefore + contactLoads);
        QCOMPARE(f->requestsTo("/im/friend-requests"), requestsBefore + requestLoads);
        QCOMPARE(f->toasts, toast.isEmpty() ? QStringList() : QStringList{toast});
        QCOMPARE(c->contacts().first().userId, qint64(3));
        QCOMPARE(c->contacts().first().isOnline, bobOnline);
        QCOMPARE(c->cached(ContactTab::friends)->first().isOnline, bobOnline);
    }

    // The count of "新的朋友" follows the pending requests, whichever controller came first.
    void pendingRequestsFollowTheBadge()
    {
        auto *c = make();
        QCOMPARE(c->pendingRequests(), 0);
        f->social->received = FakeJson::array({FakeJson::object({{"id", 1}, {"senderId", 5}, {"status", "pending"}}),
                                               FakeJson::object({{"id", 2}, {"senderId", 6}, {"status", "accepted"}})});
        auto *requests = Registry::findOrPut<FriendRequestsController>();
        QCoro::waitFor(requests->load());
        QCOMPARE(c->pendingRequests(), 1);
        QCOMPARE(BadgeService::to().count(BadgeService::Kind::FriendRequests), 1);
    }
};

QVL_TEST_MAIN(ContactsControllerTest)
#include "contacts_controller_test.moc"
