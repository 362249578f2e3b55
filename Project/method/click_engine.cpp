// The click engine: start and stop requests on the GUI thread, and the worker that clicks.
//
// The requests decide every change of the panel's tips and buttons, and the panel's view makes it; the
// worker never touches a widget. The two meet only through Store::flag, Store::hwnd, interval and r_v,
// each one atomic value. A run takes the click type and the interval once, when it begins, so a stop and
// a new start that both fall inside one wait leave the run as it was.
#include "Project/method/click_engine.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <thread>

#include "Project/logic/interval.h"
#include "Project/method/click_type.h"
#include "Project/platform/debug_output.h"
#include "Project/platform/mouse_message.h"
#include "Project/platform/precise_wait.h"
#include "Project/src/globals/store.h"

namespace method {
namespace {

// The panel's view; GUI thread only, like every request.
click_view* view = nullptr;

click_view& panel() {
    if (view == nullptr) throw std::logic_error("the background-click panel does not exist");
    return *view;
}

void click_loop(platform::mouse_button button, double time_v) {
    using platform::button_action;
    // Kept from run to run, so that a run begins with what the last one learned of the timer.
    thread_local platform::precise_waiter waiter;
    while (Store::flag.load()) {
        // A send that fails (the window has gone, or hangs) is not the worker's concern: the run goes on
        // and a later target, or a stop, is seen as usual. A release alone would tell a window that never
        // saw the press that a button came up, so it follows only a press that was handled.
        if (platform::send_mouse_button(Store::hwnd.load(), button, button_action::press, send_limit))
            platform::send_mouse_button(Store::hwnd.load(), button, button_action::release, send_limit);
        waiter.wait(time_v);
    }
}

} // namespace

void set_click_view(click_view* shown) noexcept {
    view = shown;
}

void unset_click_view(const click_view* shown) noexcept {
    if (view == shown) view = nullptr;
}

void cycle_click() {
    try {
        if (Store::hwnd.load() == 0) {
            panel().show_hwnd_tip(true);
            return;
        }
        panel().show_hwnd_tip(false);
        get_interval();
    } catch (const std::exception&) {
        // An action reports nothing but its two tips.
        platform::debug_failure(L"cycle_click");
    }
}

void get_interval() {
    panel().show_time_tip(false);
    std::optional<double> value;
    try {
        value = logic::read_interval(Store::background_click_entry_var_time->text());
    } catch (const std::exception&) {
        value.reset();
    }
    if (!value) {
        panel().show_time_tip(true);
        return;
    }
    interval.store(*value);
    Store::flag.store(true);
    panel().show_running(true);
}

void clear_cycle_click() {
    try {
        Store::flag.store(false);
        panel().show_running(false);
    } catch (const std::exception&) {
        // As for the start request: no report.
        platform::debug_failure(L"clear_cycle_click");
    }
}

void threading_cycle_click() {
    for (;;) {
        try {
            if (Store::flag.load() && Store::hwnd.load() != 0) {
                const int click_type = r_v.load();
                const double time_v = interval.load();
                if (click_type == 1)
                    do_left_click(time_v);
                else
                    do_right_click(time_v);
                continue;
            }
            std::this_thread::sleep_for(std::chrono::seconds(1));
        } catch (...) {
            // The worker must outlive anything a run can throw (only a failed allocation could).
            platform::debug_failure(L"threading_cycle_click");
        }
    }
}

void do_left_click(double time_v) {
    click_loop(platform::mouse_button::left, time_v);
}

void do_right_click(double time_v) {
    click_loop(platform::mouse_button::right, time_v);
}

} // namespace method
