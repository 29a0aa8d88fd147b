// Protects the Chinese texts of request failures: every transport fault of the network stack by its code
// (none falls back to the stack's English), the HTTP statuses by range with the status in full-width
// parentheses, and the time-out in whole seconds; and how a failed list words such a text: what failed,
// then why.
#include "core/failure_text.h"
#include "shared/services/network_error_text.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QTest>

using namespace qvl;

class NetworkErrorTextTest : public QObject {
    Q_OBJECT
private slots:
    void faults_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("text");
        using E = QNetworkReply::NetworkError;
        // Several transport codes share one text, such as the three rows mapped to "网络不可用".
        QTest::newRow("refused") << int(E::ConnectionRefusedError) << "连接被拒绝";
        QTest::newRow("closed by the server") << int(E::RemoteHostClosedError) << "连接被服务器断开";
        QTest::newRow("host not found") << int(E::HostNotFoundError) << "无法解析服务器地址";
        QTest::newRow("connect timed out") << int(E::TimeoutError) << "连接超时";
        QTest::newRow("TLS") << int(E::SslHandshakeFailedError) << "安全连接失败";
        QTest::newRow("network down") << int(E::TemporaryNetworkFailureError) << "网络不可用";
        QTest::newRow("network session") << int(E::NetworkSessionFailedError) << "网络不可用";
        QTest::newRow("in the background") << int(E::BackgroundRequestNotAllowedError) << "网络不可用";
        QTest::newRow("proxy refused") << int(E::ProxyConnectionRefusedError) << "代理服务器连接失败";
        QTest::newRow("proxy timed out") << int(E::ProxyTimeoutError) << "代理服务器连接失败";
        QTest::newRow("proxy credentials") << int(E::ProxyAuthenticationRequiredError) << "代理服务器需要身份验证";
        QTest::newRow("unknown scheme") << int(E::ProtocolUnknownError) << "不支持的地址协议";
        QTest::newRow("garbled answer") << int(E::ProtocolFailure) << "服务器应答无法识别";
        QTest::newRow("server side") << int(E::InternalServerError) << "服务器错误";
        QTest::newRow("unknown network") << int(E::UnknownNetworkError) << "网络错误";
        // A value with no case of its own gets the generic text with the number in full-width
        // parentheses.
        QTest::newRow("a code the stack may add") << 42 << "网络错误（42）";
    }
    void faults()
    {
        QFETCH(int, error);
        QFETCH(QString, text);
        QCOMPARE(NetworkErrorText::ofNetworkError(QNetworkReply::NetworkError(error)), text);
    }

    // Whatever the code, the text is Chinese: no Latin letter from the stack's own words.
    void everyFaultReadsInChinese()
    {
        // Iterates every enumerator registered for the type, so a code the enum gains is checked
        // without a new row.
        const QMetaEnum codes = QMetaEnum::fromType<QNetworkReply::NetworkError>();
        const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
        for (int i = 0; i < codes.keyCount(); ++i) {
            const auto error = QNetworkReply::NetworkError(codes.value(i));
            // NoError is not a failure and has no text to check.
            if (error == QNetworkReply::NoError)
                continue;
            const QString text = NetworkErrorText::ofNetworkError(error);
            // The failure message is the enumerator's key name.
            QVERIFY2(!text.isEmpty() && !text.contains(latin), codes.key(i));
        }
    }

    // Listed statuses have their own words. Other 4xx give "请求失败" and other 5xx give "服务器错误".
    // Anything outside 4xx and 5xx, including 2xx, 3xx and 600, gives "服务器应答异常". The status is
    // always appended.
    void statuses_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("400") << 400 << "请求无效（400）";
        QTest::newRow("401") << 401 << "身份验证失败（401）";
        QTest::newRow("403") << 403 << "没有访问权限（403）";
        QTest::newRow("404") << 404 << "请求的地址不存在（404）";
        QTest::newRow("408") << 408 << "请求超时（408）";
        QTest::newRow("413") << 413 << "内容过大（413）";
        QTest::newRow("429") << 429 << "请求过于频繁（429）";
        QTest::newRow("another 4xx") << 418 << "请求失败（418）";
        QTest::newRow("500") << 500 << "服务器错误（500）";
        QTest::newRow("502") << 502 << "网关错误（502）";
        QTest::newRow("503") << 503 << "服务暂不可用（503）";
        QTest::newRow("504") << 504 << "网关超时（504）";
        QTest::newRow("another 5xx") << 599 << "服务器错误（599）";
        QTest::newRow("a 2xx not accepted") << 204 << "服务器应答异常（204）";
        QTest::newRow("a redirect not followed") << 302 << "服务器应答异常（302）";
        QTest::newRow("beyond the ranges") << 600 << "服务器应答异常（600）";
    }
    void statuses()
    {
        QFETCH(int, status);
        QFETCH(QString, text);
        QCOMPARE(NetworkErrorText::ofStatus(status), text);
    }

    void timeouts_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("30 s") << 30000 << "请求超时（30 秒）";
        QTest::newRow("600 s") << 600000 << "请求超时（600 秒）";
        // Seconds are rounded up: 1500 ms gives 2.
        QTest::newRow("rounded up") << 1500 << "请求超时（2 秒）";
        // Rounding up means a time-out below a second still reads 1, never 0.
        QTest::newRow("below a second") << 200 << "请求超时（1 秒）";
    }
    void timeouts()
    {
        QFETCH(int, ms);
        QFETCH(QString, text);
        QCOMPARE(NetworkErrorText::ofTimeout(ms), text);
    }

    // A controller's failure text, split for the failure state: what failed (the view's words when the text
    // does not say), and why ("" when the text says only what failed).
    void aFailureTextSplitsIntoWhatAndWhy_data()
    {
        // what and why come from splitting at the first separator. When the head names nothing or
        // there is no separator, the view's words "加载动态失败" stand in as what.
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("why");
        QTest::newRow("what and why") << "加载好友失败：服务器错误（500）" << "加载好友失败" << "服务器错误（500）";
        // Only the first colon splits, so the reason keeps its own colon.
        QTest::newRow("a colon in the reason") << "加载通知失败：代理：连接被拒绝" << "加载通知失败" << "代理：连接被拒绝";
        // The ASCII colon and the blank after it are dropped; line rejoins them with a full-width
        // colon.
        QTest::newRow("ASCII separator") << "发布失败: 请求超时（60 秒）" << "发布失败" << "请求超时（60 秒）";
        QTest::newRow("only why") << "请求失败" << "加载动态失败" << "请求失败";
        QTest::newRow("a backend's message") << "系统繁忙" << "加载动态失败" << "系统繁忙";
        QTest::newRow("a message with a colon") << "提示：稍后再试" << "加载动态失败" << "提示：稍后再试";
        QTest::newRow("only what") << "加载动态失败" << "加载动态失败" << "";
        // A separator with nothing after it gives an empty why.
        QTest::newRow("what without a reason") << "加载好友失败：" << "加载好友失败" << "";
        // "加载失败" is replaced by the view's words, while its reason is kept.
        QTest::newRow("a head that names nothing") << "加载失败：连接被拒绝" << "加载动态失败" << "连接被拒绝";
    }
    void aFailureTextSplitsIntoWhatAndWhy()
    {
        QFETCH(QString, failure);
        QFETCH(QString, what);
        QFETCH(QString, why);
        QCOMPARE(FailureText::what(failure, "加载动态失败"), what);
        QCOMPARE(FailureText::why(failure, "加载动态失败"), why);
        // line gives what alone when why is empty, otherwise what + "：" + why.
        QCOMPARE(FailureText::line(failure, "加载动态失败"), why.isEmpty() ? what : what + "：" + why);
    }
};

QVL_TEST_MAIN(NetworkErrorTextTest)
#include "network_error_text_test.moc"
