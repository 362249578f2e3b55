// Control panel (to be built).
#include "Project/src/module/control_group.h"

namespace module {

void control_group_module() {}

} // namespace module
