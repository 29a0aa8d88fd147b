// Protects every backend client against the backend fake: what goes over the wire (method, path, query,
// body) and what each call gives back on success, on HTTP 500, on code 500 and on a wrongly typed key.
#include "backend_fake.h"
#include "shared/utils/app_version.h"
#include "core/navigator.h"
#include "shared/services/registry.h"
#include "shared/api/address_api.h"
#include "shared/api/dynamic_api.h"
#include "shared/api/im_api.h"
#include "shared/api/notice_api.h"
#include "shared/api/points_api.h"
#include "shared/api/product_api.h"
#include "shared/api/qr_login_service.h"
#include "shared/api/user_service.h"
#include "shared/services/chat_local_cache.h"
#include "shared/services/netty_web_socket_service.h"
#include "shared/services/request_service.h"
#include "shared/services/storage_service.h"
#include "shared/services/toast.h"
#include "shared/utils/log.h"
#include "test_env.h"

#include <QFile>
#include <QRegularExpression>
#include <QGuiApplication>
#include <QTest>
#include <functional>
#include <memory>

#include <QCoro/QCoroTask>

using namespace qvl;
using namespace qvl::test;

namespace {

// Runs a call to its end; a failure that gets through reads "throws".
QCoro::Task<QString> summarize(std::function<QCoro::Task<QString>()> call)
{
    // Only failures derived from std::exception become "throws"; any other thrown type leaves the
    // coroutine and reaches the QCoro::waitFor in run. The flag is set in the handler and read
    // afterwards, so the task has a single co_return, outside the try block.
    bool threw = false;
    QString out;
    try {
        out = co_await call();
    } catch (const std::exception &) {
        threw = true;
    }
    co_return threw ? QStringLiteral("throws") : out;
}

// The call takes no indent argument, and the expected results in outcomes_data are written compact
// to match, e.g. {"availablePoints":5}, with no spaces after colons or commas.
QString dump(const Json &j) { return QString::fromStdString(j.dump()); }
// An absent value reads "none", and a present empty string reads as nothing. So the "feed" row
// gives "msg=none" when the reply has no msg key at all.
QString opt(const std::optional<QString> &s) { return s ? *s : QStringLiteral("none"); }

// The failing form of an IM read, summarised: its rows, or how it failed.
QCoro::Task<QString> requireByName(const QString &name)
{
    // out stays empty when name matches no branch. The handlers are tried in order, so the two
    // specific error types are matched before the general std::exception handler. Any other
    // std::exception reads "throws", e.g. a page whose total is text.
    QString out;
    try {
        if (name == "conversations")
            out = "n=" + QString::number((co_await ImApi::require(ImApi::conversationsPage())).conversations.size());
        else if (name == "messages")
            out = "n=" + QString::number((co_await ImApi::require(ImApi::messages("5_9", 2))).size());
        else if (name == "friends")
            out = "n=" + QString::number((co_await ImApi::require(ImApi::friends())).size());
        else if (name == "remarks")
            out = "n=" + QString::number((co_await ImApi::require(ImApi::myRemarks())).size());
    } catch (const ImApiError &e) {
        // The reply {"code": 500, "msg": " busy "} reads "refused: busy | code 500: busy". The
        // message comes back trimmed, and withCode puts the code in front of it. Without a msg,
        // both parts are the same fixed server-error text.
        out = "refused: " + QString::fromUtf8(e.what()) + " | " + e.withCode();
    } catch (const AnswerWithoutData &e) {
        // A messages reply of {"code": 200} with no data key ends here as "no data: data is not an
        // object".
        out = "no data: " + QString::fromUtf8(e.what());
    } catch (const std::exception &) {
        out = "throws";
    }
    co_return out;
}

// A failing form run to its end: the text its failure passes on (what a screen appends to its own words),
// or "ok" when it does not fail.
QCoro::Task<QString> failureTextOf(const QString &name)
{
    // "ok" is kept only when the awaited call finishes without throwing. The comments branch is
    // the exception, because that call reports its failure in a field rather than by throwing.
    QString out = QStringLiteral("ok");
    try {
        // Each branch awaits the call and throws away its value, since only the failure text
        // matters. search goes through requireSearch rather than a require wrapper. The mall and
        // account calls need no wrapper: they let their failures through as they are.
        if (name == "friends")
            (void)co_await ImApi::require(ImApi::friends());
        else if (name == "messages")
            (void)co_await ImApi::require(ImApi::messages("5_9", 0));
        else if (name == "conversations")
            (void)co_await ImApi::require(ImApi::conversationsPage());
        else if (name == "search")
            (void)co_await DynamicApi::requireSearch("林", "ALL");
        else if (name == "feed")
            (void)co_await DynamicApi::require(DynamicApi::dynamicList(1, 1));
        else if (name == "myList")
            (void)co_await DynamicApi::require(DynamicApi::myDynamicList(1, 1));
        else if (name == "notices")
            (void)co_await NoticeApi::require(NoticeApi::noticeList(1, 20, 1));
        else if (name == "products")
            (void)co_await ProductApi::getProducts(std::nullopt, "", 1);
        else if (name == "categories")
            (void)co_await ProductApi::getCategoryList();
        else if (name == "productDetail")
            (void)co_await ProductApi::getProductDetail(8);
        else if (name == "userInfo")
            (void)co_await UserService::getUserInfo();
        else if (name == "login")
            (void)co_await UserService::login("13800000000", "1234");
        else if (name == "sendCode")
            (void)co_await UserService::sendVerificationCode("13800000000");
        else if (name == "comments") {
            // getComments does not throw on a malformed answer. It hands back an answer whose
            // error text is non-empty, and that text becomes the result. An empty error leaves
            // "ok".
            const auto answer = co_await DynamicApi::getComments(9);
            if (!answer.error.isEmpty())
                out = answer.error;
        } else
            out = "unknown call " + name;
    } catch (const std::exception &e) {
        // e.what() is taken as UTF-8, so a Chinese failure text such as the malformed-answer one
        // reaches the comparison intact.
        out = QString::fromUtf8(e.what());
    }
    co_return out;
}

// Every call with fixed arguments, its result summarised as a text.
QCoro::Task<QString> callByName(const QString &name, const QString &file)
{
    // Every branch uses fixed arguments that wire_data's rows are written against. For example,
    // getMessages("5_9", 2) must produce path /im/messages/5_9 with query page=2&size=20. A name
    // matching no branch falls through to the "unknown call" text at the end.
    if (name == "getConversationsPage") {
        auto t1 = ImApi::getConversationsPage();
        const auto p = co_await t1;
        QStringList out;
        for (const auto &c : p.conversations)
            out << c.conversationId;
        // The result is the count, then the ids joined by commas. A two-entry page reads
        // "n=2:5_9,g_1", and an empty page keeps the colon: "n=0:".
        co_return "n=" + QString::number(p.conversations.size()) + ":" + out.join(',');
    }
    if (name == "getMessages") {
        auto t2 = ImApi::getMessages("5_9", 2);
        const auto list = co_await t2;
        co_return "n=" + QString::number(list.size());
    }
    if (name == "markRead") {
        auto t3 = ImApi::markRead("5_9");
        // The boolean calls all map their result to "true" or "false", which is what the neutral
        // values in outcomes_data compare against.
        co_return (co_await t3) ? "true" : "false";
    }
    if (name == "recallMessage") {
        auto t4 = ImApi::recallMessage("m-1");
        co_return (co_await t4) ? "true" : "false";
    }
    if (name == "deleteConversation") {
        auto t5 = ImApi::deleteConversation("g_12");
        co_return (co_await t5) ? "true" : "false";
    }
    if (name == "muteConversation") {
        auto t6 = ImApi::muteConversation("5_9", true);
        co_return (co_await t6) ? "true" : "false";
    }
    if (name == "pinConversation") {
        auto t7 = ImApi::pinConversation("5_9", false);
        co_return (co_await t7) ? "true" : "false";
    }
    // "contacts:" is nine characters long, so mid(9) leaves the list name. Any name that is not
    // one of the first five, "blocks" included, ends in the getBlocks branch.
    if (name.startsWith("contacts:")) {
        const QString which = name.mid(9);
        QList<ImContact> list;
        if (which == "friends") {
            auto t8 = ImApi::getFriends();
            list = co_await t8;
        }
        else if (which == "following") {
            auto t9 = ImApi::getFollowing();
            list = co_await t9;
        }
        else if (which == "followers") {
            auto t10 = ImApi::getFollowers();
            list = co_await t10;
        }
        else if (which == "ai") {
            auto t11 = ImApi::getAiCompanions();
            list = co_await t11;
        }
        else if (which == "official") {
            auto t12 = ImApi::getOfficialAccounts();
            list = co_await t12;
        }
        else {
            auto t13 = ImApi::getBlocks();
            list = co_await t13;
        }
        co_return "n=" + QString::number(list.size());
    }
    if (name == "getPendingFriendRequests") {
        auto t14 = ImApi::getPendingFriendRequests();
        // The friend-request lists come back as JSON and are dumped unconverted. A reply list of
        // [{"id": "7"}, 3] reads [{"id":"7"},3], and a neutral failure reads [].
        co_return dump(co_await t14);
    }
    if (name == "getSentFriendRequests") {
        auto t15 = ImApi::getSentFriendRequests();
        co_return dump(co_await t15);
    }
    if (name == "getMyRemarks") {
        auto t16 = ImApi::getMyRemarks();
        const auto m = co_await t16;
        QStringList out;
        // Each entry prints as key=value, joined by ';'. An empty result is the empty string,
        // which is the neutral value the getMyRemarks rows expect.
        for (auto it = m.begin(); it != m.end(); ++it)
            out << QString::number(it.key()) + "=" + it.value();
        co_return out.join(';');
    }
    if (name == "saveRemark") {
        auto t17 = ImApi::saveRemark(12, "老王");
        co_return (co_await t17) ? "true" : "false";
    }
    if (name == "unblockUser") {
        auto t18 = ImApi::unblockUser(7);
        co_return (co_await t18) ? "true" : "false";
    }
    if (name == "getGifts") {
        auto t19 = ImApi::getGifts();
        co_return "n=" + QString::number((co_await t19).size());
    }
    if (name == "getUserInfo") {
        auto t20 = UserService::getUserInfo();
        const auto r = co_await t20;
        // The envelope's code is shown even when there is no data. A code-500 reply therefore
        // reads "code=500,data=none" instead of throwing.
        co_return "code=" + QString::number(r.code) + ",data=" + (r.data ? QString::number(r.data->userId) : "none");
    }
    if (name.startsWith("getUserProfile")) {
        // "getUserProfile:0" asks for user "0" and any other form asks for "12".
        // profileOfUser0StoresTheAvatar relies on that difference.
        auto t21 = UserService::getUserProfile(name.endsWith(":0") ? "0" : "12");
        const auto p = co_await t21;
        co_return p ? "user=" + QString::number(p->userId) : "none";
    }
    if (name.startsWith("login")) {
        // The padded phone and code check trimming: the wire rows expect "13800000000" and "1234".
        // An invite of only spaces must be left out of the body, and " AB " is sent as "AB".
        auto t22 = UserService::login(" 13800000000 ", " 1234 ", name.endsWith(":invite") ? " AB " : "   ");
        const auto r = co_await t22;
        // validToken() gives the token text, empty when the reply carries none, so a code-500
        // login reads "code=500,token=".
        co_return "code=" + QString::number(r.code) + ",token=" + r.validToken();
    }
    if (name == "sendVerificationCode") {
        // The padded phone must arrive trimmed, as the query phone=13800000000.
        auto t23 = UserService::sendVerificationCode(" 13800000000 ");
        const auto r = co_await t23;
        co_return "code=" + QString::number(r.code) + ",rst=" + (r.rst ? "true" : "false");
    }
    if (name == "logout") {
        auto t24 = UserService::logout();
        co_await t24;
        // logout yields nothing, so "done" only says it ran to its end without a failure getting
        // through. The logout test relies on this even with an HTTP 500 reply.
        co_return "done";
    }
    if (name == "uploadFile") {
        // The file written in init is uploaded. A missing address reads "none", and an object
        // without fileUrl reads as its text form, e.g. "{url: u}".
        auto t25 = UserService::uploadFile(file);
        co_return opt(co_await t25);
    }
    if (name == "checkIfFollowsMe") {
        auto t26 = UserService::checkIfFollowsMe(12);
        co_return (co_await t26) ? "true" : "false";
    }
    if (name == "followUser") {
        auto t27 = UserService::followUser(12);
        co_return (co_await t27) ? "true" : "false";
    }
    if (name == "cancelFollowUser") {
        auto t28 = UserService::cancelFollowUser(12);
        co_return (co_await t28) ? "true" : "false";
    }
    if (name == "reportUser") {
        auto t29 = UserService::reportUser("广告", 12);
        co_return (co_await t29) ? "true" : "false";
    }
    if (name == "updateSlogan") {
        // An empty slogan is still sent, as {"slogan":""}, and is not dropped.
        auto t30 = UserService::updateSlogan("");
        co_return (co_await t30) ? "true" : "false";
    }
    if (name == "updateBirthday") {
        auto t31 = UserService::updateBirthday("2000-01-02");
        co_return (co_await t31) ? "true" : "false";
    }
    if (name == "perfectInfoDetailed") {
        auto t32 = UserService::perfectInfoDetailed("昵称", "1");
        const auto r = co_await t32;
        co_return "code=" + QString::number(r.code) + ",msg=" + opt(r.msg);
    }
    if (name == "updateNickNameDetailed") {
        auto t33 = UserService::updateNickNameDetailed("昵称");
        const auto r = co_await t33;
        co_return "code=" + QString::number(r.code) + ",msg=" + opt(r.msg);
    }
    if (name == "updateNickName") {
        auto t34 = UserService::updateNickName("昵称");
        co_return (co_await t34) ? "true" : "false";
    }
    if (name == "qrCreate") {
        auto t35 = QrLoginService::create();
        const auto s = co_await t35;
        // The result joins qrId, qrContent and expireSeconds with '|'. When the reply has no
        // qrContent, or an expiry that is a real number, the rows expect a content built from the
        // id and an expiry of 300.
        co_return s ? s->qrId + "|" + s->qrContent + "|" + QString::number(s->expireSeconds) : "none";
    }
    if (name.startsWith("qrPoll")) {
        // ":blank" sends an id of only spaces. The default id " q-1 " must go out trimmed, as
        // qrId=q-1. The rows show hasToken reading "noToken" for a lower-case "confirmed" even
        // when a token is present.
        auto t36 = QrLoginService::poll(name.endsWith(":blank") ? "   " : " q-1 ");
        const auto s = co_await t36;
        co_return s ? s->status + "|" + s->token + "|" + (s->hasToken() ? "hasToken" : "noToken") : "none";
    }
    if (name == "getNoticeList") {
        // The arguments (1, 20, 3) are expected on the wire as pageNum=1&pageSize=20&type=3.
        auto t37 = NoticeApi::getNoticeList(1, 20, 3);
        const auto p = co_await t37;
        co_return p ? "n=" + QString::number(p->records.size()) : "none";
    }
    if (name == "readNotice") {
        auto t38 = NoticeApi::readNotice(5);
        co_return (co_await t38) ? "true" : "false";
    }
    if (name.startsWith("readAllNotice")) {
        // With ":2" the query is type=2. With std::nullopt the request must carry no query at all.
        auto t39 = NoticeApi::readAllNotice(name.endsWith(":2") ? std::optional<int>(2) : std::nullopt);
        co_return (co_await t39) ? "true" : "false";
    }
    if (name.startsWith("getProducts")) {
        // ":cat" passes category 4 and the query gains categoryId=4. The default passes 0, and the
        // wire row expects no categoryId key, so 0 goes out the same as no category.
        auto t40 = ProductApi::getProducts(name.endsWith(":cat") ? std::optional<qint64>(4) : std::optional<qint64>(0), "", 1);
        const auto r = co_await t40;
        co_return "total=" + QString::number(r.total) + ",n=" + QString::number(r.rows.size());
    }
    if (name == "getCategoryList") {
        auto t41 = ProductApi::getCategoryList();
        const auto r = co_await t41;
        co_return "code=" + QString::number(r.code) + ",n=" + QString::number(r.data.size());
    }
    if (name == "getProductDetail") {
        auto t42 = ProductApi::getProductDetail(8);
        const auto r = co_await t42;
        co_return r.data ? "skus=" + QString::number(r.data->skuList.size()) : "detail=none";
    }
    if (name == "getUserBalance") {
        auto t43 = PointsApi::getUserBalance();
        const auto b = co_await t43;
        // An absent balance reads "none". A balance found at the top of the reply comes back with
        // the four point keys, the missing ones as null.
        co_return b ? dump(*b) : "none";
    }
    if (name == "addressList") {
        auto t44 = AddressApi::getList();
        const auto a = co_await t44;
        co_return a ? "n=" + QString::number(a->data.size()) : "none";
    }
    // The three names share one branch. The own-posts list is asked with type 0, and the wire row
    // expects type=0 to be sent anyway. The feed asks with 0 for ":latest", where type is left
    // out, and with 3 otherwise.
    if (name == "getDynamicList" || name == "getDynamicList:latest" || name == "getMyDynamicList") {
        // Both arms of the conditional are calls that yield the same task type, so one co_await
        // serves either list.
        auto task = name == "getMyDynamicList" ? DynamicApi::getMyDynamicList(2, 0)
                                               : DynamicApi::getDynamicList(2, name.endsWith(":latest") ? 0 : 3);
        const auto r = co_await task;
        co_return "code=" + QString::number(r.code) + ",msg=" + opt(r.msg) + ",n=" + QString::number(r.rows.size());
    }
    if (name == "getDynamicDetail") {
        auto t45 = DynamicApi::getDynamicDetail(9);
        const auto d = co_await t45;
        co_return d ? "id=" + QString::number(d->id) : "none";
    }
    if (name.startsWith("publishDynamic")) {
        const bool withImages = name.endsWith(":images");
        // The same file is given twice, so both uploads take the one presign route. The expected
        // contentUrl is the single file address repeated, joined by a comma.
        const QStringList images = withImages ? QStringList{file, file} : QStringList{};
        // With images the content type is 1 and topic id 3 is passed; without them the type is 0
        // and no id is passed. The text-only wire body has no "topics" key even though the topic
        // name is still given.
        auto task = DynamicApi::publishDynamic("文字", withImages ? 1 : 0, images, 0,
                                               withImages ? std::optional<qint64>(3) : std::nullopt, "话题");
        const Json answer = co_await task;
        co_return dump(answer);
    }
    if (name.startsWith("getTopicList")) {
        // The keyword holds a space and a plus. The wire row expects %20 and %2B, so the plus
        // cannot be read back as a space.
        auto t46 = DynamicApi::getTopicList(name.endsWith(":key") ? "猫 +1" : "");
        co_return dump(co_await t46);
    }
    if (name == "deleteDynamic") {
        auto t47 = DynamicApi::deleteDynamic(9);
        co_return (co_await t47) ? "true" : "false";
    }
    if (name == "likeDynamic") {
        auto t48 = DynamicApi::likeDynamic(9);
        co_return (co_await t48) ? "true" : "false";
    }
    if (name == "cancelLikeDynamic") {
        auto t49 = DynamicApi::cancelLikeDynamic(9);
        co_return (co_await t49) ? "true" : "false";
    }
    if (name == "collectDynamic") {
        auto t50 = DynamicApi::collectDynamic(9);
        co_return (co_await t50) ? "true" : "false";
    }
    if (name == "uncollectDynamic") {
        auto t51 = DynamicApi::uncollectDynamic(9);
        co_return (co_await t51) ? "true" : "false";
    }
    if (name == "getComments") {
        auto t52 = DynamicApi::getComments(9);
        co_return "n=" + QString::number((co_await t52).rows.size());
    }
    if (name.startsWith("addComment")) {
        const bool reply = name.endsWith(":reply");
        // A reply passes 4 and 2, which the wire row expects as parentId 4 and rootId 2. A plain
        // comment sends neither key.
        auto task = DynamicApi::addComment("好", 9, reply ? std::optional<qint64>(4) : std::nullopt,
                                           reply ? std::optional<qint64>(2) : std::nullopt);
        const bool ok = co_await task;
        co_return ok ? "true" : "false";
    }
    if (name == "search") {
        auto t53 = DynamicApi::search("猫", "ALL");
        const auto r = co_await t53;
        // msg is used here as plain text with no "none" fallback: a failed search reads its fixed
        // Chinese message directly.
        co_return "code=" + QString::number(r.code) + ",msg=" + r.msg + ",n=" + QString::number(r.items.size());
    }
    // An unknown name is a result, not a failure. A misspelt call in a data row therefore shows up
    // as zero requests to the expected path, not as an exception.
    co_return "unknown call " + name;
}

} // namespace

