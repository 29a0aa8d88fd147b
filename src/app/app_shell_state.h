// The state of the shell on route "/": the tab model the rail and the page show, the keyboard handler and
// the window title that follows the tab. The conversation list and the friend requests are created with
// it, so the chat badge and the pending requests count from the first frame.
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
    // A window shortcut of the shell (Ctrl and the key). A key event that the program sends itself goes to
    // the shortcuts and then on to the focus as well: the same key reaching handleKey before the event
    // loop turns is taken without acting twice.
    Q_INVOKABLE void handleShortcut(int key);

signals:
    void searchRequested();

private:
    void onIndexChanged();

    ShellTabModel _tabs;
    int _shortcutKey = 0;
};

} // namespace qvl
