/*
 * Paints letter avatars on demand. The id is split into five percent-decoded parts and checked,
 * then drawn as a filled disc or rounded square with a bold letter centred on it.
 */
#include "letter_avatar_provider.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QUrl>
#include <algorithm>

namespace qvl {

LetterAvatarProvider::LetterAvatarProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage LetterAvatarProvider::paint(const QString &id, int side)
{
    // Split before decoding, so a slash inside a part only survives when encoded as %2F. Any other
    // count of parts answers an empty image.
    const QStringList parts = id.split(QLatin1Char('/'));
    if (parts.size() != 5 || side <= 0)
        return {};
    const auto part = [&](int i) { return QUrl::fromPercentEncoding(parts.at(i).toUtf8()); };
    const QString shape = part(0);
    // An unparsable colour string gives an invalid QColor, which rejects the id below.
    const QColor disc = QColor::fromString(part(1));
    const QColor ink = QColor::fromString(part(2));
    const QString family = part(3);
    const QString letter = part(4);
    if ((shape != QLatin1String("round") && shape != QLatin1String("square")) || !disc.isValid() || !ink.isValid())
        return {};
    // Large requests are capped: asking for 1000 paints 512.
    side = std::min(side, kMaxSide);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    const QRectF box(0, 0, side, side);
    if (shape == QLatin1String("round")) {
        p.drawEllipse(box);
    } else {
        // The corner radius is a fifth of the side, rounded: side 36 gives 7.
        const qreal radius = qRound(side * 0.2);
        p.drawRoundedRect(box, radius, radius);
    }
    // As the avatar's own text would be: bold, 0.42 of the side, centred on its line.
    QFont font(family);
    // Kept at least one pixel so a tiny side still gets a valid font size; side 36 gives 15 px.
    font.setPixelSize(std::max(1, qRound(side * 0.42)));
    font.setBold(true);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(box, Qt::AlignCenter, letter);
    return image;
}

QImage LetterAvatarProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    // The larger requested dimension sets the square's side; when neither is positive, the
    // 36-pixel default is used.
    const int asked = std::max(requestedSize.width(), requestedSize.height());
    const QImage image = paint(id, asked > 0 ? asked : kDefaultSide);
    // size may be null; when given it receives the painted size, 0x0 for an empty image.
    if (size)
        *size = image.size();
    return image;
}

} // namespace qvl
