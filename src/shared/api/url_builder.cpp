#include "url_builder.h"

#include <QUrl>

namespace qvl {

QString UrlBuilder::segment(const QString &value)
{
    // Unreserved characters stay; "/", "?", "#", "%", "+" and the rest are encoded. A segment "." or ".."
    // is encoded as well, so that it stays a segment of its own; the request service refuses to send it,
    // because the network layer would still resolve it away.
    if (value == QLatin1String("."))
        return QStringLiteral("%2E");
    if (value == QLatin1String(".."))
        return QStringLiteral("%2E%2E");
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString UrlBuilder::path(const QString &fixedPrefix, const QStringList &segments)
{
    QString out = fixedPrefix;
    for (const QString &s : segments) {
        if (!out.endsWith(QLatin1Char('/')))
            out += QLatin1Char('/');
        out += segment(s);
    }
    return out;
}

QString UrlBuilder::query(const Query &query)
{
    QString out;
    for (const auto &[key, value] : query) {
        if (!out.isEmpty())
            out += QLatin1Char('&');
        out += QString::fromLatin1(QUrl::toPercentEncoding(key)) + QLatin1Char('=') +
               QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    return out;
}

} // namespace qvl
