// Protects the local development backend over loopback: the envelopes and JSON types of its answers, the
// QR sign-in with its control route, tokens and 401, 404 and HTTP 500 answers, the realtime AUTH, heartbeat,
// acknowledgement, read receipt and reply, the friend's comment on a published post with its notice, and its
// data file.
#include "dev_backend.h"

#include "test_env.h"

#include <QFile>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QSet>
#include <QTest>
#include <QWebSocket>

using namespace qvl::dev;
using namespace qvl::test;

namespace {

// Fields of one HTTP answer. status stays 0 if the reply carries no HTTP status, and body is a
// discarded value rather than null when the bytes are not JSON.
struct Answer {
    int status = 0;
    QByteArray contentType;
    Json body;
};

// Sends one request with any verb and waits up to ten seconds. The bearer header is added only for
// a non-empty token and the JSON content type only for a non-empty body, so an empty token makes
// an anonymous call.
Answer call(const QByteArray &method, const QString &url, const QString &token = {}, const QByteArray &body = {})
{
    // One manager, made on the first call and kept for the rest of the program, serves every
    // request of every test.
    static QNetworkAccessManager nam;
    QNetworkRequest request{QUrl(url)};
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    QNetworkReply *reply = nam.sendCustomRequest(request, method, body);
    waitFor([reply] { return reply->isFinished(); }, 10000);
    Answer a;
    // Read from the reply attribute, which has no value when no HTTP answer arrived; toInt then
    // gives 0.
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    const QByteArray bytes = reply->readAll();
    // Parsed with no callback and with exceptions off, so bytes that are not JSON give a discarded
    // value instead of throwing.
    a.body = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    // The reply is freed once the event loop next runs, after its fields have been copied into the
    // answer.
    reply->deleteLater();
    return a;
}

// The type word of a JSON value, as the checks below name them.
QString kind(const Json &v)
{
    // Integers are tested before floats so that a whole number never reads as "num". The type
    // checks therefore need the backend to keep integer and float values apart.
    if (v.is_number_integer())
        return QStringLiteral("int");
    if (v.is_number_float())
        return QStringLiteral("num");
    if (v.is_string())
        return QStringLiteral("text");
    if (v.is_boolean())
        return QStringLiteral("flag");
    if (v.is_array())
        return QStringLiteral("array");
    if (v.is_object())
        return QStringLiteral("object");
    // A discarded value, from bytes that were not JSON, gets a different name from a JSON null.
    return v.is_discarded() ? QStringLiteral("discarded") : QStringLiteral("null");
}

// Settings for fast tests. Port 0 lets the system choose a free port, which baseUrl then carries.
// The zero delays make the read receipt, reply and comment come at once, and the QR test relies on
// the code staying WAITING until the control route confirms it.
DevBackendOptions quickOptions()
{
    DevBackendOptions o;
    o.port = 0;
    // Must equal the code that signIn posts, or every token-guarded call in the tests fails.
    o.smsCode = QStringLiteral("246810");
    o.qrScanAfterMs = -1;
    o.qrConfirmAfterMs = -1;
    o.readReceiptAfterMs = 0;
    o.replyAfterMs = 0;
    o.pushIntervalMs = 0;
    o.payAfterMs = -1;
    o.commentAfterMs = 0;
    o.log = false;
    return o;
}

// Logs in with the options' code and returns data.token. If the answer has no token it returns an
// empty string, which makes every later call anonymous.
QString signIn(DevBackend &b)
{
    const Answer login = call("POST", b.baseUrl() + "/app/user/login", {},
                              R"({"username":"13800138000","code":"246810","deviceModel":"unknown"})");
    return QString::fromStdString(login.body["data"].value("token", std::string()));
}

// A realtime client that keeps every frame it receives.
struct Socket {
    QWebSocket ws;
    QList<Json> frames;
    // The handler is connected before the socket opens, so no frame is missed. The constructor
    // then waits up to ten seconds for the connection.
    explicit Socket(const QString &url)
    {
        // ws is the context object, so the connection goes away together with the socket.
        QObject::connect(&ws, &QWebSocket::textMessageReceived, &ws, [this](const QString &t) {
            // Frames are parsed without exceptions. A frame that is not JSON is kept as a
            // discarded value, which waitType skips because it is not an object.
            frames << Json::parse(t.toStdString(), nullptr, false);
        });
        ws.open(QUrl(url));
        waitFor([this] { return ws.state() == QAbstractSocket::ConnectedState; }, 10000);
    }
    // Returns the first frame of that type at index from or later, or nullptr after ten seconds. A
    // test passes the frame count taken before its own request so that older frames are skipped.
    const Json *waitType(const std::string &type, int from = 0)
    {
        const Json *found = nullptr;
        waitFor([&] {
            for (int i = from; i < frames.size(); ++i)
                if (frames[i].is_object() && frames[i].value("type", std::string()) == type)
                    return (found = &frames[i]) != nullptr;
            return false;
        }, 10000);
        return found;
    }
};

} // namespace

