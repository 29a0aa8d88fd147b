// How every list and scrolled area of the client answers a mouse wheel: it moves by the notches turned
// and stops when the wheel stops, as desktop lists do, instead of gliding on after the last notch.
//
// One filter on the application sees each wheel event that reaches a Flickable (ListView, GridView,
// Flickable, a ScrollView's or TextArea's flickable) and moves its content by the wheel's distance: a notch
// (120 eighths of a degree) is the desktop's wheel lines of 20 pixels each, a touchpad's pixel distance is
// taken as it is. A flick still gliding stops first. A vertical wheel moves a list that only scrolls
// sideways. A list already at its end in that direction, or not interactive, lets the wheel go on to the
// area around it.
#pragma once

#include <QObject>

class QQuickItem;
class QWheelEvent;

namespace qvl {

class WheelScrolling : public QObject {
    Q_OBJECT
public:
    static constexpr double kLinePx = 20.0;

    // Installs the one filter on the application (again: nothing more).
    static void install();
    // The distance the content moves for the event, in pixels along each axis (down and right positive).
    static QPointF distance(const QWheelEvent &event);
    // Moves the flickable by the event; false when it cannot move that way (the event goes on).
    static bool scroll(QQuickItem *flickable, const QWheelEvent &event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};

} // namespace qvl
