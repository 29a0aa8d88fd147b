// Protects the open conversation's message list: merging a page gives exactly the newest-first list of the
// merge rule (higher status wins, shown rows out of order are put back in order), with the smallest
// signals (an older page is one insert in front, a realtime message one insert at the end); an
// acknowledgement, a receipt and a recall change only their rows; and the roles the rows draw from.
#include "features/chat/message_list_model.h"
#include "features/chat/message_merge.h"
#include "model_tester.h"
#include "shared/utils/clock.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace qvl;
using namespace qvl::test;

namespace {

// The viewer id given to setViewer and the default sender in parse, so rows without a "<sender>:"
// prefix are the viewer's own and rows prefixed "9:" are the partner's.
constexpr qint64 kSelf = 5;
constexpr qint64 kBaseUs = 1714552200000000LL; // the manual clock's start

// Messages written as "id@s#status" with s seconds after the clock's start; "<sender>:" may lead (5, the
// signed-in user, by default); "#status" defaults to 2; no "@" means undated. Separated by ",".
QList<ImMessage> parse(const QString &text)
{
    QList<ImMessage> out;
    // Empty items are skipped, so "" gives an empty list, which the rows for an empty list and for
    // a page with nothing new rely on; item is a copy, so it can be cut down in place.
    for (QString item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        ImMessage m;
        m.senderId = kSelf;
        m.status = 2;
        // The parts are cut off the item one by one: "9:b@2#1" gives sender 9, then status 1, then
        // a time 2 s after the start, leaving the id "b".
        if (const qsizetype colon = item.indexOf(QLatin1Char(':')); colon >= 0) {
            m.senderId = item.left(colon).toLongLong();
            item = item.mid(colon + 1);
        }
        if (const qsizetype hash = item.indexOf(QLatin1Char('#')); hash >= 0) {
            m.status = item.mid(hash + 1).toLongLong();
            item = item.left(hash);
        }
        // Without "@", createdAt is left as ImMessage sets it, which is how the undated rows of
        // the tables are made.
        if (const qsizetype at = item.indexOf(QLatin1Char('@')); at >= 0) {
            m.createdAt = kBaseUs + qint64(item.mid(at + 1).toDouble() * 1000000);
            item = item.left(at);
        }
        // "-" writes a message without an id, used to check that id-less pages are dropped and
        // id-less appends are refused.
        m.id = item == QLatin1String("-") ? QString() : item;
        m.conversationId = QStringLiteral("5_9");
        // Content is derived from the id, so every message carries distinct content.
        m.content = QStringLiteral("c-") + m.id;
        out << m;
    }
    return out;
}

// Writes "id#status" joined by commas, so a comparison checks order and status but neither sender
// nor time.
QString idsOf(const QList<ImMessage> &list)
{
    QStringList ids;
    for (const ImMessage &m : list)
        ids << m.id + QLatin1Char('#') + QString::number(m.status);
    return ids.join(',');
}

// Feeds the shown list as realtime arrivals in the text's order, so the last item becomes the
// newest row even when its time is earlier, as the out-of-order rows need; each append must be
// accepted.
void fill(MessageListModel &model, const QString &text)
{
    for (const ImMessage &m : parse(text))
        QVERIFY(model.appendNewest(m));
}

// Finds the row by id through rowOf, so the check follows a message wherever a merge or a recall
// moved it.
QVariant role(const MessageListModel &model, const QString &id, int role)
{
    return model.index(model.rowOf(id)).data(role);
}

} // namespace

class MessageListModelTest : public QObject {
    Q_OBJECT

    ManualClock clock;

private slots:
    // Each test function reads time through this test's ManualClock; cleanup detaches it again.
    void init() { Clock::install(&clock); }
    void cleanup() { Clock::install(nullptr); }

