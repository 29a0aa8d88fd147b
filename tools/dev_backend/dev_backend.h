// The local development backend: every REST path and realtime frame the client uses, answered from the
// demo world (demo_data.h) with the client's envelopes and JSON types, on 127.0.0.1. It is built on the
// tests' backend fake; a person runs it with the client (scripts/run.sh), the end-to-end test runs it too.
#pragma once

#include "backend_fake.h"
#include "demo_data.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrlQuery>
#include <functional>
#include <random>

namespace qvl::dev {

struct DevBackendOptions {
    quint16 port = 18080;          // REST; the realtime channel listens on port + 1, object storage on port + 2;
                                   // 0 lets the system choose all three
    QString dataFile;              // loaded at start when it exists, saved on changes and at exit
    QString smsCode;               // the text-message code the development sign-in accepts
    bool failAllHttp500 = false;   // every client call answers HTTP 500
    int qrScanAfterMs = 3000;      // a new QR session is scanned after this long (negative: never by itself)
    int qrConfirmAfterMs = 6000;   // ... and confirmed after this long (negative: never by itself)
    int qrExpireSeconds = 300;
    int readReceiptAfterMs = 1200; // the partner reads what the user sent
    int replyAfterMs = 2500;       // a demo friend answers now and then
    int pushIntervalMs = 20000;    // presence and notice pushes (0: none)
    int payAfterMs = 8000;         // a new order is paid after this long (negative: never by itself)
    int commentAfterMs = 4000;     // a demo friend comments on a post the user publishes (negative: never)
    bool log = true;               // one line per request on standard output
};

class DevBackend : public QObject {
    Q_OBJECT
public:
    explicit DevBackend(DevBackendOptions options, QObject *parent = nullptr);
    ~DevBackend() override;

    // Loads or creates the demo world and listens; false (with the reason in error()) when a port is taken
    // or the data file cannot be read.
    bool start();
    QString error() const { return _error; }

    QString baseUrl() const { return _fake.baseUrl(); }
    QString wsUrl() const { return _fake.wsUrl(); }
    QString storageUrl() const { return _fake.storageUrl(); }
    QString smsCode() const { return _options.smsCode; }

    // Runs one console command ("help" lists them); returns the text to print.
    QString command(const QString &line);

    // Saves the demo world to the data file when one is set; false when writing fails.
    bool save();

    const Json &data() const { return _d; }

signals:
    void quitRequested();

private:
    struct Call {
        const test::RecordedRequest &r;
        QUrlQuery query;
        Json body;
        std::int64_t userId = 0; // the signed-in user of the bearer token, 0 when none
        QStringList params;      // the variable path segments, decoded
        QString q(const QString &key) const { return query.queryItemValue(key, QUrl::FullyDecoded); }
        std::int64_t qInt(const QString &key, std::int64_t fallback = 0) const;
    };
    using Fn = std::function<test::FakeReply(Call &)>;
    struct PatternRoute {
        QByteArray method;
        QStringList segments; // "*" matches one segment
        bool auth;
        Fn fn;
    };

    void on(const QByteArray &method, const QString &path, bool auth, Fn fn);
    test::FakeReply dispatch(const test::RecordedRequest &r, bool auth, const QStringList &params, const Fn &fn);
    test::FakeReply fallback(const test::RecordedRequest &r);
    void addRoutes();
    void addAccountRoutes();
    void addImRoutes();
    void addSocialRoutes();
    void addFeedRoutes();
    void addMallRoutes();
    void addDevRoutes();

    // Answers.
    test::FakeReply reply(const Json &body, int status = 200) const;
    test::FakeReply appOk(const Json &data = nullptr, const char *msg = "操作成功") const;
    test::FakeReply appRows(const Json &rows, std::int64_t total) const;
    test::FakeReply imOk(const Json &data = nullptr) const;
    test::FakeReply imPage(const Json &all, std::int64_t page, std::int64_t size) const;
    test::FakeReply failure(int code, const QString &msg, int status = 200) const;
    QByteArray expand(QByteArray text) const;

    // The world.
    Json &user(std::int64_t id);
    bool hasUser(std::int64_t id);
    Json contact(std::int64_t id);
    Json conversationRecord(Json conv);
    Json *conversation(const std::string &cid);
    Json &ensureOneToOne(std::int64_t partner);
    Json postRecord(Json post);
    Json newComment(std::int64_t postId, std::int64_t author, const std::string &text);
    Json profileRecord(std::int64_t id);
    Json *post(std::int64_t id);
    bool inList(const char *list, std::int64_t id);
    void setInList(const char *list, std::int64_t id, bool present);
    std::int64_t newId();
    std::int64_t nowMs() const;
    std::string oneToOneId(std::int64_t other);
    void changed();
    QString issueToken(std::int64_t userId);

    // Realtime.
    bool onFrame(int connection, const Json &frame);
    void onChat(int connection, const Json &frame);
    void onGift(int connection, const Json &frame);
    void onFriendResponse(const Json &frame);
    void pushToUser(const Json &frame);
    Json storeMessage(const std::string &cid, std::int64_t sender, std::int64_t receiver, const std::string &type,
                      const std::string &content, int status);
    void replyLater(const std::string &cid, std::int64_t from, const std::string &text);
    void periodicPush();
    void pushPresence(std::int64_t userId, bool online);
    void pushNoticeCount(const std::string &code);
    std::int64_t addNotice(int category, const std::string &code, std::int64_t from, const std::string &title,
                           const std::string &content, const std::string &refId);
    void commentLater(std::int64_t postId);

    // QR sessions.
    struct QrSession {
        QString id;
        QElapsedTimer age;
        bool polled = false;
        QString forced; // a state set by a command or the control route
        QString token;
    };
    QString qrStatus(QrSession &s);
    int forceQr(const QString &state, const QString &onlyId, bool polledOnly);

    DevBackendOptions _options;
    test::BackendFake _fake;
    Json _d;
    QString _error;
    QList<PatternRoute> _patterns;
    QHash<QString, QrSession> _qr;
    QHash<int, std::int64_t> _authenticated; // realtime connection → user
    QHash<QString, QByteArray> _files;       // uploaded and object-storage files by name
    QStringList _fileOrder;
    QHash<QString, QByteArray> _images;
    QTimer _pushTimer;
    QTimer _saveTimer;
    std::mt19937 _rng{7};
    int _pushTurn = 0;
    // The next order is made 19 min 50 s old: its payment window ends 10 s after the dialog shows it.
    bool _backdateNextOrder = false;
};

} // namespace qvl::dev
