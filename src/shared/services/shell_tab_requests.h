// How a feature below the shell asks for another tab: go() emits goRequested, which the shell's tab state
// answers while it exists (without a shell nothing happens). The shell's own code calls ShellTabs::go.
#pragma once

#include <QObject>

namespace qvl {

class ShellTabRequests : public QObject {
    Q_OBJECT
public:
    static ShellTabRequests &instance();

    // Asks the shell to show the tab of this index.
    static void go(int index) { emit instance().goRequested(index); }

signals:
    void goRequested(int index);

private:
    using QObject::QObject;
};

} // namespace qvl
