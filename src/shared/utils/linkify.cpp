/*
 * Splits user text into alternating plain and link segments and renders them as escaped rich text.
 * split finds candidates with a permissive http/https pattern, trims trailing punctuation and
 * unbalanced closers with _trimTrailing, and keeps a link only if hasRealHost finds a host that is
 * more than punctuation. toRichText escapes each segment from split and wraps each link in an
 * anchor.
 */
#include "linkify.h"

#include <QRegularExpression>

#include <algorithm>

namespace qvl {

namespace {
const QRegularExpression &addressPattern()
{
    // A match runs until the first character outside this set, such as a blank, a double quote or
    // '<'.
    static const QRegularExpression re(QStringLiteral("https?://[A-Za-z0-9\\-._~:/?#\\[\\]@!$&'()*+,;=%]+"));
    return re;
}
const QRegularExpression &hostPattern()
{
    // The host capture ends at the first '/', ':', '?', '#' or '@'.
    static const QRegularExpression re(QStringLiteral("^https?://([A-Za-z0-9\\-._~%]+)"));
    return re;
}
// Marks that end a sentence rather than an address; each is one UTF-16 unit.
bool isTrailingMark(QChar c)
{
    static const QString marks = QStringLiteral(".,;:!?。，；：！？、");
    return marks.contains(c);
}
bool hasRealHost(const QString &link)
{
    const auto m = hostPattern().match(link);
    if (!m.hasMatch())
        return false;
    // A host of more than dots, dashes, underscores, tildes and percent signs.
    static const QString marks = QStringLiteral(".-_~%");
    const QString host = m.captured(1);
    return std::any_of(host.cbegin(), host.cend(), [](QChar c) { return !marks.contains(c); });
}
QString escapePlain(const QString &text)
{
    QString out = text.toHtmlEscaped();
    // Escaping comes first, so the inserted <br/> tags stay as markup.
    out.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    return out;
}
} // namespace

QString Linkify::_trimTrailing(const QString &address)
{
    // Trailing marks and quotes go, and a closing bracket goes while the address holds more of it than of its
    // opener. One pass from the end with the brackets counted once: linear however many marks follow.
    const auto count = [&address](QChar c) { return address.count(c); };
    qsizetype round = count(QLatin1Char(')')) - count(QLatin1Char('('));
    qsizetype square = count(QLatin1Char(']')) - count(QLatin1Char('['));
    qsizetype curly = count(QLatin1Char('}')) - count(QLatin1Char('{'));
    qsizetype end = address.size();
    while (end > 0) {
        const QChar c = address.at(end - 1);
        bool drop = isTrailingMark(c) || c == QChar(0x00BB) || c == QChar(0x201D) || c == QLatin1Char('"');
        if (c == QLatin1Char(')'))
            drop = round-- > 0;
        else if (c == QLatin1Char(']'))
            drop = square-- > 0;
        else if (c == QLatin1Char('}'))
            drop = curly-- > 0;
        if (!drop)
            break;
        --end;
    }
    return address.left(end);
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
        // A rejected match leaves the cursor where it was, so its text becomes part of the next
        // plain segment.
        if (link.isEmpty() || !hasRealHost(link))
            continue;
        if (cursor < s)
            out.append({text.mid(cursor, s - cursor), false});
        out.append({link, true});
        // The trimmed tail becomes its own plain segment, so two plain segments can sit side by
        // side.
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
    return l.startsWith(QLatin1String("http://")) || l.startsWith(QLatin1String("https://"));
}

QString Linkify::toRichText(const QString &text, const QString &linkColor)
{
    QString html = QStringLiteral("<span style=\"white-space: pre-wrap;\">");
    for (const LinkSegment &seg : split(text)) {
        if (seg.isLink) {
            const QString escaped = seg.text.toHtmlEscaped();
            // The escaped link serves as both the href and the visible text.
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
