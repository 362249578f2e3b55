// The high-resolution waitable timer behind platform::period_timer.
#include "Project/platform/period_timer.h"

#include <windows.h>

namespace platform {
namespace {

// Not in every SDK's headers yet; documented for CreateWaitableTimerExW since Windows 10 1803.
constexpr DWORD high_resolution = 0x00000002;

} // namespace

period_timer::period_timer() noexcept
    : timer_(CreateWaitableTimerExW(nullptr, nullptr, high_resolution, TIMER_ALL_ACCESS)) {}

period_timer::~period_timer() {
    if (timer_ != nullptr) CloseHandle(timer_);
}

void period_timer::wait(std::chrono::microseconds length) noexcept {
    if (timer_ != nullptr) {
        LARGE_INTEGER due;
        due.QuadPart = -static_cast<LONGLONG>(length.count()) * 10; // relative, in 100 ns units
        if (SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE) &&
            WaitForSingleObject(timer_, INFINITE) == WAIT_OBJECT_0)
            return;
    }
    Sleep(static_cast<DWORD>((length.count() + 999) / 1000));
}

} // namespace platform
