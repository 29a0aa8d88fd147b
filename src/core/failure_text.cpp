/*
 * Splits a controller's failure text at its first separator into what failed and why, then answers
 * what, why and the one-line form from that split. When the head does not name a failure, the
 * view's own loading words stand in for it.
 */
#include "failure_text.h"

namespace qvl {

namespace {

struct Split {
    QString head;
    QString tail;
    bool named = false; // the head says what failed
};

Split split(const QString &failure)
{
    const QString text = failure.trimmed();
    // Both the full-width colon and ": " count as separators, and whichever comes first wins;
    // width is how many characters to skip after it. For example, in "加载好友失败: 超时：x" the ": " at 6
    // comes before the full-width colon, so at is 6 and width is 2.
    qsizetype at = text.indexOf(QChar(0xFF1A)); // "："
    qsizetype width = 1;
    const qsizetype ascii = text.indexOf(QLatin1String(": "));
    if (ascii >= 0 && (at < 0 || ascii < at)) {
        at = ascii;
        width = 2;
    }
    Split s;
    // A separator at 0 leaves no head, so the whole text is treated as the reason.
    if (at > 0) {
        const QString head = text.left(at).trimmed();
        // A head that does not end in "失败" ("错误：超时") falls through, and the whole trimmed text
        // becomes the reason with named false.
        if (head.endsWith(QStringLiteral("失败"))) {
            s.head = head;
            s.tail = text.mid(at + width).trimmed();
            // "加载失败：…" names nothing: the view's words say what.
            s.named = head != QStringLiteral("加载失败");
            return s;
        }
    }
    s.tail = text;
    return s;
}

} // namespace

QString FailureText::what(const QString &failure, const QString &loading)
{
    const Split s = split(failure);
    return s.named ? s.head : loading;
}

QString FailureText::why(const QString &failure, const QString &loading)
{
    const Split s = split(failure);
    // An unnamed text equal to the loading words gives "" so line() does not print them twice. For
    // example, failure "加载通知失败" with the same loading words gives what "加载通知失败", why "" and line
    // "加载通知失败".
    if (!s.named && s.tail == loading.trimmed())
        return {};
    return s.tail;
}

QString FailureText::line(const QString &failure, const QString &loading)
{
    const QString reason = why(failure, loading);
    return reason.isEmpty() ? what(failure, loading) : what(failure, loading) + QChar(0xFF1A) + reason;
}

} // namespace qvl
