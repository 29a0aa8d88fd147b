// Serves the letter avatars, the disc (or rounded square) with a name's first character on it that stands
// in for a person without a picture, as "image://letter/<round|square>/<disc colour>/<ink colour>/<font
// family>/<letter>", each part percent-encoded, painted at the requested size. A list shows many of them:
// as pictures they share one texture and are drawn together, where a disc with a text on it is two draws
// per row that no other row's can join.
#pragma once

#include <QQuickImageProvider>

namespace qvl {

class LetterAvatarProvider : public QQuickImageProvider {
public:
    static constexpr const char *kId = "letter";
    // The side painted when none is asked for, and the bounds of one asked for, in pixels.
    static constexpr int kDefaultSide = 36;
    static constexpr int kMaxSide = 512;

    LetterAvatarProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // The picture itself: empty for an id that is not of the form above.
    static QImage paint(const QString &id, int side);
};

} // namespace qvl
