/*
 * Finds http and https addresses in message text and turns the text into segments, or into rich
 * text with anchors. split matches a broad set of address characters. _trimTrailing then strips
 * punctuation, unmatched closing brackets and closing quotes that belong to the sentence, and
 * hasRealHost drops matches whose host has no letter or digit. toRichText escapes every segment,
 * and the link colour, before building the HTML.
 */
#include "linkify.h"

#include <QRegularExpression>

namespace qvl {

namespace {
const QRegularExpression &addressPattern()
{
    static const QRegularExpression re(QStringLiteral("https?://[A-Za-z0-9\\-._~:/?#\\[\\]@!$&'()*+,;=%]+"));
    return re;
}
const QRegularExpression &hostPattern()
{
    static const QRegularExpression re(QStringLiteral("^https?://([A-Za-z0-9\\-._~%]+)"));
    return re;
}
const QStringList &trailingMarks()
{
    static const QStringList marks = {QStringLiteral("."), QStringLiteral(","), QStringLiteral(";"),
                                      QStringLiteral(":"), QStringLiteral("!"), QStringLiteral("?"),
                                      QStringLiteral("。"), QStringLiteral("，"), QStringLiteral("；"),
                                      QStringLiteral("："), QStringLiteral("！"), QStringLiteral("？"),
                                      QStringLiteral("、")};
    return marks;
}
bool hasRealHost(const QString &link)
{
    const auto m = hostPattern().match(link);
    if (!m.hasMatch())
        return false;
    QString host = m.captured(1);
    // With the separators removed, a host such as "..." or "-" is empty, and the match is
    // rejected.
    host.remove(QRegularExpression(QStringLiteral("[.\\-_~%]")));
    return !host.isEmpty();
}
QString escapePlain(const QString &text)
{
    QString out = text.toHtmlEscaped();
    out.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    return out;
}
} // namespace

QString Linkify::_trimTrailing(const QString &address)
{
    QString s = address;
    bool removed = true;
    while (removed && !s.isEmpty()) {
        removed = false;
        for (const QString &mark : trailingMarks()) {
            if (s.endsWith(mark)) {
                s.chop(mark.size());
                removed = true;
            }
        }
        const auto unbalanced = [&s](QChar close, QChar open) {
            // A closing bracket stays when the address holds as many opening ones, as in a path
            // like "/wiki/A_(b)".
            return s.endsWith(close) && s.count(open) < s.count(close);
        };
        if (unbalanced(QLatin1Char(')'), QLatin1Char('('))) {
            s.chop(1);
            removed = true;
        }
        if (unbalanced(QLatin1Char(']'), QLatin1Char('['))) {
            s.chop(1);
            removed = true;
        }
        if (unbalanced(QLatin1Char('}'), QLatin1Char('{'))) {
            s.chop(1);
            removed = true;
        }
        // Closing guillemet, right double quote and straight double quote are stripped.
        if (s.endsWith(QChar(0x00BB)) || s.endsWith(QChar(0x201D)) || s.endsWith(QLatin1Char('"'))) {
            s.chop(1);
            removed = true;
        }
    }
    return s;
}

QList<LinkSegment> Linkify::split(const QString &text)
{
    QList<LinkSegment> out;
    if (text.isEmpty())
        return out;
    qsizetype cursor = 0;
    auto it = addressPattern().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const qsizetype s = m.capturedStart(), e = m.capturedEnd();
        const QString link = _trimTrailing(m.captured());
        // The cursor is not moved, so a rejected match stays in the following plain segment.
        if (link.isEmpty() || !hasRealHost(link))
            continue;
        if (cursor < s)
            out.append({text.mid(cursor, s - cursor), false});
        out.append({link, true});
        // The stripped tail becomes plain text, so the segments joined give back the whole input.
        if (s + link.size() < e)
            out.append({text.mid(s + link.size(), e - s - link.size()), false});
        cursor = e;
    }
    if (cursor < text.size())
        out.append({text.mid(cursor), false});
    return out;
}

bool Linkify::isOpenable(const QString &link)
{
    const QString l = link.trimmed().toLower();
    // Case and surrounding spaces are ignored.
    return l.startsWith(QLatin1String("http://")) || l.startsWith(QLatin1String("https://"));
}

QString Linkify::toRichText(const QString &text, const QString &linkColor)
{
    QString html = QStringLiteral("<span style=\"white-space: pre-wrap;\">");
    for (const LinkSegment &seg : split(text)) {
        if (seg.isLink) {
            const QString escaped = seg.text.toHtmlEscaped();
            // The same escaped text serves as both the href and the label.
            html += QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration: underline;\">%1</a>")
                        .arg(escaped, linkColor.toHtmlEscaped());
        } else {
            html += escapePlain(seg.text);
        }
    }
    html += QStringLiteral("</span>");
    return html;
}

} // namespace qvl
