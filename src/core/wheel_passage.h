// The wheel for a dialog that opens over another modal dialog. Qt Quick 6.4 hands the wheel over a popup
// only to the lowest modal popup's content: over a second modal popup (the file picker above the publish
// dialog) every notch is eaten before any item sees it. A passage over the dialog's lists takes the wheel
// at the window first and gives it to the list under the pointer, so both dialogs stay modal.
#pragma once

#include <QPointer>
#include <QQmlListProperty>
#include <QQuickItem>
#include <qqmlintegration.h>

namespace qvl {

class WheelPassage : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The lists that take the wheel over them, first match wins; only while the passage is visible and
    // enabled, and only where the pointer is over the passage.
    Q_PROPERTY(QQmlListProperty<QQuickItem> targets READ targets)
public:
    explicit WheelPassage(QQuickItem *parent = nullptr);
    ~WheelPassage() override;

    QQmlListProperty<QQuickItem> targets();

    // Puts the passage's filter in front of the window's others (the popups' overlay installs its own when
    // a popup opens): call it whenever the dialog opens.
    Q_INVOKABLE void takeFirst();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void watch(QQuickWindow *window);
    static void appendTarget(QQmlListProperty<QQuickItem> *list, QQuickItem *item);
    static qsizetype targetCount(QQmlListProperty<QQuickItem> *list);
    static QQuickItem *targetAt(QQmlListProperty<QQuickItem> *list, qsizetype index);
    static void clearTargets(QQmlListProperty<QQuickItem> *list);

    QList<QPointer<QQuickItem>> _targets;
    QPointer<QQuickWindow> _window;
};

} // namespace qvl
