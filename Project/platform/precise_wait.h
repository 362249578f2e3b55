// Waiting a given number of seconds to within a few microseconds, without spinning for most of the wait.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Project/platform/waitable_timer.h"

namespace platform {

// One waiter per waiting thread: it owns a waitable timer and learns how late that timer wakes.
class precise_waiter {
  public:
    // Never fails: without a high-resolution timer it uses an ordinary one, without any timer it sleeps.
    precise_waiter() noexcept;

    // Returns no earlier than seconds after the call. A wait longer than the timer can express is
    // waited out in steps, so an infinite one never returns; zero, a negative value and NaN return at once.
    void wait(double seconds) noexcept;
    // The same wait, to the same precision, that also ends, with true, when a message is sent to this
    // thread that it has not looked at yet (the answer to a callback send comes as one). False: the time
    // has passed.
    bool wait_or_sent_message(double seconds) noexcept;

    // Whether the timer is a high-resolution one.
    bool high_resolution() const noexcept { return timer_.high_resolution(); }

  private:
    // Each returns true when a sent message ended it (only with wake_on_message).
    bool wait_seconds(double seconds, bool wake_on_message) noexcept;
    bool wait_ticks(std::int64_t ticks, bool wake_on_message) noexcept;
    bool sleep_ticks(std::int64_t ticks, bool wake_on_message) noexcept;
    std::int64_t learned_margin() const noexcept;

    waitable_timer timer_;
    std::int64_t frequency_ = 1; // QueryPerformanceCounter ticks per second
    // How late, in ticks, the timer woke on its last wakes; it is set to wake that much early.
    std::int64_t lateness_[128] = {};
    std::size_t next_lateness_ = 0;
};

// QueryPerformanceCounter and its frequency.
std::int64_t performance_counter() noexcept;
std::int64_t performance_frequency() noexcept;

} // namespace platform
