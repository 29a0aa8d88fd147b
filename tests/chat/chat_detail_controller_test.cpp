// Protects the open conversation over the backend fake on 127.0.0.1 (REST and realtime), the real chat
// cache and the manual clock: the life of an own message (temporary, delivered, read, recalled; refused),
// the exact frames it sends, the merge of the cache and the backend's pages (higher status wins), paging
// that keeps going after a failed page, opening another conversation while a page is in flight, the
// routing of realtime events, the turns in which a burst of incoming messages is shown, and the session
// reset.
#include "chat_detail_fixture.h"
#include "shared/services/realtime_router.h"

using namespace qvl;
using namespace qvl::test;
using namespace qvl::test::chatdetail;

class ChatDetailControllerTest : public ChatDetailFixture {
    Q_OBJECT

private slots:
    // QTest runs init before and cleanup after every test function and every data row, so each
    // case gets its own setUp and tearDown.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // ---------------------------------------------------------------- the life of an own message

    // events: what the backend does after the send ("ack", "receipt", "recall", "blocked", "blocked40301").
    void anOwnMessageLivesThroughItsEvents_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("messages");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("toast");
        // The messages column is what shown() gives, id#status newest first, once the digits after
        // temp_ and tip_ are stripped. The rows map status to suffix: 1 pending, 2 delivered, 3
        // read, and 4 recalled with no suffix.
        QTest::newRow("sent: pending") << QStringList{} << "temp_#1" << "  · 发送中…" << "";
        QTest::newRow("acknowledged") << QStringList{"ack"} << "s1#2" << "  · 已送达" << "";
        QTest::newRow("read") << QStringList{"ack", "receipt"} << "s1#3" << "  · 已读" << "";
        QTest::newRow("recalled") << QStringList{"ack", "receipt", "recall"} << "s1#4" << "" << "";
        // A receipt that lands on a row whose id is still temporary raises it to status 3, yet the
        // suffix stays pending. The acknowledgement in the next row then turns it into s1 at
        // status 2, delivered, so the order of events matters.
        QTest::newRow("a receipt before the acknowledgement") << QStringList{"receipt"} << "temp_#3" << "  · 发送中…" << "";
        QTest::newRow("then the acknowledgement") << QStringList{"receipt", "ack"} << "s1#2" << "  · 已送达" << "";
        // A block turns the pending row into a tip row in place. The tip row carries the toast
        // text as its content.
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
        // The fake stays silent after the send, so each CHAT_SENT, receipt or block below is
        // pushed by hand and lands exactly when its step runs.
        chat->acknowledge = false;
        auto c = makeController();
        // The returned tester is kept in a local so that it lives, and goes on checking the
        // model's signals, for the whole test.
        auto tester = attachModelTester(c->messages());
        QVERIFY(finish(c->open(single())));
        // The surrounding spaces must be trimmed: the frame below carries "hi", not "  hi ".
        c->setInput("  hi ");
        c->sendText();
        QVERIFY(waitFor([&] { return chat->chatFrames().size() == 1; }));
        const QString expected = R"({"type":"CHAT","receiverId":9,"data":{"toUserId":9,"content":"hi","contentType":"TEXT"}})";
        // The frame is compared as a whole string, so key order and the duplicated partner id
        // (receiverId and toUserId) are part of what is checked.
        QCOMPARE(chat->chatFrames().first(), expected);
        QCOMPARE(c->input(), QString());
        for (const QString &event : events) {
            // Each event must change what is shown without changing the row count. Every step
            // updates the one row in place, even when it turns into a tip.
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
        // The numbers in generated temp_ and tip_ ids vary between runs, so only their prefixes
        // are compared.
        got.replace(QRegularExpression("(temp_|tip_)\\d+"), "\\1");
        QCOMPARE(got, messages);
        // Rows are oldest first, so the last row is the message just sent.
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
        // The fake sends its own acknowledgements here and a read receipt 50 ms after each. Both
        // messages therefore end at status 3, newest first.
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
        // With two pending texts "a", the acknowledgement goes to the newer one; the older one
        // stays temporary.
        QTest::newRow("the newer of two equal texts") << QStringList{"a", "a"} << "a" << "s9:a,temp:a";
        QTest::newRow("the one with the same text") << QStringList{"a", "b"} << "a" << "temp:b,s9:a";
        // When no pending text matches, the newest pending row still takes the id. Sent "a" then
        // "b" with content "zzz" gives s9:b, and a stays temporary.
        QTest::newRow("no equal text: the newest pending") << QStringList{"a", "b"} << "zzz" << "s9:b,temp:a";
        // With nothing pending, the acknowledgement adds a new row of its own, at status 2, with
        // the acknowledged content.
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
        // The wait ends as soon as any row carries s9, whether it was converted or newly added.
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
        // The full page here is 20 rows, so a first page of 3 already ends the history.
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
        // A full page of 20 cannot tell whether more exist, so hasMore stays true until a later
        // page comes back short or empty.
        QTest::newRow("exactly 20 keeps more") << 20 << 0 << 0 << 20 << true;
        QTest::newRow("then an empty page") << 20 << 1 << 0 << 20 << false;
        QTest::newRow("a second full page") << 40 << 1 << 0 << 40 << true;
        // Tracing 45 messages: the opening gives 20, the first fetch 20, and the second fetch 5.
        // The short page ends the history at 45 rows.
        QTest::newRow("a short third page") << 45 << 2 << 0 << 45 << false;
        // A failed older page leaves the 20 rows, keeps hasMore true and sets the error, so the
        // user can try again.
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
        // Status 200 stands for an HTTP success whose body carries code 500. The route replaces
        // the fake's history answer for this path.
        if (failStatus == 200)
            fake->route("GET", "/im/messages/5_9", FakeReply::json(FakeJson{{"code", 500}, {"msg", "忙"}}));
        else if (failStatus > 0)
            chat->failStatus[kCid] = failStatus;
        for (int i = 0; i < fetches; ++i)
            QVERIFY(finish(c->fetchMore()));
        QCOMPARE(c->messages()->rowCount(), rows);
        QCOMPARE(c->hasMore(), hasMore);
        // Only the failing rows set an error, and it always starts with the same prefix.
        QCOMPARE(c->error().startsWith("加载消息失败："), failStatus > 0);
        QVERIFY(!c->loadingMore());
        QVERIFY(!c->loading());
        // Oldest first in rows: the newest message is the last row.
        QCOMPARE(c->messages()->at(c->messages()->rowCount() - 1).id, QString("h0"));
        // The failed fetch did not advance the page, so the retry loads page 2, rows 21 to 40. It
        // also clears the error.
        if (failStatus > 0) { // the same page again, once the backend answers
            chat->failStatus.remove(kCid);
            // Serving the history again restores the normal answer, also after the code-500 route
            // above.
            chat->serveHistory(kCid, history(kCid, total));
            QVERIFY(finish(c->fetchMore()));
            QCOMPARE(c->messages()->rowCount(), 40);
            QCOMPARE(c->error(), QString());
            QCOMPARE(c->page(), 2);
        }
    }

