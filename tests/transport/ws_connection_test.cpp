// Protects the realtime connection over loopback: authentication, heartbeats and their acknowledgement
// rule, reconnect delays, the outgoing queue, connection-level frames, forced logout, network and resume.
#include "features/auth/qr_login_controller.h"
#include "shared/services/session_kick_handler.h"
#include "shared/utils/reading_pool.h"
#include "transport_rig.h"

#include <QGuiApplication>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

using namespace qvl;
using namespace qvl::test;

namespace {
// These are the exact texts of the first two frames a client sends with the rig's default token
// "tok-1": AUTH, then the first heartbeat.
const QString kAuth = R"({"type":"AUTH","data":{"token":"tok-1"}})";
const QString kBeat = R"({"type":"HEARTBEAT"})";

// Holds every thread of the reading pool until released: a large frame then waits to be parsed, while
// the frames after it come in.
struct ReadingPoolHold {
    // Submits one blocking task per pool thread and waits until all of them run, so no pool thread
    // is free when the constructor returns. Each task stays blocked on gate.
    ReadingPoolHold()
    {
        QThreadPool &pool = ReadingPool::pool();
        threads = pool.maxThreadCount();
        for (int i = 0; i < threads; ++i)
            pool.start([this] {
                started.release();
                gate.acquire();
            });
        started.acquire(threads);
    }
    ~ReadingPoolHold() { release(); }
    void release()
    {
        // std::exchange makes sure gate is released only once, even when both an explicit release
        // call and the destructor run.
        if (std::exchange(held, false))
            gate.release(threads);
    }
    QSemaphore started, gate;
    int threads = 0;
    bool held = true;
};

// A chat frame whose content has that many characters.
QString chatFrame(const QString &id, int contentChars)
{
    // The content is contentChars 'z' characters; for example chatFrame("x", 3) carries content
    // "zzz".
    return QString(R"({"type":"CHAT","messageId":"%1","senderId":9,"receiverId":7,"content":"%2"})")
        .arg(id, QString(contentChars, QLatin1Char('z')));
}

QString delayLine(qint64 ms, int attempt)
{
    // Attempts 1 to 10 use the "第 n/10 次" text, and later attempts use "持续重试 #n". For example,
    // delayLine(30000, 11) names attempt #11.
    const QString text = attempt <= 10 ? QString("第 %1/10 次").arg(attempt) : QString("持续重试 #%1（已超快速重试上限）").arg(attempt);
    return QString("📡 [WS] 🔄 %1ms 后 %2 重连...").arg(ms).arg(text);
}
} // namespace

class WsConnectionTest : public QObject {
    Q_OBJECT
private slots:
    // Checks the handshake: the first frames are AUTH and then one heartbeat, and the states run
    // connecting, connected, authenticated in that order, with a log line for each step.
    void authenticatesThenBeats()
    {
        TransportRig rig;
        QVERIFY(rig.started);
        QList<WsConnectionState> states;
        // The listener is connected before authenticate so that the first state change is caught.
        connect(rig.ws, &NettyWebSocketService::stateChanges, this, [&](WsConnectionState s) { states << s; });
        QVERIFY(rig.authenticate());
        QVERIFY(waitFor([&] { return rig.fake.frames.size() >= 2; }));
        QCOMPARE(rig.fake.frameTexts(), QStringList({kAuth, kBeat}));
        QVERIFY(waitFor([&] { return states.size() >= 3; }));
        QCOMPARE(states, QList<WsConnectionState>({WsConnectionState::connecting, WsConnectionState::connected,
                                                   WsConnectionState::authenticated}));
        for (const char *line : {"📡 [WS] 正在连接 ", "📡 [WS] TCP 连接建立成功", "📡 [WS] 发送 AUTH ...",
                                 "📡 [WS] <<< AUTH_SUCCESS", "📡 [WS] ✅ 鉴权成功", "📡 [WS] 💓 心跳已启动（30s 间隔）"})
            QVERIFY2(rig.log.contains(line), line);
        QVERIFY(rig.log.contains("📡 [WS] 正在连接 " + rig.fake.wsUrl() + " ..."));
        // A second connect while authenticated does nothing.
        rig.ws->connect();
        QVERIFY(rig.log.contains("📡 [WS] 已在连接中或已鉴权，跳过"));
        // A connection count of 1 proves the second connect opened no socket.
        QCOMPARE(rig.fake.connectionCount(), 1);
    }

