// Protects the mouse wheel in every list of the client, offscreen: a notch moves the list by the desktop's
// wheel lines and nothing more (no glide after the last notch), a fine wheel or a touchpad by its own
// distance, within the list's ends; a list at its end or not interactive lets the wheel go on; a row of
// chips moves sideways; the conversation's bottom-to-top list moves the same way as any other.
#include "core/wheel_scrolling.h"
#include "test_env.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTest>
#include <QWheelEvent>

using namespace qvl;
using namespace qvl::test;

namespace {

const char *const kList = "ListView { id: view; objectName: 'view'; width: 300; height: 300; reuseItems: true; model: 40\n"
                          "  delegate: Rectangle { required property int index; width: 300; height: 30 } }";

} // namespace

class WheelScrollingTest : public QObject {
    Q_OBJECT

    static double notch() { return QGuiApplication::styleHints()->wheelScrollLines() * WheelScrolling::kLinePx; }

private slots:
    void initTestCase() { WheelScrolling::install(); }

    void aNotchMovesTheListAndStops_data()
    {
        QTest::addColumn<QString>("view");  // the QML of the view, named "view"
        QTest::addColumn<QString>("start"); // a statement run on it first
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<QPoint>("pixels");
        QTest::addColumn<QPointF>("moved"); // the content, in pixels
        QTest::addColumn<bool>("accepted");
        const QString list = kList;
        const double n = notch();
        QTest::newRow("a list, a notch down") << list << "" << QPoint(0, -120) << QPoint() << QPointF(0, n) << true;
        QTest::newRow("a list, two notches up from the middle")
            << list << "view.contentY = 600" << QPoint(0, 240) << QPoint() << QPointF(0, -2 * n) << true;
        QTest::newRow("a fine wheel, half a notch") << list << "" << QPoint(0, -60) << QPoint() << QPointF(0, n / 2) << true;
        QTest::newRow("a touchpad's pixels") << list << "" << QPoint(0, -120) << QPoint(0, -35) << QPointF(0, 35) << true;
        QTest::newRow("a list at its top goes on") << list << "" << QPoint(0, 120) << QPoint() << QPointF() << false;
        QTest::newRow("near its end: to the end, not past it")
            << list << "view.contentY = 880" << QPoint(0, -360) << QPoint() << QPointF(0, 20) << true;
        QTest::newRow("the conversation's bottom-to-top list, a notch up (older)")
            << QString(kList).replace("reuseItems: true", "reuseItems: true; verticalLayoutDirection: ListView.BottomToTop")
            << "" << QPoint(0, 120) << QPoint() << QPointF(0, -n) << true;
        QTest::newRow("a flickable page")
            << "Flickable { id: view; objectName: 'view'; width: 300; height: 300; contentHeight: 2000; contentWidth: 300 }" << ""
            << QPoint(0, -120) << QPoint() << QPointF(0, n) << true;
        QTest::newRow("a row of chips moves sideways")
            << "ListView { id: view; objectName: 'view'; width: 300; height: 40; orientation: ListView.Horizontal; model: 30\n"
               "  delegate: Rectangle { required property int index; width: 60; height: 40 } }"
            << "" << QPoint(0, -120) << QPoint() << QPointF(n, 0) << true;
        QTest::newRow("a list that is not interactive is left alone")
            << QString(kList).replace("reuseItems: true", "reuseItems: true; interactive: false") << "" << QPoint(0, -120)
            << QPoint() << QPointF() << false;
    }
    // The content moves by the wheel's distance at once, and is still there a moment later: nothing glides.
    void aNotchMovesTheListAndStops()
    {
        QFETCH(QString, view);
        QFETCH(QString, start);
        QFETCH(QPoint, angle);
        QFETCH(QPoint, pixels);
        QFETCH(QPointF, moved);
        QFETCH(bool, accepted);
        QQmlEngine engine;
        QQmlComponent c(&engine);
        c.setData(("import QtQuick\nItem { width: 300; height: 300\n" + view +
                   "\n function begin() { " + start + " } }").toUtf8(),
                  QUrl("qrc:/test/Wheel.qml"));
        QQuickWindow window;
        std::unique_ptr<QObject> root(c.create());
        QVERIFY2(root, qPrintable(c.errorString()));
        auto *item = qobject_cast<QQuickItem *>(root.get());
        item->setParentItem(window.contentItem());
        window.resize(300, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *flickable = item->findChild<QQuickItem *>("view");
        QVERIFY(flickable);
        QMetaObject::invokeMethod(item, "begin");
        QTest::qWait(50);
        const QPointF before(flickable->property("contentX").toDouble(), flickable->property("contentY").toDouble());
        const QPointF at(150, 20);
        QWheelEvent wheel(at, window.mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(&window, &wheel);
        const QPointF expected = before + moved;
        const auto now = [&] {
            return QPointF(flickable->property("contentX").toDouble(), flickable->property("contentY").toDouble());
        };
        QCOMPARE(now(), expected);
        QCOMPARE(wheel.isAccepted(), accepted);
        QTest::qWait(400);
        QCOMPARE(now(), expected);
        QVERIFY(!flickable->property("flicking").toBool());
        QVERIFY(!flickable->property("moving").toBool());
    }

    // A notch during a glide (a drag's flick) stops the glide where the notch takes the list.
    void aNotchStopsAGlide()
    {
        QQmlEngine engine;
        QQmlComponent c(&engine);
        c.setData(QByteArray("import QtQuick\nItem { width: 300; height: 300\n") + kList + "\n}", QUrl("qrc:/test/Glide.qml"));
        QQuickWindow window;
        std::unique_ptr<QObject> root(c.create());
        QVERIFY2(root, qPrintable(c.errorString()));
        auto *item = qobject_cast<QQuickItem *>(root.get());
        item->setParentItem(window.contentItem());
        window.resize(300, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *flickable = item->findChild<QQuickItem *>("view");
        QVERIFY(flickable);
        flickable->setProperty("contentY", 450);
        QMetaObject::invokeMethod(flickable, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, -2000));
        QTRY_VERIFY(flickable->property("flicking").toBool());
        QTest::qWait(50);
        const QPointF at(150, 150);
        QWheelEvent wheel(at, window.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(&window, &wheel);
        QVERIFY(!flickable->property("flicking").toBool());
        const double y = flickable->property("contentY").toDouble();
        QTest::qWait(300);
        QCOMPARE(flickable->property("contentY").toDouble(), y);
    }
};

QVL_TEST_MAIN(WheelScrollingTest)
#include "wheel_scrolling_test.moc"
