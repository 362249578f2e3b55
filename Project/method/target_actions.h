// Actions on the target window and on the tool's own main window.
#pragma once

namespace method {

// Brings the target's window to the front.
void set_top();
// Takes the main window off always-on-top.
void set_down();
// Makes the main window always on top.
void set_yop_p();
void kill();
void bin();

} // namespace method
