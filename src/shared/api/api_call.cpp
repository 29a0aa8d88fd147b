/*
 * Implements the shared envelope rules. code() reads an integer "code" and isSuccess compares it
 * with 200. The two exception types build their texts from the answer's trimmed string "msg", or
 * from its code when there is no message. The request wrappers forward to the request service with
 * an explicit empty query or no body. show() formats a value for a log line.
 */
#include "api_call.h"

namespace qvl {

namespace {

QString messageOf(const Json &answer)
{
    // A non-object answer has no message, so callers fall back to the text built from the code.
    if (!answer.is_object())
        return QString();
    const Json *msg = JsonReader(answer).get("msg");
    // Only a string "msg" counts, and it is trimmed; a message that is only blanks counts as none.
    return msg && msg->is_string() ? QString::fromStdString(msg->get<std::string>()).trimmed() : QString();
}

// What the user reads for a refusal: the backend's message, else the refusal named by its code.
QString refusalText(const Json &answer)
{
    if (!answer.is_object())
        return MalformedAnswer::text();
    const QString message = messageOf(answer);
    // For example, {"code":403} without a msg gives "服务器错误（403）". A blank msg with no integer code
    // gives "服务器错误".
    return message.isEmpty() ? ApiRefusal::serverErrorText(ApiCall::code(answer)) : message;
}

} // namespace

MalformedAnswer::MalformedAnswer() : std::runtime_error(text().toStdString()) {}

QString MalformedAnswer::text() { return QStringLiteral("返回数据格式错误"); }

ApiRefusal::ApiRefusal(const Json &answer)
    : std::runtime_error(refusalText(answer).toStdString()), _code(ApiCall::code(answer))
{
    const QString message = messageOf(answer);
    // For example, code 401 with msg "未登录" gives "code 401: 未登录". A message with no integer code
    // gives "code ?: <msg>". With no message, this falls back to the same text as what().
    _withCode = message.isEmpty() ? refusalText(answer)
                                  : QStringLiteral("code ") + (_code ? QString::number(*_code) : QStringLiteral("?")) +
                                        QStringLiteral(": ") + message;
}

QString ApiRefusal::serverErrorText(std::optional<qint64> code)
{
    return code ? QStringLiteral("服务器错误（") + QString::number(*code) + QStringLiteral("）") : QStringLiteral("服务器错误");
}

// A missing or non-integer code is nullopt, which never equals 200, so such a body is always a
// failure.
bool ApiCall::isSuccess(const Json &body) { return code(body) == 200; }

std::optional<qint64> ApiCall::code(const Json &body)
{
    if (!body.is_object())
        return std::nullopt;
    const auto it = body.find("code");
    if (it == body.end() || !it->is_number_integer())
        return std::nullopt;
    return JsonValue::integer(*it);
}

// Each starts the request at once (tasks are eager), so the arguments are copied before these return.
QCoro::Task<Json> ApiCall::get(const QString &path) { return RequestService::instance().get(path, Query()); }
QCoro::Task<Json> ApiCall::get(const QString &path, const Query &query) { return RequestService::instance().get(path, query); }
QCoro::Task<Json> ApiCall::post(const QString &path) { return RequestService::instance().post(path, std::nullopt, Query()); }
QCoro::Task<Json> ApiCall::post(const QString &path, const Json &body) { return RequestService::instance().post(path, body, Query()); }
QCoro::Task<Json> ApiCall::postQuery(const QString &path, const Query &query) { return RequestService::instance().post(path, std::nullopt, query); }
QCoro::Task<Json> ApiCall::put(const QString &path) { return RequestService::instance().put(path, std::nullopt, Query()); }
QCoro::Task<Json> ApiCall::put(const QString &path, const Json &body) { return RequestService::instance().put(path, body, Query()); }
QCoro::Task<Json> ApiCall::del(const QString &path) { return RequestService::instance().del(path, std::nullopt, Query()); }
QCoro::Task<Json> ApiCall::del(const QString &path, const Query &query) { return RequestService::instance().del(path, std::nullopt, query); }

QString ApiCall::show(const Json &value)
{
    try {
        // A JsonError becomes a fixed placeholder, so writing a log line never throws.
        return JsonValue::textFormStart(value, 2000);
    } catch (const JsonError &) {
        return QStringLiteral("<nested too deeply>");
    }
}

} // namespace qvl
