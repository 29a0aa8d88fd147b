#include "api_call.h"

namespace qvl {

namespace {

QString messageOf(const Json &answer)
{
    if (!answer.is_object())
        return QString();
    const Json *msg = JsonReader(answer).get("msg");
    return msg && msg->is_string() ? QString::fromStdString(msg->get<std::string>()).trimmed() : QString();
}

QString codeText(std::optional<qint64> code)
{
    return QStringLiteral("code ") + (code ? QString::number(*code) : QStringLiteral("?"));
}

} // namespace

ApiRefusal::ApiRefusal(const Json &answer)
    : std::runtime_error((messageOf(answer).isEmpty() ? codeText(ApiCall::code(answer)) : messageOf(answer)).toStdString()),
      _code(ApiCall::code(answer))
{
    if (!answer.is_object()) {
        _withCode = QStringLiteral("服务器返回了无法识别的内容");
        return;
    }
    _withCode = codeText(_code);
    if (const QString message = messageOf(answer); !message.isEmpty())
        _withCode += QStringLiteral(": ") + message;
}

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
        return JsonValue::textForm(value).left(2000);
    } catch (const JsonError &) {
        return QStringLiteral("<nested too deeply>");
    }
}

} // namespace qvl
