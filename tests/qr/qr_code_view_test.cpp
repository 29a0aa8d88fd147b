// Protects the QR payloads and what the QR code view draws: an independent decoder reads back the text
// from the rendered view; a text too long for any version gives an empty white square.
#include "core/qr_code_view.h"
#include "shared/values/qr_payloads.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <ZXing/ReadBarcode.h>

using namespace qvl;
using namespace qvl::test;

class QrCodeViewTest : public QObject {
    Q_OBJECT

    static QString decode(const QImage &image)
    {
        // Grayscale8 gives one luminance byte per pixel, which matches ZXing's Lum format;
        // bytesPerLine is passed as the row stride because Qt may pad each scanline.
        const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
        ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                              int(gray.bytesPerLine()));
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
        const ZXing::Result result = ZXing::ReadBarcode(view, hints);
        // An unreadable image gives an empty string, so the comparison with the expected text
        // fails and shows what was read.
        if (!result.isValid())
            return {};
        // The wide-string conversion keeps non-Latin text intact, so the non-ASCII row can compare
        // equal.
        return QString::fromStdWString(result.text());
    }

    // Renders the view as the sign-in page does: 184 px inside an 8 px white frame.
    static QImage render(const QString &text, qreal side)
    {
        QQmlEngine engine;
        QQuickWindow window;
        window.resize(int(side) + 40, int(side) + 40);
        // A dark window colour contrasts with the view's white square, so the white test at (25,
        // 25) tells a drawn view apart from an empty window.
        window.setColor(QColor("#0B1622"));
        QQmlComponent c(&engine);
        c.setData("import Quorvel\nQrCodeView { x: 20; y: 20 }", QUrl("qrc:/test/Qr.qml"));
        // The unique_ptr is declared after the window and engine, so it deletes the created item
        // first, after the frame has been grabbed.
        std::unique_ptr<QObject> o(c.create());
        auto *item = qobject_cast<QQuickItem *>(o.get());
        // A null image here makes the callers' QVERIFY on the frame fail.
        if (!item)
            return {};
        item->setProperty("side", side);
        item->setProperty("text", text);
        item->setParentItem(window.contentItem());
        window.show();
        // A window that is never exposed also gives a null image.
        if (!QTest::qWaitForWindowExposed(&window))
            return {};
        QImage frame;
        // Drawing can lag behind exposure, so the window is grabbed repeatedly until pixel (25,
        // 25), 5 px inside the item's corner, turns white; frame keeps the last grab.
        waitFor([&] {
            frame = window.grabWindow();
            return !frame.isNull() && QColor(frame.pixel(25, 25)) == Qt::white;
        });
        return frame;
    }

private slots:
    void payloads()
    {
        // Blanks around the id are trimmed before it is inserted.
        QCOMPARE(buildLoginQrContent(" abc "), QString("qvl://login?qrId=abc"));
        // An empty id still gives the full prefix.
        QCOMPARE(buildLoginQrContent(""), QString("qvl://login?qrId="));
        QCOMPARE(buildLoginQrContent("a b&c"), QString("qvl://login?qrId=a b&c")); // inserted unchanged
        QCOMPARE(buildOrderPayQrContent(1024), QString("qvl://order/pay?orderId=1024"));
    }

    void theDrawnCodeReadsBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("side");
        QTest::newRow("sign-in") << buildLoginQrContent("9f1c2d3e-4b5a-6789-abcd-ef0123456789") << 184.0;
        QTest::newRow("order") << buildOrderPayQrContent(202405010001) << 200.0;
        // Non-ASCII text checks that multi-byte characters survive both encoding and decoding.
        QTest::newRow("Chinese") << QString("扫码登录 Quorvel") << 184.0;
    }
    void theDrawnCodeReadsBack()
    {
        QFETCH(QString, text);
        QFETCH(qreal, side);
        const QImage frame = render(text, side);
        QVERIFY(!frame.isNull());
        // The whole window is decoded, dark border included.
        QCOMPARE(decode(frame), text);
        // White background filling the square, margin included.
        QCOMPARE(QColor(frame.pixel(21, 21)), QColor(Qt::white));
        // For side 184 this reads pixel (202, 202), one pixel inside the item's bottom-right
        // corner at 203.
        QCOMPARE(QColor(frame.pixel(20 + int(side) - 2, 20 + int(side) - 2)), QColor(Qt::white));
    }

    void aTextTooLongGivesAnEmptyWhiteSquare()
    {
        const QString tooLong(3000, QLatin1Char('x')); // beyond version 40 at level M
        // The encoder reports text beyond the code's capacity as a null image.
        QVERIFY(QrCodeView::encode(tooLong).isNull());
        const QImage frame = render(tooLong, 184);
        QVERIFY(!frame.isNull());
        // Every 7th pixel is sampled from 21 to 203, 27 per axis, so 729 points must all be white.
        for (int y = 21; y < 20 + 184; y += 7)
            for (int x = 21; x < 20 + 184; x += 7)
                QCOMPARE(QColor(frame.pixel(x, y)), QColor(Qt::white));
    }
};

QVL_TEST_MAIN(QrCodeViewTest)
#include "qr_code_view_test.moc"
