/*
 * Wraps the backend's QR sign-in calls. create posts to the create endpoint and returns a session
 * only when the code reads as 200 and a non-empty qrId comes back. It builds the drawn payload
 * locally when the server sends none, and allows 300 seconds when no expiry can be read. poll
 * sends the trimmed id to the status endpoint and returns its status and token. Both run inside
 * ApiCall::guard, which logs under the given prefix and turns a thrown failure into an empty
 * result.
 */
#include "qr_login_service.h"

#include "api_call.h"
#include "shared/utils/field_limits.h"
#include "shared/values/qr_payloads.h"

namespace qvl {

qint64 QrLoginService::lenientCode(const Json &body)
{
    const Json *c = JsonReader(body).get("code");
    // A missing code is shown as "null", which never parses, so the result is 0 and the caller's
    // test against 200 fails.
    return JsonValue::parseDecimal(c ? ApiCall::show(*c) : QStringLiteral("null")).value_or(0);
}

QString QrLoginService::loginQrContent(const QString &qrId) { return buildLoginQrContent(qrId); }

QCoro::Task<std::optional<QrLoginSession>> QrLoginService::create()
{
    using Result = std::optional<QrLoginSession>;
    return ApiCall::guard(QString::fromUtf8("[QrLogin] create 异常: "), Result(), []() -> QCoro::Task<Result> {
        const QString path = QString::fromUtf8("/app/qrLogin/create");
        const Json body = co_await ApiCall::post(path);
        // A non-object answer fails here too; the server's msg is logged, or "null" when there is
        // none.
        if (!body.is_object() || lenientCode(body) != 200) {
            const Json *msg = JsonReader(body).get("msg");
            Log::line(QString::fromUtf8("[QrLogin] create 失败: ") + (msg ? ApiCall::show(*msg) : QString::fromUtf8("null")));
            co_return Result();
        }
        const Json *data = JsonReader(body).objectOpt("data");
        if (!data)
            co_return Result();
        const JsonReader d(*data);
        QrLoginSession s;
        s.qrId = d.text("qrId");
        // Without a qrId there is nothing to poll, so no session is returned even when the call
        // succeeded.
        if (s.qrId.isEmpty())
            co_return Result();
        s.qrContent = d.text("qrContent");
        // An empty qrContent is rebuilt from the id, so the session always carries a drawable
        // payload.
        if (s.qrContent.isEmpty())
            s.qrContent = loginQrContent(s.qrId);
        // When expireSeconds is empty or not a decimal integer, 300 seconds is used.
        s.expireSeconds = JsonValue::parseDecimal(d.text("expireSeconds")).value_or(300);
        co_return s;
    });
}

QCoro::Task<std::optional<QrLoginState>> QrLoginService::poll(QString qrId)
{
    using Result = std::optional<QrLoginState>;
    const QString id = qrId.trimmed();
    // A blank or whitespace-only id returns none and makes no request.
    if (id.isEmpty())
        co_return Result();
    // The trimmed id is captured by value, so the request body does not depend on the enclosing
    // frame.
    auto body = [id]() -> QCoro::Task<Result> {
        const QString path = QString::fromUtf8("/app/qrLogin/status");
        Query query;
        query.append(qMakePair(QString::fromUtf8("qrId"), id));
        const Json body = co_await ApiCall::get(path, query);
        // Unlike create, a failed status answer is not logged; it simply yields none.
        if (!body.is_object() || lenientCode(body) != 200)
            co_return Result();
        const Json *data = JsonReader(body).objectOpt("data");
        if (!data)
            co_return Result();
        const JsonReader d(*data);
        QrLoginState state;
        state.status = d.text("status");
        state.token = d.text("token");
        // A token the header and the store could not sensibly carry is none: the sign-in asks for a new code.
        if (!FieldLimits::fits(u"QrLogin", u"token", state.token.size(), FieldLimits::kToken))
            state.token.clear();
        co_return state;
    };
    // Named, not a temporary inside the co_await expression (GCC 12 destroys such temporaries twice).
    QCoro::Task<Result> task = ApiCall::guard(QString::fromUtf8("[QrLogin] poll 异常: "), Result(), body);
    Result result = co_await task;
    co_return result;
}

} // namespace qvl
