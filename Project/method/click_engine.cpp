// The click engine: start and stop requests on the GUI thread, and the worker that clicks.
//
// The requests own every change of the panel's tips and buttons; the worker never touches a widget. The
// two meet only through Store::flag, Store::hwnd, interval and r_v, each one atomic value. A run takes the
// click type and the interval once, when it begins, so a stop and a new start that both fall inside one
// wait leave the run as it was.
#include "Project/method/click_engine.h"

#include <exception>
#include <optional>
#include <thread>

#include "Project/logic/interval.h"
#include "Project/method/click_type.h"
#include "Project/platform/debug_output.h"
#include "Project/platform/mouse_message.h"
#include "Project/platform/precise_wait.h"
#include "Project/src/globals/store.h"

namespace method {
namespace {

// Places a widget at a point of the panel given in layout units.
void show_at(toolkit::Widget& widget, double x, double y) {
    const double rate = Store::screen_scale_rate;
    widget.place(x * rate, y * rate);
}

toolkit::Button& panel_button(const wchar_t* name) {
    return *Store::background_click_labelframe_get_button_value->at(name);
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

void cycle_click() {
    try {
        if (Store::hwnd.load() == 0) {
            show_at(*Store::hwnd_tip, 96, 164);
            return;
        }
        Store::hwnd_tip->hide();
        get_interval();
    } catch (const std::exception&) {
        // An action reports nothing but its two tips.
        platform::debug_failure(L"cycle_click");
    }
}

void get_interval() {
    Store::time_tip->hide();
    std::optional<double> value;
    try {
        value = logic::read_interval(Store::background_click_entry_var_time->text());
    } catch (const std::exception&) {
        value.reset();
    }
    if (!value) {
        show_at(*Store::time_tip, 120, 88);
        return;
    }
    interval.store(*value);
    Store::flag.store(true);
    show_at(panel_button(L"stop"), 16, 160);
    panel_button(L"start").hide();
}

void clear_cycle_click() {
    try {
        Store::flag.store(false);
        show_at(panel_button(L"start"), 16, 160);
        panel_button(L"stop").hide();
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