    // shown: realtime arrivals in arrival order (the newest end); page: what the backend or the cache gives.
    void mergeGivesTheMergeRulesList_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("page");
        // The structural signals in the order they are emitted; change signals are filtered out by
        // the test, so a row that only changes status expects an empty list.
        QTest::addColumn<QStringList>("signalLines");
        QTest::newRow("into an empty list") << "" << "c@3,a@1,b@2" << QStringList{"insert 0-2"};
        QTest::newRow("an older page goes in front") << "c@3,d@4" << "b@2,a@1" << QStringList{"insert 0-1"};
        QTest::newRow("newer messages go to the end") << "a@1" << "c@3,b@2" << QStringList{"insert 1-2"};
        // Shown b and d are rows 0 and 1; e goes after d (row 2), c between b and d (row 1), a in
        // front (row 0), emitted from the back so the earlier row numbers stay valid.
        QTest::newRow("interleaved: one insert per gap") << "b@2,d@4" << "e@5,c@3,a@1"
                                                          << QStringList{"insert 2-2", "insert 1-1", "insert 0-0"};
        // b@0 is older than a@1 and goes in front; a keeps its row because the page's status is
        // not higher.
        QTest::newRow("a shown message stays on equal status") << "a@1#3" << "a@1#3,b@0" << QStringList{"insert 0-0"};
        // Both rows take the page's higher status in place, which gives only change signals and so
        // no structural line.
        QTest::newRow("the page's higher status wins (a recall while closed)")
            << "a@1#2,b@2#1" << "a@1#4,b@2#3" << QStringList{};
        QTest::newRow("a lower status on the page changes nothing") << "a@1#3" << "a@1#2" << QStringList{};
        QTest::newRow("page messages without an id are dropped") << "a@1" << "-@0,b@2" << QStringList{"insert 1-1"};
        QTest::newRow("a page's own duplicate: the higher status") << "" << "a@1#2,a@1#3" << QStringList{"insert 0-0"};
        // Both page messages go in front of x9, so ids of the same time are ordered as text, where
        // "x9" is greater than "x10" and "x8".
        QTest::newRow("same millisecond: the greater id is newer") << "x9@1" << "x10@1,x8@1"
                                                                   << QStringList{"insert 0-1"};
        // b@2 is newest and goes after a (row 1); the undated u goes in front of everything (row
        // 0).
        QTest::newRow("undated messages are the oldest") << "a@1" << "u,b@2" << QStringList{"insert 1-1", "insert 0-0"};
        // A partner's message that arrived after the user's own but carries an earlier time: the merge
        // puts it back in order, moving as few rows as it can.
        QTest::newRow("an out-of-order arrival is put in place")
            << "a@1,c@3,b@2" << "z@0" << QStringList{"remove 1-1", "insert 2-2", "insert 0-0"};
        // b arrived before the older a: b moves from row 0 to row 1 although the page brings
        // nothing.
        QTest::newRow("out of order, nothing new") << "b@2,a@1" << "" << QStringList{"remove 0-0", "insert 1-1"};
    }
    void mergeGivesTheMergeRulesList()
    {
        QFETCH(QString, shown);
        QFETCH(QString, page);
        QFETCH(QStringList, signalLines);
        MessageListModel model;
        auto tester = attachModelTester(&model);
        fill(model, shown);
        // The list before the merge, so the pure merge rule can be run on the same input.
        const QList<ImMessage> before = model.newestFirst();
        ModelSignals seen(&model);
        model.mergePage(parse(page));
        // The model must end exactly where MessageMerge::mergePage puts the same shown list and
        // page.
        QCOMPARE(idsOf(model.newestFirst()), idsOf(MessageMerge::mergePage(before, parse(page))));
        // Lets any notification that goes out on a later turn of the event loop reach the recorder
        // before it is read.
        QCoreApplication::processEvents();
        QStringList structural;
        for (const QString &line : seen.take())
            if (!line.startsWith(QLatin1String("changed")))
                structural << line;
        QCOMPARE(structural, signalLines);
        // rowOf must agree with the real row for every row, so the id lookup stays in step after
        // inserts and removes.
        for (int row = 0; row < model.rowCount(); ++row)
            QCOMPARE(model.rowOf(model.at(row).id), row);
    }

    // Random shuffles of arrivals and pages against the merge rule: the list is always the rule's.
    void mergeMatchesTheRuleOnRandomHistories()
    {
        // A fixed seed makes every run draw the same histories, so a failure can be reproduced.
        quint32 seed = 12345;
        auto next = [&seed](quint32 n) {
            // A linear congruential step; the shift drops the low bits, whose cycles are short,
            // and next(n) returns 0 to n-1.
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) % n;
        };
        for (int round = 0; round < 200; ++round) {
            MessageListModel model;
            auto tester = attachModelTester(&model);
            QList<ImMessage> reference;
            for (int step = 0; step < 12; ++step) {
                QStringList items;
                // One to four messages with ids m0..m29, times 0..19 s and status 1..4, so ids
                // repeat within and across batches and duplicates get merged.
                const int n = int(next(4)) + 1;
                for (int i = 0; i < n; ++i)
                    items << QStringLiteral("m%1@%2#%3").arg(next(30)).arg(next(20)).arg(next(4) + 1);
                const QList<ImMessage> batch = parse(items.join(','));
                // One batch in three arrives as realtime messages; the reference puts only the
                // accepted ones at its newest end, as the model must.
                if (next(3) == 0) {
                    for (const ImMessage &m : batch)
                        if (model.appendNewest(m))
                            reference.prepend(m);
                } else {
                    // The other batches are pages, merged into both the model and the reference
                    // list.
                    model.mergePage(batch);
                    reference = MessageMerge::mergePage(reference, batch);
                }
                QCOMPARE(idsOf(model.newestFirst()), idsOf(reference));
            }
        }
    }

    void ackReceiptAndRecallTouchTheirRowsOnly()
    {
        MessageListModel model;
        // The viewer is kSelf; the second argument is true only in the group test below.
        model.setViewer(kSelf, false, QString(), QString());
        auto tester = attachModelTester(&model);
        // Rows 0 to 4 are a, b (partner), c, temp_1 and d (partner); temp_1 is the only pending
        // one.
        fill(model, "a@1#3,9:b@2#1,c@3#2,temp_1@4#1,9:d@5#1");
        ModelSignals seen(&model);

        // An acknowledgement: the pending row is replaced by its copy under the server id with
        // status 2.
        ImMessage confirmed = *model.message("temp_1");
        confirmed.id = "s1";
        confirmed.status = 2;
        QVERIFY(model.replaceMessage("temp_1", confirmed));
        // The confirmed message keeps the pending row's place instead of moving.
        QCOMPARE(model.rowOf("s1"), 3);
        QVERIFY(!model.message("temp_1"));
        QVERIFY(model.pendingNewestFirst().isEmpty());
        QCoreApplication::processEvents();
        // A single change of row 3 with an empty role list, so every role of that row may have
        // changed.
        QCOMPARE(seen.take(), QStringList{"changed 3 []"});

        // Raises the viewer's rows below status 3: c and s1 at 2; a is already 3.
        QCOMPARE(model.raiseToRead(kSelf), 2); // c and s1; the partner's b and d stay
        QCoreApplication::processEvents();
        const QString roles = QStringLiteral("[%1,%2]").arg(MessageListModel::StatusRole).arg(MessageListModel::StatusSuffixRole);
        // Only the status and its suffix are announced as changed, one signal per raised row.
        QCOMPARE(seen.take(), (QStringList{"changed 2 " + roles, "changed 3 " + roles}));
        QCOMPARE(model.raiseToRead(kSelf), 0); // nothing left to raise
        QCOMPARE(role(model, "b", MessageListModel::StatusRole).toInt(), 1);

        // A replacement whose id already belongs to another row is refused, so ids stay unique.
        QVERIFY(!model.replaceMessage("s1", *model.message("c"))); // c's id is another row's
        // Removing b at row 1 is one remove signal, and the rows after it move up by one.
        QVERIFY(model.removeMessage("b"));
        QCoreApplication::processEvents();
        QCOMPARE(seen.take(), QStringList{"remove 1-1"});
        // d moves from row 4 to row 3.
        QCOMPARE(model.rowOf("d"), 3);
    }

    // A view picks a row's delegate when it makes the row: a message that is drawn another way after a
    // change (a recalled text, image or gift becomes the system line) leaves its row and comes back in the
    // same place, while a change drawn the same way stays a change of that row.
    void aRecallDrawsItsRowAnew()
    {
        MessageListModel model;
        model.setViewer(kSelf, false, QString(), QString());
        auto tester = attachModelTester(&model);
        // Rows a, b, c (partner) and the pending temp_1.
        fill(model, "a@1#2,b@2#2,9:c@3#1,temp_1@4#1");
        QCoreApplication::processEvents();
        ModelSignals seen(&model);
        // A recall turns b into a SYSTEM line with status 4, which the model draws another way
        // than a text.
        ImMessage recalled = *model.message("b");
        recalled.type = "SYSTEM";
        recalled.content = "[消息已撤回]";
        recalled.status = 4;
        QVERIFY(model.replaceMessage("b", recalled));
        QCoreApplication::processEvents();
        // The recalled row leaves and comes back in row 1 so the view makes a new delegate for it.
        QCOMPARE(seen.take(), (QStringList{"remove 1-1", "insert 1-1"}));
        QCOMPARE(model.rowOf("b"), 1);
        QCOMPARE(role(model, "b", MessageListModel::BodyKindRole).toInt(), int(MessageListModel::SystemBody));
        QCOMPARE(role(model, "b", MessageListModel::HasMenuRole).toBool(), false);
        // The rows after it and the pending message are untouched.
        QCOMPARE(model.rowOf("temp_1"), 3);
        QCOMPARE(model.pendingNewestFirst().size(), 1);
        // The same placeholder again (the server's recall event after the user's own): drawn the same way.
        QVERIFY(model.replaceMessage("b", recalled));
        QCoreApplication::processEvents();
        QCOMPARE(seen.take(), QStringList{"changed 1 []"});
        // A read receipt raises a and temp_1; the recalled b is no longer one a receipt raises.
        QCOMPARE(model.raiseToRead(kSelf), 2);
        // Status 4 is not lowered by the receipt.
        QCOMPARE(role(model, "b", MessageListModel::StatusRole).toInt(), 4);
    }

    // The pending messages and those a receipt can raise follow their rows through every change: after
    // the script, the model answers what a look at every row gives, and a receipt raises exactly the
    // viewer's messages below status 3, each redrawn once.
    //   append <message>   merge <messages>   ack <temp id> <server id>   remove <id>   recall <id>   read
    void pendingAndUnreadRowsFollowEveryChange_data()
    {
        // The rows shown before the script, written for fill.
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("script");
        // The final list, newest first, with "9:" in front of the partner's messages.
        QTest::addColumn<QString>("newestFirst");
        // Only refused appends, every acknowledgement and every receipt leave a line here.
        QTest::addColumn<QStringList>("results");
        // The older page goes in front of a; the acknowledgement still finds temp_1, now at row 3,
        // and s1 stays newest.
        QTest::newRow("acknowledged after an older page went in front")
            << "a@1#3,temp_1@5#1" << "merge y@0#3,x@0.5#3; ack temp_1 s1" << "s1#2,a#3,x#3,y#3" << QStringList{"ack true"};
        QTest::newRow("an older page of the viewer's unread messages")
            << "9:a@1#1,temp_1@5#1" << "merge y@0#2,x@0.5#3; read; ack temp_1 s1"
            << "s1#2,9:a#1,x#3,y#3" << QStringList{"read 2", "ack true"};
        // temp_2 is still found as pending after the row before it is removed.
        QTest::newRow("a pending row removed") << "c@3#2,temp_1@4#1,temp_2@5#1" << "remove temp_1; ack temp_2 s2"
                                               << "s2#2,c#2" << QStringList{"ack true"};
        QTest::newRow("a row before the pending ones removed")
            << "9:b@1#1,c@3#2,temp_1@4#1" << "remove b; read; ack temp_1 s1" << "s1#2,c#3"
            << QStringList{"read 2", "ack true"};
        QTest::newRow("recalled") << "a@1#2,temp_1@2#1" << "recall a" << "temp_1#1,a#4" << QStringList{};
        // The acknowledgement is refused because s1 is shown, so temp_1 stays pending with status
        // 1.
        QTest::newRow("acknowledged with an id already shown")
            << "s1@1#2,temp_1@2#1" << "ack temp_1 s1" << "temp_1#1,s1#2" << QStringList{"ack false"};
        // The second append with the same pending id is refused and the first is kept.
        QTest::newRow("a pending id sent twice") << "temp_1@1#1" << "append temp_1@2#1; ack temp_1 s1"
                                                 << "s1#2" << QStringList{"append false", "ack true"};
        QTest::newRow("rows put back in order around a pending one")
            << "a@1,c@3,temp_1@4#1,b@2" << "merge z@0; ack temp_1 s1" << "s1#2,c#2,b#2,a#2,z#2" << QStringList{"ack true"};
        QTest::newRow("a pending message on an older page")
            << "a@5#3" << "merge temp_9@1#1,b@2#3; ack temp_9 s9; append temp_2@6#1"
            << "temp_2#1,a#3,b#3,s9#2" << QStringList{"ack true"};
        QTest::newRow("acknowledged, then the same id again") << "temp_1@1#1" << "ack temp_1 s1; ack temp_1 s2; ack s1 s1"
                                                               << "s1#2" << QStringList{"ack true", "ack false", "ack true"};
    }
    void pendingAndUnreadRowsFollowEveryChange()
    {
        QFETCH(QString, shown);
        QFETCH(QString, script);
        QFETCH(QString, newestFirst);
        QFETCH(QStringList, results);
        MessageListModel model;
        model.setViewer(kSelf, false, QString(), QString());
        auto tester = attachModelTester(&model);
        fill(model, shown);
        QStringList seenResults;
        // Steps are split on ";" and their words on single spaces.
        for (const QString &step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList w = step.trimmed().split(QLatin1Char(' '));
            if (w[0] == "append") {
                if (!model.appendNewest(parse(w[1]).first()))
                    seenResults << "append false";
            } else if (w[0] == "merge") {
                model.mergePage(parse(w[1]));
            } else if (w[0] == "ack") {
                // When the old id is not shown, a message parsed from the id itself stands in, so
                // the test checks the refusal of replaceMessage.
                ImMessage confirmed = model.message(w[1]) ? *model.message(w[1]) : parse(w[1]).first();
                confirmed.id = w[2];
                confirmed.status = 2;
                seenResults << QStringLiteral("ack %1").arg(model.replaceMessage(w[1], confirmed) ? "true" : "false");
            } else if (w[0] == "remove") {
                QVERIFY(model.removeMessage(w[1]));
            } else if (w[0] == "recall") {
                ImMessage recalled = *model.message(w[1]);
                recalled.type = "SYSTEM";
                recalled.content = "[消息已撤回]";
                recalled.status = 4;
                QVERIFY(model.replaceMessage(w[1], recalled));
            } else if (w[0] == "read") {
                seenResults << QStringLiteral("read %1").arg(model.raiseToRead(kSelf));
            } else {
                QFAIL(qPrintable("unknown step " + step));
            }
        }
        QCOMPARE(seenResults, results);
        QStringList ids;
        for (const ImMessage &m : model.newestFirst())
            ids << (m.senderId == kSelf ? QString() : QString::number(m.senderId) + ':') + m.id + '#' + QString::number(m.status);
        QCOMPARE(ids.join(','), newestFirst);

        // What a look at every row gives.
        QStringList pending;
        QStringList unreadRows;
        // Walks from the newest row up, so pending ends newest first; unreadRows is prepended to
        // come out in ascending row order, the order the receipt's signals are expected in.
        for (int row = model.rowCount() - 1; row >= 0; --row) {
            const ImMessage &m = model.at(row);
            QCOMPARE(model.rowOf(m.id), row);
            // Pending is judged by the "temp_" id prefix alone, whatever the status.
            if (m.id.startsWith("temp_"))
                pending << m.id;
            // A receipt must raise exactly the viewer's rows below status 3, each with one change
            // of its status roles.
            if (m.senderId == kSelf && m.status < 3)
                unreadRows.prepend(QStringLiteral("changed %1 [%2,%3]")
                                       .arg(row)
                                       .arg(MessageListModel::StatusRole)
                                       .arg(MessageListModel::StatusSuffixRole));
        }
        QStringList pendingIds;
        for (const ImMessage &m : model.pendingNewestFirst())
            pendingIds << m.id;
        QCOMPARE(pendingIds, pending);
        QCoreApplication::processEvents(); // the script's own changes go out first
        ModelSignals seen(&model);
        QCOMPARE(model.raiseToRead(kSelf), int(unreadRows.size()));
        QCoreApplication::processEvents();
        QCOMPARE(seen.take(), unreadRows);
        // After one receipt no row is left to raise.
        QCOMPARE(model.raiseToRead(kSelf), 0);
    }

    void pendingMessagesNewestFirst()
    {
        MessageListModel model;
        auto tester = attachModelTester(&model);
        // temp_3 has status 3 but is still pending, since the list goes by the "temp_" id, not by
        // status.
        fill(model, "temp_1@1#1,a@2,temp_2@3#1,temp_3@4#3");
        QCOMPARE(idsOf(model.pendingNewestFirst()), QString("temp_3#3,temp_2#1,temp_1#1"));
        QVERIFY(!model.appendNewest(parse("a@9").first())); // a shown id
        QVERIFY(!model.appendNewest(parse("-@9").first())); // no id
    }

    void rolesOfARow_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("roleId");
        QTest::addColumn<QVariant>("expected");
        using R = MessageListModel;
        // A pending id shows the sending suffix even with status 3.
        QTest::newRow("pending own: sending") << "temp_1@1#3" << "TEXT" << "hi" << int(R::StatusSuffixRole) << QVariant("  · 发送中…");
        QTest::newRow("delivered") << "m@1#2" << "TEXT" << "hi" << int(R::StatusSuffixRole) << QVariant("  · 已送达");
        QTest::newRow("read") << "m@1#3" << "TEXT" << "hi" << int(R::StatusSuffixRole) << QVariant("  · 已读");
        // Status 1 under a server id gets no suffix at all.
        QTest::newRow("sending status, server id") << "m@1#1" << "TEXT" << "hi" << int(R::StatusSuffixRole) << QVariant("");
        QTest::newRow("a partner's: no suffix") << "9:m@1#3" << "TEXT" << "hi" << int(R::StatusSuffixRole) << QVariant("");
        QTest::newRow("system is exact") << "m@1" << "SYSTEM" << "[消息已撤回]" << int(R::BodyKindRole) << QVariant(int(R::SystemBody));
        QTest::newRow("system in lower case is text") << "m@1" << "system" << "x" << int(R::BodyKindRole) << QVariant(int(R::TextBody));
        QTest::newRow("image") << "m@1" << "IMAGE" << R"({"fileUrl":"https://h/a.jpg"})" << int(R::MediaUrlRole) << QVariant("https://h/a.jpg");
        // A bare address is taken as the URL after trimming its blanks.
        QTest::newRow("an address without JSON") << "m@1" << "IMAGE" << " https://h/b.png " << int(R::MediaUrlRole) << QVariant("https://h/b.png");
        // The duration 12 from the JSON becomes "12秒" after the voice label.
        QTest::newRow("voice from the content") << "m@1" << "VOICE" << R"({"fileUrl":"https://h/a.mp3","duration":12})" << int(R::VoiceTextRole) << QVariant("[语音] 12秒");
        QTest::newRow("voice without a duration") << "m@1" << "VOICE" << R"({"fileUrl":"https://h/a.mp3"})" << int(R::VoiceTextRole) << QVariant("[语音]");
        // The gift text uses the name and the count; the remark does not appear in it.
        QTest::newRow("a gift sent") << "m@1" << "GIFT" << R"({"giftId":3,"name":"玫瑰","count":2,"remark":"送给你"})" << int(R::GiftTextRole) << QVariant("送出 玫瑰 ×2");
        QTest::newRow("a gift received") << "9:m@1" << "GIFT" << R"({"giftId":3,"name":"玫瑰","count":1})" << int(R::GiftTextRole) << QVariant("收到 玫瑰 ×1");
        QTest::newRow("a user card") << "m@1" << "USER_CARD" << R"({"userId":42,"nickname":"小明"})" << int(R::CardNicknameRole) << QVariant("小明");
        QTest::newRow("a broken user card") << "m@1" << "USER_CARD" << "not json" << int(R::CardValidRole) << QVariant(false);
        QTest::newRow("a link in a text") << "m@1" << "TEXT" << "看 https://a.example/x 吧" << int(R::HasLinksRole) << QVariant(true);
        // A sticker falls back to the text body showing its content.
        QTest::newRow("a sticker shows its raw text") << "m@1" << "STICKER" << "https://s/1.gif" << int(R::BodyKindRole) << QVariant(int(R::TextBody));
        QTest::newRow("a pending image opens no menu") << "temp_2@1#1" << "IMAGE" << R"({"fileUrl":"https://h/a.jpg"})" << int(R::HasMenuRole) << QVariant(false);
        QTest::newRow("own text: recall allowed") << "m@1" << "TEXT" << "hi" << int(R::CanRecallRole) << QVariant(true);
        QTest::newRow("partner's text: no recall") << "9:m@1" << "TEXT" << "hi" << int(R::CanRecallRole) << QVariant(false);
        QTest::newRow("a tip cannot be quoted") << "tip_1@1" << "TEXT" << "x" << int(R::CanQuoteRole) << QVariant(false);
        // The own and partner avatars are the third and fourth arguments of setViewer.
        QTest::newRow("own avatar") << "m@1" << "TEXT" << "x" << int(R::AvatarUrlRole) << QVariant("https://img/me.png");
        QTest::newRow("partner's avatar") << "9:m@1" << "TEXT" << "x" << int(R::AvatarUrlRole) << QVariant("https://img/you.png");
        // Sixty seconds after the clock's start, one minute after the "16:30" the list view test
        // shows for a@1.
        QTest::newRow("time today") << "m@60" << "TEXT" << "x" << int(R::TimeTextRole) << QVariant("16:31");
    }
    void rolesOfARow()
    {
        QFETCH(QString, message);
        QFETCH(QString, type);
        QFETCH(QString, content);
        QFETCH(int, roleId);
        QFETCH(QVariant, expected);
        MessageListModel model;
        model.setViewer(kSelf, false, "https://img/me.png", "https://img/you.png");
        auto tester = attachModelTester(&model);
        // Only the first parsed message is used; its type and content are replaced by the row's.
        ImMessage m = parse(message).first();
        m.type = type;
        m.content = content;
        QVERIFY(model.appendNewest(m));
        QCOMPARE(model.index(0).data(roleId), expected);
    }

    void aGroupMembersAvatarIsEmptyAndAQuoteCardShows()
    {
        MessageListModel model;
        // In a group the last URL is given, yet a member's row still has no avatar.
        model.setViewer(kSelf, true, "https://img/me.png", "https://img/group.png");
        auto tester = attachModelTester(&model);
        ImMessage m = parse("9:q@1").first();
        m.quotedMessageId = "m0";
        // The quote text is built from the snapshot's nickname and content, joined by a full-width
        // colon.
        m.quotedSnapshot = Json::parse(R"({"senderId":5,"senderNickName":"我","content":"在吗","type":"TEXT"})");
        QVERIFY(model.appendNewest(m));
        QCOMPARE(role(model, "q", MessageListModel::AvatarUrlRole).toString(), QString());
        QCOMPARE(role(model, "q", MessageListModel::HasQuoteRole).toBool(), true);
        QCOMPARE(role(model, "q", MessageListModel::QuoteTextRole).toString(), QString("我：在吗"));
        QCOMPARE(role(model, "q", MessageListModel::IsOwnRole).toBool(), false);
    }

    // A real view binds the roles by name: a delegate of typed required properties shows a row, and an
    // acknowledgement redraws it in the next turn.
    void aListViewBindsTheRolesByName()
    {
        MessageListModel model;
        model.setViewer(kSelf, false, QString(), QString());
        auto tester = attachModelTester(&model);
        // The partner's a and the viewer's pending temp_1.
        fill(model, "9:a@1#1,temp_1@2#1");
        QQmlEngine engine;
        engine.rootContext()->setContextProperty("messages", &model);
        QQmlComponent c(&engine);
        // Each required property is filled from the model role of the same name, so these names
        // must match the model's role names.
        c.setData("import QtQuick\n"
                  "ListView { width: 300; height: 400; reuseItems: true; model: messages\n"
                  "  delegate: Text { required property string messageId; required property bool isOwn\n"
                  "    required property int bodyKind; required property string statusSuffix\n"
                  "    required property string timeText; required property bool hasMenu\n"
                  "    objectName: 'row_' + messageId; height: 20\n"
                  "    text: (isOwn ? 'me ' : 'you ') + bodyKind + ' ' + timeText + statusSuffix + (hasMenu ? ' menu' : '') } }",
                  QUrl("qrc:/test/Messages.qml"));
        QQuickWindow window;
        // The view is owned here and must be deleted before the engine and the window, which were
        // created before it.
        std::unique_ptr<QObject> view(c.create());
        QVERIFY2(view, qPrintable(c.errorString()));
        auto *item = qobject_cast<QQuickItem *>(view.get());
        // Parented to the window's content item so the view is laid out and makes its delegates.
        item->setParentItem(window.contentItem());
        window.resize(300, 400);
        window.show();
        // Looks for the delegate by objectName among the view's content children; empty until the
        // row's delegate exists.
        auto rowText = [&](const QString &id) {
            for (QQuickItem *child : item->property("contentItem").value<QQuickItem *>()->childItems())
                if (child->objectName() == "row_" + id)
                    return child->property("text").toString();
            return QString();
        };
        QVERIFY(waitFor([&] { return !rowText("temp_1").isEmpty(); }));
        // The body kind prints as its number; the partner's row has no status suffix.
        QCOMPARE(rowText("a"), QString("you 6 16:30 menu"));
        QCOMPARE(rowText("temp_1"), QString("me 6 16:30  · 发送中… menu")); // a pending text can be copied
        ImMessage confirmed = *model.message("temp_1");
        confirmed.id = "s1";
        confirmed.status = 2;
        QVERIFY(model.replaceMessage("temp_1", confirmed));
        // Waits because the redraw arrives on a later turn, and the delegate's objectName changes
        // to row_s1 with the id.
        QVERIFY(waitFor([&] { return rowText("s1") == QString("me 6 16:30  · 已送达 menu"); }));
    }

    void longHistoryCostsFlatPerRealtimeMessage()
    {
        MessageListModel model;
        auto tester = attachModelTester(&model);
        QList<ImMessage> history;
        // 5000 messages h0..h4999 at one second apart, merged as one page into the empty list.
        for (int i = 0; i < 5000; ++i)
            history << parse(QStringLiteral("h%1@%2").arg(i).arg(i)).first();
        model.mergePage(history);
        ModelSignals seen(&model);
        // n@99999 is newer than every row, so it is one insert at the end and no earlier row
        // moves.
        QVERIFY(model.appendNewest(parse("n@99999").first()));
        QCOMPARE(seen.take(), QStringList{"insert 5000-5000"});
        QCOMPARE(model.rowOf("h0"), 0);
        QCOMPARE(model.rowOf("n"), 5000);
    }
};

QVL_TEST_MAIN(MessageListModelTest)
#include "message_list_model_test.moc"
