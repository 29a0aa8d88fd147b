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
#include <nlohmann/json.hpp>

class QNetworkAccessManager;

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
    QString message;
    int status = 0;         // 0: no response
    QByteArray body;        // the answer's body, when there was one
    std::optional<Json> json; // the body decoded, when it was declared as JSON
};

// A multipart body: text fields and files (sent under their base names).
struct FormData {
    QList<QPair<QString, QString>> fields;
    QList<QPair<QString, QString>> files; // part name -> local file path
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

    QNetworkAccessManager *client() const;

private:
    explicit RequestService(QObject *parent = nullptr);
    struct Impl;
    Impl *_d = nullptr;
};

} // namespace qvl
