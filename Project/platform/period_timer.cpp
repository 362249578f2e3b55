// The watcher's period: the waitable timer, or Sleep rounded up to whole milliseconds.
#include "Project/platform/period_timer.h"

#include <windows.h>

namespace platform {

void period_timer::wait(std::chrono::microseconds length) noexcept {
    if (timer_.sleep(length.count() * 10)) return; // in 100 ns units
    Sleep(static_cast<DWORD>((length.count() + 999) / 1000));
}

} // namespace platform
