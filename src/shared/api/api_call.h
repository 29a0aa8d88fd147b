// What every backend client shares: the success rule of the envelope, and the one guard that catches a
// failure, logs "<tag> <op> 异常: <error>" (or the client's own wording) and gives the neutral value.
#pragma once

#include "shared/services/request_service.h"
#include "shared/utils/json_reader.h"
#include "shared/utils/log.h"

#include <QString>
#include <exception>

#include <QCoro/QCoroTask>

namespace qvl {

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
};

} // namespace qvl
