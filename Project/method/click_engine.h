// Start and stop requests, the interval, and the worker that sends the click messages.
#pragma once
#include <atomic>
#include <chrono>

namespace method {

// The interval of the last accepted start request, in seconds.
inline std::atomic<double> interval{1.0};

// The longest one message may hold the worker. A target that is busy but still takes messages is waited
// for, so that a press is never left without its release; a window that has taken no message for this
// long is one the system itself counts as hung, and the message is given up. A pair under way at a stop
// therefore ends within about twice this, and the stop is seen one interval after it.
inline constexpr std::chrono::milliseconds send_limit{5000};

// The start request (GUI thread): without a target shows the tip "未获取到指定的窗口", otherwise
// hides it and goes on with get_interval.
void cycle_click();
// Reads the interval field: a refused text shows the tip "请输入正确的值" and changes nothing else;
// an accepted one is stored, starts clicking and swaps the start button for the stop button.
void get_interval();
// The stop request (GUI thread): clicking stops after the current wait; the start button comes back.
void clear_cycle_click();
// Body of the click worker; never returns. Idle, it looks at the running state once a second.
[[noreturn]] void threading_cycle_click();
// The click loops of one run: a press and a release to the target, then time_v seconds of wait, for as
// long as clicking runs. The target is read anew for every message.
void do_left_click(double time_v);
void do_right_click(double time_v);

} // namespace method
