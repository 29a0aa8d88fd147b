// Protects the open conversation over the backend fake on 127.0.0.1 (REST and realtime), the real chat
// cache and the manual clock: the life of an own message (temporary, delivered, read, recalled; refused),
// the exact frames it sends, the merge of the cache and the backend's pages (higher status wins), paging
// that keeps going after a failed page, opening another conversation while a page is in flight, the
// routing of realtime events, the refusals and limits of sending text, media and gifts, and the session
// reset.
#include "backend_fake.h"
#include "chat_backend.h"
#include "core/navigator.h"
#include "core/session_bootstrap.h"
#include "fake_messenger.h"
#include "features/chat/chat_controllers.h"
#include "features/chat/chat_detail_controller.h"
#include "model_tester.h"
#include "shared/services/auth_guard.h"
#include "shared/services/chat_local_cache.h"
#include "shared/services/netty_web_socket_service.h"
#include "shared/services/platform_channel.h"
#include "shared/services/registry.h"
#include "shared/services/request_service.h"
#include "shared/services/storage_service.h"
#include "shared/services/toast.h"
#include "shared/utils/clock.h"
#include "test_env.h"

#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroTask>

using namespace qvl;
using namespace qvl::test;

namespace {

constexpr qint64 kSelf = 5;
constexpr qint64 kPartner = 9;
const QString kCid = QStringLiteral("5_9");
constexpr qint64 kNowMs = 1714552200000LL; // the manual clock's start

ImConversation single(const QString &cid = kCid, qint64 partner = kPartner)
{
    ImConversation c;
    c.conversationId = cid;
    c.type = 1;
    c.targetUserId = partner;
    c.name = QStringLiteral("小九");
    return c;
}

ImConversation group(const std::optional<QString> &groupId)
{
    ImConversation c;
    c.conversationId = QStringLiteral("g_12");
    c.type = 2;
    c.groupId = groupId;
    c.name = QStringLiteral("同学群");
    return c;
}

// The shown messages, newest first, as "id#status".
QString shown(const ChatDetailController &c)
{
    QStringList out;
    for (const ImMessage &m : c.messageList().newestFirst())
        out << m.id + QLatin1Char('#') + QString::number(m.status);
    return out.join(',');
}

QList<FakeJson> history(const QString &cid, int count, int firstIndex = 0)
{
    QList<FakeJson> out;
    for (int i = firstIndex; i < firstIndex + count; ++i)
        out << ChatBackend::message(QStringLiteral("h%1").arg(i), cid, kPartner, kSelf, QStringLiteral("旧消息 %1").arg(i),
                                    kNowMs - 1000LL * (i + 1), 1);
    return out;
}

// Runs a coroutine to its end in the event loop.
bool finish(QCoro::Task<void> task, int timeoutMs = kWaitMs)
{
    bool done = false;
    auto wrapper = [](QCoro::Task<void> t, bool &flag) -> QCoro::Task<void> {
        co_await t;
        flag = true;
    }(std::move(task), done);
    return waitFor([&] { return done; }, timeoutMs);
}

} // namespace

class ChatDetailControllerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<BackendFake> fake;
    std::unique_ptr<ChatBackend> chat;
    std::unique_ptr<ManualClock> clock;
    FakeMessenger messenger;
    NettyWebSocketService *ws = nullptr;
    QString pickedPath;        // what the file dialog answers; "" cancels
    bool pickerFails = false;

    std::unique_ptr<ChatDetailController> makeController()
    {
        auto c = std::make_unique<ChatDetailController>();
        return c;
    }

    bool connectRealtime()
    {
        ws->connect();
        return waitFor([&] { return ws->isConnected(); });
    }

    QList<ImMessage> cachedMessages(const QString &cid)
    {
        QList<ImMessage> out;
        bool done = false;
        [](QString id, QList<ImMessage> &list, bool &flag) -> QCoro::Task<void> {
            list = co_await ChatLocalCache::to().getCachedMessages(id);
            flag = true;
        }(cid, out, done);
        waitFor([&] { return done; });
        return out;
    }

    void cacheNow(const QString &cid, QList<ImMessage> list)
    {
        bool done = false;
        [](QString id, QList<ImMessage> l, bool &flag) -> QCoro::Task<void> {
            co_await ChatLocalCache::to().cacheMessages(id, l);
            flag = true;
        }(cid, std::move(list), done);
        QVERIFY(waitFor([&] { return done; }));
    }

    bool push(const FakeJson &frame) { return fake->push(frame); }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        clock = std::make_unique<ManualClock>();
        Clock::install(clock.get());
        fake = std::make_unique<BackendFake>();
        QVERIFY(fake->start());
        chat = std::make_unique<ChatBackend>(*fake, kSelf);
        messenger.installDefaultPlugins();
        messenger.setMethodHandler("qvl/file_selector", [this](const QString &, const QVariant &, ChannelResult r) {
            if (pickerFails)
                r.error("dialog_failed", "no display");
            else if (pickedPath.isEmpty())
                r.success(QVariant());
            else
                r.success(pickedPath);
        });
        PlatformChannel::setMessenger(&messenger);
        Registry::putAsync<StorageService>(false, env->documentsDir(), env->supportDir());
        QVERIFY(waitFor([] { return Registry::isRegistered<StorageService>(); }));
        StorageService::to().saveUserId(kSelf);
        StorageService::to().saveToken("tok");
        StorageService::to().saveUserNickName("五号");
        StorageService::to().setChatCacheOwner(QString::number(kSelf));
        Registry::putAsync<ChatLocalCache>(true, env->supportDir());
        QVERIFY(waitFor([] { return Registry::isRegistered<ChatLocalCache>(); }));
        RequestService::instance().init(fake->baseUrl());
        Registry::put<AuthGuard>(new AuthGuard, true);
        ws = Registry::put<NettyWebSocketService>(new NettyWebSocketService(fake->wsUrl()), true);
        Navigator::instance().start("/");
        ToastHost::instance().setMounted(true);
        chat->serveReadMarks(kCid);
        QVERIFY(connectRealtime());
    }
    void cleanup()
    {
        TestEnv::resetAppState();
        PlatformChannel::setMessenger(nullptr);
        chat.reset();
        fake.reset();
        Clock::install(nullptr);
        clock.reset();
        env.reset();
    }

    // ---------------------------------------------------------------- the life of an own message

    // events: what the backend does after the send ("ack", "receipt", "recall", "blocked", "blocked40301").
    void anOwnMessageLivesThroughItsEvents_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("messages");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("toast");
        QTest::newRow("sent: pending") << QStringList{} << "temp_#1" << "  · 发送中…" << "";
        QTest::newRow("acknowledged") << QStringList{"ack"} << "s1#2" << "  · 已送达" << "";
        QTest::newRow("read") << QStringList{"ack", "receipt"} << "s1#3" << "  · 已读" << "";
        QTest::newRow("recalled") << QStringList{"ack", "receipt", "recall"} << "s1#4" << "" << "";
        QTest::newRow("a receipt before the acknowledgement") << QStringList{"receipt"} << "temp_#3" << "  · 发送中…" << "";
        QTest::newRow("then the acknowledgement") << QStringList{"receipt", "ack"} << "s1#2" << "  · 已送达" << "";
        QTest::newRow("blocked") << QStringList{"blocked"} << "tip_#1" << "" << "消息发送失败，对方已将你拉黑";
        QTest::newRow("refused in teenager mode") << QStringList{"blocked40301"} << "tip_#1" << ""
                                                  << "青少年模式下暂不支持私聊，消息无法送达";
    }
    void anOwnMessageLivesThroughItsEvents()
    {
        QFETCH(QStringList, events);
        QFETCH(QString, messages);
        QFETCH(QString, suffix);
        QFETCH(QString, toast);
        chat->serveHistory(kCid, {});
        chat->acknowledge = false;
        auto c = makeController();
        auto tester = attachModelTester(c->messages());
        QVERIFY(finish(c->open(single())));
        c->setInput("  hi ");
        c->sendText();
        QVERIFY(waitFor([&] { return chat->chatFrames().size() == 1; }));
        const QString expected = R"({"type":"CHAT","receiverId":9,"data":{"toUserId":9,"content":"hi","contentType":"TEXT"}})";
        QCOMPARE(chat->chatFrames().first(), expected);
        QCOMPARE(c->input(), QString());
        for (const QString &event : events) {
            const int before = int(c->messages()->property("count").toInt());
            const QString was = shown(*c);
            if (event == "ack")
                push({{"type", "CHAT_SENT"}, {"messageId", "s1"}, {"senderId", kSelf}, {"receiverId", kPartner},
                      {"conversationId", "5_9"}, {"content", "hi"}});
            else if (event == "receipt")
                push({{"type", "READ_RECEIPT"}, {"senderId", kPartner}, {"conversationId", "5_9"}});
            else if (event == "recall")
                push({{"type", "RECALL_SENT"}, {"messageId", "s1"}, {"conversationId", "5_9"}});
            else if (event == "blocked")
                push({{"type", "CHAT_BLOCKED"}, {"receiverId", kPartner}});
            else if (event == "blocked40301")
                push({{"type", "CHAT_BLOCKED"}, {"receiverId", kPartner}, {"code", 40301}});
            QVERIFY2(waitFor([&] { return shown(*c) != was; }), qPrintable(event));
            QCOMPARE(c->messages()->property("count").toInt(), before);
        }
        QString got = shown(*c);
        got.replace(QRegularExpression("(temp_|tip_)\\d+"), "\\1");
        QCOMPARE(got, messages);
        const QModelIndex newest = c->messages()->index(c->messages()->rowCount() - 1);
        QCOMPARE(newest.data(MessageListModel::StatusSuffixRole).toString(), suffix);
        if (events.contains("recall")) {
            QCOMPARE(newest.data(MessageListModel::ContentRole).toString(), QString("[消息已撤回]"));
            QVERIFY(waitFor([&] { return cachedMessages(kCid).isEmpty(); })); // its cached row is gone
        } else if (events.endsWith("ack")) {
            QVERIFY(waitFor([&] { return cachedMessages(kCid).size() == 1; }));
            QCOMPARE(cachedMessages(kCid).first().id, QString("s1"));
        }
        if (!toast.isEmpty()) {
            QCOMPARE(ToastHost::instance().message(), toast);
            QCOMPARE(newest.data(MessageListModel::ContentRole).toString(), "⚠️ " + toast);
            QCOMPARE(ToastHost::instance().color(),
                     Toast::colorOf(events.first() == "blocked40301" ? ToastKind::warning : ToastKind::error));
        }
    }

    // The backend's own acknowledgement and receipt, as a person sees them.
    void theBackendAcknowledgesAndReads()
    {
        chat->serveHistory(kCid, {});
        chat->receiptAfterMs = 50;
        auto c = makeController();
        QVERIFY(finish(c->open(single())));
        c->setInput("第一条");
        c->sendText();
        c->setInput("第二条");
        c->sendText();
        QVERIFY(waitFor([&] { return shown(*c) == "s2#3,s1#3"; }));
        const QStringList frames = chat->chatFrames();
        QCOMPARE(frames.size(), 2);
        QVERIFY(frames[1].contains(R"("content":"第二条")"));
    }

    void anAcknowledgementPicksThePendingMessage_data()
    {
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("ackContent");
        QTest::addColumn<QString>("expected"); // contents newest first after the acknowledgement, with ids
        QTest::newRow("the newer of two equal texts") << QStringList{"a", "a"} << "a" << "s9:a,temp:a";
        QTest::newRow("the one with the same text") << QStringList{"a", "b"} << "a" << "temp:b,s9:a";
        QTest::newRow("no equal text: the newest pending") << QStringList{"a", "b"} << "zzz" << "s9:b,temp:a";
        QTest::newRow("nothing pending: shown as delivered") << QStringList{} << "elsewhere" << "s9:elsewhere";
    }
    void anAcknowledgementPicksThePendingMessage()
    {
        QFETCH(QStringList, sent);
        QFETCH(QString, ackContent);
        QFETCH(QString, expected);
        chat->serveHistory(kCid, {});
        chat->acknowledge = false;
        auto c = makeController();
        QVERIFY(finish(c->open(single())));
        for (const QString &text : sent) {
            c->setInput(text);
            c->sendText();
        }
        push({{"type", "CHAT_SENT"}, {"messageId", "s9"}, {"senderId", kSelf}, {"receiverId", kPartner},
              {"conversationId", "5_9"}, {"content", ackContent.toStdString()}});
        QVERIFY(waitFor([&] { return c->messageList().message("s9") != nullptr; }));
        QStringList got;
        for (const ImMessage &m : c->messageList().newestFirst())
            got << (m.id.startsWith("temp_") ? QString("temp") : m.id) + ":" + m.content;
        QCOMPARE(got.join(','), expected);
        QCOMPARE(c->messageList().message("s9")->status, qint64(2));
    }

    // ---------------------------------------------------------------- opening and paging

    void theCacheAndThePageMergeWithTheHigherStatus()
    {
        // Cached while the conversation was open last time: delivered, plus a stale temporary copy.
        ImMessage delivered = ImMessage::fromJson(ChatBackend::message("m1", kCid, kSelf, kPartner, "早", kNowMs - 5000, 2));
        ImMessage temp = ImMessage::fromJson(ChatBackend::message("temp_1", kCid, kSelf, kPartner, "旧的", kNowMs - 4000, 1));
        ImMessage theirs = ImMessage::fromJson(ChatBackend::message("m2", kCid, kPartner, kSelf, "晚", kNowMs - 3000, 1));
        cacheNow(kCid, {delivered, temp, theirs});
        // Meanwhile m1 was recalled; the backend also holds an older message.
        chat->serveHistory(kCid, {ChatBackend::message("m2", kCid, kPartner, kSelf, "晚", kNowMs - 3000, 1),
                                  ChatBackend::message("m1", kCid, kSelf, kPartner, "[消息已撤回]", kNowMs - 5000, 4, "SYSTEM"),
                                  ChatBackend::message("m0", kCid, kPartner, kSelf, "更早", kNowMs - 9000, 1)});
        auto c = makeController();
        auto tester = attachModelTester(c->messages());
        QVERIFY(finish(c->open(single())));
        QCOMPARE(shown(*c), QString("m2#1,m1#4,m0#1"));
        QCOMPARE(c->messageList().message("m1")->type, QString("SYSTEM"));
        QVERIFY(!c->hasMore()); // a page of 3
        QCOMPARE(c->page(), 1);
    }

    void pagesSetHasMore_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("fetches");    // older pages asked for after the opening
        QTest::addColumn<int>("failStatus"); // 0: the backend answers; 500: HTTP 500; 200: code 500
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("hasMore");
        QTest::newRow("19: no more at once") << 19 << 0 << 0 << 19 << false;
        QTest::newRow("exactly 20 keeps more") << 20 << 0 << 0 << 20 << true;
        QTest::newRow("then an empty page") << 20 << 1 << 0 << 20 << false;
        QTest::newRow("a second full page") << 40 << 1 << 0 << 40 << true;
        QTest::newRow("a short third page") << 45 << 2 << 0 << 45 << false;
        QTest::newRow("HTTP 500 keeps hasMore") << 45 << 1 << 500 << 20 << true;
        QTest::newRow("code 500 keeps hasMore") << 45 << 1 << 200 << 20 << true;
    }
    void pagesSetHasMore()
    {
        QFETCH(int, total);
        QFETCH(int, fetches);
        QFETCH(int, failStatus);
        QFETCH(int, rows);
        QFETCH(bool, hasMore);
        chat->serveHistory(kCid, history(kCid, total));
        auto c = makeController();
        auto tester = attachModelTester(c->messages());
        QVERIFY(finish(c->open(single())));
        if (failStatus == 200)
            fake->route("GET", "/im/messages/5_9", FakeReply::json(FakeJson{{"code", 500}, {"msg", "忙"}}));
        else if (failStatus > 0)
            chat->failStatus[kCid] = failStatus;
        for (int i = 0; i < fetches; ++i)
            QVERIFY(finish(c->fetchMore()));
        QCOMPARE(c->messages()->rowCount(), rows);
        QCOMPARE(c->hasMore(), hasMore);
        QCOMPARE(c->error().startsWith("加载消息失败："), failStatus > 0);
        QVERIFY(!c->loadingMore());
        QVERIFY(!c->loading());
        // Oldest first in rows: the newest message is the last row.
        QCOMPARE(c->messages()->at(c->messages()->rowCount() - 1).id, QString("h0"));
        if (failStatus > 0) { // the same page again, once the backend answers
            chat->failStatus.remove(kCid);
            chat->serveHistory(kCid, history(kCid, total));
            QVERIFY(finish(c->fetchMore()));
            QCOMPARE(c->messages()->rowCount(), 40);
            QCOMPARE(c->error(), QString());
            QCOMPARE(c->page(), 2);
        }
    }

    void openingBWhileAsPageIsInFlightLoadsB()
    {
        chat->serveHistory("5_9", history("5_9", 20));
        chat->serveHistory("5_7", history("5_7", 3, 100));
        chat->delayMs["5_9"] = 400;
        auto c = makeController();
        auto tester = attachModelTester(c->messages());
        auto a = c->open(single("5_9", 9));
        QVERIFY(waitFor([&] { return !fake->requestsTo("/im/messages/5_9").isEmpty(); }));
        QVERIFY(c->loadingMore());
        QVERIFY(finish(c->open(single("5_7", 7))));
        QCOMPARE(shown(*c), QString("h100#1,h101#1,h102#1"));
        QTest::qWait(600); // A's answer arrives, and is dropped
        QCOMPARE(shown(*c), QString("h100#1,h101#1,h102#1"));
        QVERIFY(!c->loadingMore());
        QCOMPARE(c->page(), 1);
    }

    void reopeningTheOpenConversationKeepsItsState()
    {
        chat->serveHistory(kCid, history(kCid, 2));
        auto c = makeController();
        QVERIFY(finish(c->open(single())));
        c->enterSearch();
        QVERIFY(c->searching());
        const int requests = int(fake->requestsTo("/im/messages/5_9").size());
        ImConversation renamed = single();
        renamed.name = "九号";
        QVERIFY(finish(c->open(renamed)));
        QCOMPARE(c->title(), QString("九号"));
        QVERIFY(c->searching());
        QCOMPARE(int(fake->requestsTo("/im/messages/5_9").size()), requests);
    }

    // The history search side hears when to search, when to clear, and when its history no longer holds.
    void theSearchHooksFollowTheOpening()
    {
        chat->serveHistory(kCid, {});
        chat->serveHistory("5_7", {});
        auto c = makeController();
        QSignalSpy entered(c.get(), &ChatDetailController::searchEntered);
        QSignalSpy exited(c.get(), &ChatDetailController::searchExited);
        QSignalSpy dropped(c.get(), &ChatDetailController::historyDropped);
        QVERIFY(finish(c->open(single())));
        QCOMPARE(dropped.count(), 1);
        c->enterSearch();
        QVERIFY(c->searching());
        QCOMPARE(entered.count(), 1);
        QVERIFY(finish(c->open(single("5_7", 7)))); // another conversation leaves the search
        QVERIFY(!c->searching());
        QCOMPARE(exited.count(), 2);
        QCOMPARE(dropped.count(), 2);
        emit SessionEvents::instance().generationChanged();
        QCOMPARE(dropped.count(), 3);
    }

    // ---------------------------------------------------------------- realtime routing

    // Each event after opening the one-to-one conversation 5_9 with partner 9.
    void realtimeEventsOfTheOpenConversation_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("expected"); // shown newest first
        QTest::addColumn<bool>("readMark");
        QTest::newRow("the partner's message") << R"({"type":"CHAT","messageId":"p1","senderId":9,"receiverId":5,"conversationId":"5_9","content":"在吗"})"
                                               << "p1#1,h0#1" << true;
        QTest::newRow("a duplicate") << R"({"type":"CHAT","messageId":"h0","senderId":9,"conversationId":"5_9","content":"x"})"
                                     << "h0#1" << false;
        QTest::newRow("without an id") << R"({"type":"CHAT","senderId":9,"conversationId":"5_9","content":"x"})" << "h0#1" << false;
        QTest::newRow("no conversation id, from the partner") << R"({"type":"CHAT","messageId":"p2","senderId":9,"receiverId":5,"content":"x"})"
                                                              << "p2#1,h0#1" << true;
        QTest::newRow("another conversation") << R"({"type":"CHAT","messageId":"p3","senderId":7,"conversationId":"5_7","content":"x"})"
                                              << "h0#1" << false;
        QTest::newRow("from the user's other device") << R"({"type":"CHAT","messageId":"o1","senderId":5,"receiverId":9,"conversationId":"5_9","content":"x"})"
                                                      << "o1#2,h0#1" << false;
        QTest::newRow("a receipt without a conversation id") << R"({"type":"READ_RECEIPT","senderId":9})" << "h0#1" << false;
        QTest::newRow("a recall notice") << R"({"type":"RECALL_NOTIFY","data":{"messageId":"h0"},"conversationId":"5_9"})" << "h0#4" << false;
        QTest::newRow("a server tip") << R"({"type":"CHAT_TIP","senderId":9,"content":" 对方已开启免打扰 "})" << "tip_#1,h0#1" << false;
        QTest::newRow("a blank tip") << R"({"type":"CHAT_TIP","senderId":9,"content":"  "})" << "h0#1" << false;
        QTest::newRow("a gift received") << R"({"type":"GIFT_NOTIFY","messageId":"g1","senderId":9,"receiverId":5,"conversationId":"5_9","data":{"giftId":3,"count":0}})"
                                         << "g1#2,h0#1" << false;
        QTest::newRow("an unknown type") << R"({"type":"chat","messageId":"p4","senderId":9,"conversationId":"5_9"})" << "h0#1" << false;
    }
    void realtimeEventsOfTheOpenConversation()
    {
        QFETCH(QString, frame);
        QFETCH(QString, expected);
        QFETCH(bool, readMark);
        chat->serveHistory(kCid, history(kCid, 1));
        auto c = makeController();
        auto tester = attachModelTester(c->messages());
        QVERIFY(finish(c->open(single())));
        QVERIFY(fake->push(frame));
        // A marker event that always shows, so the one before it has been handled.
        QVERIFY(fake->push(QString(R"({"type":"CHAT","messageId":"zz","senderId":5,"receiverId":9,"conversationId":"5_9","timestamp":1})")));
        QVERIFY(waitFor([&] { return c->messageList().message("zz") != nullptr; }));
        c->messages()->removeMessage("zz");
        QString got = shown(*c);
        got.replace(QRegularExpression("tip_\\d+"), "tip_");
        QCOMPARE(got, expected);
        if (readMark)
            QVERIFY(waitFor([&] { return !fake->requestsTo("/im/messages/5_9/read").isEmpty(); }));
        else
            QTest::qWait(100);
        QCOMPARE(!fake->requestsTo("/im/messages/5_9/read").isEmpty(), readMark);
    }

    void giftReceiptsWithoutAnIdAreShownButNotCached()
    {
        chat->serveHistory(kCid, {});
        chat->serveGifts(FakeJson::array({{{"id", 3}, {"name", "玫瑰"}, {"icon", "https://img/rose.png"}, {"price", 10}}}), 100);
        auto c = makeController();
        QVERIFY(finish(c->open(single())));
        QVERIFY(finish(c->loadGiftsTask()));
        const QString receipt = R"({"type":"GIFT_SENT","senderId":5,"receiverId":9,"data":{"giftId":3,"count":2,"giftName":"别名"}})";
        QVERIFY(fake->push(receipt));
        QVERIFY(fake->push(receipt));
        QVERIFY(fake->push(QString(R"({"type":"GIFT_SENT","messageId":"g7","senderId":5,"receiverId":9,"data":{"giftId":3}})")));
        QVERIFY(fake->push(QString(R"({"type":"GIFT_SENT","messageId":"g7","senderId":5,"receiverId":9,"data":{"giftId":3}})")));
        QVERIFY(waitFor([&] { return c->messageList().message("g7") != nullptr; }));
        QTest::qWait(50);
        QCOMPARE(c->messages()->rowCount(), 3);
        const QModelIndex first = c->messages()->index(0);
        QVERIFY(first.data(MessageListModel::MessageIdRole).toString().startsWith("gift_"));
        QCOMPARE(first.data(MessageListModel::GiftTextRole).toString(), QString("送出 玫瑰 ×2")); // the catalogue's name
        QCOMPARE(first.data(MessageListModel::GiftIconRole).toString(), QString("https://img/rose.png"));
        QVERIFY(waitFor([&] { return cachedMessages(kCid).size() == 1; }));
        QCOMPARE(cachedMessages(kCid).first().id, QString("g7"));
    }

    void presenceChangesThePartnersFlag()
    {
        chat->serveHistory(kCid, {});
        auto c = makeController();
        QVERIFY(finish(c->open(single())));
        QSignalSpy changed(c.get(), &ChatDetailController::conversationChanged);
        QVERIFY(fake->push(QString(R"({"type":"FRIEND_PRESENCE","senderId":9,"data":{"userId":9,"online":true}})")));
        QVERIFY(waitFor([&] { return c->partnerOnline(); }));
        QVERIFY(fake->push(QString(R"({"type":"FRIEND_PRESENCE","senderId":9,"data":{"userId":9,"online":true}})")));
        QVERIFY(fake->push(QString(R"({"type":"FRIEND_PRESENCE","senderId":9,"data":{"userId":8,"online":false}})")));
        QTest::qWait(100);
        QCOMPARE(changed.count(), 1);
    }

    void aSessionChangeClosesTheConversation()
    {
        chat->serveHistory(kCid, history(kCid, 2));
        auto c = makeController();
        QVERIFY(finish(c->open(single())));
        c->setInput("草稿");
        emit SessionEvents::instance().generationChanged();
        QVERIFY(!c->hasConversation());
        QCOMPARE(c->messages()->rowCount(), 0);
        QCOMPARE(c->input(), QString());
        QVERIFY(fake->push(QString(R"({"type":"CHAT","messageId":"p1","senderId":9,"conversationId":"5_9"})")));
        QTest::qWait(100);
        QCOMPARE(c->messages()->rowCount(), 0);
        QVERIFY(finish(c->open(single()))); // selected again: loaded again
        QCOMPARE(c->messages()->rowCount(), 2);
    }

    void aClosedConversationSendsNoReadMarks()
    {
        chat->serveHistory(kCid, {});
        auto c = makeController();
        QVERIFY(finish(c->open(single())));
        c->close();
        QVERIFY(fake->push(QString(R"({"type":"CHAT","messageId":"p1","senderId":9,"receiverId":5,"conversationId":"5_9"})")));
        QTest::qWait(150);
        QVERIFY(fake->requestsTo("/im/messages/5_9/read").isEmpty());
        QCOMPARE(c->messages()->rowCount(), 0);
    }

    // ---------------------------------------------------------------- sending: refusals and limits

    void textRefusals_data()
    {
        QTest::addColumn<int>("conversation"); // 0 single, 1 single without partner, 2 group " 12 ", 3 group without id
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("frame");
        QTest::newRow("blanks only") << 0 << "   " << true << "" << "";
        QTest::newRow("no partner") << 1 << "hi" << true << "单聊会话缺少对方 userId，无法发送" << "";
        QTest::newRow("group without an id") << 3 << "hi" << true << "群聊会话缺少 groupId，无法发送" << "";
        QTest::newRow("disconnected") << 0 << "hi" << false << "连接已断开，正在重连…请稍后重试" << "";
        QTest::newRow("a group, its id trimmed")
            << 2 << "hi" << true << "" << R"({"type":"CHAT","conversationId":"g_12","data":{"groupId":"12","content":"hi","contentType":"TEXT"}})";
    }
    void textRefusals()
    {
        QFETCH(int, conversation);
        QFETCH(QString, input);
        QFETCH(bool, connected);
        QFETCH(QString, error);
        QFETCH(QString, frame);
        chat->serveHistory(kCid, {});
        chat->serveHistory("g_12", {});
        chat->acknowledge = false;
        auto c = makeController();
        ImConversation conv = conversation == 0 ? single() : conversation == 1 ? single(kCid, 0)
                            : conversation == 2 ? group(QString(" 12 ")) : group(std::nullopt);
        if (conversation == 1)
            conv.targetUserId.reset();
        QVERIFY(finish(c->open(conv)));
        if (!connected) { // the service waits for its reconnect delay on the manual clock
            fake->closeClient();
            QVERIFY(waitFor([&] { return !ws->isConnected(); }));
        }
        const int connections = fake->connectionCount();
        c->setInput(input);
        c->sendText();
        QCOMPARE(c->error(), error);
        if (frame.isEmpty())
            QTest::qWait(100);
        else
            QVERIFY(waitFor([&] { return !chat->chatFrames().isEmpty(); }));
        QCOMPARE(chat->chatFrames().join('\n'), frame);
        QCOMPARE(ws->pendingCount(), 0); // never left in the connection's queue
        if (frame.isEmpty()) {
            QCOMPARE(c->input(), input); // the text stays
            QCOMPARE(c->messages()->rowCount(), 0);
        } else {
            QCOMPARE(c->input(), QString());
            QCOMPARE(c->messages()->rowCount(), 1);
        }
        if (!connected) { // the refused send asked for a connection at once, and left nothing queued
            QVERIFY(waitFor([&] { return ws->isConnected() && fake->connectionCount() > connections; }));
            QTest::qWait(100);
            QVERIFY(chat->chatFrames().isEmpty());
        }
    }

    void aQuoteTravelsWithTheText()
    {
        chat->serveHistory(kCid, {ChatBackend::message("m1", kCid, kPartner, kSelf, "在吗", kNowMs - 1000, 1)});
        chat->acknowledge = false;
        auto c = makeController();
        QVERIFY(finish(c->open(single())));
        c->quote("m1");
        QCOMPARE(c->quotePreview(), QString("在吗"));
        c->setInput("好的");
        c->sendText();
        QVERIFY(waitFor([&] { return chat->chatFrames().size() == 1; }));
        const QString expected = R"({"type":"CHAT","receiverId":9,"data":{"toUserId":9,"content":"好的","contentType":"TEXT",)"
                                 R"("quotedMessageId":"m1","quotedSnapshot":{"senderId":9,"senderNickName":"小九","content":"在吗","type":"TEXT"}}})";
        QCOMPARE(chat->chatFrames().first(), expected);
        QVERIFY(!c->hasQuote());
        const QModelIndex temp = c->messages()->index(1);
        QCOMPARE(temp.data(MessageListModel::QuoteTextRole).toString(), QString("小九：在吗"));
        // A pending message cannot be quoted.
        c->quote(temp.data(MessageListModel::MessageIdRole).toString());
        QVERIFY(!c->hasQuote());
        QCOMPARE(ToastHost::instance().message(), QString("消息还没发出去，无法引用"));
    }

    void mediaRefusalsAndLimits_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("file");  // "" cancels the dialog; "!" the dialog fails
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("uploadOk");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("contentType"); // of the frame sent, "" for none
        QTest::newRow("an image of exactly 20 MiB") << "IMAGE" << "a.PNG" << qint64(20971520) << true << "" << "" << "IMAGE";
        QTest::newRow("one byte more") << "IMAGE" << "a.png" << qint64(20971521) << true << "图片不能超过 20MB" << "" << "";
        QTest::newRow("a video of exactly 100 MiB") << "VIDEO" << "v.mp4" << qint64(104857600) << true << "" << "" << "VIDEO";
        QTest::newRow("a sound above 100 MiB") << "VOICE" << "s.mp3" << qint64(104857601) << true << "文件不能超过 100MB" << "" << "";
        QTest::newRow("a sound") << "VOICE" << "s.m4a" << qint64(10) << true << "" << "" << "VOICE";
        QTest::newRow("an empty image") << "IMAGE" << "e.png" << qint64(0) << true << "文件为空，无法发送" << "" << "";
        QTest::newRow("odd characters in the name") << "IMAGE" << "周末 (50%) #1 & 'a'.png" << qint64(10) << true << "" << "" << "IMAGE";
        QTest::newRow("a text file as an image") << "IMAGE" << "notes.txt" << qint64(10) << true << "只支持发送图片文件" << "" << "";
        QTest::newRow("an image as a video") << "VIDEO" << "a.jpg" << qint64(10) << true << "只支持发送视频文件" << "" << "";
        QTest::newRow("an unknown kind") << "FILE" << "a.pdf" << qint64(10) << true << "" << "不支持的媒体类型：FILE" << "";
        QTest::newRow("cancelled") << "IMAGE" << "" << qint64(0) << true << "" << "" << "";
        QTest::newRow("the dialog fails") << "IMAGE" << "!" << qint64(0) << true << "" << "打开文件选择器失败：dialog_failed: no display" << "";
        QTest::newRow("the upload fails") << "IMAGE" << "a.jpg" << qint64(10) << false << "图片上传失败，请重试" << "" << "";
    }
    void mediaRefusalsAndLimits()
    {
        QFETCH(QString, kind);
        QFETCH(QString, file);
        QFETCH(qint64, bytes);
        QFETCH(bool, uploadOk);
        QFETCH(QString, toast);
        QFETCH(QString, error);
        QFETCH(QString, contentType);
        chat->serveHistory(kCid, {});
        chat->acknowledge = false;
        fake->route("POST", "/common/uploadFile",
                    uploadOk ? FakeReply::ok(FakeJson{{"fileUrl", " https://h/up.bin "}}) : FakeReply::json(FakeJson{{"code", 500}}));
        pickerFails = file == "!";
        pickedPath.clear();
        if (!file.isEmpty() && file != "!") {
            pickedPath = env->home() + "/picked/" + file;
            QDir().mkpath(env->home() + "/picked");
            QFile f(pickedPath);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(bytes));
        }
        auto c = makeController();
        QVERIFY(finish(c->open(single())));
        QVERIFY(finish(c->pickAndSendMediaTask(kind), 180000)); // 100 MiB through the loopback server
        QCOMPARE(ToastHost::instance().hasToast() ? ToastHost::instance().message() : QString(), toast);
        QCOMPARE(c->error(), error);
        QVERIFY(!c->uploading());
        const QList<RecordedRequest> uploads = fake->requestsTo("/common/uploadFile");
        const bool uploaded = uploadOk ? !contentType.isEmpty() : true;
        QCOMPARE(uploads.size(), (uploaded && !file.isEmpty() && file != "!" && toast.isEmpty()) || !uploadOk ? 1 : 0);
        if (!uploads.isEmpty()) // uploaded under its base name
            QVERIFY(uploads.first().body.left(400).contains(("filename=\"" + file + "\"").toUtf8()));
        // The task ends once the frame is written; the server reads it a moment later.
        if (!contentType.isEmpty())
            QVERIFY(waitFor([&] { return !chat->chatFrames().isEmpty(); }));
        const QStringList frames = chat->chatFrames();
        if (contentType.isEmpty()) {
            QVERIFY(frames.isEmpty());
            QCOMPARE(c->messages()->rowCount(), 0);
            return;
        }
        // The content travels as a JSON text inside the frame: its quotes are escaped.
        QString content = kind == "VOICE" ? QStringLiteral("{\"fileUrl\":\"https://h/up.bin\",\"duration\":0}")
                                          : QStringLiteral("{\"fileUrl\":\"https://h/up.bin\"}");
        content.replace(QLatin1String("\""), QLatin1String("\\\""));
        const QString head = QStringLiteral("{\"type\":\"CHAT\",\"receiverId\":9,\"data\":{\"toUserId\":9,\"content\":\"");
        const QString tail = QStringLiteral("\",\"contentType\":\"") + contentType + QStringLiteral("\"}}");
        const QStringList expectedFrames{head + content + tail};
        QCOMPARE(frames, expectedFrames);
        QCOMPARE(c->messages()->rowCount(), 1);
        QCOMPARE(c->messages()->index(0).data(MessageListModel::MediaUrlRole).toString(), QString("https://h/up.bin"));
    }

    void switchingDuringAnUploadSendsNothing()
    {
        chat->serveHistory(kCid, {});
        chat->serveHistory("5_7", {});
        FakeReply slow = FakeReply::ok(FakeJson{{"fileUrl", "https://h/a.jpg"}});
        slow.delayMs = 300;
        fake->route("POST", "/common/uploadFile", slow);
        pickedPath = env->home() + "/a.jpg";
        QFile f(pickedPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        auto c = makeController();
        QVERIFY(finish(c->open(single())));
        auto upload = c->pickAndSendMediaTask("IMAGE");
        QVERIFY(waitFor([&] { return c->uploading(); }));
        QVERIFY(finish(c->open(single("5_7", 7))));
        QVERIFY(waitFor([&] { return !c->uploading(); }));
        QCOMPARE(ToastHost::instance().message(), QString("会话已切换，已取消发送"));
        QVERIFY(chat->chatFrames().isEmpty());
        QCOMPARE(c->messages()->rowCount(), 0);
    }

    void recallRefusalsAndAnswers_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<qint64>("status");
        QTest::newRow("own, accepted") << "m1" << true << "已撤回" << qint64(4);
        QTest::newRow("own, refused by the backend") << "m1" << false << "撤回失败（可能超过可撤回时间）" << qint64(2);
        QTest::newRow("the partner's") << "m2" << true << "只能撤回自己发送的消息" << qint64(1);
    }
    void recallRefusalsAndAnswers()
    {
        QFETCH(QString, id);
        QFETCH(bool, accept);
        QFETCH(QString, toast);
        QFETCH(qint64, status);
        chat->serveHistory(kCid, {ChatBackend::message("m2", kCid, kPartner, kSelf, "你好", kNowMs - 1000, 1),
                                  ChatBackend::message("m1", kCid, kSelf, kPartner, "嗨", kNowMs - 2000, 2)});
        chat->serveRecall(id, accept);
        auto c = makeController();
        QVERIFY(finish(c->open(single())));
        QVERIFY(finish(c->recallMessage(*c->messageList().message(id))));
        QCOMPARE(ToastHost::instance().message(), toast);
        QCOMPARE(c->messageList().message(id)->status, status);
        QCOMPARE(fake->requestsTo("/im/messages/" + id + "/recall").size(), id == "m2" ? 0 : 1);
    }

    void aPendingMessageIsNotRecalled()
    {
        chat->serveHistory(kCid, {});
        chat->acknowledge = false;
        auto c = makeController();
        QVERIFY(finish(c->open(single())));
        c->setInput("hi");
        c->sendText();
        QVERIFY(finish(c->recallMessage(c->messageList().newestFirst().first())));
        QCOMPARE(ToastHost::instance().message(), QString("消息还没发出去，无法撤回"));
        QCOMPARE(fake->requests.size(), fake->requestsTo("/im/messages/5_9").size() + 0);
    }

    void giftsAreSentAndRefused_data()
    {
        QTest::addColumn<qint64>("balance"); // -1: the balance call fails
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("frame");
        QTest::newRow("two roses") << qint64(100) << 2 << "  " << "礼物已送出"
                                   << R"({"type":"GIFT","receiverId":9,"data":{"giftId":3,"count":2,"scene":"single_chat","toUserId":9,"message":"送给你"}})";
        QTest::newRow("too few points") << qint64(29) << 3 << "" << "积分不足，需要 30" << "";
        QTest::newRow("balance unknown: the server decides") << qint64(-1) << 3 << " 生日快乐 " << "礼物已送出"
                                   << R"({"type":"GIFT","receiverId":9,"data":{"giftId":3,"count":3,"scene":"single_chat","toUserId":9,"message":"生日快乐"}})";
        QTest::newRow("a count of 0 counts as 1") << qint64(10) << 0 << "" << "礼物已送出"
                                   << R"({"type":"GIFT","receiverId":9,"data":{"giftId":3,"count":1,"scene":"single_chat","toUserId":9,"message":"送给你"}})";
    }
    void giftsAreSentAndRefused()
    {
        QFETCH(qint64, balance);
        QFETCH(int, count);
        QFETCH(QString, remark);
        QFETCH(QString, toast);
        QFETCH(QString, frame);
        chat->serveHistory(kCid, {});
        chat->serveGifts(FakeJson::array({{{"id", 3}, {"name", "玫瑰"}, {"icon", ""}, {"price", 10}, {"level", 1}}}), balance);
        auto c = makeController();
        QVERIFY(finish(c->open(single())));
        QVERIFY(finish(c->loadGiftsTask()));
        QCOMPARE(c->balanceKnown(), balance >= 0);
        QCOMPARE(c->giftsOfCurrentLevel()->rowCount(), 1);
        c->setGiftCount(count);
        c->setGiftRemark(remark);
        c->sendGift(3);
        QCOMPARE(ToastHost::instance().message(), toast);
        if (frame.isEmpty())
            QTest::qWait(100);
        else
            QVERIFY(waitFor([&] { return !chat->chatFrames().isEmpty(); }));
        QCOMPARE(chat->chatFrames().join('\n'), frame);
        QCOMPARE(c->messages()->rowCount(), 0); // shown only when the receipt comes
        if (!frame.isEmpty()) {
            QCOMPARE(c->giftRemark(), QString());
            QCOMPARE(c->giftCount(), 1);
        }
        // The balance is asked for again each time the panel opens.
        const int before = int(fake->requestsTo("/app/user/getUserBalance").size());
        QVERIFY(finish(c->loadGiftsTask()));
        QCOMPARE(int(fake->requestsTo("/app/user/getUserBalance").size()), before + 1);
        QCOMPARE(int(fake->requestsTo("/im/gifts").size()), 1);
    }

    // The balance the gift panel shows is the one the send checks: one request per opening of the panel,
    // the newest answer for both, and nothing of it after the session changes. Ids are 64-bit end to end.
    void oneBalanceForThePanelAndTheCheck()
    {
        const QString path = "/app/user/getUserBalance";
        const FakeJson catalogue = FakeJson::array({{{"id", 9007199254740993LL}, {"name", "玫瑰"}, {"icon", ""}, {"price", 10}, {"level", 1}}});
        chat->serveHistory(kCid, {});
        chat->serveGifts(catalogue, 100);
        auto c = makeController();
        QVERIFY(finish(c->open(single())));
        PointsBalanceLoader *panel = ChatControllers::create(nullptr, nullptr)->pointsBalance();
        QCOMPARE(c->pointsBalance(), panel);
        QSignalSpy changes(c.get(), &ChatDetailController::balanceChanged);
        QVERIFY(finish(c->loadGiftsTask()));
        QCOMPARE(int(fake->requestsTo(path).size()), 1);
        QCOMPARE(panel->balance(), std::optional<qint64>(100));
        QCOMPARE(c->balance(), std::optional<qint64>(100));
        QVERIFY(!changes.isEmpty());
        QCOMPARE(c->giftsOfCurrentLevel()->index(0).data(GiftListModel::GiftKeyRole).toString(), QString("9007199254740993"));

        chat->serveGifts(catalogue, 5); // spent elsewhere meanwhile
        QVERIFY(finish(c->loadGiftsTask()));
        QCOMPARE(int(fake->requestsTo(path).size()), 2);
        QCOMPARE(panel->balanceText(), QString("余额 5"));
        c->sendGiftByKey("9007199254740993");
        QCOMPARE(ToastHost::instance().message(), QString("积分不足，需要 10"));

        chat->serveGifts(catalogue, 50);
        QVERIFY(finish(c->loadGiftsTask()));
        c->sendGiftByKey("9007199254740993");
        QCOMPARE(ToastHost::instance().message(), QString("礼物已送出"));
        QVERIFY(waitFor([&] { return !chat->chatFrames().isEmpty(); }));
        QVERIFY2(chat->chatFrames().first().contains(R"("giftId":9007199254740993)"), qPrintable(chat->chatFrames().first()));
        QCOMPARE(int(fake->requestsTo("/im/gifts").size()), 1);

        emit SessionEvents::instance().generationChanged();
        QVERIFY(!panel->known());
        QVERIFY(!c->balanceKnown());
    }

    void giftsAreRefusedInGroupsAndWhileDisconnected()
    {
        chat->serveHistory("g_12", {});
        chat->serveHistory(kCid, {});
        chat->serveGifts(FakeJson::array({{{"id", 3}, {"name", "玫瑰"}, {"price", 0}}}), 100);
        auto c = makeController();
        QVERIFY(finish(c->open(group(QString("12")))));
        QVERIFY(finish(c->loadGiftsTask()));
        c->sendGift(3);
        QCOMPARE(ToastHost::instance().message(), QString("群聊暂不支持送礼"));
        QVERIFY(finish(c->open(single())));
        fake->refuseConnections(true);
        fake->closeClient();
        QVERIFY(waitFor([&] { return !ws->isConnected(); }));
        c->sendGift(3);
        QCOMPARE(c->error(), QString("连接已断开，正在重连…请稍后重试"));
        QCOMPARE(ws->pendingCount(), 0);
        QTest::qWait(50);
        QVERIFY(chat->chatFrames().isEmpty());
        fake->refuseConnections(false);
    }
};

QVL_TEST_MAIN(ChatDetailControllerTest)
#include "chat_detail_controller_test.moc"
