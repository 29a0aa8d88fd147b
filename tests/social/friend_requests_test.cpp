// Protects friend requests: how a request is read from the backend's map (ids, names, statuses), the
// lists and their rows, the badge, and the answer over the realtime connection, exact and held until
// the connection is authenticated.
#include "core/session_bootstrap.h"
#include "features/contacts/contacts_controller.h"
#include "features/contacts/friend_requests_controller.h"
#include "model_tester.h"
#include "shared/services/badge_service.h"
#include "social_fixture.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QTest>

using namespace qvl;
using namespace qvl::test;

using Dir = FriendRequestDirection;

// Each test function gets a fresh SocialFixture from init and loses it in cleanup. As a result,
// the fake's lists, delays, failures and recorded toasts never carry over from one test to the
// next.
class FriendRequestsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<SocialFixture> f;

    // Renders the list model as one space-joined string with one "name|tail" item per row. The
    // tail is "buttons" when CanAnswerRole holds; otherwise it is the status label for an incoming
    // row and the subtitle for a sent one. For example, a pending received row gives "小王|buttons"
    // and a pending sent row gives "小K|待通过".
    static QString rows(const FriendRequestListModel &m)
    {
        QStringList out;
        for (int i = 0; i < m.rowCount(); ++i) {
            const QModelIndex idx = m.index(i);
            out << m.data(idx, FriendRequestListModel::NameRole).toString() + "|" +
                       (m.data(idx, FriendRequestListModel::CanAnswerRole).toBool()
                            ? QString("buttons")
                            : m.data(idx, FriendRequestListModel::IncomingRole).toBool()
                                  ? m.data(idx, FriendRequestListModel::StatusLabelRole).toString()
                                  : m.data(idx, FriendRequestListModel::SubtitleRole).toString());
        }
        return out.join(' ');
    }

