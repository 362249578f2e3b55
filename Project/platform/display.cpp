// Reads the two widths whose quotient is the scale rate.
#include "Project/platform/display.h"

#include <windows.h>

#include "Project/platform/debug_output.h"
#include "Project/platform/error.h"
#include "Project/platform/handles.h"

namespace platform {

int get_real_resolution() {
    window_dc screen(nullptr);
    // GetDC is documented to fail without setting a last error.
    if (!screen) throw error("GetDC", "no device context for the screen");
    return GetDeviceCaps(screen.get(), DESKTOPHORZRES);
}

int get_screen_size() {
    return GetSystemMetrics(SM_CXSCREEN);
}

void declare_dpi_awareness() noexcept {
    // Looked up at run time: the program also starts on systems whose user32 lacks the newer calls.
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (user32 == nullptr) return;
    using set_context_fn = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
    auto set_context = reinterpret_cast<set_context_fn>(
        reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
    if (set_context != nullptr && set_context(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) return;
    using set_aware_fn = BOOL(WINAPI*)();
    auto set_aware =
        reinterpret_cast<set_aware_fn>(reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDPIAware")));
    if (set_aware != nullptr) log_if_false(set_aware(), "SetProcessDPIAware");
}

} // namespace platform
