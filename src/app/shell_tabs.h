// The shell's current tab, as a registry service: everything switches tabs through go().
#pragma once

#include <QObject>
#include <qqmlintegration.h>

class QQmlEngine;
class QJSEngine;

namespace qvl {

class ShellTabs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered at start-up")
    Q_PROPERTY(int index READ index NOTIFY indexChanged)
public:
    // Answers the tab requests of the features (ShellTabRequests) and what they open in another tab
    // (OpenerService) while it lives.
    explicit ShellTabs(int index = 0, QObject *parent = nullptr);

    static ShellTabs &to();
    // The registered instance, else a new one registered now (not permanent).
    static ShellTabs &findOrCreate();

    int index() const { return _index; }
    // Sets the index (no range check) and returns it.
    Q_INVOKABLE int go(int index);

signals:
    void indexChanged();

private:
    int _index;
};

} // namespace qvl
