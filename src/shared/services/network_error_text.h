// What the user reads when a request fails on the way: a transport fault, a time-out or an HTTP status
// outside 200..299, in Chinese. The network stack's own English text (errorString, the reason phrase) goes to
// the log only; every text here is what callers put after their own prefix ("加载消息失败：…").
#pragma once

#include <QNetworkReply>
#include <QString>

namespace qvl {

class NetworkErrorText {
public:
    // A transport fault without an HTTP answer: "连接被拒绝", "无法解析服务器地址", "网络不可用", …
    // An error code the table does not name gives "网络错误（" + the code + "）".
    static QString ofNetworkError(QNetworkReply::NetworkError error);
    // The answer's status: "服务器错误（500）", "请求的地址不存在（404）", …; a status outside the
    // failure ranges (a 2xx or 3xx that the caller did not accept) gives "服务器应答异常（" + status + "）".
    static QString ofStatus(int status);
    // The transfer took longer than its limit.
    static QString ofTimeout(int timeoutMs);
    // An address that does not parse.
    static QString invalidAddress();
};

} // namespace qvl
