#include "shell_tab_requests.h"

namespace qvl {

ShellTabRequests &ShellTabRequests::instance()
{
    static ShellTabRequests *requests = new ShellTabRequests; // lives for the process
    return *requests;
}

} // namespace qvl
