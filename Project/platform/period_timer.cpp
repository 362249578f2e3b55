// The watcher's period: Sleep while it lasts what is asked, else the waitable timer.
#include "Project/platform/period_timer.h"

#include <windows.h>

namespace platform {
namespace {

// Sleep that comes back this much later than asked, eight times in a row, is rounding up to the
// system's tick; a busy machine that delays one wait does not delay eight.
constexpr auto late = std::chrono::milliseconds(2);
constexpr int late_in_a_row = 8;

} // namespace

void period_timer::wait(std::chrono::microseconds length) noexcept {
    if (sleep_rounds_up_ && timer_.sleep(length.count() * 10)) return; // in 100 ns units
    const auto start = std::chrono::steady_clock::now();
    Sleep(static_cast<DWORD>((length.count() + 999) / 1000));
    if (sleep_rounds_up_) return;
    if (std::chrono::steady_clock::now() - start > length + late) {
        if (++late_sleeps_ >= late_in_a_row) sleep_rounds_up_ = true;
    } else {
        late_sleeps_ = 0;
    }
}

} // namespace platform
