/*
 * Narrows picture addresses to absolute http or https URLs with a host, answering an empty string
 * for anything else.
 */
#include "image_address.h"

#include <QUrl>

namespace qvl {

QString ImageAddress::loadable(const QString &address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return {};
    // Strict mode makes malformed input invalid rather than tolerated.
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return {};
    return trimmed;
}

} // namespace qvl