// Every test function and every data row gets a fresh environment, backend fake, storage, caches
// and log capture from init. Each is torn down again by cleanup.
class ApiClientsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // The local HTTP backend each client talks to. It records every request, and it answers a
    // method and path with the reply routed to them.
    std::unique_ptr<BackendFake> fake;
    // Holds the log lines written during one test, read through contains() and lines().
    std::unique_ptr<LogCapture> log;
    // The path of the small file written in init, used by uploadFile and by publishing with
    // images.
    QString file;

    // The name and path are captured by value, so the lambda given to summarize holds its own
    // copies for as long as the task runs. waitFor drives the task to its end before returning its
    // text.
    QString run(const QString &name) { return QCoro::waitFor(summarize([name, f = file] { return callByName(name, f); })); }
    // Defaults to HTTP 200. The toast tests route the same method and path several times in a row
    // and expect the later reply, so a later route must replace the earlier one.
    void answer(const QByteArray &method, const QString &path, const QByteArray &json, int status = 200)
    {
        fake->route(method, path, FakeReply::json(json, status));
    }

private slots:
    // QtTest calls init before, and cleanup after, every test function, and for data-driven
    // functions before and after every row.
    void init();
    void cleanup();
    void wire_data();
    void wire();
    void outcomes_data();
    void outcomes();
    void theFailingFormOfTheReads_data();
    void theFailingFormOfTheReads();
    void failuresReadChineseAndTheLogKeepsTheDetail_data();
    void failuresReadChineseAndTheLogKeepsTheDetail();
    void idsInPathsAreEncoded();
    void userInfoStoresAndHandsTheCacheOver();
    void userInfoStoresNothingWithoutData();
    void profileOfUser0StoresTheAvatar();
    void loginStoresTokenAndPhoneAndSendsTheDevice();
    void loginSendsTheVersionOfTheVersionResource_data();
    void loginSendsTheVersionOfTheVersionResource();
    void logoutClearsSessionAndCacheEvenWhenTheRequestFails();
    void followToastsTheBackendMessage();
    void likeToastsTheBackendMessage();
    void publishStopsOnAFailedUpload();
};

#ifndef Q_MOC_RUN

