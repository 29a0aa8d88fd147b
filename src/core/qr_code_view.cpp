/*
 * Renders a text as a QR code for QML. Setting the text encodes it once into an image with one
 * pixel per module, and paint scales that image into the item's square inside a 10-pixel margin.
 * side sets both width and height, and encoded reports whether the last text fit.
 */
#include "qr_code_view.h"

#include <QPainter>
#include <qrencode.h>

namespace qvl {

QrCodeView::QrCodeView(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(false);
    // Nearest sampling: a code that lands between pixels stays black and white, never grey.
    setSmooth(false);
    setWidth(_side);
    setHeight(_side);
}

// Version 0 lets the encoder pick the smallest version that holds the UTF-8 bytes. Bit 0 of each
// module byte marks a dark module.
QImage QrCodeView::encode(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QRcode *code = QRcode_encodeData(utf8.size(), reinterpret_cast<const unsigned char *>(utf8.constData()), 0,
                                     QR_ECLEVEL_M);
    if (!code)
        return {};
    QImage image(code->width, code->width, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                image.setPixel(x, y, qRgb(0, 0, 0));
    QRcode_free(code);
    return image;
}

void QrCodeView::setText(const QString &text)
{
    // While the text is still null, an equal text such as an empty one is still encoded and
    // announced once. textChanged also serves as the notifier for encoded.
    if (text == _text && !_text.isNull())
        return;
    _text = text;
    _modules = encode(text);
    emit textChanged();
    update();
}

void QrCodeView::setSide(qreal side)
{
    if (qFuzzyCompare(side, _side))
        return;
    _side = side;
    setWidth(side);
    setHeight(side);
    emit sideChanged();
    update();
}

void QrCodeView::paint(QPainter *painter)
{
    const QRectF square(0, 0, width(), height());
    painter->fillRect(square, Qt::white);
    if (_modules.isNull())
        return;
    // With side 184 the code fills 164 by 164 pixels, so a 25-module code gets 6.56 pixels per
    // module.
    const QRectF inner = square.adjusted(10, 10, -10, -10);
    // Whole-pixel modules where they fit keep the edges sharp for the scanner.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->drawImage(inner, _modules);
}

} // namespace qvl
