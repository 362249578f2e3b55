// A wait that lasts as long as asked, also on Windows, where Sleep rounds up to the timer tick.
#pragma once
#include <chrono>

#include "Project/platform/waitable_timer.h"

namespace platform {

// Sleep(10) lasts a whole timer tick on Windows (15.6 ms by default); a high-resolution waitable
// timer (Windows 10 1803 and later) wakes within about a millisecond of the time asked. Where Sleep
// does last what is asked (Wine, or a system whose timer resolution was raised), Sleep is kept: it
// is the cheaper wait there, and a wait repeated a hundred times a second costs mostly itself. Where
// the system has no timer, the wait falls back to Sleep. One owner thread; not copyable.
class period_timer {
  public:
    void wait(std::chrono::microseconds length) noexcept;

  private:
    waitable_timer timer_;
    bool sleep_rounds_up_ = false; // Sleep was seen to last a tick longer than asked, time after time
    int late_sleeps_ = 0;          // in a row
};

} // namespace platform
