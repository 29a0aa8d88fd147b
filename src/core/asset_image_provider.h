// Serves the module's bundled images as "image://assets/<path under assets>", e.g.
// "image://assets/images/logo.png". A plain file or qrc address makes the image cache load every image
// format plug-in installed before it decodes the first image (about 25 ms and 2 MB at start-up); here
// the format comes from the name, so only the decoder that format needs is used.
#pragma once

#include <QQuickImageProvider>

namespace qvl {

class AssetImageProvider : public QQuickImageProvider {
public:
    static constexpr const char *kId = "assets";

    AssetImageProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // The resource path of an id; empty for one that leaves the assets folder.
    static QString resourcePath(const QString &id);
};

} // namespace qvl
