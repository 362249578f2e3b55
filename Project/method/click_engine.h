// Start and stop requests, the interval, and the worker that sends the click messages.
#pragma once
#include <atomic>

namespace method {

// The interval of the last accepted start request, in seconds.
inline std::atomic<double> interval{1.0};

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
// The click loops of one run: a press to the target and, once the target has handled it, the release to
// the same window, then time_v seconds of wait, for as long as clicking runs. The target is read anew for
// every pair. Each message is waited for while the target exists and takes messages, however long its
// handling lasts; a target whose thread hangs, or that is no longer the target while it still handles a
// message, is left with that message pending, gets no new press, and gets the press's release as soon as
// it has handled that press.
void do_left_click(double time_v);
void do_right_click(double time_v);

} // namespace method
