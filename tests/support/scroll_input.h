// Scrolling a rendered list as the user does: wheel notches sent to the window over the list, and a drag of
// its vertical scroll bar's handle with the mouse. Both go through the window's own event delivery.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <functional>

namespace qvl::test {

// The time of the next input event, in milliseconds, as the window system stamps a real one: a list
// scrolls by a notch only after time has passed since the one before (it measures the wheel's speed), and
// an event without a time counts as no time at all.
inline ulong nextInputTimestamp()
{
    static QElapsedTimer clock;
    static ulong last = 0;
    if (!clock.isValid())
        clock.start();
    last = std::max<ulong>(last + 1, ulong(clock.elapsed()) + 1);
    return last;
}

// One wheel notch over the middle of the item (down: towards the end of a list), sent to the window as the
// window system sends a mouse's: the window, and a popup over it, route it to the item under the pointer.
inline void wheelOnce(QQuickWindow *window, QQuickItem *item, bool down = true)
{
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    const QPoint angle(0, down ? -120 : 120);
    QWheelEvent event(at, window->mapToGlobal(at.toPoint()), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false, Qt::MouseEventNotSynthesized);
    event.setTimestamp(nextInputTimestamp());
    QCoreApplication::sendEvent(window, &event);
}

// Wheel notches, one every 20 ms, until done() holds; false when it still does not after max notches.
inline bool wheelUntil(QQuickWindow *window, QQuickItem *item, const std::function<bool()> &done, bool down = true,
                       int max = 200)
{
    for (int i = 0; i < max; ++i) {
        if (done())
            return true;
        wheelOnce(window, item, down);
        QTest::qWait(20);
    }
    return done();
}

// The vertical scroll bar attached to a list (the first child item that is one).
inline QQuickItem *scrollBarOf(QQuickItem *list)
{
    for (QQuickItem *child : list->childItems())
        if (child->inherits("QQuickScrollBar"))
            return child;
    return nullptr;
}

// Presses the scroll bar's handle and drags it to the far end (down) or the start, in steps, then releases.
// A list that estimates the height of rows it has not laid out yet grows while the handle moves, so the
// user drags again: dragScrollBarUntil repeats the drag until done() holds (false when it never does).
inline void dragScrollBar(QQuickWindow *window, QQuickItem *bar, bool down = true)
{
    const qreal position = bar->property("position").toReal();
    const qreal size = bar->property("size").toReal();
    const qreal x = bar->width() / 2;
    const QPointF from(x, (position + size / 2) * bar->height());
    const QPointF to(x, down ? bar->height() - 1 : 1);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, bar->mapToScene(from).toPoint());
    constexpr int kSteps = 12;
    for (int i = 1; i <= kSteps; ++i) {
        const QPointF p = from + (to - from) * (qreal(i) / kSteps);
        QTest::mouseMove(window, bar->mapToScene(p).toPoint());
        QTest::qWait(16);
    }
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, bar->mapToScene(to).toPoint());
}

inline bool dragScrollBarUntil(QQuickWindow *window, QQuickItem *bar, const std::function<bool()> &done, bool down = true,
                               int max = 10)
{
    for (int i = 0; i < max; ++i) {
        if (done())
            return true;
        dragScrollBar(window, bar, down);
        QTest::qWait(50);
    }
    return done();
}

// Scrolls the list by its scroll bar or by the wheel until done() holds (false when it never does, or the
// list has no scroll bar to drag).
inline bool scrollUntil(QQuickWindow *window, QQuickItem *list, bool byBar, const std::function<bool()> &done,
                        bool down = true)
{
    if (!byBar)
        return wheelUntil(window, list, done, down);
    QQuickItem *bar = scrollBarOf(list);
    return bar && dragScrollBarUntil(window, bar, done, down);
}

} // namespace qvl::test
