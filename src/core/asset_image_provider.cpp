/*
 * Loads bundled images from the assets resource folder for QML. It rejects ids that could leave
 * that folder, decodes with the format taken from the file suffix and scales to the requested
 * size.
 */
#include "asset_image_provider.h"

#include <QFileInfo>
#include <QImageReader>

namespace qvl {

AssetImageProvider::AssetImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QString AssetImageProvider::resourcePath(const QString &id)
{
    // Drops any query part: "images/logo.png?v=2" reads "images/logo.png".
    const QString path = id.section(QLatin1Char('?'), 0, 0);
    // Rejects absolute paths, backslashes and empty, "." or ".." segments, so "a//b.png" and
    // "../x.png" give no image.
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\')))
        return {};
    for (const QStringView part : QStringView(path).split(QLatin1Char('/')))
        if (part.isEmpty() || part == u"." || part == u"..")
            return {};
    return QStringLiteral(":/qt/qml/Quorvel/assets/") + path;
}

QImage AssetImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const QString path = resourcePath(id);
    if (path.isEmpty())
        return {};
    QImageReader reader(path, QFileInfo(path).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    const QSize natural = reader.size();
    if (size)
        *size = natural;
    if (natural.isValid() && (requestedSize.width() > 0 || requestedSize.height() > 0)) {
        QSize scaled = natural;
        if (requestedSize.width() > 0 && requestedSize.height() > 0)
            scaled = natural.scaled(requestedSize, Qt::KeepAspectRatio);
        else if (requestedSize.width() > 0)
            scaled = QSize(requestedSize.width(), qMax(1, natural.height() * requestedSize.width() / natural.width()));
        else
            scaled = QSize(qMax(1, natural.width() * requestedSize.height() / natural.height()), requestedSize.height());
        reader.setScaledSize(scaled);
    }
    return reader.read();
}

} // namespace qvl
