// Key capture of the hotkey field (to be built).
#include "Project/src/module/background_click_group.h"

namespace module {

void get_key_value(GUI&) {}

} // namespace module
