// Actions on the target window and on the tool's own main window.
#pragma once

namespace method {

void set_top();
void set_down();
void set_yop_p();
void kill();
void bin();

} // namespace method
