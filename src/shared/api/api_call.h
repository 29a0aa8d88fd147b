// What every backend client shares: the success rule of the envelope, and the one guard that catches a
// failure, logs "<tag> <op> 异常: <error>" (or the client's own wording) and gives the neutral value.
//
// Each endpoint is described once, in its client: its path, its query and the reader of its answer (an
// ApiEndpoint). The neutral form (a neutral value on any failure, for the callers that show nothing
// then) and the failing form (the failure passed on, for the controllers that tell a failure from an
// empty answer) are both built on that one description, by neutral() and failing() below. Never write a
// second request or reader for an endpoint next to its client: build the form that is missing on it.
#pragma once

#include "shared/services/request_service.h"
#include "shared/utils/json_reader.h"
#include "shared/utils/log.h"

#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

#include <QCoro/QCoroTask>

namespace qvl {

// One GET endpoint of a backend client: where it goes and how its answer is read.
template <class T> struct ApiEndpoint {
    QString path;
    Query query;
    // Reads an answer whose envelope is a success. Throws when the answer cannot be read (a malformed
    // record: the neutral form logs it), and AnswerWithoutData when it holds no data to read.
    std::function<T(const Json &answer)> read;
};

// A success answer without the data the endpoint gives: the neutral form gives its neutral value
// without a log line, the failing form passes it on.
class AnswerWithoutData : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An answer of the wrong shape (no JSON object, or a record its reader refused), passed on by the failing
// forms: what() is the one text the user reads, "返回数据格式错误"; the reader's detail, which names the
// key, went to the log.
class MalformedAnswer : public std::runtime_error {
public:
    MalformedAnswer();
    static QString text();
};

// An answer that is no success, passed on by the failing form: what() is the backend's non-empty "msg",
// else "服务器错误（<n>）" ("服务器错误" without an integer code); for an answer that is no JSON object,
// "返回数据格式错误".
class ApiRefusal : public std::runtime_error {
public:
    explicit ApiRefusal(const Json &answer);
    std::optional<qint64> code() const { return _code; }
    // "code <n>: <msg>" when the answer has a message; otherwise what().
    QString withCode() const { return _withCode; }
    // "服务器错误（<n>）", or "服务器错误" without an integer code: a refusal named without its message.
    static QString serverErrorText(std::optional<qint64> code);

private:
    std::optional<qint64> _code;
    QString _withCode;
};

class ApiCall {
public:
    // The body is an object whose "code" is the integer 200 (the text "200" is a failure).
    static bool isSuccess(const Json &body);
    // The "code" of an object body, when it is an integer.
    static std::optional<qint64> code(const Json &body);
    // A body value for a log line: its text form (the way a map prints), cut to keep lines short.
    static QString show(const Json &value);
    static QString errorText(const std::exception &e) { return QString::fromUtf8(e.what()); }

    // The request service's calls without default arguments (no temporaries inside co_await expressions).
    static QCoro::Task<Json> get(const QString &path);
    static QCoro::Task<Json> get(const QString &path, const Query &query);
    static QCoro::Task<Json> post(const QString &path);
    static QCoro::Task<Json> post(const QString &path, const Json &body);
    static QCoro::Task<Json> postQuery(const QString &path, const Query &query);
    static QCoro::Task<Json> put(const QString &path);
    static QCoro::Task<Json> put(const QString &path, const Json &body);
    static QCoro::Task<Json> del(const QString &path);
    static QCoro::Task<Json> del(const QString &path, const Query &query);

    // Reads an answer with read(): a record the reader refuses (JsonError, which names the key) writes
    // logPrefix + "返回数据格式错误: " + the reader's detail and passes on as MalformedAnswer, so the
    // user reads Chinese and the log keeps the key. Other failures pass on as they are.
    template <class F> static auto readAnswer(const QString &logPrefix, F read) -> decltype(read())
    {
        try {
            return read();
        } catch (const JsonError &e) {
            Log::line(logPrefix + MalformedAnswer::text() + QStringLiteral(": ") + errorText(e));
        }
        throw MalformedAnswer();
    }

    // Runs body(); a failure writes logPrefix + the error (nothing when the prefix is empty) and gives neutral.
    template <class T, class F> static QCoro::Task<T> guard(QString logPrefix, T neutral, F body)
    {
        QString error;
        try {
            T result = co_await body();
            co_return result;
        } catch (const std::exception &e) {
            error = errorText(e);
        }
        if (!logPrefix.isEmpty())
            Log::line(logPrefix + error);
        co_return neutral;
    }

    // The neutral form of an endpoint: an answer that is no success, or one without data, gives neutral
    // silently; any other failure writes logPrefix + the error and gives neutral.
    template <class T> static QCoro::Task<T> neutral(ApiEndpoint<T> endpoint, QString logPrefix, T neutralValue)
    {
        return guard(std::move(logPrefix), neutralValue, [endpoint = std::move(endpoint), neutralValue]() -> QCoro::Task<T> {
            const Json body = co_await get(endpoint.path, endpoint.query);
            if (!isSuccess(body))
                co_return neutralValue;
            std::optional<T> value;
            try {
                value = endpoint.read(body);
            } catch (const AnswerWithoutData &) {
            }
            co_return value ? std::move(*value) : neutralValue;
        });
    }

    // The failing form of an endpoint: a transport or HTTP failure passes on as it is, an answer that is
    // no success as Refusal (the client's ApiRefusal), a record its reader refuses as MalformedAnswer (the
    // detail logged behind logTag and the path), and an answer without data as AnswerWithoutData.
    template <class Refusal, class T> static QCoro::Task<T> failing(ApiEndpoint<T> endpoint, QString logTag)
    {
        const Json body = co_await get(endpoint.path, endpoint.query);
        if (!isSuccess(body))
            throw Refusal(body);
        co_return readAnswer(logTag + endpoint.path + QLatin1Char(' '), [&] { return endpoint.read(body); });
    }
};

} // namespace qvl
