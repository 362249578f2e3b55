// Coordinates panel (to be built).
#include "Project/src/module/position_group.h"

namespace module {

void position_group_module() {}
void position_group_show_menu(platform::window_handle, platform::point) {}

} // namespace module