// Every test starts its own backend, so demo data and sessions do not carry from one case to the
// next.
class DevBackendTest : public QObject {
    Q_OBJECT
private slots:
    void answersKeepTheClientsTypes_data();
    void answersKeepTheClientsTypes();
    void qrSignInConfirmsOnlyPolledCodes();
    void tokensGuardTheClientsCalls();
    void unknownPathsAndHttp500();
    void realtimeAuthHeartbeatAndChat();
    void aGroupMentionCarriesTheUnreadTotal();
    void dataFileRoundTrip();
    void noticesOfEveryKindAndTheSearch();
    void aPublishedPostGetsACommentNotice();
    void noticesGoToTheUserAndNameWhoActed();
    void everySearchHitLeadsSomewhere_data();
    void everySearchHitLeadsSomewhere();
};

void DevBackendTest::answersKeepTheClientsTypes_data()
{
    QTest::addColumn<QString>("path");
    // Each check is a JSON pointer, a space, and the type word that kind returns.
    QTest::addColumn<QStringList>("checks"); // "json-pointer type" pairs

    // The paged shape shared by the IM lists.
    const QStringList imPage = {"/data/list array", "/data/total int", "/data/page int", "/data/size int", "/data/hasMore flag"};
    QTest::newRow("conversations") << "/im/conversations?page=0&size=50"
        << imPage + QStringList{"/data/list/0/conversationId text", "/data/list/0/type int", "/data/list/0/participants/0 int",
                                "/data/list/0/isPinned flag", "/data/list/0/unreadCount int", "/data/list/0/userStatus int",
                                "/data/list/0/targetIsOnline flag", "/data/list/0/lastMessage/createdAt int"};
    // Index 19 of page 1 must exist, so the second page of size 20 is full.
    QTest::newRow("messages") << "/im/messages/10001_10002?page=1&size=20"
        << imPage + QStringList{"/data/list/19/messageId text", "/data/list/0/senderId int", "/data/list/0/status int",
                                "/data/list/0/content text", "/data/list/0/createdAt int"};
    QTest::newRow("friends") << "/im/friends"
        << QStringList{"/data/0/userId int", "/data/0/nickName text", "/data/0/isOnline flag", "/data/0/userStatus int"};
    QTest::newRow("blocks") << "/im/blocks" << QStringList{"/data/1/userId int", "/data/1/userStatus int"};
    QTest::newRow("ai") << "/im/contacts/ai" << QStringList{"/data/0/userId int"};
    QTest::newRow("official") << "/im/contacts/official" << QStringList{"/data/0/userId int"};
    QTest::newRow("friend requests") << "/im/friend-requests"
        << QStringList{"/data/0/id int", "/data/0/senderId int", "/data/0/status text", "/data/0/senderName text"};
    QTest::newRow("remarks") << "/im/remarks" << QStringList{"/data/0/targetUserId int", "/data/0/remark text"};
    QTest::newRow("gifts") << "/im/gifts" << QStringList{"/data/0/id int", "/data/0/price int", "/data/0/level int"};
    QTest::newRow("own info") << "/app/user/getInfo"
        << QStringList{"/msg text", "/data/userId int", "/data/userName text", "/data/avatar text"};
    QTest::newRow("profile") << "/app/user/getUserInfo?userId=10002"
        << QStringList{"/data/userId int", "/data/nickname text", "/data/labels array", "/data/fansCount int",
                       "/data/teenagerMode int", "/data/sex text", "/data/isOnline flag"};
    // Index 9 proves ten rows for a page size of 10, and distance must be a float, not an integer.
    QTest::newRow("feed") << "/app/dynamic/list?pageNum=1&pageSize=10&type=1"
        << QStringList{"/total int", "/rows/9/id int", "/rows/0/contentUrl text", "/rows/0/isLike flag", "/rows/0/distance num",
                       "/rows/0/topics/0/id int", "/rows/0/userStatus int", "/rows/0/commentCount int"};
    QTest::newRow("comments") << "/app/dynamic/commentList?dynamicId=2002"
        << QStringList{"/total int", "/rows/0/id int", "/rows/0/children/0/rootId int", "/rows/0/isLike flag",
                       "/rows/0/children/0/parentId int", "/rows/0/anonymous flag"};
    QTest::newRow("notices") << "/app/announcement/noticeList?pageNum=1&pageSize=20&type=7"
        << QStringList{"/data/records/0/id int", "/data/records/0/isRead int", "/data/records/0/targetUserId int",
                       "/data/records/0/refId text", "/data/total int", "/data/pages int"};
    QTest::newRow("topics") << "/app/dynamic/topics?pageNum=1&pageSize=20" << QStringList{"/data/0/id int", "/data/0/name text"};
    QTest::newRow("categories") << "/app/product/category" << QStringList{"/data/0/id int", "/data/0/categoryName text", "/data/0/createdAt text"};
    QTest::newRow("products") << "/app/product/productList?pageNum=1&pageSize=20&name=&sort=default&categoryId=1"
        << QStringList{"/total int", "/rows/0/id int", "/rows/0/pointsPrice num", "/rows/0/productName text"};
    QTest::newRow("product detail") << "/app/product/detail?id=3001"
        << QStringList{"/data/product/id int", "/data/skuList/0/id int", "/data/skuList/0/specs object",
                       "/data/product/specs/0/specValue text", "/data/images/0/imageUrl text"};
    QTest::newRow("balance") << "/app/user/getUserBalance" << QStringList{"/data/availablePoints int"};
    QTest::newRow("addresses") << "/app/address/list" << QStringList{"/data/0/id int", "/data/0/isDefault int", "/data/0/postalCode text"};
}

