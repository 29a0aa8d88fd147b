// The one HTTP client through which every backend request goes: base address, 30 s time-outs, JSON
// decoding, the bearer token, logging, the reaction to HTTP 401 and the account-restriction codes.
#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <optional>
#include <stdexcept>

#include <QCoro/QCoroTask>
#include <QFuture>
#include <functional>
#include <nlohmann/json.hpp>

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

namespace qvl {

using Json = nlohmann::ordered_json;

// Query parameters in order, values already in their text form; encoded by the query builder.
using Query = QList<QPair<QString, QString>>;

// A failed request: a transport error, a time-out or a status outside 200..299.
class HttpError : public std::runtime_error {
public:
    HttpError(const QString &message, int status = 0, QByteArray body = {}, std::optional<Json> json = std::nullopt)
        : std::runtime_error(message.toStdString()), message(message), status(status), body(std::move(body)),
          json(std::move(json)) {}
    // A fault of the way to the server (refused, unreachable, name not found, timed out, broken off): it
    // may heal when the network returns. Not one for an answer, a refused redirect or a path sent nowhere.
    static HttpError network(const QString &message)
    {
        HttpError e(message);
        e.networkFault = true;
        return e;
    }
    QString message;
    int status = 0;         // 0: no response
    QByteArray body;        // the answer's body, when there was one
    std::optional<Json> json; // the body decoded, when it was declared as JSON
    bool networkFault = false;
};

// Whether a failure is a network fault (an HttpError that says so): what a page that failed for it waits
// out, and then loads again.
bool isNetworkFault(const std::exception &e);
bool isNetworkFault(const std::exception_ptr &e);

// A multipart body: text fields and files (sent under their base names).
struct FormData {
    QList<QPair<QString, QString>> fields;
    QList<QPair<QString, QString>> files; // part name -> local file path
};

// One request as the service sends it; get/post/put/del/postForm/uploadFile are built on it.
struct HttpRequest {
    QByteArray method = "GET";
    QString path;                   // appended to the base address; a full http(s) address replaces it
    Query query;
    std::optional<Json> json;       // sent as JSON
    const FormData *form = nullptr; // sent as multipart/form-data
    QString bodyFile;               // streamed from this local file
    QList<QPair<QByteArray, QByteArray>> headers;
    int timeoutMs = 30000;
    // The bearer header and the 401 reaction apply only to requests to the REST base address; a request
    // that must never carry the session (a presigned upload) turns them off.
    bool allowSession = true;
};

struct HttpResponse {
    int status = 0;
    Json body;          // decoded: JSON when declared as JSON, else the text
    QByteArray raw;
};

class RequestService : public QObject {
    Q_OBJECT
public:
    // The singleton, created on first use; every call before init() throws.
    static RequestService &instance();

    void init(const QString &baseUrl);
    bool isInitialized() const;
    QString baseUrl() const;

    // Each gives the decoded answer body: JSON when the answer is declared as JSON, else a JSON text
    // holding the body as text. Failures throw HttpError after the error hook has run.
    QCoro::Task<Json> get(const QString &path, const Query &query = {});
    QCoro::Task<Json> post(const QString &path, const std::optional<Json> &body = std::nullopt, const Query &query = {});
    QCoro::Task<Json> postForm(const QString &path, const FormData &form, const Query &query = {});
    QCoro::Task<Json> put(const QString &path, const std::optional<Json> &body = std::nullopt, const Query &query = {});
    QCoro::Task<Json> del(const QString &path, const std::optional<Json> &body = std::nullopt, const Query &query = {});
    // POST "/common/uploadFile" with one part "file" holding the local file.
    QCoro::Task<Json> uploadFile(const QString &filePath);

    // The general form: every method passes through the same hooks. Throws HttpError.
    QCoro::Task<HttpResponse> send(HttpRequest request);

    QNetworkAccessManager *client() const;

    // Whether an address belongs to the REST base address (same scheme, host, port and path prefix).
    bool isBaseAddress(const QUrl &url) const;
    // The address a path resolves to, with the query encoded by the query builder.
    QUrl resolve(const QString &path, const Query &query = {}) const;

    // What a look-up of the server's name found, before the first https request (see send()).
    enum class HostLookup { Found, NotFound, Failed, TimedOut };
    // How that name is looked up, given the host and the request's time-out: the system resolver; tests
    // replace it (an empty function puts the resolver back).
    using HostLookupFunction = std::function<QFuture<HostLookup>(const QString &host, int timeoutMs)>;
    void setHostLookup(HostLookupFunction lookup);
    // The system resolver's look-up, given up after the time-out.
    static QFuture<HostLookup> lookUpHostName(const QString &host, int timeoutMs);

    // Log helpers, shared with tests.
    static QString cut(const QString &text, int limit);
    // A JSON body for the log with secrets masked (token, imToken, sign-in code, presigned queries).
    static QString maskedBodyText(const Json &body, bool isRequest);

signals:
    // The REST base address answered HTTP 401: the session is over. Emitted before the call fails, so
    // whoever ends the session has done so when the caller sees the failure.
    void unauthorized();
    // The REST base address answered a request with a success status: the backend is reachable.
    void answered();

private:
    explicit RequestService(QObject *parent = nullptr);
    struct Sent {
        bool toBase = false;
        int timeoutMs = 30000;
        QString shownPath;
    };
    struct Prepared;
    // Checks, builds and logs one request; dispatch() then hands it to the network stack.
    Prepared prepare(const HttpRequest &r, Sent &sent);
    QNetworkReply *dispatch(const HttpRequest &r, Prepared &prepared);
    QCoro::Task<void> checkHostBeforeTls(const QUrl &url, const Sent &sent);
    // A finished reply's body, decoded (a large one on the reading pool), with its text for the log.
    struct Answer;
    static QCoro::Task<Answer> readAnswer(QNetworkReply *reply);
    HttpResponse finish(QNetworkReply *reply, const Sent &sent, Answer &answer);
    struct Impl;
    Impl *_d = nullptr;
};

} // namespace qvl
