// Draws a QR code (error correction M, smallest version, square black modules without gaps) on a white
// square with a 10-pixel inner margin. A text too long for any version leaves the square empty.
#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <qqmlintegration.h>

namespace qvl {

class QrCodeView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(qreal side READ side WRITE setSide NOTIFY sideChanged)
    Q_PROPERTY(bool encoded READ encoded NOTIFY textChanged)
public:
    explicit QrCodeView(QQuickItem *parent = nullptr);

    QString text() const { return _text; }
    void setText(const QString &text);
    qreal side() const { return _side; }
    void setSide(qreal side);
    bool encoded() const { return !_modules.isNull(); }

    void paint(QPainter *painter) override;

    // One pixel per module, black on white, no quiet zone; a null image when the text does not fit.
    static QImage encode(const QString &text);

signals:
    void textChanged();
    void sideChanged();

private:
    QString _text;
    qreal _side = 184;
    QImage _modules;
};

} // namespace qvl