void DevBackendTest::answersKeepTheClientsTypes()
{
    QFETCH(QString, path);
    QFETCH(QStringList, checks);
    DevBackend b(quickOptions());
    // On failure the backend's own error text is printed.
    QVERIFY2(b.start(), qPrintable(b.error()));
    // Every row is fetched with a fresh sign-in token, so the guarded paths answer 200.
    const Answer a = call("GET", b.baseUrl() + path, signIn(b));
    QCOMPARE(a.status, 200);
    QCOMPARE(a.contentType, QByteArray("application/json"));
    // Besides the HTTP status, every answer wraps an integer code of 200 in its envelope.
    QCOMPARE(kind(a.body["code"]), QStringLiteral("int"));
    QCOMPARE(a.body["code"].get<int>(), 200);
    for (const QString &check : checks) {
        // The part before the first space is the pointer and the rest is the type. contains is
        // checked first so that a missing path fails with the check's own text.
        const Json::json_pointer ptr(check.section(' ', 0, 0).toStdString());
        QVERIFY2(a.body.contains(ptr), qPrintable(check));
        QCOMPARE(kind(a.body[ptr]), check.section(' ', 1));
    }
    // Media addresses point at the backend itself.
    QVERIFY(!QString::fromStdString(a.body.dump()).contains(QLatin1String(kBaseMarker)));
}

void DevBackendTest::qrSignInConfirmsOnlyPolledCodes()
{
    DevBackend b(quickOptions());
    QVERIFY(b.start());
    const Answer created = call("POST", b.baseUrl() + "/app/qrLogin/create");
    const std::string id = created.body["data"]["qrId"].get<std::string>();
    // The scan content is built from the id that the same answer returns.
    QCOMPARE(created.body["data"]["qrContent"].get<std::string>(), "qvl://login?qrId=" + id);
    QCOMPARE(kind(created.body["data"]["expireSeconds"]), QStringLiteral("int"));

    // Not shown yet: nothing to confirm.
    QCOMPARE(call("POST", b.baseUrl() + "/__dev/qr/confirm").body["data"]["changed"].get<int>(), 0);
    const QString status = b.baseUrl() + "/app/qrLogin/status?qrId=" + QString::fromStdString(id);
    // The first poll marks the code as shown: confirm changed nothing before it and changes
    // exactly one code after it.
    Answer polled = call("GET", status);
    QCOMPARE(polled.body["data"]["status"].get<std::string>(), "WAITING");
    // No token is handed out while the code is still waiting.
    QVERIFY(!polled.body["data"].contains("token"));
    QCOMPARE(call("POST", b.baseUrl() + "/__dev/qr/confirm").body["data"]["changed"].get<int>(), 1);
    polled = call("GET", status);
    QCOMPARE(polled.body["data"]["status"].get<std::string>(), "CONFIRMED");
    const QString token = QString::fromStdString(polled.body["data"]["token"].get<std::string>());
    QVERIFY(!token.isEmpty());
    // The same token on every later poll, and it opens the account.
    QCOMPARE(QString::fromStdString(call("GET", status).body["data"]["token"].get<std::string>()), token);
    // The token from the QR flow opens the account whose user id is kMeId.
    QCOMPARE(call("GET", b.baseUrl() + "/app/user/getInfo", token).body["data"]["userId"].get<qint64>(), kMeId);
    // An unknown code reads as expired.
    QCOMPARE(call("GET", b.baseUrl() + "/app/qrLogin/status?qrId=nope").body["data"]["status"].get<std::string>(), "EXPIRED");
}

