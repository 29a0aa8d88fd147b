/*
 * Moves a Flickable's content straight by each wheel event's distance instead of letting it glide.
 * install puts one WheelScrolling on the application, and its eventFilter picks out wheel events
 * aimed at interactive QQuickFlickable items. scroll reads the item's direction, content size,
 * position, origin and margins through properties and computes the target with moved. It then
 * stops any running flick and writes contentX and contentY. Returning true keeps the Flickable's
 * own wheel handling from running, while the accepted flag carries whether the content really
 * moved.
 */
#include "core/wheel_scrolling.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QStyleHints>
#include <QWheelEvent>
#include <algorithm>

namespace qvl {

namespace {

// Flickable.flickableDirection
constexpr int kHorizontalFlick = 0x1;
constexpr int kVerticalFlick = 0x2;
constexpr int kAutoFlickIfNeeded = 0x7;

// Whether the flickable scrolls along axis. When all three auto bits are set it scrolls only if
// the content is larger than the view, and direction 0 scrolls when the sizes differ. Otherwise
// the axis bit decides: direction 0x2 with axis 0x1 gives false.
bool flicks(int direction, int axis, double content, double size)
{
    if ((direction & kAutoFlickIfNeeded) == kAutoFlickIfNeeded)
        return content > size;
    if (direction == 0) // AutoFlickDirection
        return content != size;
    return (direction & axis) != 0;
}

double number(const QQuickItem *item, const char *name) { return item->property(name).toDouble(); }

// The content position after moving by delta, kept within the content and its margins.
double moved(double at, double delta, double origin, double content, double before, double after, double size)
{
    // least is the leading edge pulled back by the leading margin, and most shows the end plus the
    // trailing margin; most is never below least, so short content clamps to least. For origin 0,
    // content 1000, no margins and size 400 the range is 0..600, and 550 moved by 120 gives 600.
    const double least = origin - before;
    const double most = std::max(least, origin + content + after - size);
    return std::clamp(at + delta, least, most);
}

} // namespace

void WheelScrolling::install()
{
    static QPointer<WheelScrolling> filter;
    if (filter || !qApp)
        return;
    filter = new WheelScrolling(qApp);
    qApp->installEventFilter(filter);
}

QPointF WheelScrolling::distance(const QWheelEvent &event)
{
    // Touchpads report pixelDelta, which is taken as it is. It is negated so that down and right
    // come out positive.
    if (!event.pixelDelta().isNull())
        return -QPointF(event.pixelDelta());
    // A notch is 120 angle units, and at least one line is taken even when the hint is 0. With 3
    // lines a notch is 60 px, and a negative angleDelta (wheel turned toward the user) becomes
    // +60, a move down.
    const double perNotch = std::max(1, QGuiApplication::styleHints()->wheelScrollLines()) * kLinePx;
    return -QPointF(event.angleDelta()) / 120.0 * perNotch;
}

bool WheelScrolling::scroll(QQuickItem *flickable, const QWheelEvent &event)
{
    QPointF delta = distance(event);
    const int direction = flickable->property("flickableDirection").toInt();
    const bool vertical = flicks(direction, kVerticalFlick, number(flickable, "contentHeight"), flickable->height());
    const bool horizontal = flicks(direction, kHorizontalFlick, number(flickable, "contentWidth"), flickable->width());
    if (!vertical && horizontal && delta.x() == 0)
        delta = QPointF(delta.y(), 0); // a row of chips: the wheel moves it sideways
    const double x = number(flickable, "contentX");
    const double y = number(flickable, "contentY");
    const double toX = horizontal ? moved(x, delta.x(), number(flickable, "originX"), number(flickable, "contentWidth"),
                                          number(flickable, "leftMargin"), number(flickable, "rightMargin"),
                                          flickable->width())
                                  : x;
    const double toY = vertical ? moved(y, delta.y(), number(flickable, "originY"), number(flickable, "contentHeight"),
                                        number(flickable, "topMargin"), number(flickable, "bottomMargin"),
                                        flickable->height())
                                : y;
    // Nothing moved, because the content is at its end that way or neither axis scrolls. The false
    // result leaves the event unaccepted.
    if (toX == x && toY == y)
        return false;
    // A glide still running would keep moving the content after the jump, so it is cancelled
    // before the positions are set.
    if (flickable->property("flicking").toBool() || flickable->property("moving").toBool())
        QMetaObject::invokeMethod(flickable, "cancelFlick");
    if (toX != x)
        flickable->setProperty("contentX", toX);
    if (toY != y)
        flickable->setProperty("contentY", toY);
    return true;
}

bool WheelScrolling::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel)
        return false;
    auto *item = qobject_cast<QQuickItem *>(watched);
    // Only Flickables that take input are handled; for anything else the filter returns false and
    // normal delivery goes on.
    if (!item || !item->inherits("QQuickFlickable") || !item->property("interactive").toBool())
        return false;
    auto *wheel = static_cast<QWheelEvent *>(event);
    // At its end (or with nothing to scroll) the wheel goes on to the area around the list.
    wheel->setAccepted(scroll(item, *wheel));
    return true;
}

} // namespace qvl
