// Entry: the scale rate first, while the process is still DPI-unaware, then start-up.
#include <windows.h>

#include <exception>
#include <string>

#include "Project/logic/scale_rate.h"
#include "Project/logic/utf8.h"
#include "Project/platform/console.h"
#include "Project/platform/display.h"
#include "Project/src/globals/store.h"
#include "Project/src/module/gui_start.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    platform::connect_standard_streams();
    int status = 0;
    try {
        // Both widths are read before anything declares DPI awareness: only an unaware process is
        // told the scaled width.
        const int physical = platform::get_real_resolution();
        const int reported = platform::get_screen_size();
        Store::screen_scale_rate = logic::compute_scale_rate(physical, reported);
        platform::declare_dpi_awareness();
        module::gui_start();
    } catch (const std::exception& failure) {
        platform::write_stderr_line(L"kestrova: start-up failed: " + logic::from_utf8(failure.what()));
        status = 1;
    } catch (...) {
        platform::write_stderr_line(L"kestrova: start-up failed");
        status = 1;
    }
    // The worker threads are neither stopped nor joined: the process ends here, at once, and no
    // static object is torn down under a thread that still runs.
    ExitProcess(static_cast<UINT>(status));
}