void DevBackendTest::tokensGuardTheClientsCalls()
{
    DevBackend b(quickOptions());
    QVERIFY(b.start());
    const Answer anonymous = call("GET", b.baseUrl() + "/im/conversations?page=0&size=50");
    // A missing token is refused both in the HTTP status and in the envelope's code.
    QCOMPARE(anonymous.status, 401);
    QCOMPARE(anonymous.body["code"].get<int>(), 401);
    QCOMPARE(call("GET", b.baseUrl() + "/im/friends", "made-up").status, 401);

    // A wrong code is refused in the envelope only; the HTTP status stays 200.
    const Answer wrongCode = call("POST", b.baseUrl() + "/app/user/login", {}, R"({"username":"13800138000","code":"1"})");
    QCOMPARE(wrongCode.status, 200);
    QVERIFY(wrongCode.body["code"].get<int>() != 200);
    const Answer sent = call("GET", b.baseUrl() + "/app/user/sendCode?phone=13800138000");
    QCOMPARE(sent.body["data"]["rst"].get<bool>(), true);

    const QString token = signIn(b);
    QVERIFY(!token.isEmpty());
    QCOMPARE(call("GET", b.baseUrl() + "/im/friends", token).status, 200);
    // The logout answer is not checked. The point is that the same token is refused afterwards.
    call("POST", b.baseUrl() + "/app/user/logout", token);
    QCOMPARE(call("GET", b.baseUrl() + "/im/friends", token).status, 401);
}

void DevBackendTest::unknownPathsAndHttp500()
{
    {
        // Scoped so that this backend stops before the failing one starts.
        DevBackend b(quickOptions());
        QVERIFY(b.start());
        const Answer a = call("GET", b.baseUrl() + "/app/nothing/here", signIn(b));
        QCOMPARE(a.status, 404);
        QCOMPARE(a.contentType, QByteArray("application/json"));
        QCOMPARE(kind(a.body["code"]), QStringLiteral("int"));
        QCOMPARE(a.body["code"].get<int>(), 404);
    }
    DevBackendOptions o = quickOptions();
    o.failAllHttp500 = true;
    DevBackend b(o);
    QVERIFY(b.start());
    for (const char *path : {"/app/qrLogin/create", "/app/user/login", "/im/conversations", "/app/unknown"}) {
        // GET is used for the conversations path and POST for the rest. No token is sent, so the
        // 500 comes before any token check, and the unknown path gets 500, not 404.
        const Answer a = call(QByteArray(path).contains("conversations") ? "GET" : "POST", b.baseUrl() + path);
        QCOMPARE(a.status, 500);
        QCOMPARE(a.body["code"].get<int>(), 500);
    }
    // The development controls keep working.
    QCOMPARE(call("GET", b.baseUrl() + "/__dev/state").status, 200);
}

