// Start-up after the scale rate is known: the main window, the panels, the workers, the event loop.
#pragma once

namespace module {

// Builds everything, runs the event loop and returns when the main window has been closed.
void gui_start();

} // namespace module
