#include "url_builder.h"

#include <QUrl>

namespace qvl {

QString UrlBuilder::segment(const QString &value)
{
    // Unreserved characters stay; "/", "?", "#", "%", "+" and the rest are encoded.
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
        out += segment(key) + QLatin1Char('=') + segment(value);
    }
    return out;
}

} // namespace qvl