void DevBackendTest::realtimeAuthHeartbeatAndChat()
{
    DevBackend b(quickOptions());
    QVERIFY(b.start());
    {
        // Scoped so that the rejected socket closes before the real session opens.
        Socket bad(b.wsUrl());
        bad.ws.sendTextMessage(R"({"type":"AUTH","data":{"token":"made-up"}})");
        const Json *fail = bad.waitType("AUTH_FAIL");
        QVERIFY(fail);
        QCOMPARE(kind((*fail)["errorMsg"]), QStringLiteral("text"));
        // A token the backend never issued is reported as expired, with errorMsg as text.
        QCOMPARE((*fail)["reason"].get<std::string>(), "token_expired");
    }
    const QString token = signIn(b);
    Socket s(b.wsUrl());
    s.ws.sendTextMessage(QStringLiteral(R"({"type":"AUTH","data":{"token":"%1"}})").arg(token));
    QVERIFY(s.waitType("AUTH_SUCCESS"));
    s.ws.sendTextMessage(R"({"type":"HEARTBEAT"})");
    QVERIFY(s.waitType("HEARTBEAT_ACK"));

    // To the assistant, which always answers: acknowledgement, read receipt, then its reply.
    const int before = int(s.frames.size());
    s.ws.sendTextMessage(R"({"type":"CHAT","receiverId":10014,"data":{"toUserId":10014,"content":"你好","contentType":"TEXT"}})");
    const Json *sent = s.waitType("CHAT_SENT", before);
    QVERIFY(sent);
    QCOMPARE(kind((*sent)["messageId"]), QStringLiteral("text"));
    QCOMPARE((*sent)["content"].get<std::string>(), "你好");
    QCOMPARE((*sent)["conversationId"].get<std::string>(), "10001_10014");
    QCOMPARE(kind((*sent)["timestamp"]), QStringLiteral("int"));
    const Json *receipt = s.waitType("READ_RECEIPT", before);
    QVERIFY(receipt);
    QCOMPARE((*receipt)["conversationId"].get<std::string>(), "10001_10014");
    // The type must match exactly, so CHAT_SENT is never taken for the assistant's CHAT reply.
    const Json *reply = s.waitType("CHAT", before);
    QVERIFY(reply);
    QCOMPARE((*reply)["senderId"].get<qint64>(), 10014);
    QCOMPARE((*reply)["conversationId"].get<std::string>(), "10001_10014");

    // Both are stored, newest first on page 0, and the sent one is read.
    const Answer page = call("GET", b.baseUrl() + "/im/messages/10001_10014?page=0&size=20", token);
    const Json &list = page.body["data"]["list"];
    // Page 0 holds the newest message first, so the reply sits above the sent message.
    QVERIFY(list[0]["messageId"] == (*reply)["messageId"]);
    QVERIFY(list[1]["messageId"] == (*sent)["messageId"]);
    QCOMPARE(list[1]["status"].get<int>(), 3);

    // A group message is acknowledged with its conversation id; a malformed frame changes nothing.
    s.ws.sendTextMessage(R"({"type":"CHAT","receiverId":"x","data":7})");
    // Counted after the malformed frame, so only the answer to the group frame is awaited.
    const int group = int(s.frames.size());
    s.ws.sendTextMessage(R"({"type":"CHAT","conversationId":"g_5001","data":{"groupId":"5001","content":"hi","contentType":"TEXT"}})");
    const Json *groupSent = s.waitType("CHAT_SENT", group);
    QVERIFY(groupSent);
    QCOMPARE((*groupSent)["conversationId"].get<std::string>(), "g_5001");
    // A group acknowledgement carries the conversation id and no receiverId.
    QVERIFY(!groupSent->contains("receiverId"));
}

// A group member naming the user brings the message, a mention of that group and the server's unread total.
void DevBackendTest::aGroupMentionCarriesTheUnreadTotal()
{
    DevBackend b(quickOptions());
    QVERIFY(b.start());
    const QString token = signIn(b);
    Socket s(b.wsUrl());
    s.ws.sendTextMessage(QStringLiteral(R"({"type":"AUTH","data":{"token":"%1"}})").arg(token));
    QVERIFY(s.waitType("AUTH_SUCCESS"));
    const int before = int(s.frames.size());
    // The console command pushes the member's message and answers "pushed".
    QCOMPARE(b.command("mention 5001"), QStringLiteral("pushed"));
    const Json *chat = s.waitType("CHAT", before);
    QVERIFY(chat);
    QCOMPARE((*chat)["conversationId"].get<std::string>(), "g_5001");
    const Json *mention = s.waitType("GROUP_MENTION", before);
    QVERIFY(mention);
    QCOMPARE((*mention)["conversationId"].get<std::string>(), "g_5001");
    const Json *count = s.waitType("MESSAGE_COUNT", before);
    QVERIFY(count);
    // The unread counts of every conversation on this first page of up to 50 are summed, and the
    // sum must equal the count pushed in MESSAGE_COUNT.
    const Answer page = call("GET", b.baseUrl() + "/im/conversations?page=0&size=50", token);
    qint64 total = 0;
    for (const Json &c : page.body["data"]["list"]) {
        total += c["unreadCount"].get<qint64>();
        if (c["conversationId"] == "g_5001")
            QCOMPARE(c["mentionCount"].get<qint64>(), 2); // one in the demo data, one now
    }
    QCOMPARE((*count)["data"]["count"].get<qint64>(), total);
    // An unknown group id is refused with its own answer text.
    QCOMPARE(b.command("mention 404"), QStringLiteral("no such demo group"));
}

void DevBackendTest::dataFileRoundTrip()
{
    // The data file lives in a temporary directory that is removed when the test ends.
    QTemporaryDir dir;
    DevBackendOptions o = quickOptions();
    o.dataFile = dir.filePath("demo.json");
    QString token;
    {
        DevBackend b(o);
        QVERIFY(b.start());
        token = signIn(b);
        QCOMPARE(call("POST", b.baseUrl() + "/im/remark", token, R"({"targetUserId":10004,"remark":"老张"})").status, 200);
        // save writes the data file, and the backend is then destroyed at the end of its scope.
        QVERIFY(b.save());
    }
    {
        DevBackend b(o);
        QVERIFY(b.start());
        // The session and the change survive a restart.
        const Answer remarks = call("GET", b.baseUrl() + "/im/remarks", token);
        QVERIFY(QString::fromStdString(remarks.body.dump()).contains(QStringLiteral("老张")));
    }
    QFile damaged(o.dataFile);
    QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Unfinished JSON must make start fail, with an error that names the file.
    damaged.write("{\"users\": [");
    damaged.close();
    DevBackend b(o);
    QVERIFY(!b.start());
    QVERIFY(b.error().contains(o.dataFile));
}