// The steps follow a fixed order. The environment supplies the directories that storage and the
// chat cache are built on. The fake must be listening before RequestService and the socket service
// are given its addresses. The token is saved before any request is made, so every call carries
// it.
void ApiClientsTest::init()
{
    env = std::make_unique<TestEnv>();
    fake = std::make_unique<BackendFake>();
    QVERIFY(fake->start());
    // Storage is opened on the test environment's own documents and support folders and
    // initialised before it is registered, so later lookups through StorageService::to() find a
    // ready store.
    auto *storage = new StorageService(env->documentsDir(), env->supportDir());
    QCoro::waitFor(storage->init());
    Registry::put<StorageService>(storage);
    // Every wire row checks for the header "Bearer tok-1", which comes from this saved token. The
    // login test clears it to see a request go out without one.
    QCoro::waitFor(storage->saveToken("tok-1"));
    Registry::put<NettyWebSocketService>(new NettyWebSocketService(fake->wsUrl()), true);
    // All clients send through this service, so pointing it at the fake's base address is what
    // makes each path land in fake->requestsTo.
    RequestService::instance().init(fake->baseUrl());
    Navigator::instance().start("/");
    auto *cache = new ChatLocalCache(env->supportDir());
    QCoro::waitFor(cache->init());
    Registry::put<ChatLocalCache>(cache, true);
    ToastHost::instance().setMounted(true); // the overlay layer the toasts go into
    log = std::make_unique<LogCapture>();
    // The file holds only the bytes "PNGDATA" and is no real image. The clients only need
    // something to upload.
    file = env->home() + "/photo.png";
    QFile f(file);
    // A failed QVERIFY in init ends the current test function or row before it runs.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("PNGDATA");
}

// The capture is dropped first and the environment last. The application state and the fake are
// reset in between, so the directories that storage and the cache were built on are removed after
// everything that used them.
void ApiClientsTest::cleanup()
{
    log.reset();
    TestEnv::resetAppState();
    fake.reset();
    env.reset();
}

// One row per client call. Each row gives the method, path, query and compact JSON body that
// exactly one request must carry, and the reply is always a bare code-200 envelope.
void ApiClientsTest::wire_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QByteArray>("body"); // compact JSON; empty: no body
    // An empty array marks a row whose request must have no body.
    const QByteArray none;
    // Called with no arguments, the conversations page is expected to ask for page 0 with size 50.
    QTest::newRow("conversations") << "getConversationsPage" << QByteArray("GET") << "/im/conversations" << "page=0&size=50" << none;
    QTest::newRow("messages") << "getMessages" << QByteArray("GET") << "/im/messages/5_9" << "page=2&size=20" << none;
    QTest::newRow("mark read") << "markRead" << QByteArray("PUT") << "/im/messages/5_9/read" << "" << none;
    QTest::newRow("recall") << "recallMessage" << QByteArray("POST") << "/im/messages/m-1/recall" << "" << none;
    QTest::newRow("delete conversation") << "deleteConversation" << QByteArray("DELETE") << "/im/conversations/g_12" << "" << none;
    QTest::newRow("mute") << "muteConversation" << QByteArray("PUT") << "/im/conversations/5_9/mute" << "" << QByteArray(R"({"muted":true})");
    QTest::newRow("pin") << "pinConversation" << QByteArray("PUT") << "/im/conversations/5_9/pin" << "" << QByteArray(R"({"pinned":false})");
    QTest::newRow("friends") << "contacts:friends" << QByteArray("GET") << "/im/friends" << "" << none;
    QTest::newRow("following") << "contacts:following" << QByteArray("GET") << "/im/follows/following" << "" << none;
    QTest::newRow("followers") << "contacts:followers" << QByteArray("GET") << "/im/follows/followers" << "" << none;
    QTest::newRow("ai") << "contacts:ai" << QByteArray("GET") << "/im/contacts/ai" << "" << none;
    QTest::newRow("official") << "contacts:official" << QByteArray("GET") << "/im/contacts/official" << "" << none;
    QTest::newRow("blocks") << "contacts:blocks" << QByteArray("GET") << "/im/blocks" << "" << none;
    QTest::newRow("received requests") << "getPendingFriendRequests" << QByteArray("GET") << "/im/friend-requests" << "" << none;
    QTest::newRow("sent requests") << "getSentFriendRequests" << QByteArray("GET") << "/im/friend-requests/sent" << "" << none;
    QTest::newRow("remarks") << "getMyRemarks" << QByteArray("GET") << "/im/remarks" << "" << none;
    QTest::newRow("save remark") << "saveRemark" << QByteArray("POST") << "/im/remark" << "" << QByteArray(R"({"targetUserId":12,"remark":"老王"})");
    // This call is a POST that carries its user id in the query and sends no body.
    QTest::newRow("unblock: query, no body") << "unblockUser" << QByteArray("POST") << "/app/user/unBlockUser" << "userId=7" << none;
    QTest::newRow("gifts") << "getGifts" << QByteArray("GET") << "/im/gifts" << "" << none;
    QTest::newRow("user info") << "getUserInfo" << QByteArray("GET") << "/app/user/getInfo" << "" << none;
    QTest::newRow("profile") << "getUserProfile" << QByteArray("GET") << "/app/user/getUserInfo" << "userId=12" << none;
    // "*" stands for the device id, which is random. wire checks the sent id's shape and that it
    // was stored, then swaps it for "*" before comparing. The other device fields are expected as
    // "unknown" in the test environment.
    QTest::newRow("login without blank invite")
        << "login" << QByteArray("POST") << "/app/user/login" << ""
        << QByteArray(R"({"username":"13800000000","code":"1234","deviceModel":"unknown","platform":"unknown","osVersion":"unknown","appVersion":"0.1.0","deviceId":"*"})");
    QTest::newRow("login with invite")
        << "login:invite" << QByteArray("POST") << "/app/user/login" << ""
        << QByteArray(R"({"username":"13800000000","code":"1234","inviteCode":"AB","deviceModel":"unknown","platform":"unknown","osVersion":"unknown","appVersion":"0.1.0","deviceId":"*"})");
    QTest::newRow("send code") << "sendVerificationCode" << QByteArray("GET") << "/app/user/sendCode" << "phone=13800000000" << none;
    QTest::newRow("logout") << "logout" << QByteArray("POST") << "/app/user/logout" << "" << none;
    QTest::newRow("check follow") << "checkIfFollowsMe" << QByteArray("GET") << "/app/user/checkFollow" << "targetUserId=12" << none;
    QTest::newRow("follow") << "followUser" << QByteArray("GET") << "/app/user/follow" << "targetUserId=12" << none;
    QTest::newRow("unfollow") << "cancelFollowUser" << QByteArray("GET") << "/app/user/cancelFollow" << "targetUserId=12" << none;
    QTest::newRow("report") << "reportUser" << QByteArray("POST") << "/app/dynamic/report" << "" << QByteArray(R"({"targetId":12,"reportReason":"广告","type":3})");
    QTest::newRow("slogan") << "updateSlogan" << QByteArray("POST") << "/app/user/updateSlogan" << "" << QByteArray(R"({"slogan":""})");
    QTest::newRow("birthday") << "updateBirthday" << QByteArray("POST") << "/app/user/updateBirthday" << "" << QByteArray(R"({"birthday":"2000-01-02"})");
    QTest::newRow("perfect info") << "perfectInfoDetailed" << QByteArray("POST") << "/app/user/perfectInfo" << ""
                                  << QByteArray(R"({"nickName":"昵称","sex":"1","nickNameId":0})");
    QTest::newRow("nickname") << "updateNickName" << QByteArray("POST") << "/app/user/updateUserName" << "" << QByteArray(R"({"nickName":"昵称"})");
    // The QR create request is a POST with no body.
    QTest::newRow("qr create") << "qrCreate" << QByteArray("POST") << "/app/qrLogin/create" << "" << none;
    QTest::newRow("qr poll trims") << "qrPoll" << QByteArray("GET") << "/app/qrLogin/status" << "qrId=q-1" << none;
    QTest::newRow("notices") << "getNoticeList" << QByteArray("GET") << "/app/announcement/noticeList" << "pageNum=1&pageSize=20&type=3" << none;
    QTest::newRow("read notice") << "readNotice" << QByteArray("GET") << "/app/announcement/readNotice" << "id=5" << none;
    QTest::newRow("read all of a type") << "readAllNotice:2" << QByteArray("GET") << "/app/announcement/readAllNotice" << "type=2" << none;
    QTest::newRow("read all") << "readAllNotice" << QByteArray("GET") << "/app/announcement/readAllNotice" << "" << none;
    // The query always carries an empty name and sort=default, even when no search text is given.
    QTest::newRow("products without category")
        << "getProducts" << QByteArray("GET") << "/app/product/productList" << "pageNum=1&pageSize=20&name=&sort=default" << none;
    QTest::newRow("products of a category")
        << "getProducts:cat" << QByteArray("GET") << "/app/product/productList" << "pageNum=1&pageSize=20&name=&sort=default&categoryId=4" << none;
    QTest::newRow("categories") << "getCategoryList" << QByteArray("GET") << "/app/product/category" << "" << none;
    QTest::newRow("product detail") << "getProductDetail" << QByteArray("GET") << "/app/product/detail" << "id=8" << none;
    QTest::newRow("balance") << "getUserBalance" << QByteArray("GET") << "/app/user/getUserBalance" << "" << none;
    QTest::newRow("addresses") << "addressList" << QByteArray("GET") << "/app/address/list" << "" << none;
    // Three list rows show the type rule: 3 is sent, 0 is left out for the latest feed, and the
    // own-posts list sends type=0 regardless.
    QTest::newRow("feed") << "getDynamicList" << QByteArray("GET") << "/app/dynamic/list" << "pageNum=2&pageSize=10&type=3" << none;
    QTest::newRow("feed latest: no type") << "getDynamicList:latest" << QByteArray("GET") << "/app/dynamic/list" << "pageNum=2&pageSize=10" << none;
    QTest::newRow("my list: type always") << "getMyDynamicList" << QByteArray("GET") << "/app/dynamic/myList" << "pageNum=2&pageSize=10&type=0" << none;
    QTest::newRow("post detail") << "getDynamicDetail" << QByteArray("GET") << "/app/dynamic/detail" << "id=9" << none;
    QTest::newRow("publish text only") << "publishDynamic" << QByteArray("POST") << "/app/dynamic/add" << ""
                                       << QByteArray(R"({"content":"文字","contentType":0,"anonymous":0,"showLocation":0})");
    // Both images go through the presign route that wire sets up. Their shared file address
    // appears twice in contentUrl, and topic 3 with its name becomes a one-element "topics" array.
    QTest::newRow("publish with images and a topic")
        << "publishDynamic:images" << QByteArray("POST") << "/app/dynamic/add" << ""
        << QByteArray(R"({"content":"文字","contentUrl":"https://cdn.test/a.png,https://cdn.test/a.png","contentType":1,"topics":[{"id":3,"name":"话题"}],"anonymous":0,"showLocation":0})");
    QTest::newRow("topics without keyword") << "getTopicList" << QByteArray("GET") << "/app/dynamic/topics" << "pageNum=1&pageSize=20" << none;
    // The keyword is expected percent-encoded as UTF-8, with the space as %20 and the plus as %2B.
    QTest::newRow("topics: plus encoded") << "getTopicList:key" << QByteArray("GET") << "/app/dynamic/topics"
                                          << "pageNum=1&pageSize=20&searchKey=%E7%8C%AB%20%2B1" << none;
    QTest::newRow("delete post") << "deleteDynamic" << QByteArray("DELETE") << "/app/dynamic/deleteDynamic" << "id=9" << none;
    QTest::newRow("like") << "likeDynamic" << QByteArray("GET") << "/app/dynamic/likeDynamic" << "dynamicId=9" << none;
    QTest::newRow("unlike") << "cancelLikeDynamic" << QByteArray("GET") << "/app/dynamic/cancelLikeDynamic" << "dynamicId=9" << none;
    QTest::newRow("collect") << "collectDynamic" << QByteArray("GET") << "/app/dynamic/collectDynamic" << "dynamicId=9" << none;
    // The path is written "uncollectedDynamic" while the call is named uncollectDynamic; the row
    // pins the path exactly as the backend fake receives it.
    QTest::newRow("uncollect") << "uncollectDynamic" << QByteArray("GET") << "/app/dynamic/uncollectedDynamic" << "dynamicId=9" << none;
    QTest::newRow("comments") << "getComments" << QByteArray("GET") << "/app/dynamic/commentList" << "dynamicId=9" << none;
    QTest::newRow("comment") << "addComment" << QByteArray("POST") << "/app/dynamic/addComment" << "" << QByteArray(R"({"dynamicId":9,"content":"好"})");
    QTest::newRow("reply") << "addComment:reply" << QByteArray("POST") << "/app/dynamic/addComment" << ""
                           << QByteArray(R"({"dynamicId":9,"content":"好","parentId":4,"rootId":2})");
    QTest::newRow("search") << "search" << QByteArray("POST") << "/app/dynamic/search" << "" << QByteArray(R"({"searchType":"ALL","searchContent":"猫"})");
}

