// Actions on the target window and on the tool's own main window.
#pragma once

namespace method {

// Brings the target's window to the front.
void set_top();
// Takes the main window off always-on-top.
void set_down();
// Makes the main window always on top.
void set_yop_p();
// Asks whether to end the target's process tree, naming what a yes ends, and on yes, while the picked
// process still runs, starts taskkill for it by process ID and by executable path; the window's thread
// waits for neither.
void kill();
// Shows the folder of the target's executable: prints it, then hands it to the shell's open action.
void bin();

} // namespace method