void DevBackendTest::noticesOfEveryKindAndTheSearch()
{
    DevBackend b(quickOptions());
    QVERIFY(b.start());
    const QString token = signIn(b);
    // Every notice kind is in its category, newest first; the categories count their unread.
    const QList<QPair<int, QStringList>> categories = {
        {2, {"FOLLOW", "FANS"}}, {3, {"COMMENT"}}, {7, {"LIKE"}}, {4, {"COLLECT"}}, {6, {"ORDER"}}};
    for (const auto &[type, kinds] : categories) {
        const Answer a = call("GET", b.baseUrl() + QString("/app/announcement/noticeList?pageNum=1&pageSize=50&type=%1").arg(type), token);
        const Json &records = a.body["data"]["records"];
        // A category must not be empty, and its type code is the failure message.
        QVERIFY2(!records.empty(), qPrintable(QString::number(type)));
        QSet<QString> seen;
        // sendTime is compared as text, so this starting value sorts above any time string
        // beginning with a year below 9999.
        std::string previous = "9999";
        for (const Json &n : records) {
            seen << QString::fromStdString(n["messageType"].get<std::string>());
            QVERIFY(n["sendTime"].get<std::string>() <= previous);
            previous = n["sendTime"].get<std::string>();
        }
        // The kinds seen must be exactly these, so no other kind shows up in the category.
        QCOMPARE(seen, QSet<QString>(kinds.begin(), kinds.end()));
    }
    // Read-all of a category leaves none of it unread.
    QCOMPARE(call("GET", b.baseUrl() + "/app/announcement/readAllNotice?type=7", token).body["code"].get<int>(), 200);
    const Answer likes = call("GET", b.baseUrl() + "/app/announcement/noticeList?pageNum=1&pageSize=50&type=7", token);
    // Every like notice is read after read-all on type 7.
    for (const Json &n : likes.body["data"]["records"])
        QCOMPARE(n["isRead"].get<int>(), 1);
    // The search finds users, topics and posts, each hit with its type.
    const Answer found = call("POST", b.baseUrl() + "/app/dynamic/search", token, R"({"searchType":"ALL","searchContent":"q"})");
    QSet<QString> types;
    for (const Json &hit : found.body["data"])
        types << QString::fromStdString(hit["searchType"].get<std::string>());
    // A single letter must find at least users and posts.
    QVERIFY(types.contains("USER") && types.contains("DYNAMIC"));
    const Answer topics = call("POST", b.baseUrl() + "/app/dynamic/search", token, R"({"searchType":"TOPIC","searchContent":"周末"})");
    QCOMPARE(QString::fromStdString(topics.body["data"][0]["searchType"].get<std::string>()), QString("TOPIC"));
}

