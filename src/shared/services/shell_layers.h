// The pages laid over the shell (the mall over the mine tab). While one shows, the shell's keys (Ctrl+1…6,
// Ctrl+F) leave the tabs under it alone, whatever holds the focus, and go on to the page.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <qqmlintegration.h>

class QQmlEngine;
class QJSEngine;

namespace qvl {

class ShellLayers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
public:
    static ShellLayers &instance();
    static ShellLayers *create(QQmlEngine *, QJSEngine *);

    bool shown() const { return !_layers.isEmpty(); }
    // A page over the shell, until it is lowered or gone.
    Q_INVOKABLE void raise(QObject *layer);
    Q_INVOKABLE void lower(QObject *layer);

signals:
    void shownChanged();

private:
    explicit ShellLayers(QObject *parent = nullptr) : QObject(parent) {}
    void drop(QObject *layer);
    QList<QObject *> _layers; // each watched until it goes
};

} // namespace qvl
