// The control panel "控制" with its five buttons.
#pragma once

namespace module {

void control_group_module();

} // namespace module
