#include "shell_tabs.h"

#include "features/contacts/social_controllers.h"
#include "shared/services/registry.h"
#include "shared/services/shell_tab_requests.h"

#include <QJSEngine>

namespace qvl {

ShellTabs::ShellTabs(int index, QObject *parent) : QObject(parent), _index(index)
{
    connect(&ShellTabRequests::instance(), &ShellTabRequests::goRequested, this, &ShellTabs::go);
}

ShellTabs &ShellTabs::to() { return Registry::to<ShellTabs>(); }

ShellTabs &ShellTabs::findOrCreate() { return *Registry::findOrPut<ShellTabs>([] { return new ShellTabs(0); }); }

int ShellTabs::go(int index)
{
    if (index != _index) {
        _index = index;
        emit indexChanged();
    }
    return index;
}

} // namespace qvl
