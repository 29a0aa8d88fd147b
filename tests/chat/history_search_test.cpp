// Protects the history search of the open conversation over the backend fake (pages fetched once per
// opening, at most five; the truncation note; categories; failures and conversation switches that store
// nothing) and the points balance of the gift panel (reloaded on each opening, unknown after a failure).
#include "backend_fake.h"
#include "fake_conversations.h"
#include "fake_messenger.h"
#include "model_tester.h"
#include "test_env.h"

#include "features/chat/chat_controllers.h"
#include "features/chat/local_history_search.h"
#include "features/chat/points_balance_loader.h"
#include "shared/services/platform_channel.h"
#include "shared/services/registry.h"
#include "shared/services/request_service.h"
#include "shared/services/storage_service.h"
#include "shared/services/toast.h"
#include "shared/utils/clock.h"
#include "shared/utils/log.h"

#include <QGuiApplication>
#include <QTest>

using namespace qvl;
using namespace qvl::test;

namespace {

constexpr qint64 kSelf = 1;
const QString kConv = QStringLiteral("1_2");

// n messages of the conversation, newest first; every fifth an image, the rest texts "消息 i".
QList<FakeJson> history(const QString &conv, int n)
{
    QList<FakeJson> out;
    for (int i = n; i >= 1; --i) {
        const bool image = i % 5 == 0;
        out << FakeConversations::message(QString("%1-m%2").arg(conv).arg(i), conv, i % 2 ? kSelf : 2,
                                          image ? QString(R"({"fileUrl":"https://h/%1.jpg"})").arg(i) : QString("消息 %1").arg(i),
                                          image ? "IMAGE" : "TEXT", 1714550000000 + i * 1000);
    }
    return out;
}

} // namespace

class HistorySearchTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<BackendFake> fake;
    std::unique_ptr<FakeConversations> im;
    FakeMessenger messenger;

