// A platform header that uses its own layer, the logic below it and the Windows API: the include check
// lets it be.
#pragma once
#include <windows.h>

#include "Project/logic/utf8.h"
#include "Project/platform/types.h"
