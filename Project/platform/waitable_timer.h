// A waitable timer that one thread sets and waits on: the sleep under the click wait, the click sender's
// looks at a window it waits for, and the watcher's period.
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

    enum class wake { elapsed, sent_message, failed };
    // Sleeps as sleep does, but wakes early when a message is sent to this thread (the answer to a
    // callback send comes as one) that has arrived since the thread last looked at its queue. failed, at
    // once, as for sleep.
    wake sleep_or_sent_message(std::int64_t hundred_nanoseconds) noexcept;

    // Whether the timer is a high-resolution one.
    bool high_resolution() const noexcept { return high_resolution_; }

  private:
    bool set(std::int64_t hundred_nanoseconds) noexcept;

    unique_kernel_handle timer_;
    bool high_resolution_ = false;
};

} // namespace platform
