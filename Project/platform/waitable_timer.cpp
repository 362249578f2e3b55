// The waitable timer behind the click wait and the watcher's period.
#include "Project/platform/waitable_timer.h"

#include <windows.h>

#include <algorithm>

namespace platform {
namespace {

// Not in every SDK's headers yet; documented for CreateWaitableTimerExW since Windows 10 1803.
constexpr DWORD high_resolution_flag = 0x00000002;

} // namespace

waitable_timer::waitable_timer() noexcept
    : timer_(CreateWaitableTimerExW(nullptr, nullptr, high_resolution_flag, TIMER_ALL_ACCESS)) {
    // Older systems refuse the flag.
    high_resolution_ = static_cast<bool>(timer_);
    if (!timer_) timer_.reset(CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS));
}

bool waitable_timer::set(std::int64_t hundred_nanoseconds) noexcept {
    if (!timer_) return false;
    LARGE_INTEGER due{};
    due.QuadPart = -std::max<std::int64_t>(1, hundred_nanoseconds); // negative: relative to now
    return SetWaitableTimer(timer_.get(), &due, 0, nullptr, nullptr, FALSE) != FALSE;
}

bool waitable_timer::sleep(std::int64_t hundred_nanoseconds) noexcept {
    return set(hundred_nanoseconds) && WaitForSingleObject(timer_.get(), INFINITE) == WAIT_OBJECT_0;
}

waitable_timer::wake waitable_timer::sleep_or_sent_message(std::int64_t hundred_nanoseconds) noexcept {
    if (!set(hundred_nanoseconds)) return wake::failed;
    HANDLE timer = timer_.get();
    // A timeout here would go by the system's tick (15.6 ms by default on Windows); the timer does not.
    switch (MsgWaitForMultipleObjectsEx(1, &timer, INFINITE, QS_SENDMESSAGE, 0)) {
    case WAIT_OBJECT_0:
        return wake::elapsed;
    case WAIT_OBJECT_0 + 1:
        // The timer may still fire with nobody waiting; an auto-reset timer would then stay signalled
        // and end the next sleep at once.
        CancelWaitableTimer(timer);
        WaitForSingleObject(timer, 0);
        return wake::sent_message;
    default:
        return wake::failed;
    }
}

} // namespace platform