    int pageRequests(const QString &conv) const { return fake->requestsTo("/im/messages/" + conv).size(); }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        fake = std::make_unique<BackendFake>();
        QVERIFY(fake->start());
        im = std::make_unique<FakeConversations>(*fake);
        messenger.installDefaultPlugins();
        PlatformChannel::setMessenger(&messenger);
        Registry::putAsync<StorageService>(false, env->documentsDir(), env->supportDir());
        QVERIFY(waitFor([] { return Registry::isRegistered<StorageService>(); }));
        StorageService::to().saveUserId(kSelf);
        StorageService::to().saveToken("tok");
        RequestService::instance().init(fake->baseUrl());
        ToastHost::instance().setMounted(true);
    }
    void cleanup()
    {
        TestEnv::resetAppState();
        ToastHost::instance().setMounted(false);
        PlatformChannel::setMessenger(nullptr);
        im.reset();
        fake.reset();
        env.reset();
    }

    void pagesAndTruncation_data()
    {
        QTest::addColumn<int>("onBackend");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("searched");
        QTest::addColumn<bool>("truncated");
        QTest::newRow("35 messages: 20 and 15") << 35 << 2 << 35 << false;
        QTest::newRow("exactly 100") << 100 << 5 << 100 << true;
        QTest::newRow("more than 100") << 130 << 5 << 100 << true;
        QTest::newRow("40: a third page comes back empty") << 40 << 3 << 40 << false;
        QTest::newRow("none") << 0 << 1 << 0 << false;
    }
    // Entering the search fetches the newest pages once per opening and lists the whole history.
    void pagesAndTruncation()
    {
        QFETCH(int, onBackend);
        QFETCH(int, requests);
        QFETCH(int, searched);
        QFETCH(bool, truncated);
        im->setMessages(kConv, history(kConv, onBackend));
        LocalHistorySearch s;
        auto tester = attachModelTester(s.results());
        s.setConversation(kConv);
        s.enterSearch();
        QVERIFY(s.searching());
        QVERIFY(s.searchLoading());
        QVERIFY(waitFor([&] { return !s.searchLoading(); }));
        QCOMPARE(pageRequests(kConv), requests);
        QCOMPARE(s.results()->count(), searched);
        QCOMPARE(s.searchTruncated(), truncated);
        if (searched)
            QCOMPARE(s.resultMessages().first().id, QString("%1-m%2").arg(kConv).arg(onBackend)); // newest page first
        QCOMPARE(s.emptyText(), QString("没有该分类的记录"));
        s.setSearchInput("消息 1");
        s.runSearch();
        QVERIFY(waitFor([&] { return !s.searchLoading(); }));
        QCOMPARE(pageRequests(kConv), requests); // the history of this opening
        s.setConversation("1_3");
        s.setConversation(kConv); // opened anew
        s.enterSearch();
        QVERIFY(waitFor([&] { return !s.searchLoading(); }));
        QCOMPARE(pageRequests(kConv), 2 * requests);
    }

    void categoriesAndText_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("hits");
        QTest::addColumn<QString>("emptyText");
        QTest::newRow("media, no text") << "media" << "" << 2 << "";
        QTest::newRow("[图片] finds images") << "all" << "[图片]" << 2 << "";
        QTest::newRow("text with blanks around it") << "text" << "  消息 1 " << 3 << ""; // 1, 11 and 12
        QTest::newRow("a category without messages") << "voice" << "" << 0 << "没有该分类的记录";
        QTest::newRow("text that matches nothing") << "all" << "不存在" << 0 << "没有找到「不存在」相关的聊天记录";
    }
    void categoriesAndText()
    {
        QFETCH(QString, category);
        QFETCH(QString, text);
        QFETCH(int, hits);
        QFETCH(QString, emptyText);
        im->setMessages(kConv, history(kConv, 12)); // images 10 and 5; texts 1..12 without them
        LocalHistorySearch s;
        auto tester = attachModelTester(s.results());
        s.setConversation(kConv);
        s.setSearchInput(text);
        s.setSearchCategory(category);
        QVERIFY(waitFor([&] { return !s.searchLoading() && pageRequests(kConv) == 1; }));
        QCOMPARE(s.searchCategory(), category);
        QCOMPARE(s.results()->count(), hits);
        if (!hits)
            QCOMPARE(s.emptyText(), emptyText);
        if (hits && !text.trimmed().isEmpty()) {
            const QModelIndex first = s.results()->index(0);
            QCOMPARE(first.data(HistorySearchResultModel::MatchRole).toString(), text.trimmed());
            QVERIFY(!first.data(HistorySearchResultModel::TimeTextRole).toString().isEmpty());
        }
        // Leaving keeps the category and empties the text and the results.
        s.exitSearch();
        QVERIFY(!s.searching());
        QCOMPARE(s.searchInput(), QString());
        QCOMPARE(s.results()->count(), 0);
        QCOMPARE(s.searchCategory(), category);
    }

    // One opening, searched again and again: each search, the chip and leaving and entering the search
    // all find what is there, from the history fetched once (the kept history is handed out, never given
    // away). Steps: "search:<text>", "chip:<key>", "leave", "enter"; each followed by the hits it finds.
    void everySearchOfAnOpeningFinds_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<int>>("hits");
        QTest::newRow("search, chip, search again, leave and enter")
            << QStringList{"enter", "search:会议", "chip:text", "search:会议", "leave", "enter"}
            << QList<int>{24, 1, 1, 1, 0, 20};
        QTest::newRow("the chip first, then texts")
            << QStringList{"chip:media", "search:", "chip:all", "search:消息 1"} << QList<int>{4, 4, 24, 9};
    }
    void everySearchOfAnOpeningFinds()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, hits);
        QList<FakeJson> messages = history(kConv, 23); // images 5, 10, 15 and 20; texts "消息 i"
        messages.prepend(FakeConversations::message("1_2-meeting", kConv, 2, "明天下午三点开会议", "TEXT", 1714560000000));
        im->setMessages(kConv, messages);
        LocalHistorySearch s;
        s.setConversation(kConv);
        for (int i = 0; i < steps.size(); ++i) {
            const QString step = steps[i];
            if (step == "enter") {
                s.enterSearch();
            } else if (step == "leave") {
                s.exitSearch();
            } else if (step.startsWith("chip:")) {
                s.setSearchCategory(step.mid(5));
            } else {
                s.setSearchInput(step.mid(7));
                s.runSearch();
            }
            QVERIFY2(waitFor([&] { return !s.searchLoading() && s.results()->count() == hits[i]; }),
                     qPrintable(step + " found " + QString::number(s.results()->count())));
        }
        QCOMPARE(pageRequests(kConv), 2); // 20 and 4, once
        QCOMPARE(s.historyCache()->size(), 24);
    }

    // A failed page stores nothing and keeps the earlier results; the next search asks again.
    void aFailedFetchStoresNothing()
    {
        im->setMessages(kConv, history(kConv, 30));
        LocalHistorySearch s;
        s.setConversation(kConv);
        im->refused << "messages";
        LogCapture log;
        s.enterSearch();
        QVERIFY(waitFor([&] { return !s.searchLoading() && pageRequests(kConv) == 1; }));
        QVERIFY(log.contains("⚠️ [ChatDetail] 搜索消息失败: "));
        QVERIFY(!s.historyCache().has_value());
        QCOMPARE(s.results()->count(), 0);
        im->refused.clear();
        s.runSearch();
        QVERIFY(waitFor([&] { return !s.searchLoading() && s.results()->count() == 30; }));
        QCOMPARE(pageRequests(kConv), 3);
        // A later failure leaves those results shown (the history is kept, so no request is made).
        QVERIFY(s.historyCache().has_value());
    }

    // Another conversation opened while the history is fetched: no results for either, nothing stored.
    void aSwitchDuringTheFetchDropsIt()
    {
        im->setMessages(kConv, history(kConv, 60));
        im->setMessages("1_3", history("1_3", 5));
        im->messagesDelayMs = 300; // the first page is still on its way when the other is opened
        LocalHistorySearch s;
        s.setConversation(kConv);
        s.enterSearch();
        QVERIFY(waitFor([&] { return pageRequests(kConv) == 1; }));
        s.setConversation("1_3");
        QVERIFY(waitFor([&] { return !s.searchLoading(); }));
        QTest::qWait(100);
        QCOMPARE(pageRequests(kConv), 1); // the next page was not asked for
        QCOMPARE(s.results()->count(), 0);
        QVERIFY(!s.historyCache().has_value());
        QVERIFY(!s.searching());
    }

    // A tap on a result closes the search and tells the message's time.
    void openingAResultTellsItsTime()
    {
        im->setMessages(kConv, history(kConv, 3));
        LocalHistorySearch s;
        s.setConversation(kConv);
        s.enterSearch();
        QVERIFY(waitFor([&] { return s.results()->count() == 3; }));
        const QString time = s.results()->index(0).data(HistorySearchResultModel::TimeTextRole).toString();
        QCOMPARE(s.results()->index(0).data(HistorySearchResultModel::SenderTagRole).toString(), QString("我")); // 3 is odd: mine
        QCOMPARE(s.results()->index(1).data(HistorySearchResultModel::SenderTagRole).toString(), QString("对方"));
        s.openResult(s.resultMessages().first().id);
        QVERIFY(!s.searching());
        QVERIFY(waitFor([&] { return ToastHost::instance().hasToast(); }));
        QCOMPARE(ToastHost::instance().message(), "该消息时间：" + time);
    }

    void pointsBalance_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("known");
        QTest::addColumn<qint64>("points");
        QTest::newRow("in data") << QByteArray(R"({"code":200,"data":{"availablePoints":120}})") << 200 << true << qint64(120);
        QTest::newRow("top level, a text rounded") << QByteArray(R"({"availablePoints":"12.5"})") << 200 << true << qint64(13);
        QTest::newRow("HTTP 500: unknown") << QByteArray(R"({"code":500})") << 500 << false << qint64(0);
        QTest::newRow("not an object: unknown") << QByteArray(R"([1,2])") << 200 << false << qint64(0);
        QTest::newRow("code 500: unknown") << QByteArray(R"({"code":500,"msg":"系统繁忙"})") << 200 << false << qint64(0);
        QTest::newRow("code 500 with data: unknown") << QByteArray(R"({"code":500,"data":{"availablePoints":3}})") << 200 << false
                                                     << qint64(0);
        QTest::newRow("code as text: unknown") << QByteArray(R"({"code":"200","data":{"availablePoints":3}})") << 200 << false
                                               << qint64(0);
    }
    // The balance is asked for on every opening of the panel; a failure leaves it unknown, not 0, and the
    // panel says it could not be loaded.
    void pointsBalance()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(bool, known);
        QFETCH(qint64, points);
        const QString path = "/app/user/getUserBalance";
        fake->route("GET", path, FakeReply::json(QByteArray(R"({"code":200,"data":{"availablePoints":7}})")));
        PointsBalanceLoader *b = ChatControllers::create(nullptr, nullptr)->pointsBalance();
        QVERIFY(!b->known());
        QCOMPARE(b->balanceText(), QString());
        b->reload();
        QVERIFY(waitFor([&] { return b->known(); }));
        QCOMPARE(b->balanceText(), QString("余额 7"));
        fake->route("GET", path, FakeReply::json(answer, status));
        b->reload();
        QVERIFY(waitFor([&] { return !b->loading(); }));
        QCOMPARE(fake->requestsTo(path).size(), 2);
        QCOMPARE(b->known(), known);
        QCOMPARE(b->balance(), known ? std::optional<qint64>(points) : std::nullopt);
        QCOMPARE(b->failed(), !known);
        QCOMPARE(b->balanceText(), known ? QString("余额 %1").arg(points) : QString("余额加载失败"));
    }
};

QVL_TEST_MAIN(HistorySearchTest)
#include "history_search_test.moc"
