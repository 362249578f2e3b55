// Display metrics for the scale rate, and the process's DPI awareness.
#pragma once

namespace platform {

// The desktop's width in physical pixels (DESKTOPHORZRES of the screen's device context).
int get_real_resolution();
// The screen's width as the system reports it to this process (SM_CXSCREEN).
int get_screen_size();
// Declares the process per-monitor DPI aware (or system aware where that is all there is). Called
// once, after both widths have been read. Failures are ignored: the rate already holds the scaling.
void declare_dpi_awareness() noexcept;

} // namespace platform
