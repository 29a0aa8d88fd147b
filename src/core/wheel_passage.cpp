/*
 * Passes wheel turns over this item to the first of its target items under the pointer, by
 * filtering the wheel events of the item's window. The filter follows the item from window to
 * window and is removed on destruction. takeFirst reinstalls the filter so it runs ahead of
 * filters installed since, because Qt activates the last-installed filter first.
 */
#include "wheel_passage.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QWheelEvent>

namespace qvl {

WheelPassage::WheelPassage(QQuickItem *parent) : QQuickItem(parent) {}

WheelPassage::~WheelPassage() { watch(nullptr); }

QQmlListProperty<QQuickItem> WheelPassage::targets()
{
    return QQmlListProperty<QQuickItem>(this, nullptr, &appendTarget, &targetCount, &targetAt, &clearTargets);
}

void WheelPassage::appendTarget(QQmlListProperty<QQuickItem> *list, QQuickItem *item)
{
    // Held through QPointer, so a destroyed target reads as null and is skipped.
    static_cast<WheelPassage *>(list->object)->_targets << QPointer<QQuickItem>(item);
}

qsizetype WheelPassage::targetCount(QQmlListProperty<QQuickItem> *list)
{
    return static_cast<WheelPassage *>(list->object)->_targets.size();
}

QQuickItem *WheelPassage::targetAt(QQmlListProperty<QQuickItem> *list, qsizetype index)
{
    return static_cast<WheelPassage *>(list->object)->_targets.value(index).data();
}

void WheelPassage::clearTargets(QQmlListProperty<QQuickItem> *list)
{
    static_cast<WheelPassage *>(list->object)->_targets.clear();
}

void WheelPassage::takeFirst()
{
    QQuickWindow *w = window();
    watch(nullptr);
    watch(w);
}

void WheelPassage::watch(QQuickWindow *w)
{
    // The old window's filter is removed first, so the item never filters two windows.
    if (_window)
        _window->removeEventFilter(this);
    _window = w;
    if (_window)
        _window->installEventFilter(this);
}

void WheelPassage::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemSceneChange)
        watch(value.window);
    QQuickItem::itemChange(change, value);
}

bool WheelPassage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel || watched != _window || !isVisible() || !isEnabled())
        return false;
    auto *wheel = static_cast<QWheelEvent *>(event);
    const QPointF scene = wheel->position();
    // Wheel turns outside this item are left to normal delivery.
    if (!contains(mapFromScene(scene)))
        return false;
    for (const QPointer<QQuickItem> &target : _targets) {
        if (!target || !target->isVisible() || !target->isEnabled() || !target->contains(target->mapFromScene(scene)))
            continue;
        // The copy keeps the deltas, phase, buttons, device and timestamp, but its position is in
        // the target's own coordinates. The original event is consumed.
        QWheelEvent passed(target->mapFromScene(scene), wheel->globalPosition(), wheel->pixelDelta(),
                           wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(),
                           wheel->inverted(), Qt::MouseEventNotSynthesized, wheel->pointingDevice());
        passed.setTimestamp(wheel->timestamp());
        QCoreApplication::sendEvent(target.data(), &passed);
        return true;
    }
    // Over the dialog but over none of its lists: the wheel ends here too.
    return true;
}

} // namespace qvl
