// The state of the shell on route "/": the tab model the rail and the page show, the keyboard handler and
// the window title that follows the tab. The conversation list is created with it, so the chat badge
// counts from the first frame.
#pragma once

#include "shell_tab_model.h"

#include <QObject>
#include <qqmlintegration.h>

namespace qvl {

class AppShellState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qvl::ShellTabModel *tabs READ tabs CONSTANT)
public:
    explicit AppShellState(QObject *parent = nullptr);

    ShellTabModel *tabs() { return &_tabs; }

    // A key-down (or repeat) reaching the shell; true when handled.
    Q_INVOKABLE bool handleKey(int key, int modifiers, bool autoRepeat);

signals:
    void searchRequested();

private:
    void onIndexChanged();

    ShellTabModel _tabs;
};

} // namespace qvl
