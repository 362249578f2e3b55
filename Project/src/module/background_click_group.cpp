// Background-click panel (to be built).
#include "Project/src/module/background_click_group.h"

namespace module {

void background_click_group_module() {}

} // namespace module