    void withoutTokenNothingConnects_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("no token") << false;
        // An empty stored token counts as no token, the same as no token at all.
        QTest::newRow("empty token") << true;
    }
    void withoutTokenNothingConnects()
    {
        QFETCH(bool, stored);
        TransportRig rig(stored ? std::optional<QString>(QString()) : std::nullopt);
        QSignalSpy spy(rig.ws, &NettyWebSocketService::stateChanges);
        rig.ws->connect();
        QVERIFY(rig.log.contains("📡 [WS] Token 为空，无法连接"));
        QCOMPARE(rig.ws->connectionState(), WsConnectionState::disconnected);
        // Delivers any queued signal before the spy is read, so a count of 0 means no state change
        // was emitted.
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), 0);
        QCOMPARE(rig.fake.connectionCount(), 0);
    }

    // With every connection refused, the delay doubles from 1 s and stops at 30 s: 16000 doubled
    // would be 32000, and it is listed as 30000. Attempts after the 11 listed also wait 30000.
    void reconnectDelaysGrowToThirtySeconds()
    {
        TransportRig rig;
        rig.fake.refuseConnections(true);
        rig.ws->connect();
        const QList<qint64> delays{1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000, 30000, 30000, 30000};
        for (int attempt = 1; attempt <= 100; ++attempt) {
            const qint64 delay = attempt <= delays.size() ? delays.at(attempt - 1) : 30000;
            QVERIFY2(rig.logged(delayLine(delay, attempt)), qPrintable(delayLine(delay, attempt)));
            QCOMPARE(rig.ws->connectionState(), WsConnectionState::reconnecting);
            QCOMPARE(rig.ws->reconnectAttempts(), attempt);
            // nextDueInMs is the clock's next pending timer, which must equal this delay;
            // advancing by that amount fires the next attempt.
            QCOMPARE(rig.clock.nextDueInMs(), delay);
            rig.clock.advance(delay);
        }
        QVERIFY(rig.log.contains("📡 [WS] 连接失败: "));
        // Every refusal is logged as a failure, and no connection was ever accepted.
        QCOMPARE(rig.fake.connectionCount(), 0);
        // A success resets the count: the next loss waits 1 s again.
        QVERIFY(rig.logged(delayLine(30000, 101)));
        rig.fake.refuseConnections(false);
        // Once connections are allowed, advancing the 101st delay of 30 s lets that attempt
        // succeed.
        rig.clock.advance(30000);
        QVERIFY(waitFor([&] { return rig.ws->isConnected(); }));
        QVERIFY(rig.logged("📡 [WS] 💚 心跳应答"));
        rig.clock.advance(30000); // authenticated and answering for a heartbeat interval
        // Only after a heartbeat interval that was answered is the attempt count back to 0.
        QCOMPARE(rig.ws->reconnectAttempts(), 0);
        rig.log.clear();
        rig.fake.closeClient();
        QVERIFY(rig.logged("📡 [WS] 🔌 连接关闭"));
        // After the clear, a fresh loss logs attempt 1 with a 1000 ms delay.
        QVERIFY(rig.logged(delayLine(1000, 1)));
    }

    // Messages sent before authentication are queued, except heartbeat and AUTH frames. The queue
    // is sent after the handshake and is kept through a lost socket, but dropped by an explicit
    // disconnect.
    void queueWaitsForAuthenticationAndDisconnectDropsIt()
    {
        TransportRig rig;
        rig.fake.refuseConnections(true);
        rig.ws->connect();
        QVERIFY(rig.logged(delayLine(1000, 1)));
        const WsMessage chat = WsMessage::chat("你好", "TEXT", 9);
        Json fr = Json::object();
        fr["requestId"] = 7;
        fr["action"] = "accept";
        const WsMessage answer("FRIEND_RESPONSE", fr);
        rig.ws->send(WsMessage::heartbeat());
        rig.ws->send(WsMessage::auth("other"));
        rig.ws->send(chat);
        rig.ws->send(answer);
        // Waiting while reconnecting starts no connect of its own.
        QCOMPARE(rig.ws->pendingCount(), 2);
        QCOMPARE(rig.ws->connectionState(), WsConnectionState::reconnecting);
        rig.fake.refuseConnections(false);
        rig.clock.advance(1000);
        QVERIFY(waitFor([&] { return rig.fake.frames.size() >= 4; }));
        // The queued frames follow the connection's own AUTH and heartbeat, in the order they were
        // sent. The AUTH with token "other" is not among them.
        QCOMPARE(rig.fake.frameTexts(), QStringList({kAuth, kBeat, chat.toJson(), answer.toJson()}));
        QVERIFY(rig.log.contains("📡 [WS] 发送 2 条缓存消息"));
        QCOMPARE(rig.ws->pendingCount(), 0);

        // Lost socket: the queue survives; an explicit disconnect drops it.
        rig.fake.refuseConnections(true);
        rig.fake.closeClient();
        QVERIFY(rig.logged(delayLine(2000, 2))); // that connection did not last: the back-off goes on
        rig.ws->send(chat);
        // While the client is reconnecting, a new send is queued again.
        QCOMPARE(rig.ws->pendingCount(), 1);
        rig.ws->disconnect();
        // disconnect empties the queue and cancels the pending reconnect.
        QCOMPARE(rig.ws->pendingCount(), 0);
        QVERIFY(!rig.ws->reconnectPending());
        QVERIFY(rig.log.contains("📡 [WS] 🛑 主动断开"));
        rig.fake.refuseConnections(false);
        QVERIFY(rig.authenticate());
        QVERIFY(waitFor([&] { return rig.fake.frames.size() >= 6; }));
        QTest::qWait(50);
        // Only AUTH and a heartbeat follow the first four frames, so the dropped chat was never
        // sent. The 50 ms wait gives a late frame time to show up.
        QCOMPARE(rig.fake.frameTexts().mid(4), QStringList({kAuth, kBeat}));
    }

    void sendWhileDisconnectedStartsAConnect()
    {
        TransportRig rig;
        const WsMessage chat = WsMessage::chat("hi", "TEXT", 9);
        rig.ws->send(chat);
        // A send while disconnected starts a connect at once, and the chat goes out after AUTH and
        // the heartbeat.
        QCOMPARE(rig.ws->connectionState(), WsConnectionState::connecting);
        QVERIFY(waitFor([&] { return rig.fake.frames.size() >= 3; }));
        QCOMPARE(rig.fake.frameTexts(), QStringList({kAuth, kBeat, chat.toJson()}));
        // Authenticated: straight out.
        rig.ws->send(chat);
        QVERIFY(waitFor([&] { return rig.fake.frames.size() >= 4; }));
        QVERIFY(rig.log.count("📡 [WS] >>> CHAT") == 2);
        // Both chats are logged as outgoing, but the heartbeat never appears as a ">>>" line.
        QVERIFY(!rig.log.contains("📡 [WS] >>> HEARTBEAT"));
    }

    // A frame that cannot be written is logged and lost; the connection and what follows are not.
    void aFailedSendIsLoggedAndTheConnectionStays()
    {
        TransportRig rig;
        QVERIFY(rig.authenticate());
        QVERIFY(waitFor([&] { return rig.fake.frames.size() >= 2; }));
        Json broken = Json::object();
        // The bytes 0xFF 0xFE are not valid UTF-8, and the test expects this send to fail: a
        // failure line and no outgoing CHAT line.
        broken["content"] = std::string("\xff\xfe bytes that are not UTF-8");
        rig.ws->send(WsMessage(QStringLiteral("CHAT"), broken));
        QVERIFY(rig.log.contains("📡 [WS] 发送失败: "));
        QVERIFY(!rig.log.contains("📡 [WS] >>> CHAT"));
        QCOMPARE(rig.ws->connectionState(), WsConnectionState::authenticated);
        const WsMessage chat = WsMessage::chat("hi", "TEXT", 9);
        rig.ws->send(chat);
        QVERIFY(waitFor([&] { return rig.fake.frames.size() >= 3; }));
        QCOMPARE(rig.fake.frameTexts().last(), chat.toJson());
        // The single connection shows that the failure did not reopen anything.
        QCOMPARE(rig.fake.connectionCount(), 1);
    }

    // A connection cut without a close frame goes through the error path: logged once, then one reconnect.
    void aSocketErrorIsLoggedAndReconnects()
    {
        TransportRig rig;
        QVERIFY(rig.authenticate());
        QList<WsConnectionState> states;
        connect(rig.ws, &NettyWebSocketService::stateChanges, this, [&](WsConnectionState s) { states << s; });
        rig.log.clear();
        // abortClient cuts the socket without a close frame, which takes the error path.
        rig.fake.abortClient();
        QVERIFY(rig.logged("📡 [WS] ⚠️ 连接错误: "));
        QVERIFY(rig.logged(delayLine(1000, 1)));
        QTest::qWait(200); // the socket's own end, after the error, changes nothing more
        QCOMPARE(rig.log.count("📡 [WS] ⚠️ 连接错误: "), 1);
        // There is exactly one reconnect line and no close line, so the socket's later end is not
        // handled a second time.
        QCOMPARE(rig.log.count("重连..."), 1);
        QVERIFY(!rig.log.contains("📡 [WS] 🔌 连接关闭"));
        QCOMPARE(rig.ws->connectionState(), WsConnectionState::reconnecting);
        QVERIFY(waitFor([&] { return states.size() >= 2; }));
        // The first two states after the cut are disconnected, then reconnecting.
        QCOMPARE(states.mid(0, 2), QList<WsConnectionState>({WsConnectionState::disconnected, WsConnectionState::reconnecting}));
        // The reconnect after 1 s authenticates again.
        rig.clock.advance(1000);
        QVERIFY(waitFor([&] { return rig.ws->connectionState() == WsConnectionState::authenticated; }));
        // The count of 2 is the first connection plus the reconnect.
        QCOMPARE(rig.fake.connectionCount(), 2);
    }

    void heartbeatAcknowledgementRule_data()
    {
        QTest::addColumn<bool>("acks");
        QTest::newRow("acknowledged") << true;
        QTest::newRow("no acknowledgements") << false;
    }
    // Heartbeats go out every 30 s. Without acknowledgements, the beats at 30, 60 and 90 s keep
    // the connection, and at 120 s the client reconnects.
    void heartbeatAcknowledgementRule()
    {
        QFETCH(bool, acks);
        TransportRig rig;
        rig.fake.ackHeartbeats = acks;
        QVERIFY(rig.authenticate());
        // Counts the heartbeat frames the fake has received over all connections.
        auto beats = [&] { return rig.fake.frameTexts().count(kBeat); };
        QVERIFY(waitFor([&] { return beats() == 1; }));
        for (int tick = 1; tick <= 3; ++tick) { // 30, 60 and 90 s: 90 is not more than 90
            if (acks)
                QVERIFY(rig.logged("📡 [WS] 💚 心跳应答", tick));
            rig.clock.advance(30000);
            QVERIFY(waitFor([&] { return beats() == tick + 1; }));
        }
        if (acks)
            QVERIFY(rig.logged("📡 [WS] 💚 心跳应答", 4));
        // 120 s without an answer is more than 90, so in the row without acknowledgements this
        // step trips the timeout.
        rig.clock.advance(30000); // 120 s
        if (acks) {
            QVERIFY(waitFor([&] { return beats() == 5; }));
            QVERIFY(rig.ws->isConnected());
            QVERIFY(!rig.log.contains("心跳超时"));
            return;
        }
        QVERIFY(rig.log.contains("📡 [WS] ⏱ 心跳超时（90s 无应答），主动重连"));
        QCOMPARE(rig.ws->connectionState(), WsConnectionState::reconnecting);
        QVERIFY(rig.log.contains(delayLine(1000, 1)));
        // Waits until the fake sees the connection closed before the 1 s reconnect is fired.
        QVERIFY(waitFor([&] { return rig.fake.openConnections() == 0; }));
        // Still 4 heartbeats: the timeout closes the connection instead of sending a fifth beat.
        QCOMPARE(beats(), 4);
        rig.clock.advance(1000);
        QVERIFY(waitFor([&] { return rig.ws->isConnected(); }));
        QCOMPARE(rig.fake.connectionCount(), 2);
    }

    // A server that authenticates and drops the connection at once is retried with the growing delays;
    // one that has held the connection and answered for a heartbeat interval starts the back-off over.
    void backOffStartsOverOnlyAfterAConnectionHeld_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("dropped at the first heartbeat") << false;
        QTest::newRow("held for a heartbeat interval") << true;
    }
    void backOffStartsOverOnlyAfterAConnectionHeld()
    {
        QFETCH(bool, held);
        TransportRig rig;
        // The first heartbeat comes right after authentication: answered, then the connection is dropped.
        rig.fake.frameHandler = [&](int connection, const FakeJson &frame) {
            if (held || !frame.is_object() || frame.value("type", "") != "HEARTBEAT")
                return false;
            rig.fake.pushTo(connection, QString(R"({"type":"HEARTBEAT_ACK"})"));
            rig.fake.closeConnection(connection);
            return true;
        };
        rig.ws->connect();
        const QList<qint64> delays{1000, 2000, 4000, 8000, 16000, 30000};
        for (int attempt = 1; attempt <= delays.size(); ++attempt) {
            // Round n waits for the n-th successful authentication.
            QVERIFY(waitFor([&] { return rig.log.count("📡 [WS] ✅ 鉴权成功") >= attempt; }));
            if (held) {
                QVERIFY(rig.logged("📡 [WS] 💚 心跳应答", attempt));
                rig.clock.advance(30000);
                rig.fake.closeClient();
            }
            // Held rows lose the connection after an answered 30 s interval, so every delay is
            // 1000 ms at attempt 1, and the same line grows by one per round. Dropped rows follow
            // 1, 2, 4, 8, 16 and 30 s over attempts 1 to 6, with each line appearing once.
            const qint64 delay = held ? 1000 : delays.at(attempt - 1);
            const int number = held ? 1 : attempt;
            QVERIFY2(rig.logged(delayLine(delay, number), held ? attempt : 1), qPrintable(delayLine(delay, number)));
            QCOMPARE(rig.clock.nextDueInMs(), delay);
            rig.clock.advance(delay);
        }
        // Six reconnects plus the first connection make 7.
        QVERIFY(waitFor([&] { return rig.fake.connectionCount() == delays.size() + 1; }));
    }

    // A bad frame is logged cut like a REST body; a frame above 16 MiB ends the connection with a clear line.
    void badAndOversizedFramesAreBounded()
    {
        TransportRig rig;
        QVERIFY(rig.authenticate());
        // A senderId that is a 300000-character string fails parsing. The whole frame is 27 +
        // 300000 + 2 = 300029 characters.
        const QString bad = "{\"type\":\"CHAT\",\"senderId\":\"" + QString(300000, 'x') + "\"}";
        rig.fake.push(bad);
        QVERIFY(rig.logged("📡 [WS] 消息解析失败: "));
        QString line;
        for (const QString &l : rig.log.lines())
            if (l.contains("消息解析失败"))
                line = l;
        QVERIFY2(line.size() < 3000, qPrintable(QString::number(line.size())));
        // The raw text is cut after 1000 characters, followed by the rest's length: 300029 - 1000
        // = 299029.
        QVERIFY(line.contains(", raw=" + bad.left(1000) + "... [truncated " + QString::number(bad.size() - 1000) + " chars]"));
        QVERIFY(rig.ws->isConnected());

        // 16 MiB is 16777216 characters, and one more goes over the limit. The client logs the
        // error and moves to reconnecting.
        rig.fake.push(QString(16 * 1024 * 1024 + 1, 'x'));
        QVERIFY(rig.logged("📡 [WS] ⚠️ 连接错误: 实时消息过大（上限 16 MiB），连接已关闭"));
        QVERIFY(waitFor([&] { return rig.ws->connectionState() == WsConnectionState::reconnecting; }));
        // None of the oversized frame's body reaches an incoming log line.
        QVERIFY(!rig.log.contains("<<< " + QString(100, 'x')));
    }

    // A frame's type is the server's text: a huge one is published whole but logged cut.
    void aHugeTypeIsLoggedCut()
    {
        TransportRig rig;
        QVERIFY(rig.authenticate());
        // The type is 300001 characters long. The published message carries it whole, while the
        // log line ends with its first 1000 characters and "[truncated 299001 chars]".
        const QString type = "T" + QString(300000, 'y');
        QStringList published;
        connect(rig.ws, &NettyWebSocketService::messages, this, [&](const WsMessage &m) { published << m.type; });
        rig.fake.push("{\"type\":\"" + type + "\"}");
        QVERIFY(waitFor([&] { return published.contains(type); }));
        QVERIFY(rig.logged("📡 [WS] <<< T"));
        QString line;
        for (const QString &l : rig.log.lines())
            if (l.contains("<<< T"))
                line = l;
        QVERIFY2(line.size() < 3000, qPrintable(QString::number(line.size())));
        QVERIFY(line.endsWith("<<< " + type.left(1000) + "... [truncated " + QString::number(type.size() - 1000) + " chars]"));
    }

    // A frame large enough to be parsed off the UI thread keeps its place: the small frames after it wait
    // for it, and a small one before it is not held up.
    void aLargeFrameKeepsItsPlaceBetweenSmallOnes()
    {
        TransportRig rig;
        QVERIFY(rig.authenticate());
        QStringList published;
        QString largeContent;
        connect(rig.ws, &NettyWebSocketService::messages, this, [&](const WsMessage &m) {
            if (m.type != "CHAT")
                return;
            published << m.messageId.value_or("");
            if (m.messageId == "large")
                largeContent = m.content.value_or("");
        });
        // kOffThreadSize + 1000 characters sends this frame's parse to the reading pool. The hold
        // keeps every pool thread busy, so that parse cannot start yet.
        const int large = int(ReadingPool::kOffThreadSize) + 1000;
        ReadingPoolHold hold;
        rig.fake.push(chatFrame("before", 10));
        rig.fake.push(chatFrame("large", large));
        rig.fake.push(chatFrame("after", 10));
        rig.fake.push(chatFrame("last", 10));
        // Three frames wait: the large one and the two behind it. "before" came first and is
        // published at once.
        QVERIFY(waitFor([&] { return rig.ws->framesWaiting() == 3; }));
        QVERIFY(waitFor([&] { return published.size() == 1; }));
        QCOMPARE(published, QStringList({"before"}));
        hold.release();
        QVERIFY(waitFor([&] { return published.size() == 4; }));
        QCOMPARE(published, QStringList({"before", "large", "after", "last"}));
        // The large content arrives whole after the parse off the UI thread.
        QCOMPARE(largeContent, QString(large, QLatin1Char('z')));
        QCOMPARE(rig.ws->framesWaiting(), 0);
    }

    // The frames of a connection that was replaced while a large one of them was still being parsed never
    // arrive, even when the parse ends after the new connection is up; the new connection's frames do.
    void aReplacedConnectionsLateFramesAreDropped()
    {
        TransportRig rig;
        QVERIFY(rig.authenticate());
        QStringList published;
        connect(rig.ws, &NettyWebSocketService::messages, this, [&](const WsMessage &m) {
            if (m.type == "CHAT")
                published << m.messageId.value_or("");
        });
        ReadingPoolHold hold;
        rig.fake.push(chatFrame("old large", int(ReadingPool::kOffThreadSize) + 1000));
        rig.fake.push(chatFrame("old small", 10));
        // Both old frames wait, the small one behind the large one.
        QVERIFY(waitFor([&] { return rig.ws->framesWaiting() == 2; }));
        rig.fake.closeClient();
        QVERIFY(rig.logged(delayLine(1000, 1)));
        // Losing the connection empties the waiting frames at once.
        QCOMPARE(rig.ws->framesWaiting(), 0);
        rig.clock.advance(1000);
        QVERIFY(waitFor([&] { return rig.ws->isConnected(); }));
        QCOMPARE(rig.fake.connectionCount(), 2);
        // The old parse ends now, with the new connection current.
        hold.release();
        // Lets the old parse finish before new frames are pushed, so none of the old connection's
        // work is still running. Its result must not be published.
        QVERIFY(ReadingPool::pool().waitForDone(10000));
        rig.fake.push(chatFrame("new large", int(ReadingPool::kOffThreadSize) + 1000));
        rig.fake.push(chatFrame("new small", 10));
        QVERIFY(waitFor([&] { return published.size() >= 2; }));
        // Only the new connection's frames are published, the large one first.
        QCOMPARE(published, QStringList({"new large", "new small"}));
    }

    void authenticationTimeoutReconnectsOnce()
    {
        TransportRig rig;
        // In silent mode the fake never answers AUTH, so the client stays connected with one frame
        // sent.
        rig.fake.authMode = BackendFake::AuthMode::silent;
        rig.ws->connect();
        QVERIFY(waitFor([&] { return rig.fake.frames.size() == 1; }));
        QCOMPARE(rig.ws->connectionState(), WsConnectionState::connected);
        rig.clock.advance(10000);
        QVERIFY(rig.log.contains("📡 [WS] ⏰ 鉴权超时（10秒未收到响应）"));
        QVERIFY(waitFor([&] { return rig.fake.openConnections() == 0; }));
        QTest::qWait(50);
        // A 10 s timeout closes the connection and schedules exactly one reconnect. The close it
        // makes itself is not logged as a close.
        QCOMPARE(rig.log.count("📡 [WS] 🔄 "), 1);
        QVERIFY(rig.log.contains(delayLine(1000, 1)));
        QVERIFY(!rig.log.contains("🔌 连接关闭"));
        QCOMPARE(rig.ws->connectionState(), WsConnectionState::reconnecting);
        rig.fake.authMode = BackendFake::AuthMode::succeed;
        rig.clock.advance(1000);
        QVERIFY(waitFor([&] { return rig.ws->isConnected(); }));
    }

    // Row 1 passes the server text through and maps the reason. With nothing given, the kick is
    // logged as tokenExpired with a fixed server text, which the notice shows. Row 3 has an
    // unknown, case-mismatched token, and its Latin text is replaced by the default message.
    void authFailureEndsInForcedLogout_data()
    {
        QTest::addColumn<QString>("errorMsg");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("kickLine");
        QTest::newRow("server text and token") << "您的账号已在其他设备登录" << "device_conflict"
                                               << "reason=deviceConflict 服务端文案=您的账号已在其他设备登录 → 展示「您的账号已在其他设备登录」";
        QTest::newRow("nothing given") << "" << ""
                                       << "reason=tokenExpired 服务端文案=登录已过期，请重新登录 → 展示「登录已过期，请重新登录」";
        QTest::newRow("latin text, unknown token") << "kicked" << "DEVICE_CONFLICT"
                                                   << "reason=unknown 服务端文案=kicked → 展示「你的账号已下线，请重新登录。」";
    }
    void authFailureEndsInForcedLogout()
    {
        QFETCH(QString, errorMsg);
        QFETCH(QString, reason);
        QFETCH(QString, kickLine);
        TransportRig rig;
        rig.fake.authMode = BackendFake::AuthMode::fail;
        rig.fake.authFailErrorMsg = errorMsg;
        rig.fake.authFailReason = reason;
        rig.ws->connect();
        QVERIFY(rig.logged("📡 [WS] ❌ 鉴权失败（token 可能已被单点登录作废）"));
        QVERIFY(rig.log.contains("🚪 [SessionKick] 账号被强制下线: " + kickLine));
        QCOMPARE(rig.ws->connectionState(), WsConnectionState::disconnected);
        // After a failed authentication the client acts as if closed on purpose: disconnected,
        // with no reconnect scheduled.
        QVERIFY(rig.ws->manualClose());
        QVERIFY(!rig.ws->reconnectPending());
        QCOMPARE(Navigator::instance().route(), QString("/login"));
        QVERIFY(!StorageService::to().isLoggedIn());
        QVERIFY(waitFor([&] { return rig.fake.openConnections() == 0; }));
        // Regaining the network calls connect, which stops at the missing token.
        rig.messenger.setConnectivity("none");
        rig.messenger.setConnectivity("wifi");
        QVERIFY(rig.log.contains("📡 [WS] 🌐 网络恢复，立即重连"));
        QVERIFY(rig.log.contains("📡 [WS] Token 为空，无法连接"));
        // The count stays at 1, because the missing token stops the connect.
        QCOMPARE(rig.fake.connectionCount(), 1);
    }

    void forceLogoutIsIgnoredOnLoginOrDuringQrSignIn_data()
    {
        QTest::addColumn<bool>("qr");
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("ignored");
        QTest::newRow("shell") << false << "/" << false;
        QTest::newRow("qr sign-in running") << true << "/" << true;
        QTest::newRow("sign-in page") << false << "/login" << true;
    }
    // FORCE_LOGOUT is acted on only from the shell with no QR sign-in running. During a QR sign-in
    // or on /login it is logged once, and the connection and session stay.
    void forceLogoutIsIgnoredOnLoginOrDuringQrSignIn()
    {
        QFETCH(bool, qr);
        QFETCH(QString, route);
        QFETCH(bool, ignored);
        TransportRig rig;
        QVERIFY(rig.authenticate());
        QSignalSpy published(rig.ws, &NettyWebSocketService::messages);
        if (route != "/")
            Navigator::instance().replaceAll(route);
        QrLoginController::setQrLoginInProgress(qr);
        // The reason and text carry spaces around them: the log line keeps them raw, while the
        // shown text is trimmed. The CHAT that follows gives the ignored rows a frame to wait for.
        rig.fake.push(QString(R"({"type":"FORCE_LOGOUT","reason":" device_conflict ","errorMsg":"  您的账号已在另一台电脑登录 "})"));
        rig.fake.push(QString(R"({"type":"CHAT","messageId":"after"})"));
        // Waits for any of the outcomes so each row can check its own. The QR flag is reset before
        // any assertion can return early.
        const bool done = waitFor([&] { return published.count() >= 1 || rig.log.contains("FORCE_LOGOUT") || rig.log.contains("收到强制下线"); });
        QrLoginController::setQrLoginInProgress(false);
        QVERIFY(done);
        if (ignored) {
            QVERIFY(rig.logged("CHAT"));
            QCOMPARE(rig.log.count(QString("📡 [WS] 忽略 FORCE_LOGOUT：扫码登录进行中=%1 当前已在登录页=%2 （原因码=device_conflict，文案=  您的账号已在另一台电脑登录 ）—— 只会在自己的通道被点名时才收到该消息，此刻必然是\"自己的新登录替换了旧会话\"")
                                       .arg(qr ? "true" : "false", route == "/login" ? "true" : "false")),
                     1);
            QVERIFY(rig.ws->isConnected());
            QVERIFY(StorageService::to().isLoggedIn());
            return;
        }
        QVERIFY(rig.log.contains("📡 [WS] 收到强制下线通知（原因码=device_conflict，服务端文案=  您的账号已在另一台电脑登录 ），主动断开并跳登录"));
        QVERIFY(rig.log.contains("→ 展示「您的账号已在另一台电脑登录」"));
        QVERIFY(rig.ws->manualClose());
        QCOMPARE(Navigator::instance().route(), QString("/login"));
        QVERIFY(!StorageService::to().isLoggedIn());
        QVERIFY(SessionKickHandler::instance().retryPending()); // no overlay in this test: still looking
    }

    void connectionLevelFramesAreNotPublished()
    {
        TransportRig rig;
        // The toast host is mounted so that a toast from these frames can be read.
        ToastHost::instance().setMounted(true);
        QVERIFY(rig.authenticate());
        QStringList published;
        connect(rig.ws, &NettyWebSocketService::messages, this, [&](const WsMessage &m) { published << m.type; });
        for (const char *frame : {R"({"type":"HEARTBEAT_ACK"})", R"({"type":"ONLINE_COUNT","count":12})",
                                  R"({"type":"CONTENT_BLOCKED","data":{"reason":"含广告"}})", R"({"type":"CONTENT_WARN"})",
                                  "[1,2]", R"({"type":"CHAT","senderId":"5"})", R"({"type":"ONLINE_COUNT","data":{"count":7.9}})",
                                  R"({"type":"FRIEND_PRESENCE","data":{"userId":5,"online":true}})", R"({"type":"CHAT","messageId":"end"})"})
            rig.fake.push(QString(frame));
        QVERIFY(waitFor([&] { return published.contains("CHAT"); }));
        // Only the two ONLINE_COUNT frames, FRIEND_PRESENCE and the final CHAT are published. The
        // acknowledgement, the content frames, the array and the bad CHAT are not.
        QCOMPARE(published, QStringList({"ONLINE_COUNT", "ONLINE_COUNT", "FRIEND_PRESENCE", "CHAT"}));
        // The second ONLINE_COUNT sends 7.9 in data.count, and the count reads 7. The earlier
        // top-level 12 shows in the buffer line.
        QCOMPARE(rig.ws->onlineCount(), 7);
        QVERIFY(rig.log.contains("📡 [WS] 缓冲在线人数: 12"));
        QVERIFY(rig.log.contains("📡 [WS] 消息解析失败: 帧不是 JSON 对象，而是 array, raw=[1,2]"));
        QVERIFY(rig.log.contains(R"(📡 [WS] 消息解析失败: 字段 senderId 不是整数, raw={"type":"CHAT","senderId":"5"})"));
        QVERIFY(!rig.log.contains("<<< HEARTBEAT_ACK"));
        QVERIFY(!rig.log.contains("<<< CONTENT_"));
        // The content frames are not logged as incoming, yet this toast text is shown.
        QCOMPARE(ToastHost::instance().message(), QString("涉及敏感词，消息已发送"));
        QVERIFY(rig.ws->isConnected());
        ToastHost::instance().setMounted(false);
    }

    void networkRegainedAndResumeReconnect()
    {
        TransportRig rig;
        rig.ws->onInit();
        rig.fake.refuseConnections(true);
        rig.ws->connect();
        QVERIFY(rig.logged(delayLine(1000, 1)));
        rig.clock.advance(1000);
        QVERIFY(rig.logged(delayLine(2000, 2)));
        // Network lost: only a line.
        rig.messenger.setConnectivity("none");
        QVERIFY(rig.log.contains("📡 [WS] 📴 网络已断开"));
        // Going offline only logs; the attempt count stays at 2.
        QCOMPARE(rig.ws->reconnectAttempts(), 2);
        // Network back: at once, the count reset.
        rig.fake.refuseConnections(false);
        // Network gone and then back reconnects at once, cancels the pending back-off and resets
        // the attempts to 0.
        rig.messenger.setConnectivity("ethernet");
        QVERIFY(rig.log.contains("📡 [WS] 🌐 网络恢复，立即重连"));
        QVERIFY(waitFor([&] { return rig.ws->isConnected(); }));
        QVERIFY(!rig.ws->reconnectPending());
        QCOMPARE(rig.ws->reconnectAttempts(), 0);
        // While connected a change does nothing.
        rig.messenger.setConnectivity("wifi");
        QCOMPARE(rig.log.count("网络恢复"), 1);

        // Resume after a loss: at once.
        rig.fake.refuseConnections(true);
        rig.fake.closeClient();
        // Count 2, because the first attempt-1 line from earlier is still in the log.
        QVERIFY(rig.logged(delayLine(1000, 1), 2));
        rig.fake.refuseConnections(false);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);   // the launch: no resume
        QVERIFY(!rig.log.contains("回到前台"));
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        // Inactive followed by Active counts as a resume, and it reconnects at once from
        // reconnecting.
        QVERIFY(rig.log.contains("📡 [WS] 👀 回到前台，立即重连（当前状态: reconnecting）"));
        QVERIFY(waitFor([&] { return rig.ws->isConnected(); }));
        QVERIFY(!rig.ws->reconnectPending());

        // Resume after an explicit disconnect: nothing.
        rig.ws->disconnect();
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        // Still one resume line: after an explicit disconnect a resume starts nothing.
        QCOMPARE(rig.log.count("回到前台"), 1);
        QCOMPARE(rig.ws->connectionState(), WsConnectionState::disconnected);
        // disconnect also ended the network watch.
        QCOMPARE(rig.messenger.listenerCount("qvl/connectivity"), 0);
    }

    // After a loss only the back-off timer reconnects early, unless the network was reported gone and is
    // back: another report of a network (a changed medium, a probe that cannot tell, the same network
    // again) leaves the back-off as it is.
    void onlyANetworkGoneAndBackReconnectsEarly_data()
    {
        QTest::addColumn<QStringList>("reports");
        QTest::addColumn<bool>("early");
        QTest::newRow("the same network again") << QStringList{"wifi"} << false;
        QTest::newRow("another medium") << QStringList{"ethernet", "wifi"} << false;
        QTest::newRow("cannot tell") << QStringList{"unknown"} << false;
        QTest::newRow("gone") << QStringList{"none"} << false;
        QTest::newRow("gone and back") << QStringList{"none", "ethernet"} << true;
    }
    // Only "none" followed by another report reconnects early. Every other row waits out the 1000
    // ms timer: still one connection at 999 ms, a second one at 1000 ms.
    void onlyANetworkGoneAndBackReconnectsEarly()
    {
        QFETCH(QStringList, reports);
        QFETCH(bool, early);
        TransportRig rig;
        QVERIFY(rig.authenticate());
        rig.fake.closeClient();
        QVERIFY(rig.logged(delayLine(1000, 1)));
        for (const QString &report : reports)
            rig.messenger.setConnectivity(report);
        if (early) {
            QVERIFY(rig.log.contains("📡 [WS] 🌐 网络恢复，立即重连"));
            QVERIFY(waitFor([&] { return rig.fake.connectionCount() == 2; }));
            QVERIFY(waitFor([&] { return rig.ws->isConnected(); }));
            return;
        }
        QVERIFY(!rig.log.contains("网络恢复"));
        QCOMPARE(rig.ws->connectionState(), WsConnectionState::reconnecting);
        rig.clock.advance(999);
        QCOMPARE(rig.ws->connectionState(), WsConnectionState::reconnecting);
        QCOMPARE(rig.fake.connectionCount(), 1);
        rig.clock.advance(1);
        QVERIFY(waitFor([&] { return rig.fake.connectionCount() == 2; }));
        QVERIFY(waitFor([&] { return rig.ws->isConnected(); }));
    }

    // Real timers: the delays of two reconnects after the server closes the socket.
    void reconnectsAfterOneThenTwoSecondsOnRealTimers()
    {
        // Runs on real timers, so the test waits the actual 1 s and 2 s. closeOnConnect makes the
        // fake close every new connection, so the delays keep growing: 1, 2, 4 s.
        TransportRig rig(QString("tok-1"), /*manualClock=*/false);
        QVERIFY(rig.authenticate());
        QVERIFY(waitFor([&] { return rig.fake.frames.size() >= 2; }));
        QCOMPARE(rig.fake.frameTexts(), QStringList({kAuth, kBeat}));
        rig.fake.closeOnConnect = true;
        rig.fake.closeClient();
        QVERIFY(rig.logged("📡 [WS] 🔌 连接关闭"));
        QVERIFY(rig.log.contains(delayLine(1000, 1)));
        QVERIFY(waitFor([&] { return rig.fake.connectionCount() == 2; }));
        QVERIFY(rig.logged(delayLine(2000, 2)));
        QVERIFY(waitFor([&] { return rig.fake.connectionCount() == 3; }));
        QVERIFY(rig.logged(delayLine(4000, 3)));
        // Cancels the pending 4 s reconnect before the rig is destroyed.
        rig.ws->disconnect();
    }
};

QVL_TEST_MAIN(WsConnectionTest)
#include "ws_connection_test.moc"
