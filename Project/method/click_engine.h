// Start and stop requests, the interval, and the worker that sends the click messages.
#pragma once
#include <atomic>

namespace method {

// The interval of the last accepted start request, in seconds.
inline std::atomic<double> interval{1.0};

void cycle_click();
void get_interval();
void clear_cycle_click();
[[noreturn]] void threading_cycle_click();
void do_left_click(double time_v);
void do_right_click(double time_v);

} // namespace method