void DevBackendTest::aPublishedPostGetsACommentNotice()
{
    DevBackend b(quickOptions());
    QVERIFY(b.start());
    const QString token = signIn(b);
    const QString comments = b.baseUrl() + "/app/announcement/noticeList?pageNum=1&pageSize=50&type=3";
    // Counts the unread comment notices on the first page of up to 50.
    auto unreadComments = [&] {
        qint64 n = 0;
        const Answer page = call("GET", comments, token);
        for (const Json &r : page.body["data"]["records"])
            n += r["isRead"].get<int>() == 0 ? 1 : 0;
        return n;
    };
    const qint64 unreadBefore = unreadComments();
    // The socket is authenticated before the post is added, so the unread push made for the post's
    // comment arrives on it.
    Socket s(b.wsUrl());
    s.ws.sendTextMessage(QStringLiteral(R"({"type":"AUTH","data":{"token":"%1"}})").arg(token));
    QVERIFY(s.waitType("AUTH_SUCCESS"));
    const int before = int(s.frames.size());

    // Two images are given as one comma-separated contentUrl.
    const Answer added = call("POST", b.baseUrl() + "/app/dynamic/add", token,
                              R"({"content":"新动态","contentType":1,"contentUrl":"a.png,b.png"})");
    QCOMPARE(added.body["code"].get<int>(), 200);
    const Answer mine = call("GET", b.baseUrl() + "/app/dynamic/myList?pageNum=1&pageSize=10&type=1", token);
    // The newest own post comes first, so rows[0] is the one just added.
    const qint64 postId = mine.body["rows"][0]["id"].get<qint64>();
    QCOMPARE(mine.body["rows"][0]["content"].get<std::string>(), "新动态");

    // The count of the comment category comes over the realtime connection, as the list counts it.
    const Json *count = s.waitType("NOTICE_UNREAD", before);
    QVERIFY(count);
    QCOMPARE((*count)["data"]["noticeCode"].get<std::string>(), "COMMENT");
    // The pushed count and the list both grow by one: the friend's comment on the new post.
    QCOMPARE((*count)["data"]["count"].get<qint64>(), unreadBefore + 1);
    QCOMPARE(unreadComments(), unreadBefore + 1);

    // The newest comment notice is about the new post, from a friend, whose comment is on the post.
    const Json notice = call("GET", comments, token).body["data"]["records"][0];
    QCOMPARE(notice["messageType"].get<std::string>(), "COMMENT");
    QCOMPARE(kind(notice["refId"]), QStringLiteral("text"));
    // refId holds the post id as decimal text, not as a number.
    QCOMPARE(notice["refId"].get<std::string>(), std::to_string(postId));
    QCOMPARE(notice["isRead"].get<int>(), 0);
    const Answer detail = call("GET", b.baseUrl() + QString("/app/dynamic/detail?id=%1").arg(postId), token);
    QCOMPARE(detail.body["code"].get<int>(), 200);
    QCOMPARE(detail.body["data"]["commentCount"].get<qint64>(), 1);
    const Answer list = call("GET", b.baseUrl() + QString("/app/dynamic/commentList?dynamicId=%1").arg(postId), token);
    QCOMPARE(list.body["total"].get<qint64>(), 1);
    const qint64 author = list.body["rows"][0]["userId"].get<qint64>();
    // targetUserId names the commenter and userId the signed-in user, and the commenter must be
    // one of the user's friends.
    QCOMPARE(notice["targetUserId"].get<qint64>(), author);
    QCOMPARE(notice["userId"].get<qint64>(), kMeId);
    QSet<qint64> friends;
    const Answer friendList = call("GET", b.baseUrl() + "/im/friends", token);
    for (const Json &f : friendList.body["data"])
        friends << f["userId"].get<qint64>();
    QVERIFY(friends.contains(author));
}

// userId is the addressee (the signed-in user), targetUserId the user who followed, liked or commented: in
// the demo data, in a notice pushed from the console, and in a data file written the other way round.
void DevBackendTest::noticesGoToTheUserAndNameWhoActed()
{
    QTemporaryDir dir;
    DevBackendOptions o = quickOptions();
    o.dataFile = dir.filePath("demo.json");
    // Gathers the first page of up to 50 notices from each of the five categories.
    const auto allNotices = [](DevBackend &b, const QString &token) {
        QList<Json> out;
        for (int type : {2, 3, 7, 4, 6}) {
            const Answer page = call("GET", b.baseUrl() + QString("/app/announcement/noticeList?pageNum=1&pageSize=50&type=%1").arg(type), token);
            for (const Json &n : page.body["data"]["records"])
                out << n;
        }
        return out;
    };
    // QVERIFY inside this lambda returns from the lambda only, and QTest still records the
    // failure.
    const auto checkAll = [](const QList<Json> &notices) {
        QVERIFY(!notices.isEmpty());
        for (const Json &n : notices) {
            const std::string what = n["messageType"].get<std::string>() + " " + n["content"].get<std::string>();
            QVERIFY2(n["userId"].get<qint64>() == kMeId, what.c_str());
            if (n["messageType"] == "ORDER")
                continue;
            // Apart from order notices, the actor must be another user whose id is above kMeId.
            // Follow and fan notices point refId at that actor.
            QVERIFY2(n["targetUserId"].get<qint64>() != kMeId && n["targetUserId"].get<qint64>() > kMeId, what.c_str());
            if (n["messageType"] == "FOLLOW" || n["messageType"] == "FANS")
                QCOMPARE(n["refId"].get<std::string>(), std::to_string(n["targetUserId"].get<qint64>()));
        }
    };
    {
        DevBackend b(o);
        QVERIFY(b.start());
        const QString token = signIn(b);
        QCOMPARE(call("GET", b.baseUrl() + "/app/user/getInfo", token).body["data"]["userId"].get<qint64>(), kMeId);
        checkAll(allNotices(b, token));
        // The pushed like must name user 10002 as the actor.
        QCOMPARE(b.command("notice LIKE"), QStringLiteral("pushed"));
        const Json like = call("GET", b.baseUrl() + "/app/announcement/noticeList?pageNum=1&pageSize=50&type=7", token)
                              .body["data"]["records"][0];
        QCOMPARE(like["content"].get<std::string>(), "这是一条 LIKE 通知");
        QCOMPARE(like["targetUserId"].get<qint64>(), 10002);
        QCOMPARE(like["userId"].get<qint64>(), kMeId);
        // Saved so that the next step can rewrite the file.
        QVERIFY(b.save());
    }
    // A file of an earlier build: every notice turned round (sender in userId, the user in targetUserId).
    QFile file(o.dataFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    Json stored = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
    // Every stored notice has its two ids swapped, the way the earlier layout held them.
    for (Json &n : stored["notices"])
        std::swap(n["userId"], n["targetUserId"]);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray::fromStdString(stored.dump()));
    file.close();
    // Loading the swapped file must turn each notice round again, so the same checks pass.
    DevBackend b(o);
    QVERIFY(b.start());
    checkAll(allNotices(b, signIn(b)));
}

