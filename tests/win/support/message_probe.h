// What message_probe.dll counts inside another program's thread, and where: a named shared memory that
// the test makes before it hooks the thread (SetWindowsHookExW with WH_CALLWNDPROC and the probe's
// probe_call_window), named for the hooked process so that the probe finds it from inside.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace probe {

struct Counts {
    // Set by the probe once it has found this memory: it runs in the hooked thread.
    volatile LONG alive;
    // The window whose right presses are counted, set by the test before hooking.
    volatile std::int64_t watched;
    // WM_RBUTTONDOWN sent to the watched window.
    volatile LONG right_presses;
    // WM_NOTIFY sent to any window of the thread: LVN_BEGINRDRAG and LVN_BEGINDRAG.
    volatile LONG right_drags;
    volatile LONG left_drags;
};

inline std::wstring memory_name(DWORD pid) {
    return L"KestrovaMessageProbe." + std::to_wstring(pid);
}

} // namespace probe
