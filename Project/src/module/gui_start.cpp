// gui_start (to be built).
#include "Project/src/module/gui_start.h"

namespace module {

void gui_start() {}

} // namespace module
