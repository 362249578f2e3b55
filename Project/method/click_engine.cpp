// Click engine (to be built).
#include "Project/method/click_engine.h"

#include <chrono>
#include <thread>

namespace method {

void cycle_click() {}
void get_interval() {}
void clear_cycle_click() {}
void threading_cycle_click() {
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}
void do_left_click(double) {}
void do_right_click(double) {}

} // namespace method
