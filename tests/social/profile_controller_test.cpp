// Protects the profile card's controller against the backend fake: loading (with the relation and the
// remark), answers for a former card dropped, "重试" reopening the id the card was opened with, the
// optimistic follow and its rollback, remarks, reports, and "发消息" into the chat tab.
#include "core/session_bootstrap.h"
#include "features/chat/chat_controller.h"
#include "features/profile/profile_cards.h"
#include "features/profile/profile_controller.h"
#include "social_fixture.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

using namespace qvl;
using namespace qvl::test;

class ProfileControllerTest : public QObject {
    Q_OBJECT
    std::unique_ptr<SocialFixture> f;
    // Borrowed from the Registry and never owned here; cleanup nulls it before the fixture goes,
    // so no test reaches a controller from a torn-down fixture.
    ProfileController *c = nullptr;

    // Awaits the open coroutine, then polls until loading ends and, if a profile arrived, until
    // followsMe holds an answer. A failed load has no profile, so it returns as soon as loading
    // stops. The remark is not covered, which is why tests that read it wait for it on their own.
    bool openAndWait(qint64 id)
    {
        QCoro::waitFor(c->open(id));
        // The relation and the remark come after the profile.
        return waitFor([&] { return !c->loading() && (!c->hasProfile() || c->followsMe().has_value()); });
    }

private slots:
    void init()
    {
        // A fresh fixture per test; every later step assumes start() succeeded.
        f = std::make_unique<SocialFixture>();
        QVERIFY(f->start());
        // Only ids 5 and 6 have profiles, so opening 77 in the retry rows fails until that row
        // inserts it.
        f->social->profiles.insert(5, SocialRoutes::profile(5, "小五"));
        f->social->profiles.insert(6, SocialRoutes::profile(6, "小六"));
        // A stored remark for 5 makes its display name "老五" instead of the nickname.
        f->social->remarks = {{5, "老五"}};
        // Listing 5 among the followers is what makes followsMe true and the relation label read
        // "关注了你".
        f->social->followers = {5};
        // findOrPut hands back the registered controller or creates one; theOpenerOpensTheCard
        // relies on getting this same instance back.
        c = Registry::findOrPut<ProfileController>();
    }
    void cleanup()
    {
        c = nullptr;
        f.reset();
    }

    void opensWithRelationAndRemark()
    {
        QVERIFY(openAndWait(5));
        // The remark arrives separately from the profile, so it gets its own wait.
        QVERIFY(waitFor([&] { return c->remark() == "老五"; }));
        // The remark wins the display name, while the nickname stays visible on its own "昵称："
        // line.
        QCOMPARE(c->displayName(), QString("老五"));
        QCOMPARE(c->nicknameLine(), QString("昵称：小五"));
        QCOMPARE(c->relationLabel(), QString("关注了你"));
        QCOMPARE(c->metaText(), QString("女 · 25 岁 · 已注册 12 天"));
        QCOMPARE(c->labels(), QStringList({"旅行", "音乐"}));
        // The four counters follow ProfileDisplay::stats' order, with fans at index 1.
        QCOMPARE(c->statCounts(), QStringList({"3", "0", "2", "1"}));
        QCOMPARE(f->fake->requestsTo("/app/user/getUserInfo").first().query, QString("userId=5"));
    }

    // Each open clears the former card; an answer for a card opened before is dropped.
    void aFormerCardsAnswerIsDropped()
    {
        // The delay is keyed by the path with the id, so only card 5's answer is slow; card 6
        // answers at once.
        f->social->delayMs["/app/user/getUserInfo/5"] = 300;
        // Not awaited, so card 5's request is still pending when card 6 opens.
        c->open(5);
        QVERIFY(c->loading());
        QVERIFY(openAndWait(6));
        QCOMPARE(c->userId(), qint64(6));
        // Waiting 400 ms outlasts the 300 ms delay, so card 5's late answer has arrived by now and
        // must not have replaced card 6.
        QTest::qWait(400);
        QCOMPARE(c->userId(), qint64(6));
        QCOMPARE(c->displayName(), QString("小六"));
    }

