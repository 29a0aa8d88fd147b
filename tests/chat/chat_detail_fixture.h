// What the open conversation's tests share: the backend fake on 127.0.0.1 (REST and realtime), the real
// chat cache, the manual clock, a file dialog that answers what the test chose, and a signed-in user 5
// talking to partner 9 in the one-to-one conversation 5_9.
#pragma once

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

namespace qvl::test::chatdetail {

// The signed-in user's id: setUp stores it as the user id and as the chat cache owner, and builds
// the ChatBackend helper for it.
inline constexpr qint64 kSelf = 5;
// The partner of the one-to-one conversation and the sender of every message that history()
// builds.
inline constexpr qint64 kPartner = 9;
// The one-to-one conversation's id; setUp serves read marks for it before any controller opens it.
inline const QString kCid = QStringLiteral("5_9");
// history() stamps its messages whole seconds before this value, so every generated message is
// older than the clock's start.
inline constexpr qint64 kNowMs = 1714552200000LL; // the manual clock's start

// Builds a type 1 conversation with the given id and partner; a test can pass partner 0 and then
// reset targetUserId to get a conversation with no partner id at all.
inline ImConversation single(const QString &cid = kCid, qint64 partner = kPartner)
{
    ImConversation c;
    c.conversationId = cid;
    c.type = 1;
    c.targetUserId = partner;
    c.name = QStringLiteral("小九");
    return c;
}

// Builds conversation g_12 of type 2 and stores groupId exactly as passed, so tests can give a
// padded id like " 12 " or std::nullopt.
inline ImConversation group(const std::optional<QString> &groupId)
{
    ImConversation c;
    c.conversationId = QStringLiteral("g_12");
    c.type = 2;
    c.groupId = groupId;
    c.name = QStringLiteral("同学群");
    return c;
}

// The shown messages, newest first, as "id#status".
inline QString shown(const ChatDetailController &c)
{
    // An empty list gives an empty string; two messages give something like "h0#1,h1#1".
    QStringList out;
    for (const ImMessage &m : c.messageList().newestFirst())
        out << m.id + QLatin1Char('#') + QString::number(m.status);
    return out.join(',');
}

// Yields messages h<firstIndex> to h<firstIndex+count-1>, all from partner to self with status 1.
// Message i is stamped (i+1) seconds before kNowMs, so a higher index is older; e.g. history(kCid,
// 2, 3) gives h3 at kNowMs-4000 and h4 at kNowMs-5000.
inline QList<FakeJson> history(const QString &cid, int count, int firstIndex = 0)
{
    QList<FakeJson> out;
    for (int i = firstIndex; i < firstIndex + count; ++i)
        out << ChatBackend::message(QStringLiteral("h%1").arg(i), cid, kPartner, kSelf, QStringLiteral("旧消息 %1").arg(i),
                                    kNowMs - 1000LL * (i + 1), 1);
    return out;
}

// Runs a coroutine to its end in the event loop.
inline bool finish(QCoro::Task<void> task, int timeoutMs = kWaitMs)
{
    bool done = false;
    // The wrapper awaits the given task and sets the flag only after it completes, so a task that
    // throws or never ends leaves done false.
    auto wrapper = [](QCoro::Task<void> t, bool &flag) -> QCoro::Task<void> {
        co_await t;
        flag = true;
    }(std::move(task), done);
    // Spins the event loop until the flag is set, returning false if timeoutMs passes first.
    return waitFor([&] { return done; }, timeoutMs);
}

// The base of the open conversation's test classes: their init() calls setUp(), their cleanup() tearDown().
class ChatDetailFixture : public QObject {
protected:
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<BackendFake> fake;
    std::unique_ptr<ChatBackend> chat;
    std::unique_ptr<ManualClock> clock;
    // A member of the fixture rather than a pointer: it outlives setUp and tearDown, and setUp
    // replaces its file selector handler each time.
    FakeMessenger messenger;
    // The pointer Registry::put returns in setUp; tests read connection state and the pending
    // queue through it.
    NettyWebSocketService *ws = nullptr;
    QString pickedPath;        // what the file dialog answers; "" cancels
    // When true, the dialog reports pickerError whatever pickedPath holds.
    bool pickerFails = false;
    QString pickerError = QStringLiteral("dialog_failed"); // the code of the dialog's failure

    // Each test builds its own controller and it is destroyed at the end of that test.
    std::unique_ptr<ChatDetailController> makeController()
    {
        auto c = std::make_unique<ChatDetailController>();
        return c;
    }

    // Returns false if the service is not connected within waitFor's default timeout.
    bool connectRealtime()
    {
        ws->connect();
        return waitFor([&] { return ws->isConnected(); });
    }

    // Reads the cache through a coroutine and runs the event loop until the read has filled the
    // list.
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

    // The list is moved into the coroutine, and the test fails here if the write does not finish
    // in time.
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

    // The picker state is reset first so the dialog handler installed below starts from the
    // defaults, whatever the previous test left.
    void setUp()
    {
        pickedPath.clear();
        pickerFails = false;
        pickerError = QStringLiteral("dialog_failed");
        env = std::make_unique<TestEnv>();
        clock = std::make_unique<ManualClock>();
        // The manual clock is installed before any service is created.
        Clock::install(clock.get());
        fake = std::make_unique<BackendFake>();
        QVERIFY(fake->start());
        chat = std::make_unique<ChatBackend>(*fake, kSelf);
        messenger.installDefaultPlugins();
        // The handler answers in three ways: an error with code pickerError and the message "no
        // display", a null value when no path is set (a cancel), or the path itself.
        messenger.setMethodHandler("qvl/file_selector", [this](const QString &, const QVariant &, ChannelResult r) {
            if (pickerFails)
                r.error(pickerError, "no display");
            else if (pickedPath.isEmpty())
                r.success(QVariant());
            else
                r.success(pickedPath);
        });
        PlatformChannel::setMessenger(&messenger);
        // Registered asynchronously, so each putAsync is followed by a wait until the type is
        // registered before it is used.
        Registry::putAsync<StorageService>(false, env->documentsDir(), env->supportDir());
        QVERIFY(waitFor([] { return Registry::isRegistered<StorageService>(); }));
        StorageService::to().saveUserId(kSelf);
        StorageService::to().saveToken("tok");
        StorageService::to().saveUserNickName("五号");
        StorageService::to().setChatCacheOwner(QString::number(kSelf));
        Registry::putAsync<ChatLocalCache>(true, env->supportDir());
        QVERIFY(waitFor([] { return Registry::isRegistered<ChatLocalCache>(); }));
        // REST calls go to the fake's base URL and the realtime service to its ws URL, both on the
        // local fake.
        RequestService::instance().init(fake->baseUrl());
        Registry::put<AuthGuard>(new AuthGuard, true);
        ws = Registry::put<NettyWebSocketService>(new NettyWebSocketService(fake->wsUrl()), true);
        Navigator::instance().start("/");
        ToastHost::instance().setMounted(true);
        chat->serveReadMarks(kCid);
        // Every test starts with the realtime connection up.
        QVERIFY(connectRealtime());
    }
    void tearDown()
    {
        // App state is reset first, while the fake server, clock and folders it may still reach
        // are alive.
        TestEnv::resetAppState();
        PlatformChannel::setMessenger(nullptr);
        chat.reset();
        fake.reset();
        // The clock is uninstalled before it is destroyed, so nothing reads a freed clock.
        Clock::install(nullptr);
        clock.reset();
        env.reset();
    }
};

} // namespace qvl::test::chatdetail