// Runs one call against a bare success envelope and ignores its result. It checks the single
// request the call sent: method, query, bearer header and body. For a body, both sides are parsed
// and dumped again, so spacing in the expected text does not matter.
void ApiClientsTest::wire()
{
    QFETCH(QString, call);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(QByteArray, body);
    // The presign and upload routes are set for every row. Only the publish-with-images row
    // reaches them, and they give that row an upload address on the fake itself plus the file
    // address the post body must carry.
    fake->route("POST", "/app/oss/presign",
                FakeReply::ok(FakeJson{{"uploadUrl", (fake->storageUrl() + "/bucket/a.png").toStdString()}, {"fileUrl", "https://cdn.test/a.png"}}));
    // The upload is accepted with an empty 200 reply, and the client then uses the presign reply's
    // file address.
    fake->route("PUT", "/bucket/a.png", FakeReply::raw("", "", 200));
    answer(method, path, R"({"code": 200, "msg": "ok"})");
    (void)run(call);
    const auto sent = fake->requestsTo(path);
    // Exactly one request to the path: a retry, a duplicate or no request at all would each fail
    // here.
    QCOMPARE(sent.size(), 1);
    const RecordedRequest &r = sent.first();
    QCOMPARE(r.method, method);
    QCOMPARE(r.query, query);
    QCOMPARE(r.header("Authorization"), QByteArray("Bearer tok-1"));
    // QVERIFY2 prints the unexpected body as its message when a row that should send none does
    // send one.
    if (body.isEmpty()) {
        QVERIFY2(r.body.isEmpty(), r.body.constData());
        return;
    }
    FakeJson expected = FakeJson::parse(body.toStdString());
    FakeJson got = r.json();
    // Only the login rows hold a deviceId. The sent id must look like a random version-4
    // identifier, must equal the id storage now holds, and is then replaced by "*" so the rest of
    // the body compares exactly.
    if (expected.contains("deviceId")) {
        // A made id: 8-4-4-4-12 lower-case hex, version 4, variant 10xx.
        const QString id = QString::fromStdString(got.value("deviceId", ""));
        // The pattern is five lower-case hex groups of 8-4-4-4-12. The third group starts with the
        // version digit 4, and the fourth starts with 8, 9, a or b.
        QVERIFY2(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$").match(id).hasMatch(), qPrintable(id));
        QCOMPARE(StorageService::to().deviceId(), std::optional<QString>(id));
        got["deviceId"] = "*";
    }
    // Both sides go through the same JSON type's dump. The expected text only has to parse to the
    // same JSON as the body sent.
    QCOMPARE(QString::fromStdString(got.dump()), QString::fromStdString(expected.dump()));
}

// Rows pair one reply (status and body) with the summarised result and an expected log fragment.
// An empty fragment means none of the client's own lines may appear, apart from the kinds that
// outcomes lets through.
void ApiClientsTest::outcomes_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("logged"); // a fragment of a log line; empty: none of the client's lines
    // The two replies share a body shape but differ in transport. http500 is sent with HTTP status
    // 500; code500 is sent with status 200 and only its envelope code says 500.
    const QByteArray http500 = R"({"code": 500, "msg": "boom"})";
    const QByteArray code500 = R"({"code": 500, "msg": "忙"})";
    // A call whose two failures must end in the same neutral value. The transport failure writes
    // the tagged error line, and the refused envelope writes nothing.
    struct Neutral {
        const char *call, *method, *path, *neutral, *logTag;
    };
    // Each call: HTTP 500 takes the error path (logged), code 500 gives the neutral value quietly.
    const Neutral calls[] = {
        {"getConversationsPage", "GET", "/im/conversations", "n=0:", "📋 [ImApi] getConversationsPage 异常: "},
        {"getMessages", "GET", "/im/messages/5_9", "n=0", "📋 [ImApi] getMessages 异常: "},
        {"recallMessage", "POST", "/im/messages/m-1/recall", "false", "📋 [ImApi] recallMessage 异常: "},
        {"deleteConversation", "DELETE", "/im/conversations/g_12", "false", "📋 [ImApi] deleteConversation 异常: "},
        {"muteConversation", "PUT", "/im/conversations/5_9/mute", "false", "📋 [ImApi] muteConversation 异常: "},
        {"pinConversation", "PUT", "/im/conversations/5_9/pin", "false", "📋 [ImApi] pinConversation 异常: "},
        {"contacts:friends", "GET", "/im/friends", "n=0", "📋 [ImApi] getFriends 异常: "},
        {"contacts:blocks", "GET", "/im/blocks", "n=0", "📋 [ImApi] getBlocks 异常: "},
        {"getPendingFriendRequests", "GET", "/im/friend-requests", "[]", "📋 [ImApi] getPendingFriendRequests 异常: "},
        {"getSentFriendRequests", "GET", "/im/friend-requests/sent", "[]", "📋 [ImApi] getSentFriendRequests 异常: "},
        {"getMyRemarks", "GET", "/im/remarks", "", "📋 [ImApi] getMyRemarks 异常: "},
        {"saveRemark", "POST", "/im/remark", "false", "📋 [ImApi] saveRemark 异常: "},
        {"unblockUser", "POST", "/app/user/unBlockUser", "false", "📋 [ImApi] unblockUser 异常: "},
        {"getGifts", "GET", "/im/gifts", "n=0", "📋 [ImApi] getGifts 异常: "},
        {"getUserProfile", "GET", "/app/user/getUserInfo", "none", "[UserAPI] getUserProfile error: "},
        {"uploadFile", "POST", "/common/uploadFile", "none", "[UserAPI] uploadFile error: "},
        {"checkIfFollowsMe", "GET", "/app/user/checkFollow", "false", "[UserAPI] checkIfFollowsMe error: "},
        {"updateBirthday", "POST", "/app/user/updateBirthday", "false", "[UserAPI] updateBirthday error: "},
        {"qrPoll", "GET", "/app/qrLogin/status", "none", "[QrLogin] poll 异常: "},
        {"getNoticeList", "GET", "/app/announcement/noticeList", "none", "[NoticeApi] getNoticeList error: "},
        {"readNotice", "GET", "/app/announcement/readNotice", "false", "[NoticeApi] readNotice error: "},
        {"readAllNotice", "GET", "/app/announcement/readAllNotice", "false", "[NoticeApi] readAllNotice error: "},
        {"addressList", "GET", "/app/address/list", "none", "[AddressApi] getList error: "},
        {"getDynamicDetail", "GET", "/app/dynamic/detail", "none", "📋 [DynamicApi] getDynamicDetail 异常: "},
        {"deleteDynamic", "DELETE", "/app/dynamic/deleteDynamic", "false", "📋 [DynamicApi] deleteDynamic 异常: "},
    };
    // Each call yields two rows. The HTTP-500 row expects the tagged line, and the code-500 row
    // expects an empty fragment, so any client line at all makes it fail.
    for (const Neutral &n : calls) {
        QTest::addRow("%s on HTTP 500", n.call) << n.call << QByteArray(n.method) << n.path << 500 << http500 << n.neutral << n.logTag;
        QTest::addRow("%s on code 500", n.call) << n.call << QByteArray(n.method) << n.path << 200 << code500 << n.neutral << "";
    }
    // A shorthand for one fully spelt-out row. The fragment argument follows the same
    // empty-means-quiet rule as the generated rows.
    auto row = [](const char *name, const char *call, const char *method, const char *path, int status, const QByteArray &reply,
                  const QString &result, const QString &logged) {
        QTest::newRow(name) << call << QByteArray(method) << path << status << reply << result << logged;
    };
    // The IM area.
    row("page skips non-objects", "getConversationsPage", "GET", "/im/conversations", 200,
        R"({"code": 200, "data": {"list": [{"conversationId": "5_9"}, 3, {"conversationId": "g_1", "type": 2}], "total": 2, "hasMore": false}})",
        "n=2:5_9,g_1", "");
    // One malformed field outside the list, a text total, empties the whole page and goes to the
    // error path with its tagged line.
    row("page total as text empties the page", "getConversationsPage", "GET", "/im/conversations", 200,
        R"({"code": 200, "data": {"list": [{"conversationId": "5_9"}], "total": "10"}})", "n=0:", "📋 [ImApi] getConversationsPage 异常: ");
    // One wrongly typed entry also empties the page. The logged detail names the offending key,
    // "participants".
    row("one bad entry empties the page", "getConversationsPage", "GET", "/im/conversations", 200,
        R"({"code": 200, "data": {"list": [{"conversationId": "5_9"}, {"participants": "x"}]}})", "n=0:", "participants");
    // The conversations read accepts only a numeric 200. A text "200" is taken as a refusal and
    // gives the neutral page quietly.
    row("code as text 200 is failure", "getConversationsPage", "GET", "/im/conversations", 200,
        R"({"code": "200", "data": {"list": [{"conversationId": "5_9"}]}})", "n=0:", "");
    // The messages read takes its rows from the list alone, so a text total does not fail it the
    // way it fails the conversations page.
    row("messages ignore total", "getMessages", "GET", "/im/messages/5_9", 200,
        R"({"code": 200, "data": {"list": [{"messageId": "a"}, {"messageId": "b"}], "total": "10"}})", "n=2", "");
    row("messages without data", "getMessages", "GET", "/im/messages/5_9", 200, R"({"code": 200})", "n=0", "");
    // A timestamp outside the representable range fails the entry, and so the list. The log names
    // the key "createdAt".
    row("messages time out of range", "getMessages", "GET", "/im/messages/5_9", 200,
        R"({"code": 200, "data": {"list": [{"createdAt": 9000000000000000}]}})", "n=0", "createdAt");
    // markRead writes a response line even on success. outcomes lets any line containing
    // "markRead" through for that reason.
    row("mark read ok", "markRead", "PUT", "/im/messages/5_9/read", 200, R"({"code": 200})", "true", "📋 [ImApi] markRead response: {code: 200}");
    // A refused markRead logs the whole reply body in brace form, e.g. {code: 500, msg: no}, and
    // returns false.
    row("mark read refused logs the body", "markRead", "PUT", "/im/messages/5_9/read", 200, R"({"code": 500, "msg": "no"})", "false",
        "📋 [ImApi] markRead 失败: {code: 500, msg: no}");
    row("mark read HTTP 500", "markRead", "PUT", "/im/messages/5_9/read", 500, http500, "false", "📋 [ImApi] markRead 异常: ");
    // Contacts data that is an object instead of an array goes to the error path, logged, with an
    // empty list.
    row("contacts data as object", "contacts:friends", "GET", "/im/friends", 200, R"({"code": 200, "data": {"a": 1}})", "n=0",
        "📋 [ImApi] getFriends 异常: ");
    // A text userStatus in any one entry fails the whole contact list.
    row("contacts text userStatus fails the list", "contacts:following", "GET", "/im/follows/following", 200,
        R"({"code": 200, "data": [{"userId": 1}, {"userStatus": "1"}]})", "n=0", "📋 [ImApi] getFollowing 异常: ");
    // Non-object entries are skipped: two users are counted out of three items.
    row("contacts", "contacts:followers", "GET", "/im/follows/followers", 200, R"({"code": 200, "data": [{"userId": 1}, 2, {"userId": 3}]})",
        "n=2", "");
    row("contacts without data", "contacts:ai", "GET", "/im/contacts/ai", 200, R"({"code": 200})", "n=0", "");
    row("official", "contacts:official", "GET", "/im/contacts/official", 200, R"({"code": 200, "data": [{"userId": 1}]})", "n=1", "");
    // The pending requests are passed on as the reply gave them, non-objects and text ids
    // included.
    row("requests unconverted", "getPendingFriendRequests", "GET", "/im/friend-requests", 200,
        R"({"code": 200, "data": [{"id": "7"}, 3]})", R"([{"id":"7"},3])", "");
    row("requests data as text", "getSentFriendRequests", "GET", "/im/friend-requests/sent", 200, R"({"code": 200, "data": "x"})", "[]",
        "📋 [ImApi] getSentFriendRequests 异常: ");
    // Only one entry survives, 12=B: the later entry for id 12 wins, the empty remark, the
    // non-numeric id, the missing id and the bare number are all skipped.
    row("remarks: later wins, empty skipped", "getMyRemarks", "GET", "/im/remarks", 200,
        R"({"code": 200, "data": [{"targetUserId": "12", "remark": "A"}, {"targetUserId": 12, "remark": "B"}, {"targetUserId": 13, "remark": ""}, {"targetUserId": "x", "remark": "C"}, {"remark": "D"}, 5]})",
        "12=B", "");
    row("remarks data as object", "getMyRemarks", "GET", "/im/remarks", 200, R"({"code": 200, "data": {}})", "", "");
    row("gifts", "getGifts", "GET", "/im/gifts", 200, R"({"code": 200, "data": [{"id": 1, "price": 9.99}]})", "n=1", "");
    row("save remark ok", "saveRemark", "POST", "/im/remark", 200, R"({"code": 200})", "true", "");
    // The account area: three calls let failures through.
    row("user info HTTP 500 throws", "getUserInfo", "GET", "/app/user/getInfo", 500, http500, "throws", "");
    // A reply that is not an object throws and writes the malformed-answer detail. A wrongly typed
    // key adds that key's name to the line.
    row("user info not an object throws", "getUserInfo", "GET", "/app/user/getInfo", 200, "[1]", "throws",
        "[UserAPI] getUserInfo error: 返回数据格式错误: ");
    row("user info text userId throws", "getUserInfo", "GET", "/app/user/getInfo", 200, R"({"code": 200, "data": {"userId": "12"}})", "throws",
        R"([UserAPI] getUserInfo error: 返回数据格式错误: key "userId")");
    // An envelope refusal is not thrown: the code comes back with no data.
    row("user info code 500 is handed on", "getUserInfo", "GET", "/app/user/getInfo", 200, code500, "code=500,data=none", "");
    row("login HTTP 500 throws", "login", "POST", "/app/user/login", 500, http500, "throws", "");
    row("login code as text throws", "login", "POST", "/app/user/login", 200, R"({"code": "200"})", "throws",
        R"([UserAPI] login error: 返回数据格式错误: key "code")");
    // A refused login returns its code and an empty token, without throwing.
    row("login code 500", "login", "POST", "/app/user/login", 200, R"({"code": 500, "msg": "验证码错误"})", "code=500,token=", "");
    row("send code HTTP 500 throws", "sendVerificationCode", "GET", "/app/user/sendCode", 500, http500, "throws", "");
    row("send code rst", "sendVerificationCode", "GET", "/app/user/sendCode", 200, R"({"code": 200, "data": {"rst": true}})", "code=200,rst=true", "");
    // rst must be a JSON boolean; the number 1 is a type error that throws and names the key.
    row("send code rst as 1 throws", "sendVerificationCode", "GET", "/app/user/sendCode", 200, R"({"code": 200, "data": {"rst": 1}})", "throws",
        R"([UserAPI] sendCode error: 返回数据格式错误: key "rst")");
    // Profile data that is an array gives no profile and writes its own skip line.
    row("profile data as array", "getUserProfile", "GET", "/app/user/getUserInfo", 200, R"({"code": 200, "data": [1]})", "none",
        "[UserAPI] getUserProfile(12): data 不是 Map，跳过");
    // The failed line holds the code: the number when present, "null" when the key is missing, and
    // "unknown" when the reply is not an object. outcomes lets these lines through when the
    // fragment is empty.
    row("profile code 500 names the code", "getUserProfile", "GET", "/app/user/getUserInfo", 200, code500, "none",
        "[UserAPI] getUserProfile failed: code=500");
    row("profile without code", "getUserProfile", "GET", "/app/user/getUserInfo", 200, R"({"msg": "x"})", "none",
        "[UserAPI] getUserProfile failed: code=null");
    row("profile not an object", "getUserProfile", "GET", "/app/user/getUserInfo", 200, R"("x")", "none",
        "[UserAPI] getUserProfile failed: code=unknown");
    // Profile keys are read strictly: a text fansCount fails the whole profile and goes to the
    // error line.
    row("profile strict key", "getUserProfile", "GET", "/app/user/getUserInfo", 200, R"({"code": 200, "data": {"fansCount": "12"}})", "none",
        "[UserAPI] getUserProfile error: ");
    row("profile", "getUserProfile", "GET", "/app/user/getUserInfo", 200, R"({"code": 200, "data": {"userId": 12}})", "user=12", "");
    // The upload address is taken from data.fileUrl, from data itself when it is text, or as the
    // object's text when fileUrl is missing. With no data it is absent.
    row("upload data object", "uploadFile", "POST", "/common/uploadFile", 200, R"({"code": 200, "data": {"fileUrl": "https://h/f.png"}})",
        "https://h/f.png", "");
    row("upload bare address", "uploadFile", "POST", "/common/uploadFile", 200, R"({"code": 200, "data": "https://h/g.png"})", "https://h/g.png", "");
    row("upload object without fileUrl", "uploadFile", "POST", "/common/uploadFile", 200, R"({"code": 200, "data": {"url": "u"}})", "{url: u}", "");
    row("upload without data", "uploadFile", "POST", "/common/uploadFile", 200, R"({"code": 200})", "none", "");
    // The follow check reads numeric 2 as false, and text "1" and boolean true as true.
    row("follows me: 2", "checkIfFollowsMe", "GET", "/app/user/checkFollow", 200, R"({"code": 200, "data": 2})", "false", "");
    row("follows me: text 1", "checkIfFollowsMe", "GET", "/app/user/checkFollow", 200, R"({"code": 200, "data": "1"})", "true", "");
    row("follows me: true", "checkIfFollowsMe", "GET", "/app/user/checkFollow", 200, R"({"code": 200, "data": true})", "true", "");
    // follow and cancelFollow turn an HTTP 500 into false with no log line of their own, unlike
    // the IM calls.
    row("follow HTTP 500 is silent", "followUser", "GET", "/app/user/follow", 500, http500, "false", "");
    row("unfollow HTTP 500 is silent", "cancelFollowUser", "GET", "/app/user/cancelFollow", 500, http500, "false", "");
    row("unfollow", "cancelFollowUser", "GET", "/app/user/cancelFollow", 200, R"({"code": 200})", "true", "");
    // A report refused with code 400 still counts as done when its message says so. The message
    // decides: missing, negated, or naming a failure alongside success all read false.
    row("report 400 already reported", "reportUser", "POST", "/app/dynamic/report", 200, R"({"code": 400, "msg": "您已举报过该用户"})", "true", "");
    row("report 400 succeeded", "reportUser", "POST", "/app/dynamic/report", 200, R"({"code": 400, "msg": "举报成功"})", "true", "");
    row("report 400 without msg", "reportUser", "POST", "/app/dynamic/report", 200, R"({"code": 400})", "false", "");
    row("report 'not successful' is a refusal", "reportUser", "POST", "/app/dynamic/report", 200, R"({"code": 400, "msg": "举报不成功"})", "false", "");
    row("report 'success' with a failure is a refusal", "reportUser", "POST", "/app/dynamic/report", 200,
        R"({"code": 400, "msg": "提交成功率低，举报失败"})", "false", "");
    row("report HTTP 500 is silent", "reportUser", "POST", "/app/dynamic/report", 500, http500, "false", "");
    row("slogan HTTP 500 is silent", "updateSlogan", "POST", "/app/user/updateSlogan", 500, http500, "false", "");
    row("slogan", "updateSlogan", "POST", "/app/user/updateSlogan", 200, R"({"code": 200})", "true", "");
    // perfectInfoDetailed always returns a code and a message. A missing code becomes 500 with the
    // backend's msg kept. A reply that is no object, and a transport failure, each get a fixed
    // message of their own.
    row("perfect info without code keeps msg", "perfectInfoDetailed", "POST", "/app/user/perfectInfo", 200, R"({"msg": "昵称已存在"})",
        "code=500,msg=昵称已存在", "");
    row("perfect info not an object", "perfectInfoDetailed", "POST", "/app/user/perfectInfo", 200, "[]", "code=500,msg=返回数据格式异常，请稍后重试", "");
    row("perfect info HTTP 500", "perfectInfoDetailed", "POST", "/app/user/perfectInfo", 500, http500, "code=500,msg=网络异常，请稍后重试",
        "[UserAPI] perfectInfo error: ");
    // A msg that is a number is a type error on this call. It is reported like a transport
    // failure, with the same fixed message and the error line.
    row("nickname wrong type", "updateNickNameDetailed", "POST", "/app/user/updateUserName", 200, R"({"code": 200, "msg": 5})",
        "code=500,msg=网络异常，请稍后重试", "[UserAPI] updateNickName error: ");
    row("nickname ok", "updateNickName", "POST", "/app/user/updateUserName", 200, R"({"code": 200})", "true", "");
    row("nickname refused", "updateNickName", "POST", "/app/user/updateUserName", 200, code500, "false", "");
    // QR sign-in.
    row("qr create: text code, built payload", "qrCreate", "POST", "/app/qrLogin/create", 200, R"({"code": "200", "data": {"qrId": "abc"}})",
        "abc|qvl://login?qrId=abc|300", "");
    // A numeric id and a text expiry are both read: "7|c|120".
    row("qr create: expire as text", "qrCreate", "POST", "/app/qrLogin/create", 200,
        R"({"code": 200, "data": {"qrId": 7, "qrContent": "c", "expireSeconds": "120"}})", "7|c|120", "");
    // A real-number expiry is not taken; the default of 300 is used instead.
    row("qr create: expire as real", "qrCreate", "POST", "/app/qrLogin/create", 200,
        R"({"code": 200, "data": {"qrId": "a", "expireSeconds": 120.5}})", "a|qvl://login?qrId=a|300", "");
    // A code of 200.0 is refused: the create call accepts an integer or text 200, and a real
    // number is neither.
    row("qr create: code 200.0 fails", "qrCreate", "POST", "/app/qrLogin/create", 200, R"({"code": 200.0, "msg": "m"})", "none",
        "[QrLogin] create 失败: m");
    row("qr create: code 500", "qrCreate", "POST", "/app/qrLogin/create", 200, code500, "none", "[QrLogin] create 失败: 忙");
    // A reply that is not an object still logs the refusal, with "null" where the message would
    // be.
    row("qr create: not an object", "qrCreate", "POST", "/app/qrLogin/create", 200, "[1]", "none", "[QrLogin] create 失败: null");
    row("qr create: no qrId", "qrCreate", "POST", "/app/qrLogin/create", 200, R"({"code": 200, "data": {}})", "none", "");
    row("qr create: HTTP 500", "qrCreate", "POST", "/app/qrLogin/create", 500, http500, "none", "[QrLogin] create 异常: ");
    // The status is passed on as sent. The two rows differ only in the status text, and only the
    // upper-case "CONFIRMED" row reads "hasToken".
    row("qr poll: lower-case confirmed", "qrPoll", "GET", "/app/qrLogin/status", 200,
        R"({"code": 200, "data": {"status": "confirmed", "token": "t"}})", "confirmed|t|noToken", "");
    row("qr poll: confirmed", "qrPoll", "GET", "/app/qrLogin/status", 200,
        R"({"code": "200", "data": {"status": "CONFIRMED", "token": "t"}})", "CONFIRMED|t|hasToken", "");
    row("qr poll: no data", "qrPoll", "GET", "/app/qrLogin/status", 200, R"({"code": 200})", "none", "");
    // Notices.
    row("notices without records", "getNoticeList", "GET", "/app/announcement/noticeList", 200, R"({"code": 200, "data": {}})", "n=0", "");
    row("notices total as text", "getNoticeList", "GET", "/app/announcement/noticeList", 200, R"({"code": 200, "data": {"total": "3"}})", "none",
        "[NoticeApi] getNoticeList error: ");
    row("notice id as text", "getNoticeList", "GET", "/app/announcement/noticeList", 200,
        R"({"code": 200, "data": {"records": [{"id": "5"}]}})", "none", "[NoticeApi] getNoticeList error: ");
    // The bare number among the records is skipped, and a record whose title is a number is still
    // counted, so two records come back.
    row("notices", "getNoticeList", "GET", "/app/announcement/noticeList", 200,
        R"({"code": 200, "data": {"records": [{"id": 5}, 1, {"id": 6, "title": 3}], "total": 2}})", "n=2", "");
    // The mall lets its failures through, logged.
    row("products HTTP 500 logged and thrown", "getProducts", "GET", "/app/product/productList", 500, http500, "throws", "[ProductApi] getProducts error: ");
    row("products bad price thrown", "getProducts", "GET", "/app/product/productList", 200, R"({"total": 1, "rows": [{"price": "10"}]})", "throws",
        "[ProductApi] getProducts error: ");
    // An envelope with no rows, including a code-500 one, and an answer that is no object both
    // give an empty result, not a failure.
    row("products without rows", "getProducts", "GET", "/app/product/productList", 200, code500, "total=0,n=0", "");
    row("products not an object", "getProducts", "GET", "/app/product/productList", 200, "[]", "total=0,n=0", "");
    row("products", "getProducts", "GET", "/app/product/productList", 200, R"({"total": 3, "rows": [{"id": 1, "price": 10}]})", "total=3,n=1", "");
    row("categories error envelope", "getCategoryList", "GET", "/app/product/category", 200, code500, "code=500,n=0", "");
    row("categories HTTP 500", "getCategoryList", "GET", "/app/product/category", 500, http500, "throws", "[ProductApi] getCategoryList error: ");
    // A detail reply without data gives no detail. A data object without "product" throws.
    row("detail without data", "getProductDetail", "GET", "/app/product/detail", 200, R"({"code": 200})", "detail=none", "");
    row("detail without product", "getProductDetail", "GET", "/app/product/detail", 200, R"({"data": {"skuList": []}})", "throws",
        "[ProductApi] getProductDetail error: ");
    row("detail", "getProductDetail", "GET", "/app/product/detail", 200, R"({"data": {"product": {}, "skuList": [{"id": 1}]}})", "skus=1", "");
    // The balance is taken from data whenever data is an object, whatever the code. Otherwise the
    // top-level keys are used, with the missing ones set to null.
    row("balance from data", "getUserBalance", "GET", "/app/user/getUserBalance", 200, R"({"code": 500, "data": {"availablePoints": 5}})",
        R"({"availablePoints":5})", "");
    row("balance from the top", "getUserBalance", "GET", "/app/user/getUserBalance", 200, R"({"availablePoints": 120})",
        R"({"availablePoints":120,"frozenPoints":null,"totalEarnedPoints":null,"totalConsumedPoints":null})", "");
    row("balance not an object", "getUserBalance", "GET", "/app/user/getUserBalance", 200, "[1]", "none", "");
    row("balance HTTP 500", "getUserBalance", "GET", "/app/user/getUserBalance", 500, http500, "none", "[PointsApi] getUserBalance error: ");
    // isDefault must be numeric: a boolean fails the whole address list, logged, while 1 is
    // accepted.
    row("address flag fails the list", "addressList", "GET", "/app/address/list", 200, R"({"code": 200, "data": [{"isDefault": true}]})", "none",
        "[AddressApi] getList error: ");
    row("addresses", "addressList", "GET", "/app/address/list", 200, R"({"code": 200, "data": [{"id": 1, "isDefault": 1}]})", "n=1", "");
    // Posts.
    row("feed bad second row", "getDynamicList", "GET", "/app/dynamic/list", 200,
        R"({"code": 200, "total": 2, "rows": [{"id": 1}, {"likeCount": "3"}]})", "code=500,msg=请求失败,n=0", "📋 [DynamicApi] getDynamicList 异常: ");
    // A refusal keeps the backend's own code and message and is not logged.
    row("feed code kept", "getDynamicList", "GET", "/app/dynamic/list", 200, R"({"code": 401, "msg": "m"})", "code=401,msg=m,n=0", "");
    row("feed", "getDynamicList", "GET", "/app/dynamic/list", 200, R"({"code": 200, "total": 1, "rows": [{"id": 1}]})", "code=200,msg=none,n=1", "");
    row("feed HTTP 500", "getDynamicList", "GET", "/app/dynamic/list", 500, http500, "code=500,msg=请求失败,n=0", "📋 [DynamicApi] getDynamicList 异常: ");
    row("my list HTTP 500", "getMyDynamicList", "GET", "/app/dynamic/myList", 500, http500, "code=500,msg=请求失败,n=0", "📋 [DynamicApi] getMyDynamicList 异常: ");
    row("detail data as list", "getDynamicDetail", "GET", "/app/dynamic/detail", 200, R"({"code": 200, "data": [1]})", "none", "");
    row("post detail", "getDynamicDetail", "GET", "/app/dynamic/detail", 200, R"({"code": 200, "data": {"id": 9}})", "id=9", "");
    row("delete: code as text", "deleteDynamic", "DELETE", "/app/dynamic/deleteDynamic", 200, R"({"code": "200"})", "false", "");
    // The publish answer is handed back exactly as it came. An answer that is no map gets a fixed
    // failure text. On HTTP 500 that text is followed by the failure detail, so the row leaves the
    // result empty and outcomes compares only the prefix.
    row("publish answer as it came", "publishDynamic", "POST", "/app/dynamic/add", 200, R"({"code": 500, "msg": "审核中"})",
        R"({"code":500,"msg":"审核中"})", "");
    row("publish answer not a map", "publishDynamic", "POST", "/app/dynamic/add", 200, "[]", R"({"code":500,"msg":"发布失败"})", "");
    row("publish HTTP 500", "publishDynamic", "POST", "/app/dynamic/add", 500, http500, "", "📋 [DynamicApi] publishDynamic 异常: ");
    row("topics as they came", "getTopicList", "GET", "/app/dynamic/topics", 200, R"({"code": 200, "data": [{"id": 1}]})",
        R"({"code":200,"data":[{"id":1}]})", "");
    row("topics not a map", "getTopicList", "GET", "/app/dynamic/topics", 200, "3", R"({"code":500,"msg":"获取话题列表失败"})", "");
    row("topics HTTP 500", "getTopicList", "GET", "/app/dynamic/topics", 500, http500, "", "📋 [DynamicApi] getTopicList 异常: ");
    // Comment rows are read whatever the envelope code says. A child that is not an object fails
    // the whole list.
    row("comments whatever the code", "getComments", "GET", "/app/dynamic/commentList", 200, R"({"code": 500, "rows": [{"id": 1}]})", "n=1", "");
    row("comments bad child", "getComments", "GET", "/app/dynamic/commentList", 200, R"({"rows": [{"children": [1]}]})", "n=0",
        "📋 [DynamicApi] getComments 异常: ");
    row("comments HTTP 500", "getComments", "GET", "/app/dynamic/commentList", 500, http500, "n=0", "📋 [DynamicApi] getComments 异常: ");
    row("like HTTP 500", "likeDynamic", "GET", "/app/dynamic/likeDynamic", 500, http500, "false", "📋 [DynamicApi] likeDynamic 异常: ");
    row("unlike", "cancelLikeDynamic", "GET", "/app/dynamic/cancelLikeDynamic", 200, R"({"code": 200})", "true", "");
    row("collect", "collectDynamic", "GET", "/app/dynamic/collectDynamic", 200, R"({"code": 200})", "true", "");
    row("uncollect refused", "uncollectDynamic", "GET", "/app/dynamic/uncollectedDynamic", 200, R"({"code": 500, "msg": ""})", "false", "");
    row("comment", "addComment", "POST", "/app/dynamic/addComment", 200, R"({"code": 200})", "true", "");
    row("comment HTTP 500", "addComment", "POST", "/app/dynamic/addComment", 500, http500, "false", "📋 [DynamicApi] addComment 异常: ");
    // The search code may be text "200", and hits are taken from data.list. A hit that is not an
    // object fails the search with its fixed message.
    row("search list or array", "search", "POST", "/app/dynamic/search", 200, R"({"code": "200", "msg": "ok", "data": {"list": [{"refId": "88"}]}})",
        "code=200,msg=ok,n=1", "");
    row("search hit not an object", "search", "POST", "/app/dynamic/search", 200, R"({"code": 200, "data": [1]})", "code=500,msg=搜索失败,n=0",
        "📋 [DynamicApi] search 异常: ");
    row("search HTTP 500", "search", "POST", "/app/dynamic/search", 500, http500, "code=500,msg=搜索失败,n=0", "📋 [DynamicApi] search 异常: ");
}

// Routes one reply, runs the call, and checks three things: the call sent exactly one request, its
// summary, and the log. When no fragment is given, no tagged client line may appear except the
// kinds the markRead, response and code-report paths write on their quiet outcomes.
void ApiClientsTest::outcomes()
{
    QFETCH(QString, call);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(QString, result);
    QFETCH(QString, logged);
    answer(method, path, reply, status);
    const QString got = run(call);
    QCOMPARE(fake->requestsTo(path).size(), 1);
    // An empty result marks the two calls whose failure text carries the failure detail, which
    // varies. Only their fixed prefix is compared.
    if (call == "publishDynamic" && result.isEmpty())
        QVERIFY2(got.startsWith(R"({"code":500,"msg":"发布失败: )"), qPrintable(got));
    else if (call == "getTopicList" && result.isEmpty())
        QVERIFY2(got.startsWith(R"({"code":500,"msg":"获取话题列表失败: )"), qPrintable(got));
    else
        QCOMPARE(got, result);
    // The allowed kinds are any line naming markRead, any "response: " line, any
    // "deleteConversation: " line and any getUserProfile "failed: code=" line. These appear on
    // quiet paths too.
    if (!logged.isEmpty())
        QVERIFY2(log->contains(logged), qPrintable(log->lines().join('\n')));
    else
        for (const char *tag : {"[ImApi]", "[UserAPI]", "[QrLogin]", "[NoticeApi]", "[ProductApi]", "[PointsApi]", "[AddressApi]", "[DynamicApi]"})
            for (const QString &line : log->lines())
                QVERIFY2(!line.contains(tag) || line.contains("markRead") || line.contains("response: ") || line.contains("deleteConversation: ") ||
                             line.contains("getUserProfile failed: code="),
                         qPrintable(line));
}

// The screens that tell a failure from an empty answer use the failing form: the same request as the
// neutral one, and the failure passed on with the backend's message.
void ApiClientsTest::theFailingFormOfTheReads_data()
{
    // Reads in their failing form, with the request each must send and how the wrapped failure
    // reads through requireByName.
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("result");
    const QString conversations = "/im/conversations";
    const QString messages = "/im/messages/5_9";
    QTest::newRow("a page") << "conversations" << conversations << "page=0&size=50" << 200
                            << QByteArray(R"({"code": 200, "data": {"list": [{"conversationId": "5_9"}, 3]}})") << "n=1";
    // The msg " busy " comes back trimmed, and withCode adds the code in front of it.
    QTest::newRow("refused with a message") << "conversations" << conversations << "page=0&size=50" << 200
                                            << QByteArray(R"({"code": 500, "msg": " busy "})") << "refused: busy | code 500: busy";
    QTest::newRow("refused without one") << "conversations" << conversations << "page=0&size=50" << 200
                                         << QByteArray(R"({"code": 500})") << "refused: 服务器错误（500） | 服务器错误（500）";
    QTest::newRow("no object") << "conversations" << conversations << "page=0&size=50" << 200 << QByteArray("[1]")
                               << "refused: 返回数据格式错误 | 返回数据格式错误";
    // A malformed page ends in an error of neither specific type, so it reads "throws" where a
    // refusal reads "refused".
    QTest::newRow("a malformed page") << "conversations" << conversations << "page=0&size=50" << 200
                                      << QByteArray(R"({"code": 200, "data": {"list": [], "total": "10"}})") << "throws";
    QTest::newRow("messages") << "messages" << messages << "page=2&size=20" << 200
                              << QByteArray(R"({"code": 200, "data": {"list": [{"messageId": "a"}, {"messageId": "b"}]}})") << "n=2";
    QTest::newRow("messages without data") << "messages" << messages << "page=2&size=20" << 200 << QByteArray(R"({"code": 200})")
                                           << "no data: data is not an object";
    // A transport failure also goes through as "throws", not as a refusal.
    QTest::newRow("HTTP 500") << "messages" << messages << "page=2&size=20" << 500 << QByteArray(R"({"code": 500})") << "throws";
    QTest::newRow("contacts refused") << "friends" << "/im/friends" << "" << 200
                                      << QByteArray(R"({"code": 500, "msg": "系统繁忙", "data": null})") << "refused: 系统繁忙 | code 500: 系统繁忙";
    QTest::newRow("contacts data as object") << "friends" << "/im/friends" << "" << 200 << QByteArray(R"({"code": 200, "data": {}})")
                                             << "throws";
    QTest::newRow("remarks") << "remarks" << "/im/remarks" << "" << 200
                             << QByteArray(R"({"code": 200, "data": [{"targetUserId": 12, "remark": "B"}]})") << "n=1";
}

// Besides the summary, this checks that the failing form sends the same GET with the same query as
// the neutral read. It also checks which log lines the client may write.
void ApiClientsTest::theFailingFormOfTheReads()
{
    QFETCH(QString, read);
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(QString, result);
    answer("GET", path, reply, status);
    QCOMPARE(QCoro::waitFor(requireByName(read)), result);
    QCOMPARE(fake->requestsTo(path).size(), 1);
    QCOMPARE(fake->requestsTo(path).first().query, query);
    QCOMPARE(fake->requestsTo(path).first().method, QByteArray("GET"));
    // A failure passed on is the caller's to report: the client writes no line of its own but the
    // reader's detail, which the text passed on leaves out.
    for (const QString &line : log->lines())
        QVERIFY2(!line.contains("[ImApi]") || line.contains("返回数据格式错误: key"), qPrintable(line));
}

// What a failing form passes on is what the screen shows behind its own words ("加载好友失败：…"): Chinese,
// one text for an answer of the wrong shape and one for a refusal without a message; the reader's English
// detail, with the key, is written to the log only.
void ApiClientsTest::failuresReadChineseAndTheLogKeepsTheDetail_data()
{
    // Each row names a failing form, the reply that trips it, the text that failure passes on, and
    // a fragment of the log line expected to hold the detail.
    QTest::addColumn<QString>("call");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("logged"); // a line holding this, or "" for no line of the client's own
    // One text for every answer of the wrong shape, whatever key was wrong.
    const QString malformed = "返回数据格式错误";
    QTest::newRow("friends: data as object") << "friends" << QByteArray("GET") << "/im/friends" << QByteArray(R"({"code": 200, "data": {}})")
                                             << malformed << R"(⚠️ [ImApi] /im/friends 返回数据格式错误: key "data": expected array, got object)";
    QTest::newRow("messages: time out of range")
        << "messages" << QByteArray("GET") << "/im/messages/5_9"
        << QByteArray(R"({"code": 200, "data": {"list": [{"messageId": "a", "createdAt": 9000000000000000}]}})") << malformed
        << R"(返回数据格式错误: key "createdAt": time 9000000000000000 ms is beyond the representable range)";
    QTest::newRow("conversations: total as text") << "conversations" << QByteArray("GET") << "/im/conversations"
                                                  << QByteArray(R"({"code": 200, "data": {"list": [], "total": "10"}})") << malformed
                                                  << R"(/im/conversations 返回数据格式错误: key "total")";
    // A refusal without a message reads as the fixed server-error text. The code is shown when it
    // is numeric, as 500, and left out when it came as text.
    QTest::newRow("refused without a message") << "friends" << QByteArray("GET") << "/im/friends" << QByteArray(R"({"code": 500})")
                                               << "服务器错误（500）" << "";
    QTest::newRow("refused with a text code") << "friends" << QByteArray("GET") << "/im/friends" << QByteArray(R"({"code": "500"})")
                                              << "服务器错误" << "";
    QTest::newRow("refused with a message") << "friends" << QByteArray("GET") << "/im/friends"
                                            << QByteArray(R"({"code": 500, "msg": "系统繁忙"})") << "系统繁忙" << "";
    QTest::newRow("an answer that is no object") << "friends" << QByteArray("GET") << "/im/friends" << QByteArray("[1]") << malformed
                                                 << "";
    QTest::newRow("search: refused without a message") << "search" << QByteArray("POST") << "/app/dynamic/search"
                                                       << QByteArray(R"({"code": 500})") << "服务器错误（500）" << "";
    QTest::newRow("search: no object") << "search" << QByteArray("POST") << "/app/dynamic/search" << QByteArray("[]") << malformed << "";
    QTest::newRow("feed: a row's count as text")
        << "feed" << QByteArray("GET") << "/app/dynamic/list"
        << QByteArray(R"({"code": 200, "total": 2, "rows": [{"id": 1}, {"likeCount": "3"}]})") << malformed
        << R"(📋 [DynamicApi] /app/dynamic/list 返回数据格式错误: key "likeCount")";
    QTest::newRow("feed: refused without a message") << "feed" << QByteArray("GET") << "/app/dynamic/list"
                                                     << QByteArray(R"({"code": 500})") << "服务器错误（500）" << "";
    QTest::newRow("own posts: rows as object") << "myList" << QByteArray("GET") << "/app/dynamic/myList"
                                               << QByteArray(R"({"code": 200, "rows": {}})") << malformed
                                               << R"(📋 [DynamicApi] /app/dynamic/myList 返回数据格式错误: key "rows")";
    QTest::newRow("own posts: no object") << "myList" << QByteArray("GET") << "/app/dynamic/myList" << QByteArray("[]") << malformed << "";
    QTest::newRow("notices: id as text") << "notices" << QByteArray("GET") << "/app/announcement/noticeList"
                                         << QByteArray(R"({"code": 200, "data": {"records": [{"id": "5"}]}})") << malformed
                                         << R"([NoticeApi] /app/announcement/noticeList 返回数据格式错误: key "id")";
    QTest::newRow("notices: refused with a message") << "notices" << QByteArray("GET") << "/app/announcement/noticeList"
                                                     << QByteArray(R"({"code": 500, "msg": "系统繁忙"})") << "系统繁忙" << "";
    QTest::newRow("products: price as text")
        << "products" << QByteArray("GET") << "/app/product/productList"
        << QByteArray(R"({"code": 200, "total": 1, "rows": [{"id": 1, "price": "9.9"}]})") << malformed
        << R"([ProductApi] getProducts error: 返回数据格式错误: key "price": expected number, got string)";
    QTest::newRow("categories: data as object") << "categories" << QByteArray("GET") << "/app/product/category"
                                                << QByteArray(R"({"code": 200, "data": {}})") << malformed
                                                << R"([ProductApi] getCategoryList error: 返回数据格式错误: key "data")";
    QTest::newRow("product detail: data as text") << "productDetail" << QByteArray("GET") << "/app/product/detail"
                                                  << QByteArray(R"({"code": 200, "data": "x"})") << malformed
                                                  << R"([ProductApi] getProductDetail error: 返回数据格式错误: key "data")";
    QTest::newRow("user info: userId as text") << "userInfo" << QByteArray("GET") << "/app/user/getInfo"
                                               << QByteArray(R"({"code": 200, "data": {"userId": "7"}})") << malformed
                                               << R"([UserAPI] getUserInfo error: 返回数据格式错误: key "userId")";
    QTest::newRow("user info: no object") << "userInfo" << QByteArray("GET") << "/app/user/getInfo" << QByteArray("[]") << malformed
                                          << "[UserAPI] getUserInfo error: 返回数据格式错误: ";
    QTest::newRow("login: msg as number") << "login" << QByteArray("POST") << "/app/user/login"
                                          << QByteArray(R"({"code": 200, "msg": 5})") << malformed
                                          << R"([UserAPI] login error: 返回数据格式错误: key "msg")";
    QTest::newRow("send code: code as text") << "sendCode" << QByteArray("GET") << "/app/user/sendCode"
                                             << QByteArray(R"({"code": "200"})") << malformed
                                             << R"([UserAPI] sendCode error: 返回数据格式错误: key "code")";
    QTest::newRow("comments: rows as object") << "comments" << QByteArray("GET") << "/app/dynamic/commentList"
                                              << QByteArray(R"({"code": 200, "rows": {}})") << malformed
                                              << R"(getComments 异常: 返回数据格式错误: key "rows")";
}

// Checks that the passed-on text is the expected Chinese one. It also checks that the client's own
// log lines hold the English detail, with its key, when a fragment is given.
void ApiClientsTest::failuresReadChineseAndTheLogKeepsTheDetail()
{
    QFETCH(QString, call);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, reply);
    QFETCH(QString, shown);
    QFETCH(QString, logged);
    answer(method, path, reply);
    QCOMPARE(QCoro::waitFor(failureTextOf(call)), shown);
    QCOMPARE(fake->requestsTo(path).size(), 1);
    // The shown text holds no reader's English; the log holds it, with the key.
    QVERIFY2(!shown.contains("key") && !shown.contains("code"), qPrintable(shown));
    // Lines holding the box-drawing bar are dropped, so only the clients' own lines are checked.
    QStringList own;
    for (const QString &line : log->lines())
        if (!line.contains("│")) // the request service's own blocks
            own << line;
    // With no fragment, only [ImApi] lines are refused. The other clients' tags are not checked in
    // this case.
    if (logged.isEmpty())
        QVERIFY2(own.filter("[ImApi]").isEmpty(), qPrintable(own.join('\n')));
    else
        QVERIFY2(!own.filter(logged).isEmpty(), qPrintable(own.join('\n')));
}

// Ids in paths are percent-encoded, so "/" and "?" stay inside one segment: "a/b?c" is sent as
// a%2Fb%3Fc. The fake routes by the decoded path while rawPath keeps the encoded one.
void ApiClientsTest::idsInPathsAreEncoded()
{
    answer("GET", "/im/messages/a/b?c", R"({"code": 200})");
    answer("PUT", "/im/messages/5 9/read", R"({"code": 200})");
    (void)QCoro::waitFor(ImApi::getMessages("a/b?c", 0));
    (void)QCoro::waitFor(ImApi::markRead("5 9"));
    // requests holds every request in the order it arrived, so the first two belong to the two
    // calls above.
    QCOMPARE(fake->requests.size(), 2);
    QCOMPARE(fake->requests[0].rawPath, QString("/im/messages/a%2Fb%3Fc"));
    QCOMPARE(fake->requests[0].query, QString("page=0&size=20"));
    QCOMPARE(fake->requests[1].rawPath, QString("/im/messages/5%209/read"));
    // A QR id and a profile id with "&" stay one value.
    answer("GET", "/app/user/getUserInfo", R"({"code": 500})");
    (void)QCoro::waitFor(UserService::getUserProfile("1&userId=2"));
    // "&" and "=" inside the profile id are encoded, so the query keeps a single userId key.
    QCOMPARE(fake->requests.last().query, QString("userId=1%26userId%3D2"));
}

// The stage is set for user 5: owner of the chat cache, with a stored avatar and one cached
// conversation. A getInfo for user 12 must then store the new id and name and move the cache
// owner. It must also keep the old avatar, since the reply's avatar is empty, and empty the cache.
void ApiClientsTest::userInfoStoresAndHandsTheCacheOver()
{
    StorageService &s = StorageService::to();
    QCoro::waitFor(s.saveUserId(5));
    QCoro::waitFor(s.setChatCacheOwner("5"));
    QCoro::waitFor(s.saveUserAvatar("old.png"));
    ImConversation c;
    c.conversationId = "5_9";
    QCoro::waitFor(ChatLocalCache::to().cacheConversations({c}));
    answer("GET", "/app/user/getInfo", R"({"code": 200, "data": {"userId": 12, "userName": "阿十二", "avatar": "", "imToken": "x"}})");
    answer("GET", "/im/remarks", R"({"code": 200, "data": [{"targetUserId": 3, "remark": "r"}]})");
    QCOMPARE(run("getUserInfo"), QString("code=200,data=12"));
    QCOMPARE(s.userId(), std::optional<qint64>(12));
    QCOMPARE(s.chatCacheOwner(), std::optional<QString>("12"));
    QCOMPARE(s.userAvatar(), std::optional<QString>("old.png")); // an empty avatar keeps the stored one
    QCOMPARE(s.userNickName(), std::optional<QString>("阿十二"));
    // The conversation cached under user 5 is gone once user 12 takes over the cache.
    QCOMPARE(QCoro::waitFor(ChatLocalCache::to().getCachedConversations()).size(), 0); // emptied for the new user
    // The remarks are fetched and dropped: no remark service exists.
    QCOMPARE(fake->requestsTo("/im/remarks").size(), 1);
    // After storing the user, the remarks are requested once. A failure there is logged as ignored
    // and does not change getInfo's result.
    QVERIFY(log->contains("[UserAPI] 拉取通用备注失败（忽略）: "));
}

// A success envelope without data stores no user id and sends no remarks request.
void ApiClientsTest::userInfoStoresNothingWithoutData()
{
    answer("GET", "/app/user/getInfo", R"({"code": 200})");
    QCOMPARE(run("getUserInfo"), QString("code=200,data=none"));
    QVERIFY(!StorageService::to().userId());
    QCOMPARE(fake->requestsTo("/im/remarks").size(), 0);
}

// Only a profile asked for user "0" stores its avatar. The same reply for user "12" leaves the
// stored avatar absent.
void ApiClientsTest::profileOfUser0StoresTheAvatar()
{
    answer("GET", "/app/user/getUserInfo", R"({"code": 200, "data": {"userId": 12, "avatar": "me.png"}})");
    QCOMPARE(run("getUserProfile"), QString("user=12"));
    QVERIFY(!StorageService::to().userAvatar());
    QCOMPARE(run("getUserProfile:0"), QString("user=12"));
    QCOMPARE(StorageService::to().userAvatar(), std::optional<QString>("me.png"));
}

void ApiClientsTest::loginStoresTokenAndPhoneAndSendsTheDevice()
{
    // Clearing the session first means the login request goes out with no bearer header.
    QCoro::waitFor(StorageService::to().clearAuth());
    answer("POST", "/app/user/login", R"({"code": 200, "data": {"token": "tok-new"}})");
    QCOMPARE(run("login"), QString("code=200,token=tok-new"));
    QCOMPARE(StorageService::to().token(), std::optional<QString>("tok-new"));
    // The phone is stored as sent, trimmed of the spaces callByName pads it with.
    QCOMPARE(StorageService::to().userPhone(), std::optional<QString>("13800000000"));
    // Before sign-in no bearer header goes out; the same device id is sent again later.
    QVERIFY(!fake->requests[0].hasHeader("Authorization"));
    // The device id made for the first login is kept as JSON, and a second login must send the
    // same id.
    const auto first = fake->requests[0].json()["deviceId"];
    (void)run("login");
    QCOMPARE(QString::fromStdString(fake->requests[1].json()["deviceId"].dump()), QString::fromStdString(first.dump()));
}

// The version resource's text, and the appVersion login must send. A build suffix after "+" is
// dropped, e.g. "3.4.5+17" becomes "3.4.5", and an unreadable resource sends "unknown".
void ApiClientsTest::loginSendsTheVersionOfTheVersionResource_data()
{
    QTest::addColumn<QString>("resource"); // the product version the executable says; empty: unreadable
    QTest::addColumn<QString>("sent");
    QTest::newRow("version and build") << "3.4.5+17" << "3.4.5";
    QTest::newRow("version only") << "2.0" << "2.0";
    QTest::newRow("unreadable") << "" << "unknown";
}

void ApiClientsTest::loginSendsTheVersionOfTheVersionResource()
{
    QFETCH(QString, resource);
    QFETCH(QString, sent);
    AppVersion::overrideForTests(resource);
    answer("POST", "/app/user/login", R"({"code": 200, "data": {"token": "tok-new"}})");
    QCOMPARE(run("login"), QString("code=200,token=tok-new"));
    // value(0) yields a default request when none was recorded, so a missing login request fails
    // the comparison instead of indexing out of range.
    const FakeJson body = fake->requestsTo("/app/user/login").value(0).json();
    QCOMPARE(QString::fromStdString(body.value("appVersion", "")), sent);
    // The rest of the device still goes out.
    QVERIFY(body.contains("deviceId"));
}

// Logout must clear the session and the chat cache even though the backend answers HTTP 500, while
// keeping the device id for later sign-ins.
void ApiClientsTest::logoutClearsSessionAndCacheEvenWhenTheRequestFails()
{
    StorageService &s = StorageService::to();
    QCoro::waitFor(s.saveUserId(5));
    QCoro::waitFor(s.setChatCacheOwner("5"));
    QCoro::waitFor(s.setDeviceId("dev-1"));
    ImConversation c;
    c.conversationId = "5_9";
    QCoro::waitFor(ChatLocalCache::to().cacheConversations({c}));
    answer("POST", "/app/user/logout", R"({"code": 500})", 500);
    QCOMPARE(run("logout"), QString("done"));
    // The request still carried the session.
    QCOMPARE(fake->requestsTo("/app/user/logout").value(0).header("Authorization"), QByteArray("Bearer tok-1"));
    QVERIFY(log->contains("🚪 [UserApi] 退出登录请求失败（本地已清除）: "));
    QVERIFY(!s.isLoggedIn());
    QVERIFY(!s.userId());
    QCOMPARE(s.deviceId(), std::optional<QString>("dev-1"));
    // User 5 is stored again before the cache is read, so the read happens as the same user that
    // cached the conversation, and an empty result means the row was removed.
    QCoro::waitFor(s.saveUserId(5));
    QCOMPARE(QCoro::waitFor(ChatLocalCache::to().getCachedConversations()).size(), 0);
}

// A refused follow shows the backend's message as a toast, and an empty message shows none.
// remove() clears the first toast, so the second check cannot see it.
void ApiClientsTest::followToastsTheBackendMessage()
{
    answer("GET", "/app/user/follow", R"({"code": 500, "msg": "关注太频繁"})");
    QCOMPARE(run("followUser"), QString("false"));
    QCOMPARE(ToastHost::instance().message(), QString("关注太频繁"));
    ToastHost::instance().remove();
    answer("GET", "/app/user/follow", R"({"code": 500, "msg": ""})");
    QCOMPARE(run("followUser"), QString("false"));
    QVERIFY(!ToastHost::instance().hasToast());
    answer("GET", "/app/user/follow", R"({"code": 200})");
    QCOMPARE(run("followUser"), QString("true"));
}

// likeDynamic and addComment follow the same rule as follow. A message that is a number, 7, is
// shown as its text "7".
void ApiClientsTest::likeToastsTheBackendMessage()
{
    answer("GET", "/app/dynamic/likeDynamic", R"({"code": 500, "msg": ""})");
    QCOMPARE(run("likeDynamic"), QString("false"));
    QVERIFY(!ToastHost::instance().hasToast());
    answer("GET", "/app/dynamic/likeDynamic", R"({"code": 500, "msg": "已点过赞"})");
    QCOMPARE(run("likeDynamic"), QString("false"));
    QCOMPARE(ToastHost::instance().message(), QString("已点过赞"));
    ToastHost::instance().remove();
    answer("POST", "/app/dynamic/addComment", R"({"code": 403, "msg": 7})");
    QCOMPARE(run("addComment"), QString("false"));
    QCOMPARE(ToastHost::instance().message(), QString("7"));
}

// With presign refused, publishing stops at the first image. No second presign is asked for,
// nothing is posted, and the answer carries the fixed failure prefix followed by its detail.
void ApiClientsTest::publishStopsOnAFailedUpload()
{
    fake->route("POST", "/app/oss/presign", FakeReply::json(FakeJson{{"code", 500}, {"msg", "凭证失败"}}));
    answer("POST", "/app/dynamic/add", R"({"code": 200})");
    const QString got = run("publishDynamic:images");
    QVERIFY2(got.startsWith(R"({"code":500,"msg":"发布失败: )"), qPrintable(got));
    QCOMPARE(fake->requestsTo("/app/dynamic/add").size(), 0);
    QCOMPARE(fake->requestsTo("/app/oss/presign").size(), 1); // the second image is not tried
}

#endif

QVL_TEST_MAIN(ApiClientsTest)
#include "api_clients_test.moc"
