// Protects the conversation list controller over the backend fake on 127.0.0.1 and the manual clock: the
// debounce of realtime bursts, the routing of envelope types, the unread total and its badge, mentions,
// read marks and their rollback, opening a chat from elsewhere, pin, mute and delete, a session change,
// and loads that fail or overlap.
#include "backend_fake.h"
#include "fake_conversations.h"
#include "fake_messenger.h"
#include "model_tester.h"
#include "test_env.h"

#include "app/shell_tab_model.h"
#include "core/session_bootstrap.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_controllers.h"
#include "features/chat/chat_detail_controller.h"
#include "shared/services/badge_service.h"
#include "shared/services/chat_local_cache.h"
#include "shared/services/netty_web_socket_service.h"
#include "shared/services/realtime_router.h"
#include "shared/services/platform_channel.h"
#include "shared/services/registry.h"
#include "shared/services/request_service.h"
#include "shared/services/storage_service.h"
#include "shared/services/toast.h"
#include "shared/utils/clock.h"
#include "shared/utils/log.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using namespace qvl;
using namespace qvl::test;

namespace {

constexpr qint64 kSelf = 1;
using R = ConversationListModel::Role;

QStringList idsOf(const ConversationListModel &m)
{
    QStringList ids;
    for (const ImConversation &c : m.rows())
        ids << c.conversationId;
    return ids;
}

} // namespace

class ChatControllerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<BackendFake> fake;
    std::unique_ptr<FakeConversations> im;
    FakeMessenger messenger;
    NettyWebSocketService *ws = nullptr;
    std::unique_ptr<QSignalSpy> frames;

    // Three conversations: 王五 (60 unread), 赵六 (70 unread, pinned), and a muted group.
    QList<FakeJson> demo()
    {
        FakeJson g = FakeConversations::group("88", "项目群");
        g["isMuted"] = true;
        return {FakeConversations::single(kSelf, 3, "赵六", 70, true), FakeConversations::single(kSelf, 2, "王五", 60), g};
    }

    bool push(const FakeJson &frame)
    {
        const int before = int(frames->count());
        return fake->push(frame) && waitFor([&] { return frames->count() > before; });
    }

    // The controller as the chat page makes it, once its first load has answered.
    ChatController *startController(int rows)
    {
        auto *c = Registry::findOrPut<ChatController>();
        if (!waitFor([&] { return im->listRequests() >= 1 && !c->loading() && c->list().count() == rows; }))
            return nullptr;
        return c;
    }

    bool authenticateAs(qint64 user)
    {
        ws->disconnect();
        StorageService::to().saveUserId(user);
        ws->connect();
        return waitFor([&] { return ws->connectionState() == WsConnectionState::authenticated; }) &&
               (QTest::qWait(50), true);
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>(); // resets the app's state, the clock included
        clock = std::make_unique<ManualClock>();
        Clock::install(clock.get());
        fake = std::make_unique<BackendFake>();
        QVERIFY(fake->start());
        im = std::make_unique<FakeConversations>(*fake);
        messenger.installDefaultPlugins();
        PlatformChannel::setMessenger(&messenger);
        Registry::putAsync<StorageService>(false, env->documentsDir(), env->supportDir());
        QVERIFY(waitFor([] { return Registry::isRegistered<StorageService>(); }));
        StorageService::to().saveUserId(kSelf);
        StorageService::to().saveToken("tok");
        Registry::putAsync<ChatLocalCache>(true, env->supportDir());
        QVERIFY(waitFor([] { return Registry::isRegistered<ChatLocalCache>(); }));
        RequestService::instance().init(fake->baseUrl());
        ws = Registry::put<NettyWebSocketService>(new NettyWebSocketService(fake->wsUrl()), true);
        ws->connect();
        QVERIFY(waitFor([&] { return ws->connectionState() == WsConnectionState::authenticated; }));
        QTest::qWait(50); // the state stream is delivered in a later turn
        frames = std::make_unique<QSignalSpy>(ws, &NettyWebSocketService::messages);
        ToastHost::instance().setMounted(true);
        im->setConversations(demo());
    }
    void cleanup()
    {
        frames.reset();
        TestEnv::resetAppState();
        ToastHost::instance().setMounted(false);
        PlatformChannel::setMessenger(nullptr);
        im.reset();
        fake.reset();
        env.reset();
        clock.reset();
    }

    // A short burst of realtime chat frames costs one list request: 300 ms after its last frame, but no
    // later than 1 s after its first (ten frames 100 ms apart: 100 ms after the tenth).
    void aBurstReloadsOnceAfterTheQuietPeriod()
    {
        ChatController *c = startController(3);
        QVERIFY(c);
        QCOMPARE(im->listRequests(), 1);
        for (int i = 0; i < 10; ++i) {
            QVERIFY(push(FakeConversations::chatFrame(QString("m%1").arg(i), 2, kSelf, "在吗")));
            clock->advance(i < 9 ? 100 : 0);
        }
        clock->advance(99);
        QTest::qWait(100);
        QCOMPARE(im->listRequests(), 1);
        clock->advance(1);
        QVERIFY(waitFor([&] { return im->listRequests() == 2; }));
        clock->advance(1000);
        QTest::qWait(100);
        QCOMPARE(im->listRequests(), 2);

        // A lone frame reloads 300 ms after it.
        QVERIFY(push(FakeConversations::chatFrame("m10", 2, kSelf, "在吗")));
        clock->advance(299);
        QTest::qWait(100);
        QCOMPARE(im->listRequests(), 2);
        clock->advance(1);
        QVERIFY(waitFor([&] { return im->listRequests() == 3; }));
    }

    void aSteadyStreamShowsOnTheListEverySecond_data()
    {
        QTest::addColumn<int>("perSecond");
        QTest::addColumn<int>("seconds");
        QTest::newRow("10 a second for 3 s") << 10 << 3;
        QTest::newRow("50 a second for 3 s") << 50 << 3;
        QTest::newRow("4 a second (just under the quiet period) for 3 s") << 4 << 3;
    }
    // While messages keep coming faster than the quiet period, the list still shows them at least once a
    // second: each second it shows a message no older than one second; 300 ms after the last one it shows
    // that one; and it asks for the list about once a second, not once a message.
    void aSteadyStreamShowsOnTheListEverySecond()
    {
        QFETCH(int, perSecond);
        QFETCH(int, seconds);
        FakeJson busy = FakeConversations::single(kSelf, 2, "王五", 0);
        im->setConversations({busy});
        ChatController *c = startController(1);
        QVERIFY(c);
        const auto shown = [&] { return c->list().count() == 1 ? int(c->list().at(0).unreadCount) : -1; };
        const int interval = 1000 / perSecond;
        const int total = perSecond * seconds;
        for (int i = 0; i < total; ++i) {
            // The server's list has the message before its frame goes out.
            busy["unreadCount"] = i + 1;
            busy["lastMessage"]["content"] = QString("突发消息 %1").arg(i + 1).toStdString();
            im->conversations = {busy};
            QVERIFY(push(FakeConversations::chatFrame(QString("b%1").arg(i), 2, kSelf, "突发消息")));
            clock->advance(interval);
            const int now = (i + 1) * interval;
            if (now % 1000 == 0) {
                // The frame sent a second ago (and every one before it) shows.
                const int secondAgo = (now - 1000) / interval + 1;
                QVERIFY2(waitFor([&] { return shown() >= secondAgo; }),
                         qPrintable(QString("at %1 ms the list shows %2 of %3").arg(now).arg(shown()).arg(secondAgo)));
            }
        }
        clock->advance(300);
        QVERIFY(waitFor([&] { return shown() == total; }));
        QCOMPARE(c->list().at(0).lastMessage->content, QString("突发消息 %1").arg(total));
        QVERIFY2(im->listRequests() <= 1 + seconds + 1, qPrintable(QString::number(im->listRequests())));
    }

    // Every (re)authentication brings a debounced reload; any other state only clears wsReady.
    void connectionStatesSetWsReadyAndReload()
    {
        ChatController *c = startController(3);
        QVERIFY(c);
        QVERIFY(c->wsReady());
        QSignalSpy ready(c, &ChatController::wsReadyChanged);
        ws->disconnect();
        QVERIFY(waitFor([&] { return !c->wsReady(); }));
        clock->advance(300);
        QTest::qWait(100);
        QCOMPARE(im->listRequests(), 1);
        ws->connect();
        QVERIFY(waitFor([&] { return c->wsReady(); }));
        QCOMPARE(im->listRequests(), 1);
        clock->advance(300);
        QVERIFY(waitFor([&] { return im->listRequests() == 2; }));
    }

    void routingTable_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<RealtimeRouter::Frame>("frame");
        QTest::addColumn<bool>("reloads");
        using F = RealtimeRouter::Frame;
        QTest::newRow("CHAT") << "CHAT" << F::chat << true;
        QTest::newRow("CHAT_SENT") << "CHAT_SENT" << F::chatSent << true;
        QTest::newRow("CALL_ENDED") << "CALL_ENDED" << F::callEnded << true;
        QTest::newRow("RECALL_NOTIFY") << "RECALL_NOTIFY" << F::recallNotify << true;
        QTest::newRow("RECALL_SENT") << "RECALL_SENT" << F::recallSent << true;
        QTest::newRow("GIFT_SENT (the preview follows the gift)") << "GIFT_SENT" << F::giftSent << true;
        QTest::newRow("GIFT_NOTIFY") << "GIFT_NOTIFY" << F::giftNotify << true;
        QTest::newRow("MESSAGE_COUNT") << "MESSAGE_COUNT" << F::messageCount << false;
        QTest::newRow("GROUP_MENTION") << "GROUP_MENTION" << F::groupMention << false;
        QTest::newRow("FRIEND_PRESENCE") << "FRIEND_PRESENCE" << F::friendPresence << false;
        QTest::newRow("FRIEND_APPLY_NOTIFY") << "FRIEND_APPLY_NOTIFY" << F::friendApplyNotify << false;
        QTest::newRow("FRIEND_RESPONSE_NOTIFY") << "FRIEND_RESPONSE_NOTIFY" << F::friendResponseNotify << false;
        QTest::newRow("BLOCK_NOTIFY") << "BLOCK_NOTIFY" << F::blockNotify << false;
        QTest::newRow("UNBLOCK_NOTIFY") << "UNBLOCK_NOTIFY" << F::unblockNotify << false;
        QTest::newRow("FOLLOW_NOTIFY") << "FOLLOW_NOTIFY" << F::followNotify << false;
        QTest::newRow("UNFOLLOW_NOTIFY") << "UNFOLLOW_NOTIFY" << F::unfollowNotify << false;
        QTest::newRow("lower-case chat") << "chat" << F::other << false;
        QTest::newRow("READ_RECEIPT (the open conversation's)") << "READ_RECEIPT" << F::readReceipt << false;
        QTest::newRow("CHAT_TIP (the open conversation's)") << "CHAT_TIP" << F::chatTip << false;
        QTest::newRow("NOTICE_UNREAD (the notices')") << "NOTICE_UNREAD" << F::noticeUnread << false;
        QTest::newRow("empty") << "" << F::other << false;
    }
    // Each type is read as the table says, compared exactly; the frame over the wire reloads the list only
    // for the reload types, and nothing fails while the contacts and friend-request controllers are missing.
    void routingTable()
    {
        QFETCH(QString, type);
        QFETCH(RealtimeRouter::Frame, frame);
        QFETCH(bool, reloads);
        QCOMPARE(RealtimeRouter::frameOf(type), frame);
        ChatController *c = startController(3);
        QVERIFY(c);
        const qint64 total = c->unreadTotal();
        QVERIFY(push(FakeConversations::frame(type, FakeJson{{"x", 1}})));
        clock->advance(300);
        if (reloads)
            QVERIFY(waitFor([&] { return im->listRequests() == 2; }));
        else
            QTest::qWait(100);
        QCOMPARE(im->listRequests(), reloads ? 2 : 1);
        QCOMPARE(c->unreadTotal(), total); // data without a number changes no total
        QCOMPARE(c->list().count(), 3);
    }

    void unreadTotal_data()
    {
        QTest::addColumn<QByteArray>("data"); // the MESSAGE_COUNT frame's data; empty: no frame
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("badge");
        QTest::newRow("the sum of 60 and 70, not clamped") << QByteArray() << qint64(130) << "99+";
        QTest::newRow("count 250") << QByteArray(R"({"count":250})") << qint64(250) << "99+";
        QTest::newRow("count -5 reads as 0") << QByteArray(R"({"count":-5})") << qint64(0) << "";
        QTest::newRow("a numeric text") << QByteArray(R"({"unreadCount":" 12 "})") << qint64(12) << "12";
        QTest::newRow("nested under data") << QByteArray(R"({"data":{"total":7.9}})") << qint64(7) << "7";
        QTest::newRow("no usable number leaves it") << QByteArray(R"({"count":"many"})") << qint64(130) << "99+";
    }
    // The total is the plain sum of the listed unread counts, written to the badge service; MESSAGE_COUNT
    // sets it until the next recount, which a reload brings.
    void unreadTotal()
    {
        QFETCH(QByteArray, data);
        QFETCH(qint64, total);
        QFETCH(QString, badge);
        ChatController *c = startController(3);
        QVERIFY(c);
        QCOMPARE(c->unreadTotal(), qint64(130));
        ShellTabModel tabs;
        if (!data.isEmpty())
            QVERIFY(push(FakeConversations::frame("MESSAGE_COUNT", FakeJson::parse(data.toStdString()))));
        QCOMPARE(c->unreadTotal(), total);
        QCOMPARE(BadgeService::to().count(BadgeService::Kind::ChatUnread), total);
        QVERIFY(waitFor([&] { return tabs.index(1).data(ShellTabModel::BadgeRole).toString() == badge; }));
        c->reload();
        QVERIFY(waitFor([&] { return c->unreadTotal() == 130; }));
    }

    void mentions_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("selectGroup");
        QTest::addColumn<int>("mentions"); // of the group afterwards
        QTest::newRow("another listed conversation") << QByteArray(R"({"type":"GROUP_MENTION","conversationId":"g_88"})") << false << 1;
        QTest::newRow("the selected one") << QByteArray(R"({"type":"GROUP_MENTION","conversationId":"g_88"})") << true << 0;
        QTest::newRow("an id that is not listed") << QByteArray(R"({"type":"GROUP_MENTION","conversationId":"g_99"})") << false << 0;
        QTest::newRow("the data's id when the envelope has none")
            << QByteArray(R"({"type":"GROUP_MENTION","data":{"conversationId":"g_88"}})") << false << 1;
        QTest::newRow("an empty envelope id is not replaced")
            << QByteArray(R"({"type":"GROUP_MENTION","conversationId":"","data":{"conversationId":"g_88"}})") << false << 0;
    }
    // A group mention adds one to a listed conversation that is not open, and signals only its mention roles.
    void mentions()
    {
        QFETCH(QByteArray, frame);
        QFETCH(bool, selectGroup);
        QFETCH(int, mentions);
        ChatController *c = startController(3);
        QVERIFY(c);
        auto tester = attachModelTester(c->conversations());
        if (selectGroup) {
            c->selectById("g_88");
            QVERIFY(c->isSelectedId("g_88"));
        }
        c->conversations()->flushChanges();
        ModelSignals seen(c->conversations());
        QVERIFY(push(FakeJson::parse(frame.toStdString())));
        c->conversations()->flushChanges();
        QCOMPARE(c->list().find("g_88")->mentionCount, qint64(mentions));
        const QModelIndex row = c->conversations()->index(c->list().rowOf("g_88"));
        QCOMPARE(row.data(R::MentionTextRole).toString(), mentions ? QString("[@我]") : QString());
        const QStringList expected = mentions ? QStringList{QString("changed 2 [%1,%2]").arg(int(R::MentionCountRole)).arg(int(R::MentionTextRole))}
                                              : QStringList{};
        QCOMPARE(seen.take(), expected);
    }

    void markRead_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("requests");
        QTest::addColumn<qint64>("unreadAfter");
        QTest::addColumn<qint64>("totalAfter");
        QTest::newRow("accepted") << "1_2" << false << 1 << qint64(0) << qint64(70);
        QTest::newRow("refused: counts come back") << "1_2" << true << 1 << qint64(60) << qint64(130);
        QTest::newRow("nothing unread: no request") << "g_88" << false << 0 << qint64(0) << qint64(130);
    }
    // A read mark zeroes the counts at once and puts them back when the backend refuses it.
    void markRead()
    {
        QFETCH(QString, id);
        QFETCH(bool, refused);
        QFETCH(int, requests);
        QFETCH(qint64, unreadAfter);
        QFETCH(qint64, totalAfter);
        if (refused)
            im->refused << "read";
        ChatController *c = startController(3);
        QVERIFY(c);
        LogCapture log;
        bool done = false;
        [](ChatController *c, QString id, bool &done) -> QCoro::Task<void> {
            co_await c->markRead(*c->list().find(id));
            done = true;
        }(c, id, done);
        if (requests) {
            QCOMPARE(c->list().find(id)->unreadCount, qint64(0)); // at once, before the answer
            QCOMPARE(c->unreadTotal(), qint64(70));
        }
        QVERIFY(waitFor([&] { return done; }));
        QCOMPARE(fake->requestsTo(QString("/im/messages/%1/read").arg(id)).size(), requests);
        QCOMPARE(c->list().find(id)->unreadCount, unreadAfter);
        QCOMPARE(c->unreadTotal(), totalAfter);
        QCOMPARE(BadgeService::to().count(BadgeService::Kind::ChatUnread), totalAfter);
        QCOMPARE(log.contains("⚠️ [ChatController] markRead 失败，已回滚本地未读: "), refused);
    }

    void openConversation_data()
    {
        QTest::addColumn<qint64>("partner");
        QTest::addColumn<int>("readRequests");
        QTest::addColumn<int>("rows");
        QTest::newRow("listed: the listed record, marked read") << qint64(2) << 1 << 3;
        QTest::newRow("not listed: on top, selected, not read") << qint64(9) << 0 << 4;
    }
    // Another tab opens a chat: a listed conversation is selected and read, another is shown at the top.
    void openConversation()
    {
        QFETCH(qint64, partner);
        QFETCH(int, readRequests);
        QFETCH(int, rows);
        ChatController *c = startController(3);
        QVERIFY(c);
        ImConversation built;
        built.conversationId = FakeConversations::singleId(kSelf, partner);
        built.type = 1;
        built.targetUserId = partner;
        built.name = "新朋友";
        QSignalSpy selected(c, &ChatController::selectedChanged);
        c->openConversation(built);
        QVERIFY(waitFor([&] { return fake->requestsTo(QString("/im/messages/%1/read").arg(built.conversationId)).size() == readRequests; }));
        QTest::qWait(50);
        QCOMPARE(fake->requestsTo(QString("/im/messages/%1/read").arg(built.conversationId)).size(), readRequests);
        QCOMPARE(c->list().count(), rows);
        QCOMPARE(c->selectedId(), built.conversationId);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(c->list().rowOf(built.conversationId), readRequests ? 1 : 0);
        // The listed record's own name, not the one built elsewhere.
        QCOMPARE(c->selectedName(), readRequests ? QString("王五") : QString("新朋友"));
        QCOMPARE(im->listRequests(), 1); // nothing sent or reloaded for it
    }

    // A start whose list request fails lists the kept conversations as the backend would: pinned first,
    // then by update time, newest first. Each kept row: "partner:minutes:pinned".
    void anOfflineStartListsPinnedFirst_data()
    {
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("a pinned one second by time") << QStringList{"4:3:0", "5:2:1", "6:1:0"}
                                                     << QStringList{"1_5", "1_4", "1_6"};
        QTest::newRow("two pinned among others") << QStringList{"4:4:0", "5:3:1", "6:2:0", "7:1:1"}
                                                 << QStringList{"1_5", "1_7", "1_4", "1_6"};
        QTest::newRow("none pinned") << QStringList{"4:1:0", "5:2:0"} << QStringList{"1_5", "1_4"};
    }
    void anOfflineStartListsPinnedFirst()
    {
        QFETCH(QStringList, kept);
        QFETCH(QStringList, listed);
        QList<ImConversation> rows;
        for (const QString &k : kept) {
            const QStringList f = k.split(':');
            FakeJson j = FakeConversations::single(kSelf, f[0].toLongLong(), "会话" + f[0], 0, f[2] == "1");
            j["updatedAt"] = 1714550000000 + f[1].toLongLong() * 60000;
            rows << ImConversation::fromJson(j, kSelf);
        }
        QCoro::waitFor(ChatLocalCache::to().cacheConversations(rows));
        im->listFailure = FakeConversations::ListFailure::http500;
        LogCapture log;
        auto *c = Registry::findOrPut<ChatController>();
        QVERIFY(waitFor([&] { return !c->error().isEmpty() && !c->loading(); }));
        QVERIFY(log.contains(QString("📋 [ChatController] 本地缓存命中 %1 个会话").arg(kept.size())));
        QCOMPARE(idsOf(c->list()), listed);
    }

    // Opening a chat from the contacts tab while the controller is made for that very action: the cache
    // and then the backend replace the list, and the conversation stays selected.
    void openConversationDuringCreation()
    {
        QCoro::waitFor(ChatLocalCache::to().cacheConversations(
            {ImConversation::fromJson(FakeConversations::single(kSelf, 5, "缓存里的", 1), kSelf)}));
        QCOMPARE(QCoro::waitFor(ChatLocalCache::to().getCachedConversations()).size(), 1);
        im->listDelayMs = 200;
        LogCapture log;
        auto *c = Registry::findOrPut<ChatController>();
        ImConversation built;
        built.conversationId = FakeConversations::singleId(kSelf, 9);
        built.targetUserId = 9;
        c->openConversation(built);
        QCOMPARE(idsOf(c->list()), QStringList{"1_9"});
        QCOMPARE(c->selectedId(), QString("1_9"));
        QVERIFY(waitFor([&] { return log.contains("📋 [ChatController] 本地缓存命中 1 个会话"); }));
        QCOMPARE(idsOf(c->list()), QStringList{"1_5"});
        QVERIFY(waitFor([&] { return c->list().count() == 3; }));
        QCOMPARE(idsOf(c->list()), (QStringList{"1_3", "1_2", "g_88"}));
        QCOMPARE(c->selectedId(), QString("1_9"));
        QVERIFY(c->hasSelection());
    }

    void deleteConversation_data()
    {
        QTest::addColumn<QString>("selectedBefore");
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("selectedAfter");
        QTest::addColumn<QString>("toast");
        QTest::newRow("the selected one") << "1_2" << "1_2" << false << "" << "已删除会话";
        QTest::newRow("another one") << "1_2" << "1_3" << false << "1_2" << "已删除会话";
        QTest::newRow("refused") << "1_2" << "1_2" << true << "1_2" << "删除失败";
    }
    // A delete removes the row, its cached messages and row, and the selection when it was that one; a
    // refused delete changes nothing.
    void deleteConversation()
    {
        QFETCH(QString, selectedBefore);
        QFETCH(QString, deleted);
        QFETCH(bool, refused);
        QFETCH(QString, selectedAfter);
        QFETCH(QString, toast);
        if (refused)
            im->refused << "delete";
        ChatController *c = startController(3);
        QVERIFY(c);
        ImMessage m;
        m.id = "old";
        m.conversationId = deleted;
        m.createdAt = clock->nowUs();
        QCoro::waitFor(ChatLocalCache::to().cacheMessages(deleted, {m}));
        auto tester = attachModelTester(c->conversations());
        c->selectById(selectedBefore);
        QVERIFY(waitFor([&] { return fake->requestsTo(QString("/im/messages/%1/read").arg(selectedBefore)).size() == 1; }));
        c->deleteById(deleted);
        QVERIFY(waitFor([&] { return ToastHost::instance().hasToast() && ToastHost::instance().message() == toast; }));
        QCOMPARE(c->selectedId(), selectedAfter);
        QCOMPARE(c->list().contains(deleted), refused);
        QCOMPARE(c->unreadTotal(), refused || deleted == "1_2" ? qint64(70) : qint64(0));
        QTest::qWait(100); // the clean-up is not awaited by the delete
        QCOMPARE(QCoro::waitFor(ChatLocalCache::to().getCachedMessages(deleted)).size(), refused ? 1 : 0);
    }

    void pinAndMute_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("toast"); // empty: none, and the list reloads
        QTest::newRow("pin") << "pin" << "1_2" << false << "";
        QTest::newRow("unpin refused") << "pin" << "1_3" << true << "取消置顶失败";
        QTest::newRow("pin refused") << "pin" << "1_2" << true << "置顶失败";
        QTest::newRow("mute") << "mute" << "1_2" << false << "";
        QTest::newRow("unmute refused") << "mute" << "g_88" << true << "取消免打扰失败";
        QTest::newRow("mute refused") << "mute" << "1_2" << true << "设置免打扰失败";
    }
    // Pin and mute send the opposite flag and reload on success; a refusal shows its own toast.
    void pinAndMute()
    {
        QFETCH(QString, op);
        QFETCH(QString, id);
        QFETCH(bool, refused);
        QFETCH(QString, toast);
        if (refused)
            im->refused << op;
        ChatController *c = startController(3);
        QVERIFY(c);
        const ImConversation before = *c->list().find(id);
        if (op == "pin")
            c->togglePinById(id);
        else
            c->toggleMuteById(id);
        const QString path = QString("/im/conversations/%1/%2").arg(id, op);
        QVERIFY(waitFor([&] { return fake->requestsTo(path).size() == 1; }));
        const bool flag = op == "pin" ? before.isPinned : before.isMuted;
        const FakeJson sent{{op == "pin" ? "pinned" : "muted", !flag}};
        QCOMPARE(fake->requestsTo(path).first().body, QByteArray::fromStdString(sent.dump()));
        if (refused) {
            QVERIFY(waitFor([&] { return ToastHost::instance().hasToast(); }));
            QCOMPARE(ToastHost::instance().message(), toast);
            QTest::qWait(50);
            QCOMPARE(im->listRequests(), 1);
        } else {
            QVERIFY(waitFor([&] {
                const ImConversation *now = c->list().find(id);
                return now && (op == "pin" ? now->isPinned : now->isMuted) == !flag;
            }));
            QCOMPARE(im->listRequests(), 2);
        }
    }

    // Another user's session empties the list, the selection and the total, and shows the spinner until
    // the new list arrives.
    void aSessionChangeStartsAgain()
    {
        SessionEvents::start();
        ChatController *c = startController(3);
        QVERIFY(c);
        c->selectById("1_2");
        QVERIFY(c->hasSelection());
        im->listDelayMs = 1000; // long enough to see the spinner on a busy machine
        im->setConversations({FakeConversations::single(7, 8, "新用户的会话", 2)});
        QVERIFY(authenticateAs(7));
        QVERIFY(waitFor([&] { return c->list().count() == 0; }));
        QVERIFY(!c->hasSelection());
        QCOMPARE(c->unreadTotal(), qint64(0));
        QVERIFY(c->loading());
        QCOMPARE(c->listState(), ChatController::ListState::Loading);
        QVERIFY(waitFor([&] { return c->list().count() == 1; }));
        QVERIFY(!c->loading());
        QCOMPARE(c->unreadTotal(), qint64(2));
        QCOMPARE(c->listState(), ChatController::ListState::Filled);
    }

    // Signing in: the shell's first load, the authentication of the connection and the start of the new
    // session ask for the conversation list once between them; a reconnect later asks once more.
    void signingInAsksForTheListOnce()
    {
        SessionEvents::start();
        ws->disconnect();
        SessionEvents::instance().setLastUserId(0); // as after a logout: whoever signs in starts a session
        StorageService::to().saveUserId(7);
        im->setConversations({FakeConversations::single(7, 8, "新用户的会话", 2)});
        fake->route("GET", "/sentinel", FakeReply::ok());
        QSignalSpy sessions(&SessionEvents::instance(), &SessionEvents::generationChanged);
        ws->connect(); // the sign-in starts connecting, then the shell shows
        auto *c = Registry::findOrPut<ChatController>();
        QVERIFY(waitFor([&] { return sessions.count() == 1 && c->wsReady(); }));
        clock->advance(1000); // past any debounced reload
        QVERIFY(waitFor([&] { return !c->loading() && c->list().count() == 1; }));
        RequestService::instance().get("/sentinel"); // asked after anything the sign-in asked for
        QVERIFY(waitFor([&] { return fake->requestsTo("/sentinel").size() == 1; }));
        QCOMPARE(im->listRequests(), 1);

        fake->closeClient();
        QVERIFY(waitFor([&] { return !c->wsReady() && ws->reconnectPending(); }));
        clock->advance(1000);
        QVERIFY(waitFor([&] { return c->wsReady(); }));
        clock->advance(300);
        QVERIFY(waitFor([&] { return im->listRequests() == 2; }));
        RequestService::instance().get("/sentinel");
        QVERIFY(waitFor([&] { return fake->requestsTo("/sentinel").size() == 2; }));
        QCOMPARE(im->listRequests(), 2);
    }

    void aStoredSessionsStartAsksForTheListOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("the connection comes up") << "up";
        QTest::newRow("the realtime port refuses") << "refused";
        QTest::newRow("the check finds no backend") << "unreachable";
        QTest::newRow("the check refuses the session") << "refused session";
    }
    // A stored session's start shows the cached list and asks the backend for it once the connection its
    // check opens is up, or no longer on its way: once, and never left spinning.
    void aStoredSessionsStartAsksForTheListOnce()
    {
        QFETCH(QString, how);
        ws->disconnect();
        if (how == "refused session")
            fake->route("GET", "/app/user/getInfo", FakeReply::json(FakeJson{{"code", 500}, {"msg", "token invalid"}}));
        else
            fake->route("GET", "/app/user/getInfo", FakeReply::ok({{"userId", kSelf}, {"userName", "我"}}));
        fake->route("GET", "/sentinel", FakeReply::ok());
        fake->refuseConnections(how == "refused");
        fake->refuseRequests(how == "unreachable");
        const int connectionsBefore = fake->connectionCount();
        ws->setConnectPending(true); // as the start-up does for a stored session, before the shell shows
        auto *c = Registry::findOrPut<ChatController>();
        QVERIFY(waitFor([&] { return c->loading(); }));
        QTest::qWait(100); // the cache read has had its turn: nothing is asked for yet
        QCOMPARE(im->listRequests(), 0);
        SessionBootstrap::afterStartup(); // not awaited
        if (how == "up") {
            QVERIFY(waitFor([&] { return c->wsReady() && !c->loading() && c->list().count() == 3; }));
            QCOMPARE(fake->connectionCount(), connectionsBefore + 1);
        } else if (how == "refused") {
            QVERIFY(waitFor([&] { return !c->loading() && c->list().count() == 3; }));
            QVERIFY(!c->wsReady());
        } else if (how == "unreachable") {
            QVERIFY(waitFor([&] { return !c->loading() && !c->error().isEmpty(); }));
            QCOMPARE(c->listState(), ChatController::ListState::Error);
        } else {
            QVERIFY(waitFor([&] { return !StorageService::to().isLoggedIn(); }));
        }
        QVERIFY(waitFor([&] { return !ws->connectPending(); }));
        fake->refuseRequests(false);
        clock->advance(300); // past any debounced reload
        RequestService::instance().get("/sentinel"); // asked after anything the start asked for
        QVERIFY(waitFor([&] { return fake->requestsTo("/sentinel").size() == 1; }));
        QCOMPARE(im->listRequests(), how == "unreachable" || how == "refused session" ? 0 : 1);
    }

    void aFailedLoadKeepsTheList_data()
    {
        QTest::addColumn<int>("failureCode");
        QTest::addColumn<QString>("errorStart");
        using F = FakeConversations::ListFailure;
        QTest::newRow("code 500") << int(F::code500) << "加载会话列表失败：code 500: busy";
        QTest::newRow("HTTP 500") << int(F::http500) << "加载会话列表失败：";
        QTest::newRow("a malformed page") << int(F::badPage) << "加载会话列表失败：";
    }
    // A failure is not an empty page: the list stays and error is set; on a first load the error state
    // shows; the next good answer clears it.
    void aFailedLoadKeepsTheList()
    {
        QFETCH(int, failureCode);
        const auto failure = FakeConversations::ListFailure(failureCode);
        QFETCH(QString, errorStart);
        ChatController *c = startController(3);
        QVERIFY(c);
        LogCapture log;
        im->listFailure = failure;
        c->reload();
        QVERIFY(waitFor([&] { return !c->error().isEmpty(); }));
        QVERIFY2(c->error().startsWith(errorStart), qPrintable(c->error()));
        QCOMPARE(c->list().count(), 3);
        QCOMPARE(c->unreadTotal(), qint64(130));
        QCOMPARE(c->listState(), ChatController::ListState::Filled);
        QVERIFY(!c->loading());
        QVERIFY(log.contains("⚠️ [ChatController] "));
        im->listFailure = FakeConversations::ListFailure::none;
        im->setConversations({});
        c->reload();
        QVERIFY(waitFor([&] { return c->error().isEmpty(); }));
        QCOMPARE(c->list().count(), 0); // an empty page is an answer
        QCOMPARE(c->listState(), ChatController::ListState::Empty);

        // An empty page is never cached: a new controller whose load fails shows the cached rows...
        Registry::remove<ChatController>();
        im->listFailure = failure;
        auto *fresh = Registry::findOrPut<ChatController>();
        QVERIFY(waitFor([&] { return !fresh->error().isEmpty() && !fresh->loading(); }));
        QCOMPARE(fresh->list().count(), 3);
        QCOMPARE(fresh->listState(), ChatController::ListState::Filled);
        // ...and with nothing cached either, the error state.
        Registry::remove<ChatController>();
        QCoro::waitFor(ChatLocalCache::to().clearAll());
        fresh = Registry::findOrPut<ChatController>();
        QVERIFY(fresh->loading());
        QCOMPARE(fresh->listState(), ChatController::ListState::Loading);
        QVERIFY(waitFor([&] { return !fresh->error().isEmpty() && !fresh->loading(); }));
        QCOMPARE(fresh->listState(), ChatController::ListState::Error);
    }

    // An earlier load's answer shows while a later one is still on its way (a slow line under a steady
    // stream of messages still changes the list), and the later answer then replaces it.
    void anEarlierAnswerShowsWhileALaterLoadIsOnItsWay()
    {
        ChatController *c = startController(3);
        QVERIFY(c);
        im->listDelays = {100, 1500};
        im->setConversations({FakeConversations::single(kSelf, 4, "先到的", 1)});
        c->reload(); // answers first, with one
        QVERIFY(waitFor([&] { return im->listRequests() == 2; }));
        im->setConversations({FakeConversations::single(kSelf, 4, "先到的", 1), FakeConversations::single(kSelf, 5, "后到的", 2)});
        c->reload(); // answers last, with two
        QVERIFY(waitFor([&] { return c->list().count() == 1; }));
        QCOMPARE(idsOf(c->list()), QStringList{"1_4"});
        QVERIFY(waitFor([&] { return c->list().count() == 2; }));
        QCOMPARE(c->unreadTotal(), qint64(3));
        QVERIFY(!c->loading());
    }

    // Of two overlapping loads only the later request's answer is shown, whichever answers last.
    void onlyTheLatestOfOverlappingLoadsApplies()
    {
        ChatController *c = startController(3);
        QVERIFY(c);
        im->listDelays = {400, 0};
        c->reload(); // slow, answers with the three
        QVERIFY(waitFor([&] { return im->listRequests() == 2; }));
        im->setConversations({FakeConversations::single(kSelf, 4, "后来的", 1)});
        c->reload(); // quick, answers with one
        QVERIFY(waitFor([&] { return c->list().count() == 1; }));
        QTest::qWait(600); // the slow answer arrives now and is dropped
        QCOMPARE(idsOf(c->list()), QStringList{"1_4"});
        QCOMPARE(c->unreadTotal(), qint64(1));
    }

    // A presence event changes the online role of that partner's one-to-one row only; groups never.
    void presenceChangesOnlyThePartnersRow()
    {
        FakeJson sameIdGroup = FakeConversations::group("2", "二号群");
        im->setConversations({FakeConversations::single(kSelf, 3, "赵六", 0), FakeConversations::single(kSelf, 2, "王五", 0), sameIdGroup});
        ChatController *c = startController(3);
        QVERIFY(c);
        c->selectById("1_2");
        auto tester = attachModelTester(c->conversations());
        c->conversations()->flushChanges();
        ModelSignals seen(c->conversations());
        QVERIFY(push(FakeConversations::presence(2, true)));
        c->conversations()->flushChanges();
        QCOMPARE(seen.take(), QStringList{QString("changed 1 [%1]").arg(int(R::OnlineRole))});
        QVERIFY(c->conversations()->index(1).data(R::OnlineRole).toBool());
        QVERIFY(!c->conversations()->index(2).data(R::OnlineRole).toBool());
        QVERIFY(!c->selectedOnline()); // the header keeps the record as selected
        QVERIFY(push(FakeConversations::presence(2, true)));
        QVERIFY(push(FakeJson{{"type", "FRIEND_PRESENCE"}, {"data", FakeJson{{"userId", 0}, {"online", true}}}}));
        c->conversations()->flushChanges();
        QCOMPARE(seen.take(), QStringList{}); // already online; no user
    }

    // The views find the one controller through the chat singleton; the registry owns it, and the history
    // search follows its selection.
    void theViewsShareOneController()
    {
        ChatControllers *views = ChatControllers::create(nullptr, nullptr);
        ChatController *c = views->list();
        QCOMPARE(views->list(), c);
        QCOMPARE(Registry::find<ChatController>(), c);
        QVERIFY(waitFor([&] { return c->list().count() == 3; }));
        c->selectById("1_2");
        LocalHistorySearch *search = views->historySearch();
        QCOMPARE(views->historySearch(), search);
        QCOMPARE(search->conversationId(), QString("1_2")); // the conversation open when it was made
        c->selectById("g_88");
        QCOMPARE(search->conversationId(), QString("g_88"));
        c->deleteById("g_88");
        QVERIFY(waitFor([&] { return search->conversationId().isEmpty(); }));
    }

    // With the open conversation's controller registered, the search follows its opening, its search
    // icon and its leaving; a tapped result closes the search on both sides.
    void theSearchFollowsTheOpenConversation()
    {
        ChatController *c = startController(3);
        QVERIFY(c);
        im->setMessages("1_2", {FakeConversations::message("a", "1_2", 2, "在吗"), FakeConversations::message("b", "1_2", kSelf, "在")});
        auto *detail = Registry::findOrPut<ChatDetailController>();
        LocalHistorySearch *search = ChatControllers::create(nullptr, nullptr)->historySearch();
        QCoro::waitFor(detail->open(*c->list().find("1_2")));
        QCOMPARE(search->conversationId(), QString("1_2"));
        detail->enterSearch();
        QVERIFY(search->searching());
        QVERIFY(waitFor([&] { return search->results()->count() == 2; }));
        search->openResult("a");
        QVERIFY(!search->searching());
        QVERIFY(!detail->searching());
        detail->enterSearch();
        QVERIFY(waitFor([&] { return search->results()->count() == 2; }));
        QCOMPARE(fake->requestsTo("/im/messages/1_2").size(), 2); // the opening's page, then the search's
        detail->exitSearch();
        QVERIFY(!search->searching());
        QCOMPARE(search->results()->count(), 0);
    }

    // A list view reaches the rows and their typed roles through the chat singleton, as the chat page does.
    void theListReachesQml()
    {
        QQmlEngine engine;
        QQuickWindow window;
        window.resize(400, 500);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Quorvel\n"
                          "ListView {\n"
                          "  width: 320; height: 400; reuseItems: true\n"
                          "  readonly property ChatController chat: ChatControllers.list()\n"
                          "  readonly property bool filled: chat.listState === ChatController.Filled\n"
                          "  model: chat.conversations\n"
                          "  delegate: Text {\n"
                          "    required property string conversationId\n"
                          "    required property string name\n"
                          "    required property string unreadBadge\n"
                          "    required property bool pinned\n"
                          "    required property bool muted\n"
                          "    width: 320; height: 40\n"
                          "    text: conversationId + '|' + name + '|' + unreadBadge + '|' + pinned + '|' + muted\n"
                          "  }\n"
                          "}",
                          QUrl("qrc:/test/ChatList.qml"));
        std::unique_ptr<QObject> view(component.create());
        QVERIFY2(view, qPrintable(component.errorString()));
        auto *list = qobject_cast<QQuickItem *>(view.get());
        list->setParentItem(window.contentItem());
        window.show();
        QVERIFY(waitFor([&] { return list->property("filled").toBool(); }));
        QVERIFY(waitFor([&] { return list->property("count").toInt() == 3; }));
        QMetaObject::invokeMethod(list, "forceLayout");
        QStringList texts;
        for (int i = 0; i < 3; ++i) {
            QQuickItem *row = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, i));
            QVERIFY(row);
            texts << row->property("text").toString();
        }
        QCOMPARE(texts, (QStringList{"1_3|赵六|70|true|false", "1_2|王五|60|false|false", "g_88|项目群||false|true"}));
    }
};

QVL_TEST_MAIN(ChatControllerTest)
#include "chat_controller_test.moc"
