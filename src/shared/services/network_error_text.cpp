/*
 * Turns Qt network errors, HTTP status codes and time-outs into short user-facing texts.
 * ofNetworkError groups related QNetworkReply errors under one text; any value it does not list,
 * NoError included, gets a generic text with the number appended by withCode. ofStatus gives a
 * text with the code for common statuses, then a generic text by 4xx or 5xx range, then one for
 * everything else.
 */
#include "network_error_text.h"

#include <algorithm>

namespace qvl {

namespace {
// Appends the code in full-width parentheses; for example, 404 yields the text followed by
// "（404）".
QString withCode(const char *text, int code)
{
    return QString::fromUtf8(text) + QStringLiteral("（") + QString::number(code) + QStringLiteral("）");
}
} // namespace

QString NetworkErrorText::ofNetworkError(QNetworkReply::NetworkError error)
{
    using E = QNetworkReply::NetworkError;
    switch (error) {
    case E::ConnectionRefusedError:
        return QStringLiteral("连接被拒绝");
    case E::RemoteHostClosedError:
        return QStringLiteral("连接被服务器断开");
    case E::HostNotFoundError:
        return QStringLiteral("无法解析服务器地址");
    case E::TimeoutError:
        return QStringLiteral("连接超时");
    case E::OperationCanceledError:
        return QStringLiteral("请求已取消");
    case E::SslHandshakeFailedError:
        return QStringLiteral("安全连接失败");
    case E::TemporaryNetworkFailureError:
    case E::NetworkSessionFailedError:
    case E::BackgroundRequestNotAllowedError:
        return QStringLiteral("网络不可用");
    case E::TooManyRedirectsError:
        return QStringLiteral("重定向次数过多");
    case E::InsecureRedirectError:
        return QStringLiteral("重定向到不安全的地址");
    case E::UnknownNetworkError:
        return QStringLiteral("网络错误");
    case E::ProxyAuthenticationRequiredError:
        return QStringLiteral("代理服务器需要身份验证");
    case E::ProxyConnectionRefusedError:
    case E::ProxyConnectionClosedError:
    case E::ProxyNotFoundError:
    case E::ProxyTimeoutError:
    case E::UnknownProxyError:
        return QStringLiteral("代理服务器连接失败");
    case E::ContentAccessDenied:
    case E::ContentOperationNotPermittedError:
        return QStringLiteral("没有访问权限");
    case E::ContentNotFoundError:
    case E::ContentGoneError:
        return QStringLiteral("请求的地址不存在");
    case E::AuthenticationRequiredError:
        return QStringLiteral("需要身份验证");
    case E::ContentReSendError:
    case E::ContentConflictError:
    case E::UnknownContentError:
        return QStringLiteral("请求被服务器拒绝");
    case E::ProtocolUnknownError:
        return QStringLiteral("不支持的地址协议");
    case E::ProtocolInvalidOperationError:
    case E::ProtocolFailure:
        return QStringLiteral("服务器应答无法识别");
    case E::InternalServerError:
    case E::OperationNotImplementedError:
    case E::ServiceUnavailableError:
    case E::UnknownServerError:
        return QStringLiteral("服务器错误");
    case E::NoError:
        break;
    }
    // Reached for NoError and for any enum value not listed above, so the numeric value always
    // appears in this case.
    return withCode("网络错误", int(error));
}

QString NetworkErrorText::ofStatus(int status)
{
    switch (status) {
    case 400:
        return withCode("请求无效", status);
    case 401:
        return withCode("身份验证失败", status);
    case 403:
        return withCode("没有访问权限", status);
    case 404:
        return withCode("请求的地址不存在", status);
    case 405:
        return withCode("请求方式不被支持", status);
    case 408:
        return withCode("请求超时", status);
    case 413:
        return withCode("内容过大", status);
    case 429:
        return withCode("请求过于频繁", status);
    case 502:
        return withCode("网关错误", status);
    case 503:
        return withCode("服务暂不可用", status);
    case 504:
        return withCode("网关超时", status);
    default:
        break;
    }
    // A status without its own case falls to its range; for example, 418 gets the 4xx text.
    // Anything outside 400–599, such as 200, 302 or a negative value, gets the last text.
    if (status >= 400 && status <= 499)
        return withCode("请求失败", status);
    if (status >= 500 && status <= 599)
        return withCode("服务器错误", status);
    return withCode("服务器应答异常", status);
}

QString NetworkErrorText::ofTimeout(int timeoutMs)
{
    // Whole seconds, rounded up: a limit below one second never reads "0 秒".
    const int seconds = std::max(1, (timeoutMs + 999) / 1000);
    // For example, 1500 ms gives (1500 + 999) / 1000 = 2 seconds. 0 ms or a negative limit still
    // reads 1 second.
    return QStringLiteral("请求超时（") + QString::number(seconds) + QStringLiteral(" 秒）");
}

QString NetworkErrorText::invalidAddress() { return QStringLiteral("地址格式无效"); }

} // namespace qvl
