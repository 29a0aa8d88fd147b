/*
 * Draws placeholder images that depend only on a name: the SHA-256 digest of the name's UTF-8
 * bytes (32 bytes) drives every colour and shape choice, so the same name gives the same picture.
 * The finished QImage is then encoded by png into PNG bytes in memory.
 */
#include "demo_images.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QImage>
#include <QPainter>

namespace qvl::dev {

namespace {

QByteArray seedOf(const QString &name) { return QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256); }

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

QByteArray avatarPng(const QString &name)
{
    const QByteArray seed = seedOf(name);
    // The first digest byte (0 to 255) is scaled to a hue of 0 to 359; for example, byte 128 gives
    // hue 180.
    const QColor fg = QColor::fromHsv(quint8(seed[0]) * 360 / 256, 150, 210);
    QImage image(96, 96, QImage::Format_RGB32);
    image.fill(QColor(0xF0, 0xF2, 0xF5));
    QPainter p(&image);
    const int cell = 16, margin = 8;
    for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 3; ++col) {
            // Digest bytes 1 to 15 decide the 15 cells of a 5 x 3 half grid, and a cell is painted
            // only when its byte is odd.
            if ((quint8(seed[1 + row * 3 + col]) & 1) == 0)
                continue;
            p.fillRect(margin + col * cell, margin + row * cell, cell, cell, fg);
            // Mirrors column c to column 4 - c, so column 2 maps onto itself and the 5 x 5 grid of
            // 80 px sits inside the 8 px margin (8 + 80 + 8 = 96).
            p.fillRect(margin + (4 - col) * cell, margin + row * cell, cell, cell, fg);
        }
    }
    p.end();
    return png(image);
}

QByteArray picturePng(const QString &name)
{
    const QByteArray seed = seedOf(name);
    const int hue = quint8(seed[0]) * 360 / 256;
    QImage image(480, 320, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 320);
    sky.setColorAt(0, QColor::fromHsv(hue, 90, 250));
    sky.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 160, 190));
    p.fillRect(image.rect(), sky);
    for (int i = 0; i < 4; ++i) {
        // Bytes 1 to 4 give the x positions, bytes 5 to 8 the y positions (kept in the top 200
        // rows) and bytes 9 to 12 the radii of 20 to 79 px.
        const int x = quint8(seed[1 + i]) * 480 / 256, y = quint8(seed[5 + i]) * 200 / 256;
        const int r = 20 + quint8(seed[9 + i]) % 60;
        p.setBrush(QColor::fromHsv((hue + 180 + i * 25) % 360, 120, 240, 150));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPoint(x, y), r, r);
    }
    p.setBrush(QColor::fromHsv((hue + 90) % 360, 140, 120));
    QPolygon hills;
    hills << QPoint(0, 320) << QPoint(0, 240);
    for (int x = 0; x <= 480; x += 60)
        hills << QPoint(x, 200 + quint8(seed[13 + x / 60]) % 80);
    hills << QPoint(480, 320);
    p.drawPolygon(hills);
    p.end();
    return png(image);
}

} // namespace qvl::dev
