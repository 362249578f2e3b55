// The text of the background-click panel's status line: what a run is doing, told from what the click
// worker keeps of it.
#pragma once
#include <cstdint>
#include <string>

namespace logic {

struct run_report {
    enum class state {
        rest,         // no run, and no wait of one left
        running,      // a run with the settings of the start that began it
        stopping,     // stopped, while the run's last wait still lasts
        old_settings, // started again within that wait: the run goes on as it was
    };
    state what = state::rest;
    int click_type = 1;       // the run's: 1 the left button, any other the right one
    double interval = 1.0;    // the run's, in seconds
    std::uint64_t pairs = 0;  // pairs sent in the run so far
    std::uint32_t limit = 0;  // the run's click count; 0 without one
    double seconds_left = 0;  // stopping: until the wait ends
    bool target_gone = false; // the last message found no window
};

// "" at rest; "正在点击：鼠标左键，每 0.5 秒，已点击 12 次" while a run lasts, with "（共 N 次）" after a
// count; the stop's delay ("约 3.2 秒后", rounded up to a tenth), or the old settings, in the other two
// states; a target that is gone said before the rest, as the run goes on.
std::wstring run_status_text(const run_report& report);

} // namespace logic
