// A waitable timer that one thread sets and waits on: the sleep under the click wait and the watcher's
// period.
#pragma once
#include <cstdint>

#include "Project/platform/owner.h"

namespace platform {

// Sleep rounds up to the timer tick on Windows (15.6 ms by default); a high-resolution waitable timer
// (Windows 10 1803 and later) wakes within about a millisecond of the time asked. Where the system
// refuses that kind, an ordinary timer is taken. One owner thread; not copyable.
class waitable_timer {
  public:
    waitable_timer() noexcept;

    // Sleeps for at least hundred_nanoseconds (1 at least). False, at once, when the system gave no
    // timer or the timer failed: the caller then sleeps as its wait needs, rounded up or down.
    bool sleep(std::int64_t hundred_nanoseconds) noexcept;

    // Whether the timer is a high-resolution one.
    bool high_resolution() const noexcept { return high_resolution_; }

  private:
    owned_kernel_handle timer_;
    bool high_resolution_ = false;
};

} // namespace platform
