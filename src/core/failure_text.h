// What a failed list or pane says: what failed and why, from the failure text its controller holds. A
// controller words a failure "<what failed>：<why>" ("加载好友失败：服务器错误（500）"); some hold only why
// ("请求失败", a backend's message) or only what ("加载通知失败"): the view names what it loads, for those.
#pragma once

#include <QObject>
#include <QString>
#include <qqmlintegration.h>

namespace qvl {

class FailureText {
public:
    // What failed: the text before the first "：" (or ": ") when it ends in "失败" and is more than
    // "加载失败"; else `loading`, the view's own words for what failed ("加载动态失败").
    static QString what(const QString &failure, const QString &loading);
    // Why: the text after that separator; a text that is only what failed (the same as `loading`) gives
    // ""; any other text is the reason itself.
    static QString why(const QString &failure, const QString &loading);
    // Both on one line, for a strip over rows still shown: "<what>：<why>", or what alone.
    static QString line(const QString &failure, const QString &loading);
};

class FailureTextSupport : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(FailureText)
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static QString what(const QString &failure, const QString &loading) { return FailureText::what(failure, loading); }
    Q_INVOKABLE static QString why(const QString &failure, const QString &loading) { return FailureText::why(failure, loading); }
    Q_INVOKABLE static QString line(const QString &failure, const QString &loading) { return FailureText::line(failure, loading); }
};

} // namespace qvl
