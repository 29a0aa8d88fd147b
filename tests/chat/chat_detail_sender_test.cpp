// Protects sending in the open conversation over the backend fake on 127.0.0.1 (REST and realtime), the
// real chat cache and the manual clock: the refusals and limits of sending text, media and gifts, quotes,
// recalls, and the one points balance of the gift panel and the gift send.
#include "chat_detail_fixture.h"
#include "core/file_picker.h"

#include <QScopeGuard>

using namespace qvl;
using namespace qvl::test;
using namespace qvl::test::chatdetail;

// init() and cleanup() wrap setUp() and tearDown(), so every row of every data-driven test gets a
// fresh fake server, clock, cache and realtime connection.
class ChatDetailSenderTest : public ChatDetailFixture {
    Q_OBJECT

    // A one-byte file in the home folder, as the file dialog's answer.
    bool pickable(const QString &name)
    {
        // The dialog's answer is set before the file exists; the file sits directly in the test
        // environment's home folder.
        pickedPath = env->home() + "/" + name;
        QFile f(pickedPath);
        // True only if the file opened and exactly one byte was written; callers wrap it in
        // QVERIFY.
        return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
    }

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // ---------------------------------------------------------------- sending: refusals and limits

    void textRefusals_data()
    {
        QTest::addColumn<int>("conversation"); // 0 single, 1 single without partner, 2 group " 12 ", 3 group without id
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("frame");
        // An empty error with an empty frame means blank input is dropped without any message, and
        // the input is left unchanged.
        QTest::newRow("blanks only") << 0 << "   " << true << "" << "";
        QTest::newRow("no partner") << 1 << "hi" << true << "单聊会话缺少对方 userId，无法发送" << "";
        QTest::newRow("group without an id") << 3 << "hi" << true << "群聊会话缺少 groupId，无法发送" << "";
        QTest::newRow("disconnected") << 0 << "hi" << false << "连接已断开，正在重连…请稍后重试" << "";
        // The padded group id " 12 " must arrive trimmed to "12", and a group frame carries
        // conversationId and groupId in place of receiverId and toUserId.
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
        // Both conversations get empty history so any row can open either one.
        chat->serveHistory(kCid, {});
        chat->serveHistory("g_12", {});
        chat->acknowledge = false;
        auto c = makeController();
        // The "no partner" row starts from partner 0, and the next step clears targetUserId so the
        // id is absent rather than zero.
        ImConversation conv = conversation == 0 ? single() : conversation == 1 ? single(kCid, 0)
                            : conversation == 2 ? group(QString(" 12 ")) : group(std::nullopt);
        if (conversation == 1)
            conv.targetUserId.reset();
        QVERIFY(finish(c->open(conv)));
        if (!connected) { // the service waits for its reconnect delay on the manual clock
            fake->closeClient();
            QVERIFY(waitFor([&] { return !ws->isConnected(); }));
        }
        // Taken after the disconnect, so a later count above it shows the refused send opened a
        // fresh connection.
        const int connections = fake->connectionCount();
        c->setInput(input);
        c->sendText();
        // The error is read as soon as sendText returns, so a refusal must be set at once, not
        // later.
        QCOMPARE(c->error(), error);
        // A refusal row gets a fixed 100 ms so a stray frame has time to arrive; a sent row waits
        // only until its first frame.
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
            // A sent text clears the input and adds exactly one row, the message not yet
            // confirmed.
            QCOMPARE(c->input(), QString());
            QCOMPARE(c->messages()->rowCount(), 1);
        }
        if (!connected) { // the refused send asked for a connection at once, and left nothing queued
            QVERIFY(waitFor([&] { return ws->isConnected() && fake->connectionCount() > connections; }));
            QTest::qWait(100);
            // Even after reconnecting, the refused text is never sent late.
            QVERIFY(chat->chatFrames().isEmpty());
        }
    }

    void aQuoteTravelsWithTheText()
    {
        // m1 comes from the partner with status 1, the kind of message that can be quoted.
        chat->serveHistory(kCid, {ChatBackend::message("m1", kCid, kPartner, kSelf, "在吗", kNowMs - 1000, 1)});
        chat->acknowledge = false;
        auto c = makeController();
        QVERIFY(finish(c->open(single())));
        // Quoting takes a message id; the preview shows only the content, while the new row's
        // quote text adds the sender's name.
        c->quote("m1");
        QCOMPARE(c->quotePreview(), QString("在吗"));
        c->setInput("好的");
        c->sendText();
        QVERIFY(waitFor([&] { return chat->chatFrames().size() == 1; }));
        // The comparison is on exact JSON text, so key order matters; the snapshot's nickname is
        // the conversation's name.
        const QString expected = R"({"type":"CHAT","receiverId":9,"data":{"toUserId":9,"content":"好的","contentType":"TEXT",)"
                                 R"("quotedMessageId":"m1","quotedSnapshot":{"senderId":9,"senderNickName":"小九","content":"在吗","type":"TEXT"}}})";
        QCOMPARE(chat->chatFrames().first(), expected);
        // Sending uses up the quote.
        QVERIFY(!c->hasQuote());
        // Row 0 is m1 and row 1 the text just sent, so the model lists oldest first.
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
        // The size the file is resized to: 20 MiB is 20971520 and 100 MiB is 104857600 bytes, so
        // rows sit exactly on each limit and one byte past it.
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("uploadOk");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("contentType"); // of the frame sent, "" for none
        // "a.PNG" checks that the extension test ignores case.
        QTest::newRow("an image of exactly 20 MiB") << "IMAGE" << "a.PNG" << qint64(20971520) << true << "" << "" << "IMAGE";
        QTest::newRow("one byte more") << "IMAGE" << "a.png" << qint64(20971521) << true << "图片不能超过 20MB" << "" << "";
        QTest::newRow("a video of exactly 100 MiB") << "VIDEO" << "v.mp4" << qint64(104857600) << true << "" << "" << "VIDEO";
        // The 100 MiB limit also applies to VOICE, and its toast is the general file one, not the
        // image one.
        QTest::newRow("a sound above 100 MiB") << "VOICE" << "s.mp3" << qint64(104857601) << true << "文件不能超过 100MB" << "" << "";
        QTest::newRow("a sound") << "VOICE" << "s.m4a" << qint64(10) << true << "" << "" << "VOICE";
        // A zero-byte file is refused before any upload.
        QTest::newRow("an empty image") << "IMAGE" << "e.png" << qint64(0) << true << "文件为空，无法发送" << "" << "";
        QTest::newRow("odd characters in the name") << "IMAGE" << "周末 (50%) #1 & 'a'.png" << qint64(10) << true << "" << "" << "IMAGE";
        QTest::newRow("a text file as an image") << "IMAGE" << "notes.txt" << qint64(10) << true << "只支持发送图片文件" << "" << "";
        QTest::newRow("an image as a video") << "VIDEO" << "a.jpg" << qint64(10) << true << "只支持发送视频文件" << "" << "";
        // An unknown kind fails through error() rather than a toast.
        QTest::newRow("an unknown kind") << "FILE" << "a.pdf" << qint64(10) << true << "" << "不支持的媒体类型：FILE" << "";
        QTest::newRow("cancelled") << "IMAGE" << "" << qint64(0) << true << "" << "" << "";
        // The error text is the prefix followed by the dialog's code and message joined as "code:
        // message".
        QTest::newRow("the dialog fails") << "IMAGE" << "!" << qint64(0) << true << "" << "打开文件选择器失败：dialog_failed: no display" << "";
        // A failed upload gets a code 500 reply and must end in a toast with no frame.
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
        // For "" no file is made and the dialog answers with a null value; for "!" the dialog
        // fails; other rows create the file under picked/.
        pickerFails = file == "!";
        pickedPath.clear();
        if (!file.isEmpty() && file != "!") {
            pickedPath = env->home() + "/picked/" + file;
            QDir().mkpath(env->home() + "/picked");
            QFile f(pickedPath);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // QFile::resize extends the file with zero bytes, so the large rows need no data
            // written by hand.
            QVERIFY(f.resize(bytes));
        }
        auto c = makeController();
        QVERIFY(finish(c->open(single())));
        // The wait is raised to 180000 ms for the 100 MiB row.
        QVERIFY(finish(c->pickAndSendMediaTask(kind), 180000)); // 100 MiB through the loopback server
        QCOMPARE(ToastHost::instance().hasToast() ? ToastHost::instance().message() : QString(), toast);
        QCOMPARE(c->error(), error);
        QVERIFY(!c->uploading());
        const QList<RecordedRequest> uploads = fake->requestsTo("/common/uploadFile");
        // An upload is expected when a real file passed every local check or when the upload
        // itself is meant to fail. For example "one byte more" has uploadOk true and no content
        // type, so no upload; "the upload fails" expects exactly one.
        const bool uploaded = uploadOk ? !contentType.isEmpty() : true;
        QCOMPARE(uploads.size(), (uploaded && !file.isEmpty() && file != "!" && toast.isEmpty()) || !uploadOk ? 1 : 0);
        if (!uploads.isEmpty()) // uploaded under its base name
            QVERIFY(uploads.first().body.left(400).contains(("filename=\"" + file + "\"").toUtf8()));
        // The task ends once the frame is written; the server reads it a moment later.
        if (!contentType.isEmpty())
            QVERIFY(waitFor([&] { return !chat->chatFrames().isEmpty(); }));
        const QStringList frames = chat->chatFrames();
        if (contentType.isEmpty()) {
            // Refused rows end here with no frame and no row.
            QVERIFY(frames.isEmpty());
            QCOMPARE(c->messages()->rowCount(), 0);
            return;
        }
        // The content travels as a JSON text inside the frame: its quotes are escaped.
        QString content = kind == "VOICE" ? QStringLiteral("{\"fileUrl\":\"https://h/up.bin\",\"duration\":0}")
                                          : QStringLiteral("{\"fileUrl\":\"https://h/up.bin\"}");
        // Escaping the quotes gives the content as it appears as a JSON string value inside the
        // frame text.
        content.replace(QLatin1String("\""), QLatin1String("\\\""));
        const QString head = QStringLiteral("{\"type\":\"CHAT\",\"receiverId\":9,\"data\":{\"toUserId\":9,\"content\":\"");
        const QString tail = QStringLiteral("\",\"contentType\":\"") + contentType + QStringLiteral("\"}}");
        const QStringList expectedFrames{head + content + tail};
        QCOMPARE(frames, expectedFrames);
        QCOMPARE(c->messages()->rowCount(), 1);
        // The single row holds the trimmed URL.
        QCOMPARE(c->messages()->index(0).data(MessageListModel::MediaUrlRole).toString(), QString("https://h/up.bin"));
    }

    // Where the platform has no file dialog, the client's own one picks the file, titled and filtered for
    // the kind; without the application's view up there is no dialog at all, which is said.
    void withoutASystemDialogTheOwnDialogPicks()
    {
        chat->serveHistory(kCid, {});
        chat->acknowledge = false;
        fake->route("POST", "/common/uploadFile", FakeReply::ok(FakeJson{{"fileUrl", "https://h/a.png"}}));
        // Only the system dialog fails; the upload route answers well, so any later failure would
        // come from the picking itself.
        pickerFails = true;
        pickerError = "dialog_unavailable";
        QVERIFY(pickable("a.png"));
        auto c = makeController();
        QVERIFY(finish(c->open(single())));

        // Before the client's own dialog is mounted, the send only reports the system dialog's
        // failure.
        QVERIFY(finish(c->pickAndSendMediaTask("IMAGE")));
        QCOMPARE(c->error(), QString("打开文件选择器失败：dialog_unavailable: no display"));

        FilePicker &own = FilePicker::instance();
        // Mounting stands for the application's view being up; the guard closes a still-open
        // dialog and unmounts it even if a check fails early, so the shared instance is left
        // unmounted for the next test.
        own.setMounted(true);
        const auto unmount = qScopeGuard([&] {
            if (own.shown())
                own.reject();
            own.setMounted(false);
        });
        // The task is kept and finished later, because it waits for a choice in the client's own
        // dialog.
        auto send = c->pickAndSendMediaTask("IMAGE");
        QVERIFY(waitFor([&] { return own.shown(); }));
        QCOMPARE(own.title(), QString("选择图片"));
        QVERIFY2(own.filterText().contains("png"), qPrintable(own.filterText()));
        QVERIFY(!own.multiple());
        // Answers the dialog with the one-byte file made by pickable.
        own.openPath(pickedPath);
        QVERIFY(finish(std::move(send)));
        QCOMPARE(c->error(), QString());
        QCOMPARE(fake->requestsTo("/common/uploadFile").size(), 1);
        QVERIFY(waitFor([&] { return chat->chatFrames().size() == 1; }));
    }

    void switchingDuringAnUploadSendsNothing()
    {
        chat->serveHistory(kCid, {});
        chat->serveHistory("5_7", {});
        FakeReply slow = FakeReply::ok(FakeJson{{"fileUrl", "https://h/a.jpg"}});
        // The 300 ms delay keeps the upload running long enough to switch conversations during it.
        slow.delayMs = 300;
        fake->route("POST", "/common/uploadFile", slow);
        QVERIFY(pickable("a.jpg"));
        auto c = makeController();
        QVERIFY(finish(c->open(single())));
        auto upload = c->pickAndSendMediaTask("IMAGE");
        // Waiting for uploading() to turn true makes the switch land while the upload is still in
        // flight.
        QVERIFY(waitFor([&] { return c->uploading(); }));
        // Opens 5_7 with partner 7; when the upload finishes its result must be dropped, not sent.
        QVERIFY(finish(c->open(single("5_7", 7))));
        QVERIFY(waitFor([&] { return !c->uploading(); }));
        QCOMPARE(ToastHost::instance().message(), QString("会话已切换，已取消发送"));
        QVERIFY(chat->chatFrames().isEmpty());
        // The new conversation has no history and nothing was added to it.
        QCOMPARE(c->messages()->rowCount(), 0);
    }

    void recallRefusalsAndAnswers_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<qint64>("status");
        // The status column is the one expected afterwards: own m1 starts at 2 and goes to 4 when
        // accepted or stays at 2 when refused, while the partner's m2 stays at 1.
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
        // The fake answers the recall request for this id with acceptance or refusal.
        chat->serveRecall(id, accept);
        auto c = makeController();
        QVERIFY(finish(c->open(single())));
        // Passes the controller's own copy of the message from its list.
        QVERIFY(finish(c->recallMessage(*c->messageList().message(id))));
        QCOMPARE(ToastHost::instance().message(), toast);
        QCOMPARE(c->messageList().message(id)->status, status);
        // The partner's message is refused locally, with no request sent.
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
        // The newest message is the text just sent, which stays pending because the fake does not
        // acknowledge it.
        QVERIFY(finish(c->recallMessage(c->messageList().newestFirst().first())));
        QCOMPARE(ToastHost::instance().message(), QString("消息还没发出去，无法撤回"));
        // Every recorded request went to the history path, so the recall made none.
        QCOMPARE(fake->requests.size(), fake->requestsTo("/im/messages/5_9").size() + 0);
    }

    void giftsAreSentAndRefused_data()
    {
        QTest::addColumn<qint64>("balance"); // -1: the balance call fails
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("frame");
        // The blank remark falls back to the default message; data holds giftId, count, scene and
        // toUserId.
        QTest::newRow("two roses") << qint64(100) << 2 << "  " << "礼物已送出"
                                   << R"({"type":"GIFT","receiverId":9,"data":{"giftId":3,"count":2,"scene":"single_chat","toUserId":9,"message":"送给你"}})";
        // Three gifts at price 10 need 30 points; 29 is one short, so nothing is sent.
        QTest::newRow("too few points") << qint64(29) << 3 << "" << "积分不足，需要 30" << "";
        // With the balance unknown the gift still goes out, and the padded remark is sent trimmed.
        QTest::newRow("balance unknown: the server decides") << qint64(-1) << 3 << " 生日快乐 " << "礼物已送出"
                                   << R"({"type":"GIFT","receiverId":9,"data":{"giftId":3,"count":3,"scene":"single_chat","toUserId":9,"message":"生日快乐"}})";
        // A count of 0 is sent as 1, which a balance of 10 covers.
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
        // One gift in the catalogue, id 3, price 10, level 1; a balance of -1 makes the balance
        // call fail.
        chat->serveGifts(FakeJson::array({{{"id", 3}, {"name", "玫瑰"}, {"icon", ""}, {"price", 10}, {"level", 1}}}), balance);
        auto c = makeController();
        QVERIFY(finish(c->open(single())));
        QVERIFY(finish(c->loadGiftsTask()));
        QCOMPARE(c->balanceKnown(), balance >= 0);
        QCOMPARE(c->giftsOfCurrentLevel()->rowCount(), 1);
        // Count and remark are set first because sendGift reads them from the controller.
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
            // After a send the count returns to 1 and the remark is cleared.
            QCOMPARE(c->giftCount(), 1);
        }
        // The balance is asked for again each time the panel opens.
        const int before = int(fake->requestsTo("/app/user/getUserBalance").size());
        QVERIFY(finish(c->loadGiftsTask()));
        QCOMPARE(int(fake->requestsTo("/app/user/getUserBalance").size()), before + 1);
        // The catalogue is fetched only once across both loads, unlike the balance.
        QCOMPARE(int(fake->requestsTo("/im/gifts").size()), 1);
    }

    // The server sends its gift refusals without conversation or user ids: one that comes while a gift of
    // the open conversation waits for its answer is that gift's refusal and shows as one; without a gift
    // waiting (never sent, or already answered by its receipt or a refusal), it is someone else's.
    void refusalsWithoutIdsBelongToTheWaitingGift_data()
    {
        QTest::addColumn<bool>("send");
        QTest::addColumn<QString>("before"); // a frame answering the gift first, or ""
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("toast");
        // The padded errorMsg must be shown trimmed.
        const QString noPoints = R"({"type":"GIFT_ERROR","errorMsg":" 积分不足，赠送失败 "})";
        QTest::newRow("a gift waits") << true << "" << noPoints << "积分不足，赠送失败";
        // A refusal with no errorMsg falls back to a generic failure text.
        QTest::newRow("a gift waits, no message") << true << "" << QString(R"({"type":"GIFT_ERROR"})") << "礼物发送失败";
        // A refusal naming this conversation shows even with no gift waiting.
        QTest::newRow("with this conversation's id") << false << ""
                                                     << QString(R"({"type":"GIFT_ERROR","conversationId":"5_9","errorMsg":"礼物不存在"})")
                                                     << "礼物不存在";
        QTest::newRow("no gift sent") << false << "" << noPoints << "";
        // A receipt first ends the wait; the wait below then looks for the row it adds.
        QTest::newRow("the gift's receipt came first")
            << true << R"({"type":"GIFT_SENT","messageId":"g1","senderId":5,"receiverId":9,"conversationId":"5_9","data":{"giftId":3}})"
            << noPoints << "";
        // The same refusal twice: only the first one answers the gift; the wait below ends once
        // its toast has replaced the sent toast.
        QTest::newRow("the gift was refused already") << true << noPoints << noPoints << "";
        // A refusal carrying another sender's id is not this gift's, even while one waits.
        QTest::newRow("another user's ids") << true << "" << QString(R"({"type":"GIFT_ERROR","senderId":7,"errorMsg":"x"})") << "";
    }
    void refusalsWithoutIdsBelongToTheWaitingGift()
    {
        QFETCH(bool, send);
        QFETCH(QString, before);
        QFETCH(QString, refusal);
        QFETCH(QString, toast);
        chat->serveHistory(kCid, {});
        chat->serveGifts(FakeJson::array({{{"id", 3}, {"name", "玫瑰"}, {"icon", ""}, {"price", 10}, {"level", 1}}}), 100);
        auto c = makeController();
        QVERIFY(finish(c->open(single())));
        QVERIFY(finish(c->loadGiftsTask()));
        if (send) {
            c->sendGift(3);
            QCOMPARE(ToastHost::instance().message(), QString("礼物已送出"));
            QVERIFY(waitFor([&] { return !chat->chatFrames().isEmpty(); }));
        }
        if (!before.isEmpty()) {
            QVERIFY(fake->push(before));
            QVERIFY(waitFor([&] { return before.contains("GIFT_SENT") ? c->messages()->rowCount() == 1
                                                                       : ToastHost::instance().message() != "礼物已送出"; }));
        }
        // The serial tells a new toast apart from one that only repeats the same text.
        const int serial = ToastHost::instance().serial();
        QVERIFY(fake->push(refusal));
        // A marker frame that always shows, so the refusal before it has been handled.
        QVERIFY(fake->push(QString(R"({"type":"CHAT","messageId":"zz","senderId":9,"receiverId":5,"conversationId":"5_9","content":"x"})")));
        QVERIFY(waitFor([&] { return c->messageList().message("zz") != nullptr; }));
        if (toast.isEmpty()) {
            // An unchanged serial means the refusal showed nothing.
            QCOMPARE(ToastHost::instance().serial(), serial);
        } else {
            QVERIFY(ToastHost::instance().serial() != serial);
            QCOMPARE(ToastHost::instance().message(), toast);
        }
    }

    // The balance the gift panel shows is the one the send checks: one request per opening of the panel,
    // the newest answer for both, and nothing of it after the session changes. Ids are 64-bit end to end.
    void oneBalanceForThePanelAndTheCheck()
    {
        const QString path = "/app/user/getUserBalance";
        // This id is above 2^53, so a double cannot hold it exactly; the key role must give back
        // the same digits.
        const FakeJson catalogue = FakeJson::array({{{"id", 9007199254740993LL}, {"name", "玫瑰"}, {"icon", ""}, {"price", 10}, {"level", 1}}});
        chat->serveHistory(kCid, {});
        chat->serveGifts(catalogue, 100);
        auto c = makeController();
        QVERIFY(finish(c->open(single())));
        // The panel's loader comes from ChatControllers::create, and the controller must return
        // the very same object.
        PointsBalanceLoader *panel = ChatControllers::create(nullptr, nullptr)->pointsBalance();
        QCOMPARE(c->pointsBalance(), panel);
        QSignalSpy changes(c.get(), &ChatDetailController::balanceChanged);
        QVERIFY(finish(c->loadGiftsTask()));
        QCOMPARE(int(fake->requestsTo(path).size()), 1);
        QCOMPARE(panel->balance(), std::optional<qint64>(100));
        QCOMPARE(c->balance(), std::optional<qint64>(100));
        // The spy proves the controller signalled the new balance.
        QVERIFY(!changes.isEmpty());
        QCOMPARE(c->giftsOfCurrentLevel()->index(0).data(GiftListModel::GiftKeyRole).toString(), QString("9007199254740993"));

        // The next load answers 5, below the price of 10.
        chat->serveGifts(catalogue, 5); // spent elsewhere meanwhile
        QVERIFY(finish(c->loadGiftsTask()));
        QCOMPARE(int(fake->requestsTo(path).size()), 2);
        QCOMPARE(panel->balanceText(), QString("余额 5"));
        // The send finds the gift by its key string, not by a number.
        c->sendGiftByKey("9007199254740993");
        QCOMPARE(ToastHost::instance().message(), QString("积分不足，需要 10"));

        chat->serveGifts(catalogue, 50);
        QVERIFY(finish(c->loadGiftsTask()));
        c->sendGiftByKey("9007199254740993");
        QCOMPARE(ToastHost::instance().message(), QString("礼物已送出"));
        QVERIFY(waitFor([&] { return !chat->chatFrames().isEmpty(); }));
        QVERIFY2(chat->chatFrames().first().contains(R"("giftId":9007199254740993)"), qPrintable(chat->chatFrames().first()));
        // The catalogue is still fetched only once over three loads.
        QCOMPARE(int(fake->requestsTo("/im/gifts").size()), 1);

        // A session generation change must drop the balance from both the panel and the
        // controller.
        emit SessionEvents::instance().generationChanged();
        QVERIFY(!panel->known());
        QVERIFY(!c->balanceKnown());
    }

    // A refused balance call ({"code":500,"msg":"系统繁忙"}) is no balance of 0: it stays unknown, the
    // panel says it could not be loaded, and the gift goes out for the server to decide.
    void aRefusedBalanceBlocksNoGift()
    {
        const FakeJson catalogue = FakeJson::array({{{"id", 31}, {"name", "玫瑰"}, {"icon", ""}, {"price", 10}, {"level", 1}}});
        chat->serveHistory(kCid, {});
        chat->serveGifts(catalogue, 100);
        // Only the balance route is overridden; its reply is code 500.
        fake->route("GET", "/app/user/getUserBalance", FakeReply::json(QByteArray(R"({"code":500,"msg":"系统繁忙"})")));
        auto c = makeController();
        QVERIFY(finish(c->open(single())));
        QVERIFY(finish(c->loadGiftsTask()));
        QVERIFY(!c->balanceKnown());
        QVERIFY(c->balanceFailed());
        QCOMPARE(c->pointsBalance()->balanceText(), QString("余额加载失败"));
        // With the balance unknown the gift is sent anyway.
        c->sendGiftByKey("31");
        QVERIFY(waitFor([&] { return !chat->chatFrames().isEmpty(); }));
        QVERIFY2(chat->chatFrames().first().contains(R"("giftId":31)"), qPrintable(chat->chatFrames().first()));
        QVERIFY(ToastHost::instance().message() != QString("积分不足，需要 10"));
        // The next good answer heals it.
        chat->serveGifts(catalogue, 100);
        QVERIFY(finish(c->loadGiftsTask()));
        QVERIFY(!c->balanceFailed());
        QCOMPARE(c->pointsBalance()->balanceText(), QString("余额 100"));
    }

    void giftsAreRefusedInGroupsAndWhileDisconnected()
    {
        chat->serveHistory("g_12", {});
        chat->serveHistory(kCid, {});
        // A free gift with no level, so any refusal below cannot come from the price.
        chat->serveGifts(FakeJson::array({{{"id", 3}, {"name", "玫瑰"}, {"price", 0}}}), 100);
        auto c = makeController();
        QVERIFY(finish(c->open(group(QString("12")))));
        QVERIFY(finish(c->loadGiftsTask()));
        c->sendGift(3);
        // In a group the send is refused locally, whatever the balance.
        QCOMPARE(ToastHost::instance().message(), QString("群聊暂不支持送礼"));
        QVERIFY(finish(c->open(single())));
        // Refusing connections keeps the service from reconnecting while the checks run.
        fake->refuseConnections(true);
        fake->closeClient();
        QVERIFY(waitFor([&] { return !ws->isConnected(); }));
        c->sendGift(3);
        QCOMPARE(c->error(), QString("连接已断开，正在重连…请稍后重试"));
        // The refused gift is not left in the connection's queue.
        QCOMPARE(ws->pendingCount(), 0);
        QTest::qWait(50);
        QVERIFY(chat->chatFrames().isEmpty());
        // Connections are allowed again before teardown.
        fake->refuseConnections(false);
    }
};

QVL_TEST_MAIN(ChatDetailSenderTest)
#include "chat_detail_sender_test.moc"
