// The precise wait: a waitable timer sleeps through the bulk of the wait and wakes a little early, and a
// spin on QueryPerformanceCounter ends it on time. The timer's lateness is measured on every wake, so the
// spin stays as short as this machine allows (tens of microseconds with a high-resolution timer).
//
// Tested in tests/win/test_click_wait.cpp (ShortWait.*, NoWait.*, LongWait.*); its cost beside the
// bare timer is measured by bench/bench_click.cpp.
#include "Project/platform/precise_wait.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace platform {
namespace {

// The longest single step of a long wait. Far inside what a relative due time in 100-nanosecond units
// and a deadline in counter ticks can hold, and short enough that rounding a step is immaterial.
constexpr double step_seconds = 3600.0;

// ticks * per / frequency without overflowing for any counter frequency.
std::int64_t convert(std::int64_t ticks, std::int64_t per, std::int64_t frequency) noexcept {
    return ticks / frequency * per + ticks % frequency * per / frequency;
}

std::int64_t counter_frequency() noexcept {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart > 0 ? frequency.QuadPart : 1;
}

} // namespace

std::int64_t performance_counter() noexcept {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

std::int64_t performance_frequency() noexcept {
    static const std::int64_t frequency = counter_frequency();
    return frequency;
}

precise_waiter::precise_waiter() noexcept : frequency_(performance_frequency()) {
    // A first guess until the timer has been seen to wake: half a millisecond late. Low enough that a
    // 1 ms wait still tries the timer, and so learns whether it may sleep or must spin.
    std::fill(std::begin(lateness_), std::end(lateness_), frequency_ / 2000);
}

void precise_waiter::wait(double seconds) noexcept {
    wait_seconds(seconds, false);
}

bool precise_waiter::wait_or_sent_message(double seconds) noexcept {
    return wait_seconds(seconds, true);
}

bool precise_waiter::wait_seconds(double seconds, bool wake_on_message) noexcept {
    if (!(seconds > 0)) return false;
    // Waiting out nominal steps never ends early; for an infinite or huge wait it simply never ends.
    while (seconds > step_seconds) {
        if (wait_ticks(static_cast<std::int64_t>(step_seconds * static_cast<double>(frequency_)),
                       wake_on_message))
            return true;
        seconds -= step_seconds;
    }
    // Rounded up: the wait is never shorter than asked.
    return wait_ticks(static_cast<std::int64_t>(std::ceil(seconds * static_cast<double>(frequency_))),
                      wake_on_message);
}

bool precise_waiter::wait_ticks(std::int64_t ticks, bool wake_on_message) noexcept {
    const std::int64_t deadline = performance_counter() + ticks;
    // The spin allowed for this wait shrinks as the wait grows: a short wait is spun as far as the timer's
    // lateness asks (all of it at 1 ms under a coarse timer), a long one sleeps through, where the
    // lateness is a vanishing share of it: at most 4 ms of 10 ms, 0.4 ms of 100 ms, 40 us of 1 s.
    const double wait_seconds = static_cast<double>(ticks) / static_cast<double>(frequency_);
    const double limit = std::min(4e-5 / wait_seconds * static_cast<double>(frequency_), 1e18);
    const std::int64_t margin = std::min(learned_margin(), static_cast<std::int64_t>(limit));
    for (;;) {
        const std::int64_t remaining = deadline - performance_counter();
        if (remaining <= 0) return false;
        if (remaining <= margin) break;
        if (sleep_ticks(remaining - margin, wake_on_message)) return true;
    }
    // The spin does not look at the queue: each look is a call into the system (a round trip to the
    // server under Wine) and would make the short waits late, and a message that comes now is taken
    // a few microseconds later, when the wait has ended.
    while (performance_counter() < deadline)
        YieldProcessor();
    return false;
}
std::int64_t precise_waiter::learned_margin() const noexcept {
    // The worst lateness of the recent wakes, with headroom for the jitter around it. A window rather
    // than a running maximum, so that one late wake costs spin for a hundred-odd waits and not for ever.
    const std::int64_t worst = *std::max_element(std::begin(lateness_), std::end(lateness_));
    return worst + frequency_ / 20000; // 50 microseconds
}

bool precise_waiter::sleep_ticks(std::int64_t ticks, bool wake_on_message) noexcept {
    const std::int64_t due = performance_counter() + ticks;
    const std::int64_t hundred_nanoseconds = convert(ticks, 10'000'000, frequency_);
    using wake = waitable_timer::wake;
    const wake woke = wake_on_message ? timer_.sleep_or_sent_message(hundred_nanoseconds)
                                      : (timer_.sleep(hundred_nanoseconds) ? wake::elapsed : wake::failed);
    if (woke == wake::sent_message) return true;
    if (woke == wake::failed) {
        const auto milliseconds =
            static_cast<DWORD>(std::min<std::int64_t>(convert(ticks, 1000, frequency_), 0x7FFFFFFF));
        if (!wake_on_message) {
            Sleep(milliseconds);
            return false;
        }
        return MsgWaitForMultipleObjectsEx(0, nullptr, milliseconds, QS_SENDMESSAGE, 0) == WAIT_OBJECT_0;
    }
    lateness_[next_lateness_] = std::max<std::int64_t>(0, performance_counter() - due);
    next_lateness_ = (next_lateness_ + 1) % std::size(lateness_);
    return false;
}

} // namespace platform
