#pragma once

// Resource identifiers of the executable (shared with resources.rc).
#define IDI_APP_ICON 101