    // A failed load shows its error; "重试" reopens the id the card was opened with.
    void retryReopensTheOpenedId_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("error");
        // Id 77 has no profile in the fake, so the request fails.
        QTest::newRow("unknown user") << qint64(77) << "资料加载失败";
        QTest::newRow("invalid id") << qint64(0) << "用户 ID 无效";
    }
    void retryReopensTheOpenedId()
    {
        QFETCH(qint64, id);
        QFETCH(QString, error);
        QVERIFY(openAndWait(id));
        QVERIFY(!c->hasProfile());
        QCOMPARE(c->error(), error);
        // Counted before retry, so the check below sees only requests made by retry itself.
        const int asked = f->requestsTo("/app/user/getUserInfo");
        // Now 77 exists, so a retry that really reopens 77 succeeds; for id 0 this insert changes
        // nothing.
        f->social->profiles.insert(77, SocialRoutes::profile(77, "后来有了"));
        c->retry();
        QVERIFY(waitFor([&] { return !c->loading(); }));
        // Worked: for 77, asked + 1 and a profile; for 0, no new request and still no profile,
        // because retry reopens the id the card was opened with and 0 stays invalid.
        QCOMPARE(f->requestsTo("/app/user/getUserInfo"), asked + (id > 0 ? 1 : 0));
        QCOMPARE(c->hasProfile(), id > 0);
        if (id > 0)
            QCOMPARE(c->error(), QString());
    }

    // The follow shows at once; the backend's refusal or a failure puts the former state back.
    void followIsOptimistic_data()
    {
        QTest::addColumn<bool>("followingBefore");
        QTest::addColumn<qint64>("fansBefore");
        QTest::addColumn<int>("failure");
        QTest::addColumn<bool>("followingAfter");
        QTest::addColumn<QString>("fansAfter");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("path");
        using F = SocialRoutes::Failure;
        // Worked: following from 0 fans shows "1"; the refused row rolls back to not following and
        // "0".
        QTest::newRow("follow") << false << qint64(0) << int(F::none) << true << "1" << "已关注" << "/app/user/follow";
        QTest::newRow("follow refused") << false << qint64(0) << int(F::code500) << false << "0" << "关注失败" << "/app/user/follow";
        // Unfollowing at 0 fans stays "0" because the count never drops below 0; the failed
        // unfollow restores following and "4".
        QTest::newRow("unfollow at 0 fans") << true << qint64(0) << int(F::none) << false << "0" << "已取消关注"
                                            << "/app/user/cancelFollow";
        QTest::newRow("unfollow fails") << true << qint64(4) << int(F::http500) << true << "4" << "取消关注失败"
                                        << "/app/user/cancelFollow";
    }
    void followIsOptimistic()
    {
        QFETCH(bool, followingBefore);
        QFETCH(qint64, fansBefore);
        QFETCH(int, failure);
        QFETCH(bool, followingAfter);
        QFETCH(QString, fansAfter);
        QFETCH(QString, toast);
        QFETCH(QString, path);
        FakeJson p = SocialRoutes::profile(5, "小五");
        p["isFollowByCurrentUser"] = followingBefore;
        p["fansCount"] = fansBefore;
        f->social->profiles.insert(5, p);
        // A none failure lets the route answer normally.
        f->social->failures[path] = SocialRoutes::Failure(failure);
        // The 100 ms delay keeps the request in flight, so the busy flag and the ignored second
        // follow() can be observed.
        f->social->delayMs[path] = 100;
        QVERIFY(openAndWait(5));
        c->follow();
        QVERIFY(c->followBusy());
        // The flag flips before the answer arrives; this is the optimistic step.
        QCOMPARE(c->following(), !followingBefore); // at once
        c->follow();                                 // busy: nothing more
        QVERIFY(waitFor([&] { return !c->followBusy(); }));
        // Two follow() calls but one request, because the second came while busy.
        QCOMPARE(f->requestsTo(path), 1);
        // The target is sent in the query as targetUserId, not in a body.
        QCOMPARE(f->fake->requestsTo(path).first().query, QString("targetUserId=5"));
        QCOMPARE(c->following(), followingAfter);
        QCOMPARE(c->statCounts().at(1), fansAfter);
        QCOMPARE(f->toasts.last(), toast);
    }

    void cancelledAccountsCannotBeFollowed()
    {
        FakeJson p = SocialRoutes::profile(5, "小五");
        // userStatus 1 is the status the display rules show as "已注销".
        p["userStatus"] = 1;
        f->social->profiles.insert(5, p);
        QVERIFY(openAndWait(5));
        c->follow();
        QCOMPARE(f->toasts, QStringList{"该用户已注销，无法关注"});
        QCOMPARE(f->requestsTo("/app/user/follow"), 0);
        QCOMPARE(c->statusText(), QString("已注销"));
        QVERIFY(!c->onlineDot());
        QVERIFY(!c->canStartChat());
    }

    // A remark of blanks deletes it; the card's name follows the saved remark.
    void savingRemarks_data()
    {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("name");
        // Worked: " 五哥 " is sent trimmed as "五哥", and the card then shows it.
        QTest::newRow("a remark") << " 五哥 " << "五哥" << "备注已保存" << "五哥";
        // Blanks trim to an empty remark, which the backend takes as deletion; the name falls back
        // to the nickname "小五".
        QTest::newRow("blanks delete") << "   " << "" << "已删除备注" << "小五";
        // A remark equal to the current one is still sent, not skipped.
        QTest::newRow("unchanged is sent again") << "老五" << "老五" << "备注已保存" << "老五";
    }
    void savingRemarks()
    {
        QFETCH(QString, draft);
        QFETCH(QString, sent);
        QFETCH(QString, toast);
        QFETCH(QString, name);
        QVERIFY(openAndWait(5));
        QVERIFY(waitFor([&] { return c->remark() == "老五"; }));
        // Editing starts from the saved remark as the draft.
        QCOMPARE(c->beginEditRemark(), QString("老五"));
        c->setRemarkDraft(draft);
        // The spy is attached before submitting so an early emission is not missed.
        QSignalSpy saved(c, &ProfileController::remarkSaved);
        c->submitRemark();
        QVERIFY(saved.wait(kWaitMs));
        QCOMPARE(saved.first().first().toBool(), true);
        const FakeJson body = f->fake->requestsTo("/im/remark").last().json();
        // Compared as the exact serialized text, so the field set, their order and the trimmed
        // remark are all fixed.
        QCOMPARE(QString::fromStdString(body.dump()), QString("{\"targetUserId\":5,\"remark\":\"%1\"}").arg(sent));
        QCOMPARE(f->toasts.last(), toast);
        QCOMPARE(c->displayName(), name);
    }

    void aRefusedRemarkKeepsTheDialogOpen()
    {
        QVERIFY(openAndWait(5));
        // The failure is set after opening, so only the save is refused.
        f->social->failures["/im/remark"] = SocialRoutes::Failure::code500;
        c->setRemarkDraft("新备注");
        QSignalSpy saved(c, &ProfileController::remarkSaved);
        c->submitRemark();
        QVERIFY(saved.wait(kWaitMs));
        // remarkSaved(false) is how a refusal is reported; the dialog's caller keeps it open on
        // false.
        QCOMPARE(saved.first().first().toBool(), false);
        QCOMPARE(f->toasts.last(), QString("备注保存失败"));
    }

    void reports_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("freeText");
        QTest::addColumn<QString>("sent"); // empty: nothing may be sent
        // A chip's reason is used as is and the free text is ignored.
        QTest::newRow("a chip") << "辱骂骚扰" << "ignored" << "辱骂骚扰";
        // With "其他" only the free text is sent, trimmed.
        QTest::newRow("其他 sends the text alone") << "其他" << "  骗钱  " << "骗钱";
        QTest::newRow("其他 with blanks") << "其他" << "   " << "";
        QTest::newRow("nothing chosen") << "" << "" << "";
        // Worked: 49 characters plus one emoji is 50 code points (51 UTF-16 units), which is still
        // valid.
        QTest::newRow("50 code points") << "其他" << QString(49, QChar(0x5B57)) + QString::fromUtf8("😀") << QString(49, QChar(0x5B57)) + QString::fromUtf8("😀");
        // 51 code points is one past the limit, so nothing is sent.
        QTest::newRow("51 code points") << "其他" << QString(51, QChar(0x5B57)) << "";
    }
    void reports()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, freeText);
        QFETCH(QString, sent);
        QVERIFY(openAndWait(5));
        // The reason is built first and its validity decides whether the row goes on to report().
        const QString reason = ProfileCards::reportReason(chosen, freeText);
        QCOMPARE(ProfileCards::isValidReportReason(reason), !sent.isEmpty());
        // Rows expecting nothing sent stop after the validity check.
        if (sent.isEmpty())
            return;
        // report() yields a bool that is true once the backend accepted the report.
        QVERIFY(QCoro::waitFor(c->report(reason)));
        const FakeJson body = f->fake->requestsTo("/app/dynamic/report").last().json();
        QCOMPARE(body.value("targetId", qint64(0)), qint64(5));
        QCOMPARE(QString::fromStdString(body.value("reportReason", std::string())), sent);
        // Every row expects type 3 in the report body.
        QCOMPARE(body.value("type", 0), 3);
        QCOMPARE(f->toasts.last(), QString("举报已提交，我们会尽快处理"));
    }

    // "发消息": refusals end with their toast; a chat opens in the chat tab and its controller stays
    // registered with the shell's route.
    void openChat_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<qint64>("profileId");
        QTest::addColumn<QString>("toast");
        QTest::newRow("teenager mode") << "teenagerMode" << qint64(1) << qint64(5) << "对方开启了青少年模式，无法私聊";
        QTest::newRow("cancelled") << "userStatus" << qint64(1) << qint64(5) << "该用户已注销，无法聊天";
        // kSelfId makes the profile the signed-in user's own, which openChat refuses.
        QTest::newRow("oneself") << "" << qint64(0) << kSelfId << "用户信息异常，无法发起会话";
        QTest::newRow("a chat") << "" << qint64(0) << qint64(5) << "";
    }
    void openChat()
    {
        QFETCH(QString, key);
        QFETCH(qint64, value);
        QFETCH(qint64, profileId);
        QFETCH(QString, toast);
        FakeJson p = SocialRoutes::profile(profileId, "某人");
        // Rows with an empty key keep the profile as the fake builds it.
        if (!key.isEmpty())
            p[key.toStdString()] = value;
        f->social->profiles.insert(profileId, p);
        QVERIFY(openAndWait(profileId));
        // Cleared so that only toasts from openChat are compared.
        f->toasts.clear();
        QCoro::waitFor(c->openChat());
        if (toast.isEmpty()) {
            QVERIFY(f->toasts.isEmpty());
            QVERIFY(Registry::isRegistered<ChatController>());
            // A started chat switches the shell to tab index 1; refusals leave it at 2 and
            // register no ChatController.
            QCOMPARE(ShellTabs::to().index(), 1);
        } else {
            QCOMPARE(f->toasts, QStringList{toast});
            QVERIFY(!Registry::isRegistered<ChatController>());
            QCOMPARE(ShellTabs::to().index(), 2);
        }
    }

    // The opener: one controller for every card, opening the asked id.
    void theOpenerOpensTheCard()
    {
        QSignalSpy asked(&ProfileCards::instance(), &ProfileCards::openRequested);
        // Worked: asking for 6 emits openRequested exactly once, and the shared controller then
        // opens 6.
        ProfileCards::instance().showProfileDialog(6);
        QCOMPARE(asked.count(), 1);
        // Every card goes through the one registered controller; no second instance is created.
        QCOMPARE(Registry::find<ProfileController>(), c);
        QVERIFY(waitFor([&] { return c->userId() == 6; }));
        // A new session generation clears the card, so it must hold no profile afterwards.
        emit SessionEvents::instance().generationChanged();
        QVERIFY(!c->hasProfile());
    }

    void symbolsCountAsTheUserSeesThem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("cutTo3");
        QTest::newRow("latin") << "abcd" << 4 << "abc";
        // Each emoji is two UTF-16 units but counts as one symbol, so four count as 4 and the cut
        // to 3 keeps three whole emoji.
        QTest::newRow("emoji pairs") << QString::fromUtf8("😀😀😀😀") << 4 << QString::fromUtf8("😀😀😀");
        // The joined family sequence counts as one symbol, so the text counts 3 and the cut to 3
        // leaves it unchanged. Report reasons count code points instead, so the same sequence
        // counts 5 there.
        QTest::newRow("a family is one") << QString::fromUtf8("👨‍👩‍👧ab") << 3 << QString::fromUtf8("👨‍👩‍👧ab");
    }
    void symbolsCountAsTheUserSeesThem()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QString, cutTo3);
        QCOMPARE(ProfileCards::symbolCount(text), count);
        QCOMPARE(ProfileCards::limitSymbols(text, 3), cutTo3);
    }
};

QVL_TEST_MAIN(ProfileControllerTest)
#include "profile_controller_test.moc"
