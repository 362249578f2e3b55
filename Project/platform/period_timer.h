// A wait that lasts as long as asked, also on Windows, where Sleep rounds up to the timer tick.
#pragma once
#include <chrono>

namespace platform {

// Sleep(10) lasts a whole timer tick on Windows (15.6 ms by default); a high-resolution waitable
// timer (Windows 10 1803 and later) wakes within about a millisecond of the time asked. Where the
// system has none, the wait falls back to Sleep. One owner thread; not copyable.
class period_timer {
  public:
    period_timer() noexcept;
    ~period_timer();
    period_timer(const period_timer&) = delete;
    period_timer& operator=(const period_timer&) = delete;

    void wait(std::chrono::microseconds length) noexcept;

  private:
    void* timer_ = nullptr; // HANDLE of the waitable timer, or null for Sleep
};

} // namespace platform