    // What a further page's answer does when it holds no messages to read: a success without "data" (or
    // with a "data" that is no object) ends the history silently; a refusal is an error named by its
    // code alone, and the load-older row stays.
    void anOlderPageWithoutMessages_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<QString>("error");
        // Success without usable data ends paging without an error: hasMore turns false.
        QTest::newRow("code 200 without data") << QByteArray(R"({"code": 200, "msg": "ok"})") << false << "";
        QTest::newRow("code 200, data null") << QByteArray(R"({"code": 200, "data": null})") << false << "";
        QTest::newRow("code 200, data a list") << QByteArray(R"({"code": 200, "data": []})") << false << "";
        // The body's msg is not used: the error names only the code.
        QTest::newRow("refused with a message") << QByteArray(R"({"code": 500, "msg": "系统繁忙"})") << true
                                                << "加载消息失败：服务器错误（500）";
        QTest::newRow("refused without one") << QByteArray(R"({"code": 403})") << true << "加载消息失败：服务器错误（403）";
    }
    void anOlderPageWithoutMessages()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, hasMore);
        QFETCH(QString, error);
        chat->serveHistory(kCid, history(kCid, 30));
        auto c = makeController();
        auto tester = attachModelTester(c->messages());
        QVERIFY(finish(c->open(single())));
        QVERIFY(c->hasMore());
        fake->route("GET", "/im/messages/5_9", FakeReply::json(answer));
        QVERIFY(finish(c->fetchMore()));
        // Whatever the answer, the rows of the opening page stay and the page number stays at 1.
        QCOMPARE(c->messages()->rowCount(), 20);
        QCOMPARE(c->hasMore(), hasMore);
        QCOMPARE(c->error(), error);
        QCOMPARE(c->page(), 1);
        QVERIFY(!c->loadingMore());
    }

    void openingBWhileAsPageIsInFlightLoadsB()
    {
        chat->serveHistory("5_9", history("5_9", 20));
        chat->serveHistory("5_7", history("5_7", 3, 100));
        // A's first page is held back for 400 ms, so it is still in flight when B is opened.
        chat->delayMs["5_9"] = 400;
        auto c = makeController();
        auto tester = attachModelTester(c->messages());
        auto a = c->open(single("5_9", 9));
        QVERIFY(waitFor([&] { return !fake->requestsTo("/im/messages/5_9").isEmpty(); }));
        // The opening load of A already counts as loadingMore while its page is pending.
        QVERIFY(c->loadingMore());
        QVERIFY(finish(c->open(single("5_7", 7))));
        QCOMPARE(shown(*c), QString("h100#1,h101#1,h102#1"));
        // 600 ms is longer than A's 400 ms delay, so A's late page surely arrives. It must change
        // neither the rows, nor loadingMore, nor B's page count.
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
        // The request count is taken before reopening, so any new history request would show up as
        // a difference.
        const int requests = int(fake->requestsTo("/im/messages/5_9").size());
        ImConversation renamed = single();
        renamed.name = "九号";
        QVERIFY(finish(c->open(renamed)));
        // Reopening the same conversation takes the new title from the passed conversation but
        // neither reloads nor leaves the search.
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
        // Each opening emits historyDropped once, even the first one, which has no previous
        // history.
        QCOMPARE(dropped.count(), 1);
        c->enterSearch();
        QVERIFY(c->searching());
        QCOMPARE(entered.count(), 1);
        QVERIFY(finish(c->open(single("5_7", 7)))); // another conversation leaves the search
        QVERIFY(!c->searching());
        // After two openings searchExited has fired twice though a search was entered only once,
        // so exits do not pair one to one with entries.
        QCOMPARE(exited.count(), 2);
        QCOMPARE(dropped.count(), 2);
        emit SessionEvents::instance().generationChanged();
        // A session generation change also counts as dropping the history.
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
        // An id already shown is ignored, even with different content.
        QTest::newRow("a duplicate") << R"({"type":"CHAT","messageId":"h0","senderId":9,"conversationId":"5_9","content":"x"})"
                                     << "h0#1" << false;
        QTest::newRow("without an id") << R"({"type":"CHAT","senderId":9,"conversationId":"5_9","content":"x"})" << "h0#1" << false;
        // Without a conversation id, a message from the partner still counts for the open
        // one-to-one conversation.
        QTest::newRow("no conversation id, from the partner") << R"({"type":"CHAT","messageId":"p2","senderId":9,"receiverId":5,"content":"x"})"
                                                              << "p2#1,h0#1" << true;
        QTest::newRow("another conversation") << R"({"type":"CHAT","messageId":"p3","senderId":7,"conversationId":"5_7","content":"x"})"
                                              << "h0#1" << false;
        // The user's own message from another device is shown as delivered, status 2, and sends no
        // read mark.
        QTest::newRow("from the user's other device") << R"({"type":"CHAT","messageId":"o1","senderId":5,"receiverId":9,"conversationId":"5_9","content":"x"})"
                                                      << "o1#2,h0#1" << false;
        // A receipt with no conversation id changes nothing, and the partner's h0 keeps status 1.
        QTest::newRow("a receipt without a conversation id") << R"({"type":"READ_RECEIPT","senderId":9})" << "h0#1" << false;
        // The recall notice carries the message id inside data; h0 becomes status 4.
        QTest::newRow("a recall notice") << R"({"type":"RECALL_NOTIFY","data":{"messageId":"h0"},"conversationId":"5_9"})" << "h0#4" << false;
        // The tip's content is trimmed; a tip of blanks only, as in the next row, adds no row.
        QTest::newRow("a server tip") << R"({"type":"CHAT_TIP","senderId":9,"content":" 对方已开启免打扰 "})" << "tip_#1,h0#1" << false;
        QTest::newRow("a blank tip") << R"({"type":"CHAT_TIP","senderId":9,"content":"  "})" << "h0#1" << false;
        // A gift sent to the user is shown at status 2, even with a count of 0.
        QTest::newRow("a gift received") << R"({"type":"GIFT_NOTIFY","messageId":"g1","senderId":9,"receiverId":5,"conversationId":"5_9","data":{"giftId":3,"count":0}})"
                                         << "g1#2,h0#1" << false;
        // Type names are matched case-sensitively: "chat" is not CHAT.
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
        // A marker event that always shows, so the one before it has been handled: a message right after
        // another one waits for the next turn of incoming messages.
        QVERIFY(fake->push(QString(R"({"type":"CHAT","messageId":"zz","senderId":5,"receiverId":9,"conversationId":"5_9","timestamp":1})")));
        QVERIFY(waitFor([&] {
            // Each poll moves the manual clock one turn forward, so any message waiting for its
            // turn is shown before the marker is found.
            clock->advance(ChatDetailController::kIncomingTurnMs);
            return c->messageList().message("zz") != nullptr;
        }));
        // The marker is taken out again so that only the event under test is compared.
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

    // Incoming messages of a burst are shown in turns: the first after a quiet spell at once, those that
    // follow together, kIncomingTurnMs after the last showing; any other frame, a message of the user's,
    // or leaving the conversation shows those waiting first; a session's end drops them. Steps: "m<id>" a
    // message from the partner, "+<ms>" time passes, "r<id>" its recall, "open" another conversation,
    // "send" a text of the user's, "session" the session ends.
    void aBurstIsShownInTurns_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("inserted"); // "<ms from the start>:<id>", in the order they went in
        QTest::addColumn<QString>("cached");   // the ids cached for the conversation at the end, sorted
        // Turns here are 50 ms apart. Tracing: m0 arrives at 0 and shows at once. m1 and m2 arrive
        // at 20 and 40 and wait for the turn at 50. m5 arrives at 100, just after that turn, so it
        // waits with m6 and m7 for the turn at 150.
        QTest::newRow("50 a second") << "m0 +20 m1 +20 m2 +20 m3 +20 m4 +20 m5 +20 m6 +20 m7 +20 m8 +20 m9 +100"
                                     << "0:m0 50:m1 50:m2 100:m3 100:m4 150:m5 150:m6 150:m7 200:m8 200:m9"
                                     << "m0,m1,m2,m3,m4,m5,m6,m7,m8,m9";
        // 60 ms after the last showing is already past a turn, so m1 shows at once; m2, at 260,
        // does too.
        QTest::newRow("after a quiet spell") << "m0 +60 m1 +200 m2" << "0:m0 60:m1 260:m2" << "m0,m1,m2";
        // The recall frame first shows the waiting m1. The recalled placeholder then goes in again
        // under the same id, so m1 is inserted twice, while only m0 stays cached.
        QTest::newRow("a recall of a waiting one") << "m0 m1 r1" << "0:m0 0:m1 0:m1" << "m0"; // its placeholder in the row, out of the cache
        QTest::newRow("the conversation is left") << "m0 m1 open +100" << "0:m0 0:m1" << "m0,m1";
        QTest::newRow("the user sends") << "m0 m1 send +100" << "0:m0 0:m1 0:temp" << "m0,m1";
        // The waiting m1 is dropped with the session, and m2 after it is not shown at all, since
        // no conversation is open.
        QTest::newRow("the session ends") << "m0 m1 session +100 m2 +100" << "0:m0" << "m0";
    }
    void aBurstIsShownInTurns()
    {
        QFETCH(QString, steps);
        QFETCH(QString, inserted);
        QFETCH(QString, cached);
        chat->serveHistory(kCid, {});
        chat->serveHistory("5_7", {});
        auto c = makeController();
        auto tester = attachModelTester(c->messages());
        QVERIFY(finish(c->open(single())));
        const qint64 start = clock->monotonicMs();
        QStringList went;
        // Each inserted row is logged as milliseconds on the manual clock since the opening, plus
        // its id. Temporary ids are reduced to "temp" since their numbers vary.
        connect(c->messages(), &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex &, int first, int last) {
            for (int r = first; r <= last; ++r) {
                QString id = c->messages()->index(r).data(MessageListModel::MessageIdRole).toString();
                if (id.startsWith("temp"))
                    id = "temp";
                went << QString::number(clock->monotonicMs() - start) + ':' + id;
            }
        });
        QSignalSpy messages(RealtimeRouter::find(), &RealtimeRouter::chatMessage);
        QSignalSpy recalls(RealtimeRouter::find(), &RealtimeRouter::messageRecalled);
        // A step counts as done only once the router has emitted the matching signal. That keeps
        // each frame's routing, and any showing it causes, ahead of the next clock step.
        const auto pushed = [&](const QString &frame, QSignalSpy &routed) {
            const qsizetype before = routed.count();
            return fake->push(frame) && waitFor([&] { return routed.count() > before; });
        };
        for (const QString &step : steps.split(' ')) {
            if (step.startsWith('+')) {
                clock->advance(step.mid(1).toLongLong());
            } else if (step.startsWith('m')) {
                QVERIFY(pushed(QString(R"({"type":"CHAT","messageId":"%1","senderId":9,"receiverId":5,"conversationId":"5_9","content":"在吗"})").arg(step), messages));
            } else if (step.startsWith('r')) {
                QVERIFY(pushed(QString(R"({"type":"RECALL_NOTIFY","data":{"messageId":"m%1"},"conversationId":"5_9"})").arg(step.mid(1)), recalls));
                // The recalled message must be found in the list, even if it was still waiting for
                // its turn when the recall came.
                const ImMessage *recalled = c->messageList().message("m" + step.mid(1));
                QVERIFY(recalled);
                QCOMPARE(recalled->status, 4);
            } else if (step == "open") {
                QVERIFY(finish(c->open(single("5_7", 7))));
            } else if (step == "send") {
                c->setInput("我来了");
                c->sendText();
            } else if (step == "session") {
                emit SessionEvents::instance().generationChanged();
            }
        }
        QCOMPARE(went.join(' '), inserted);
        QVERIFY(waitFor([&] {
            QStringList ids;
            for (const ImMessage &m : cachedMessages(kCid))
                ids << m.id;
            ids.sort();
            // The cache is written asynchronously, so it is polled until the sorted ids match.
            return ids.join(',') == cached;
        }));
    }

    void giftReceiptsWithoutAnIdAreShownButNotCached()
    {
        chat->serveHistory(kCid, {});
        chat->serveGifts(FakeJson::array({{{"id", 3}, {"name", "玫瑰"}, {"icon", "https://img/rose.png"}, {"price", 10}}}), 100);
        auto c = makeController();
        QVERIFY(finish(c->open(single())));
        // The gift catalogue is loaded before the receipts arrive, so their name and icon can come
        // from it.
        QVERIFY(finish(c->loadGiftsTask()));
        const QString receipt = R"({"type":"GIFT_SENT","senderId":5,"receiverId":9,"data":{"giftId":3,"count":2,"giftName":"别名"}})";
        QVERIFY(fake->push(receipt));
        // The two id-less receipts are identical, yet each is shown as a row of its own with a
        // generated gift_ id; only g7 is deduplicated.
        QVERIFY(fake->push(receipt));
        QVERIFY(fake->push(QString(R"({"type":"GIFT_SENT","messageId":"g7","senderId":5,"receiverId":9,"data":{"giftId":3}})")));
        QVERIFY(fake->push(QString(R"({"type":"GIFT_SENT","messageId":"g7","senderId":5,"receiverId":9,"data":{"giftId":3}})")));
        QVERIFY(waitFor([&] { return c->messageList().message("g7") != nullptr; }));
        // The 50 ms wait gives the second g7 time to arrive, so the row count of 3 shows it was
        // dropped as a duplicate.
        QTest::qWait(50);
        QCOMPARE(c->messages()->rowCount(), 3);
        const QModelIndex first = c->messages()->index(0);
        QVERIFY(first.data(MessageListModel::MessageIdRole).toString().startsWith("gift_"));
        // The name sent with the receipt is ignored; the count of 2 appears as ×2.
        QCOMPARE(first.data(MessageListModel::GiftTextRole).toString(), QString("送出 玫瑰 ×2")); // the catalogue's name
        QCOMPARE(first.data(MessageListModel::GiftIconRole).toString(), QString("https://img/rose.png"));
        // Only the receipt with a server id is cached; the generated gift_ rows are not.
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
        // The first "online" for the partner flips the flag and emits conversationChanged.
        QVERIFY(waitFor([&] { return c->partnerOnline(); }));
        QVERIFY(fake->push(QString(R"({"type":"FRIEND_PRESENCE","senderId":9,"data":{"userId":9,"online":true}})")));
        QVERIFY(fake->push(QString(R"({"type":"FRIEND_PRESENCE","senderId":9,"data":{"userId":8,"online":false}})")));
        QTest::qWait(100);
        // A repeated state and another user's presence emit nothing, so the signal fires exactly
        // once.
        QCOMPARE(changed.count(), 1);
    }

    void aSessionChangeClosesTheConversation()
    {
        chat->serveHistory(kCid, history(kCid, 2));
        auto c = makeController();
        QVERIFY(finish(c->open(single())));
        c->setInput("草稿");
        // A generation change closes the conversation: the rows and the unsent draft are cleared.
        emit SessionEvents::instance().generationChanged();
        QVERIFY(!c->hasConversation());
        QCOMPARE(c->messages()->rowCount(), 0);
        QCOMPARE(c->input(), QString());
        QVERIFY(fake->push(QString(R"({"type":"CHAT","messageId":"p1","senderId":9,"conversationId":"5_9"})")));
        // A frame for the closed conversation must add no row. The 100 ms wait gives it time to be
        // routed first.
        QTest::qWait(100);
        QCOMPARE(c->messages()->rowCount(), 0);
        // Nothing from before the session change survives, so selecting the conversation again
        // fetches its history anew.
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
        // After close, a partner's message must neither add a row nor send a read mark. The wait
        // gives either one time to appear.
        QTest::qWait(150);
        QVERIFY(fake->requestsTo("/im/messages/5_9/read").isEmpty());
        QCOMPARE(c->messages()->rowCount(), 0);
    }
};

QVL_TEST_MAIN(ChatDetailControllerTest)
#include "chat_detail_controller_test.moc"