void DevBackendTest::everySearchHitLeadsSomewhere_data()
{
    QTest::addColumn<QString>("query");
    // Each row also requires that every hit in the answer opens something, as checked below.
    QTest::addColumn<QString>("mustHave"); // a kind of hit the answer holds
    // Every topic of the demo data; no post's text holds a topic's whole name.
    for (const char *topic : {"周末去哪儿", "今日穿搭", "美食探店", "运动打卡", "读书笔记", "摄影分享"})
        QTest::newRow(topic) << topic << "TOPIC";
    // Part of a topic's name must still find the topic.
    QTest::newRow("part of a topic's name") << "周末" << "TOPIC";
    QTest::newRow("a user") << "林" << "USER";
    QTest::newRow("a post's text") << "火锅" << "DYNAMIC";
    QTest::newRow("a letter of names and texts") << "q" << "USER";
}

// As the client opens hits: a user hit opens that user's profile, a post hit the post, and a topic hit
// searches posts for the topic's name, which finds the posts of that topic.
void DevBackendTest::everySearchHitLeadsSomewhere()
{
    QFETCH(QString, query);
    QFETCH(QString, mustHave);
    DevBackend b(quickOptions());
    QVERIFY(b.start());
    const QString token = signIn(b);
    // The body is built as JSON so the query text is escaped. The lambda returns the data array of
    // hits.
    const auto search = [&](const char *scope, const QString &text) {
        const Json body = {{"searchType", scope}, {"searchContent", text.toStdString()}};
        const Answer a = call("POST", b.baseUrl() + "/app/dynamic/search", token, QByteArray::fromStdString(body.dump()));
        return a.body["data"];
    };
    const Json hits = search("ALL", query);
    QSet<QString> kinds;
    for (const Json &hit : hits)
        kinds << QString::fromStdString(hit["searchType"].get<std::string>());
    // On failure the message lists the kinds that were found.
    QVERIFY2(kinds.contains(mustHave), qPrintable(QStringList(kinds.values()).join(' ')));
    for (const Json &hit : hits) {
        const std::string type = hit["searchType"].get<std::string>();
        // name and refId are read for every hit. A topic hit's name becomes the next query.
        const std::string name = hit["name"].get<std::string>();
        const qint64 ref = hit["refId"].get<qint64>();
        if (type == "USER") {
            // A user hit must open the profile with the same id.
            const Answer profile = call("GET", b.baseUrl() + QString("/app/user/getUserInfo?userId=%1").arg(ref), token);
            QCOMPARE(profile.body["data"]["userId"].get<qint64>(), ref);
        } else if (type == "DYNAMIC") {
            // A post hit carries the post itself, whose id must equal refId, and the post's detail
            // must open.
            QCOMPARE(hit["data"]["id"].get<qint64>(), ref);
            const Answer post = call("GET", b.baseUrl() + QString("/app/dynamic/detail?id=%1").arg(ref), token);
            QCOMPARE(post.body["code"].get<int>(), 200);
        } else {
            // Any hit that is neither a user nor a post must be a topic.
            QCOMPARE(type, std::string("TOPIC"));
            // Each post found by the topic's name must either hold the name in its text or carry
            // the topic with the same id and name.
            const Json posts = search("DYNAMIC", QString::fromStdString(name));
            QVERIFY2(!posts.empty(), name.c_str());
            for (const Json &p : posts) {
                bool tagged = QString::fromStdString(p["name"].get<std::string>()).contains(QString::fromStdString(name));
                for (const Json &t : p["data"]["topics"])
                    tagged = tagged || (t["id"].get<qint64>() == ref && t["name"].get<std::string>() == name);
                QVERIFY2(tagged, p["name"].get<std::string>().c_str());
            }
        }
    }
}

QVL_TEST_MAIN(DevBackendTest)
#include "dev_backend_test.moc"
