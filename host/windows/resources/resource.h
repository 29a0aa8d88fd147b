// Resource ids of the host executable.
#pragma once

#define IDI_APP_ICON 101