private slots:
    void init()
    {
        f = std::make_unique<SocialFixture>();
        // The fixture must start before any test touches f. A failing QVERIFY here ends the test
        // function before its body runs.
        QVERIFY(f->start());
    }
    void cleanup() { f.reset(); }

    void readsTheBackendsMap_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("direction");
        // The five fields are built in the same order as in readsTheBackendsMap: the id as a
        // number, the other party's name, the status exactly as read, its label, and canHandle as
        // 1 or 0.
        QTest::addColumn<QString>("expected"); // id|other name|status|label|can handle
        // The id falls back to requestId, given either as a number or as a padded string ("  8 "
        // reads as 8). Names are trimmed, and a blank name falls through to "用户" plus the sender
        // id.
        QTest::newRow("requestId when id is missing") << QByteArray("{\"requestId\":7,\"senderId\":5,\"senderName\":\" 小王 \"}")
                                                       << 0 << "7|小王|pending|待通过|1";
        QTest::newRow("id null falls to requestId") << QByteArray("{\"id\":null,\"requestId\":\"  8 \",\"senderId\":5}")
                                                     << 0 << "8|用户5|pending|待通过|1";
        // With no id and no requestId the id reads 0. An empty status string reads as "pending".
        QTest::newRow("no id at all") << QByteArray("{\"senderId\":5,\"status\":\"\"}") << 0 << "0|用户5|pending|待通过|1";
        // A real-valued id is truncated, so 9.9 reads as 9. A value like 1e300 that cannot fit
        // gives 0 instead.
        QTest::newRow("real id truncated") << QByteArray("{\"id\":9.9,\"senderId\":5}") << 0 << "9|用户5|pending|待通过|1";
        QTest::newRow("real id out of range") << QByteArray("{\"id\":1e300,\"senderId\":5}") << 0 << "0|用户5|pending|待通过|1";
        // The status text is kept untouched, including capitals and the trailing blank, while the
        // label still matches it. canHandle holds only for the lowercase form: "PENDING" gets the
        // pending label but reads 0.
        QTest::newRow("accepted in capitals") << QByteArray("{\"id\":1,\"senderId\":5,\"status\":\"ACCEPTED \"}") << 0
                                              << "1|用户5|ACCEPTED |已通过|0";
        QTest::newRow("pending in capitals") << QByteArray("{\"id\":1,\"senderId\":5,\"status\":\"PENDING\"}") << 0
                                             << "1|用户5|PENDING|待通过|0";
        QTest::newRow("rejected") << QByteArray("{\"id\":1,\"senderId\":5,\"status\":\"rejected\"}") << 0 << "1|用户5|rejected|已拒绝|0";
        // When every name key is blank and the sender id is 0, the name falls to "未知用户" rather
        // than "用户0".
        QTest::newRow("blank names, sender 0") << QByteArray("{\"id\":1,\"senderName\":\" \",\"senderNickName\":\"\",\"senderId\":0}")
                                               << 0 << "1|未知用户|pending|待通过|1";
        QTest::newRow("later name key") << QByteArray("{\"id\":1,\"senderName\":\" \",\"nickName\":\"阿花\",\"senderId\":3}") << 0
                                        << "1|阿花|pending|待通过|1";
        // With direction 1 the other party is the receiver, so senderName is ignored. A string
        // receiverId "6" still yields "用户6" when no receiver name is given.
        QTest::newRow("sent: the receiver") << QByteArray("{\"id\":2,\"senderName\":\"我\",\"receiverNickName\":\"小李\",\"receiverId\":6}")
                                            << 1 << "2|小李|pending|待通过|1";
        QTest::newRow("sent: receiver by id") << QByteArray("{\"id\":2,\"senderName\":\"我\",\"receiverId\":\"6\"}") << 1
                                              << "2|用户6|pending|待通过|1";
        // A numeric status is kept as its text "1". It takes the pending label, yet canHandle
        // reads 0.
        QTest::newRow("numeric status") << QByteArray("{\"id\":3,\"senderId\":1,\"status\":1}") << 0 << "3|用户1|1|待通过|0";
    }
    void readsTheBackendsMap()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, direction);
        QFETCH(QString, expected);
        // The int column is cast back to FriendRequestDirection. The rows use 0 for received
        // requests and 1 for sent ones.
        const FriendRequest r = FriendRequest::fromMap(Json::parse(json.toStdString()), Dir(direction));
        const QString got = QString::number(r.id) + "|" + r.otherName() + "|" + r.status + "|" + r.statusLabel() + "|" +
                            (r.canHandle() ? "1" : "0");
        QCOMPARE(got, expected);
    }

    void avatarsAndPayloads()
    {
        const FriendRequest a = FriendRequest::fromMap(Json::parse("{\"id\":1,\"avatar\":\" http://a/x.png\"}"), Dir::received);
        // Unlike names, the avatar URL keeps its leading blank.
        QCOMPARE(a.senderAvatar, QString(" http://a/x.png")); // not trimmed
        // The payloads are compared as dumped text, so the key order, requestId before action, is
        // part of what is checked.
        QCOMPARE(QString::fromStdString(FriendRequest::acceptPayload(7).dump()), QString("{\"requestId\":7,\"action\":\"accept\"}"));
        QCOMPARE(QString::fromStdString(FriendRequest::rejectPayload(7).dump()), QString("{\"requestId\":7,\"action\":\"reject\"}"));
    }

    // Both lists, received first; elements that are not objects are skipped; rows and badge follow.
    void loadsBothListsIntoRows()
    {
        // The string "junk" and the number 3 are skipped as non-objects. The object without an id
        // still becomes a row.
        f->social->received = FakeJson::parse("[{\"id\":1,\"senderId\":5,\"senderName\":\"小王\",\"status\":\"pending\"}, \"junk\", 3, {\"senderId\":6,\"senderName\":\"无号\"}, {\"id\":4,\"senderId\":7,\"senderName\":\"老李\",\"status\":\"accepted\"}]");
        f->social->sent = FakeJson::parse("[{\"id\":9,\"receiverId\":8,\"receiverName\":\"小K\",\"status\":\"pending\"}, {\"id\":10,\"receiverId\":11,\"receiverName\":\"阿明\",\"status\":\"rejected\"}]");
        auto *c = Registry::findOrPut<FriendRequestsController>();
        // The tester is attached before the load, so every row change the load makes is checked
        // against the model contract.
        auto tester = attachModelTester(c->list());
        QCoro::waitFor(c->load());
        // Both endpoints are asked for, and the received list comes first.
        QCOMPARE(f->pathsAmong({"/im/friend-requests", "/im/friend-requests/sent"}),
                 QStringList({"/im/friend-requests", "/im/friend-requests/sent"}));
        // Three received rows come before two sent rows. Only 小王 shows buttons. 无号, read with id
        // 0, shows its label instead, even though it is still counted as pending below.
        QCOMPARE(rows(*c->list()), QString("小王|buttons 无号|待通过 老李|已通过 小K|待通过 阿明|已拒绝"));
        // Index 0 is the first received row and index 4 is 阿明, the second sent row. Both carry a
        // header with the count of their own list.
        QCOMPARE(c->list()->data(c->list()->index(0), FriendRequestListModel::SectionRole).toString(), QString("收到的申请（3）"));
        QCOMPARE(c->list()->data(c->list()->index(4), FriendRequestListModel::SectionRole).toString(), QString("我发出的（2）"));
        // Index 3 is 小K, the pending sent request.
        QVERIFY(c->list()->data(c->list()->index(3), FriendRequestListModel::SubtitlePendingRole).toBool());
        // The count 2 covers 小王 and 无号. 老李 is accepted, and the sent 小K does not count although it
        // is pending.
        QCOMPARE(c->pendingCount(), 2); // the request without id is pending too
        QCOMPARE(BadgeService::to().count(BadgeService::Kind::FriendRequests), 2);
    }

    // Accepting the last pending request while the socket is not authenticated: the row goes, the badge
    // is 0, the toast shows, the contacts reload, and the exact frame waits for the authentication.
    void acceptingIsHeldUntilAuthenticated()
    {
        f->social->received = FakeJson::parse("[{\"id\":7,\"senderId\":5,\"senderName\":\"小王\",\"status\":\"pending\"}]");
        auto *contacts = Registry::findOrPut<ContactsController>();
        // The contacts controller must have loaded its friends tab first. Only then does a later
        // reload show up as one more request to /im/friends.
        QVERIFY(waitFor([&] { return !contacts->loading() && contacts->isCached(ContactTab::friends); }));
        auto *c = Registry::findOrPut<FriendRequestsController>();
        QCoro::waitFor(c->load());
        QCOMPARE(contacts->pendingRequests(), 1);
        // Baseline count, so the assertion below measures exactly one reload caused by the accept.
        const int friendsBefore = f->requestsTo("/im/friends");
        c->acceptRequest(7);
        c->acceptRequest(7); // gone already: nothing more is sent
        QCOMPARE(c->list()->rowCount(), 0);
        QCOMPARE(c->pendingCount(), 0);
        QCOMPARE(contacts->pendingRequests(), 0);
        QCOMPARE(f->toasts, QStringList{"已添加为好友"});
        // Handed over while not authenticated: queued, and a connect starts.
        QCOMPARE(NettyWebSocketService::to().pendingCount(), 1);
        QCOMPARE(f->fake->frames.size(), 0);
        const QString frame = "{\"type\":\"FRIEND_RESPONSE\",\"data\":{\"requestId\":7,\"action\":\"accept\"}}";
        QVERIFY(waitFor([&] { return f->fake->frameTexts().contains(frame); }));
        const QStringList texts = f->fake->frameTexts();
        // The AUTH frame must precede the FRIEND_RESPONSE frame in the fake's record. On failure,
        // every recorded frame is printed.
        const qsizetype auth = texts.indexOf(QRegularExpression("^\\{\"type\":\"AUTH\".*"));
        QVERIFY2(auth >= 0 && auth < texts.indexOf(frame), qPrintable(texts.join('\n')));
        QVERIFY(waitFor([&] { return f->requestsTo("/im/friends") == friendsBefore + 1; }));
        // Exactly one response frame was sent, which shows that the second acceptRequest(7) sent
        // nothing.
        QCOMPARE(f->fake->frameTexts().filter("FRIEND_RESPONSE").size(), 1);
    }

    // A request answered while a load is on its way stays answered: that load's lists were read before
    // the answer went out and still list it as pending.
    void anAnswerDuringALoadIsNotUndoneByIt()
    {
        f->social->received = FakeJson::parse("[{\"id\":3,\"senderId\":5,\"status\":\"pending\"},{\"id\":4,\"senderId\":6,\"status\":\"pending\"}]");
        auto *c = Registry::findOrPut<FriendRequestsController>();
        QCoro::waitFor(c->load());
        // The delay applies to the received endpoint only, so the second load is still running
        // when the request is ignored.
        f->social->delayMs.insert("/im/friend-requests", 300);
        auto late = c->load();
        QVERIFY(c->loading());
        // The row leaves at once, before any answer from the server.
        c->ignoreRequest(3);
        QCOMPARE(rows(*c->list()), QString("用户6|buttons"));
        // This late load still lists 3 as pending, but the row stays out and the pending count
        // stays at 1.
        QCoro::waitFor(std::move(late));
        QCOMPARE(rows(*c->list()), QString("用户6|buttons"));
        QCOMPARE(c->pendingCount(), 1);
        // The next load reads the server's lists as they are.
        f->social->delayMs.remove("/im/friend-requests");
        // The fake never applies the reject, so an undelayed load shows both requests pending
        // again.
        QCoro::waitFor(c->load());
        QCOMPARE(c->pendingCount(), 2);
    }

    // 忽略 sends "reject", without toast and without reloading the contacts.
    void ignoringRejects()
    {
        f->social->received = FakeJson::parse("[{\"id\":3,\"senderId\":5,\"status\":\"pending\"},{\"id\":4,\"senderId\":6,\"status\":\"pending\"}]");
        auto *c = Registry::findOrPut<FriendRequestsController>();
        // Connecting first lets the reject frame go straight out rather than wait in the queue.
        QCoro::waitFor(NettyWebSocketService::to().connect());
        QCoro::waitFor(c->load());
        c->ignoreRequest(3);
        QVERIFY(waitFor([&] { return f->fake->frameTexts().contains("{\"type\":\"FRIEND_RESPONSE\",\"data\":{\"requestId\":3,\"action\":\"reject\"}}"); }));
        QCOMPARE(rows(*c->list()), QString("用户6|buttons"));
        QCOMPARE(c->pendingCount(), 1);
        QVERIFY(f->toasts.isEmpty());
        // Ignoring triggers no contacts reload, so /im/friends is never requested.
        QCOMPARE(f->requestsTo("/im/friends"), 0);
    }

    // A new request reloads the lists and says so.
    void aNewRequestReloads()
    {
        auto *c = Registry::findOrPut<FriendRequestsController>();
        QCoro::waitFor(c->load());
        f->social->received = FakeJson::parse("[{\"id\":5,\"senderId\":9,\"senderName\":\"新人\",\"status\":\"pending\"}]");
        // The notification starts a reload on its own. The request count of 2 is the initial load
        // plus this one.
        c->onApplyNotify();
        QVERIFY(waitFor([&] { return c->pendingCount() == 1 && !c->loading(); }));
        QCOMPARE(f->toasts, QStringList{"收到新的好友申请"});
        QCOMPARE(f->requestsTo("/im/friend-requests"), 2);
    }

    // A failed load is no empty list: it says so ("加载好友申请失败：" and why), and the rows and the badge
    // stay as the last load left them, whichever of the two lists failed; the next load that comes clears
    // the error.
    void aFailedLoadKeepsTheRowsAndTheBadge_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("error");
        const QString received = "/im/friend-requests", sent = "/im/friend-requests/sent";
        // The reason after the prefix depends on the failure: an HTTP status, a backend code, or a
        // body that is not a list. The last row shows that a failing sent list also fails the
        // whole load.
        QTest::newRow("received, HTTP 500") << received << int(SocialRoutes::Failure::http500) << "加载好友申请失败：服务器错误（500）";
        QTest::newRow("received, code 500") << received << int(SocialRoutes::Failure::code500) << "加载好友申请失败：系统繁忙";
        QTest::newRow("received, not a list") << received << int(SocialRoutes::Failure::wrongType) << "加载好友申请失败：返回数据格式错误";
        QTest::newRow("sent, code 500") << sent << int(SocialRoutes::Failure::code500) << "加载好友申请失败：系统繁忙";
    }
    void aFailedLoadKeepsTheRowsAndTheBadge()
    {
        QFETCH(QString, path);
        QFETCH(int, failure);
        QFETCH(QString, error);
        f->social->received = FakeJson::parse("[{\"id\":5,\"senderId\":9,\"senderName\":\"小王\",\"status\":\"pending\"},"
                                              "{\"id\":6,\"senderId\":10,\"senderName\":\"小李\",\"status\":\"pending\"}]");
        f->social->sent = FakeJson::parse("[{\"id\":9,\"receiverId\":8,\"receiverName\":\"小K\",\"status\":\"pending\"}]");
        auto *c = Registry::findOrPut<FriendRequestsController>();
        QCoro::waitFor(c->load());
        const QString before = rows(*c->list());
        QCOMPARE(before, QString("小王|buttons 小李|buttons 小K|待通过"));
        // Failures are keyed by path, and the int column is cast back to SocialRoutes::Failure.
        f->social->failures[path] = SocialRoutes::Failure(failure);
        QCoro::waitFor(c->load());
        QCOMPARE(c->error(), error);
        QCOMPARE(rows(*c->list()), before);
        QVERIFY(!c->empty());
        QCOMPARE(c->pendingCount(), 2);
        QCOMPARE(BadgeService::to().count(BadgeService::Kind::FriendRequests), 2);
        f->social->failures.remove(path);
        // The next successful load has one received request, so the error clears and both the
        // count and the badge drop to 1.
        f->social->received = FakeJson::parse("[{\"id\":5,\"senderId\":9,\"senderName\":\"小王\",\"status\":\"pending\"}]");
        QCoro::waitFor(c->load());
        QCOMPARE(c->error(), QString());
        QCOMPARE(c->pendingCount(), 1);
        QCOMPARE(BadgeService::to().count(BadgeService::Kind::FriendRequests), 1);
    }

    // A new session empties the lists and the badge at once, then loads its own: the controller lives
    // with the shell, so nothing else would.
    void aNewSessionEmptiesTheListsAndLoadsItsOwn()
    {
        f->social->received = FakeJson::parse("[{\"id\":5,\"senderId\":9,\"status\":\"pending\"}]");
        auto *c = Registry::findOrPut<FriendRequestsController>();
        QCoro::waitFor(c->load());
        QCOMPARE(c->pendingCount(), 1);
        f->social->received = FakeJson::parse("[{\"id\":7,\"senderId\":3,\"status\":\"pending\"},"
                                              "{\"id\":8,\"senderId\":4,\"status\":\"pending\"}]");
        // The signal is emitted directly. The emptying is checked with no wait, so it must happen
        // synchronously, while the reload that follows is awaited.
        emit SessionEvents::instance().generationChanged();
        QVERIFY(c->empty());
        QCOMPARE(BadgeService::to().count(BadgeService::Kind::FriendRequests), 0);
        QVERIFY(waitFor([&] { return c->pendingCount() == 2 && !c->loading(); }));
        QCOMPARE(BadgeService::to().count(BadgeService::Kind::FriendRequests), 2);
    }

    // Sign-out removes the shell's route and the controller with it: its count goes too, so "新的朋友"
    // starts the next session at 0 instead of the last one's number.
    void theCountGoesWithTheRoute()
    {
        f->social->received = FakeJson::parse("[{\"id\":5,\"senderId\":9,\"status\":\"pending\"},"
                                              "{\"id\":6,\"senderId\":10,\"status\":\"pending\"}]");
        // QPointer turns null once the controller is deleted, which lets the test wait for that
        // deletion without holding a dangling pointer.
        QPointer<FriendRequestsController> c = Registry::findOrPut<FriendRequestsController>();
        QCoro::waitFor(c->load());
        QCOMPARE(BadgeService::to().count(BadgeService::Kind::FriendRequests), 2);
        // Replacing the stack with /login removes the shell's route. The badge is read only after
        // the controller is gone.
        Navigator::instance().replaceAll("/login");
        QVERIFY(waitFor([&] { return !c; }));
        QCOMPARE(BadgeService::to().count(BadgeService::Kind::FriendRequests), 0);
    }
};

QVL_TEST_MAIN(FriendRequestsTest)
#include "friend_requests_test.moc"
