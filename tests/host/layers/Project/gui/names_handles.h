// A builder header that names a window handle through the platform's declarations: the include check
// lets it be.
#pragma once
#include "Project/platform/handle_types.h"

HWND shown_window();
