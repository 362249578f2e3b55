// The click engine: start and stop requests on the GUI thread, and the worker that clicks.
//
// The requests decide every change of the panel's tips and buttons, and the panel's view makes it; the
// worker never touches a widget. The two meet only through Store::flag, Store::hwnd, interval and r_v,
// each one atomic value. A run takes the click type and the interval once, when it begins, so a stop and
// a new start that both fall inside one wait leave the run as it was. A stop is only a store, so the stop
// button answers at once even while the worker waits for a target that is still handling a press.
//
// Tested in tests/win/test_click_engine.cpp (ClickEngine.*, ClickMessages.*, AnsweredPress.*,
// LateRelease.*) and tests/win/test_click_wait.cpp (TroubleInTheRelease.*, LongInterval.*), with real
// targets of other programs in tests/win/desktop_standard_controls.cpp and desktop_wine_programs.cpp.
#include "Project/method/click_engine.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <thread>

#include "Project/logic/interval.h"
#include "Project/logic/scope_exit.h"
#include "Project/method/click_type.h"
#include "Project/platform/debug_output.h"
#include "Project/platform/mouse_message.h"
#include "Project/platform/precise_wait.h"
#include "Project/src/globals/store.h"
#include "Project/toolkit/toolkit.h"

namespace method {
namespace {

// The panel's view; GUI thread only, like every request.
click_view* view = nullptr;

click_view& panel() {
    if (view == nullptr) throw std::logic_error("the background-click panel does not exist");
    return *view;
}

// What the worker keeps from run to run: the waiter, so that a run begins with what the last one
// learned of the timer, and the sender, with the presses still pending at targets that hung.
struct worker_state {
    platform::precise_waiter waiter;
    // Every wait for a window's message ends when another window is picked.
    platform::mouse_sender sender{[](HWND window) noexcept { return Store::hwnd.load() == window; }};
};

// The state of the worker running on this thread. The worker's own lives in its body for ever; a click
// loop called on a thread without a worker has one for the length of its run. Only the pointer is
// thread-local: objects with destructors are kept out of thread-local storage, which this MinGW runtime
// may free before it runs their destructors.
thread_local worker_state* current_worker = nullptr;

template <class Work> void as_worker(Work work) {
    if (current_worker != nullptr) {
        work(*current_worker);
        return;
    }
    worker_state own;
    current_worker = &own;
    const logic::scope_exit forget([]() noexcept { current_worker = nullptr; });
    work(own);
}

// Waits seconds, as precisely with a message pending as without. While one is pending, the wait takes
// the target's answer as soon as it comes and sends that press's release at once, rather than after the
// wait, which may be long.
void wait_taking_answers(worker_state& worker, double seconds) {
    const std::int64_t start = platform::performance_counter();
    const auto frequency = static_cast<double>(platform::performance_frequency());
    auto left = [&] {
        return seconds - static_cast<double>(platform::performance_counter() - start) / frequency;
    };
    for (;;) {
        worker.sender.settle();
        if (!worker.sender.any_pending()) break;
        const double rest = left();
        if (!(rest > 0)) return;
        // At most a tenth of a second at a time, so that a pending window that has gone is forgotten.
        worker.waiter.wait_or_sent_message(std::min(rest, 0.1));
    }
    worker.waiter.wait(left());
}

// How long no new pair begins after the user's click met a menu that the run opened (a context menu
// opens at the pointer, wherever the user is), counted from the last real press seen. Windows' own
// double-click time by default: the clicks a user makes one after another, to close a menu that came
// up unasked and then to reach "停止脚本", come closer together than that, so the next of them meets the
// button rather than a menu opened again under the pointer, with its items ("修改…", "删除") where the
// user clicks. Longer would hold the clicks the user wants for longer after every such click.
constexpr double hold_after_menu_click_seconds = 0.5;

// Looking for the end of a hold (the finder let go, the user's clicks over) no less often than this.
constexpr double hold_look_seconds = 0.01;

// The system refused a press to a live window: stop as "停止脚本" does, and say why, on the GUI thread.
void stop_refused() {
    const bool ran = toolkit::run_on_gui_thread([] {
        clear_cycle_click();
        try {
            panel().show_refused_tip(true);
        } catch (const std::exception&) {
            platform::debug_failure(L"the refused-send tip");
        }
    });
    // Without a GUI thread (the program has ended its loop) nothing shows anything; the run still ends.
    if (!ran) Store::flag.store(false);
}

void click_loop(worker_state& worker, platform::mouse_button button, double time_v) {
    using platform::button_action;
    using platform::send_result;
    // Counter ticks: no new pair before this, after the user's click on a menu the run opened.
    std::int64_t hold_until = 0;
    const std::int64_t hold_ticks = static_cast<std::int64_t>(
        hold_after_menu_click_seconds * static_cast<double>(platform::performance_frequency()));
    // Pairs closer together than a tenth of the double-click time are a multiple click to a control
    // that counts clicks however their message times fall; farther apart, each must be a click of its
    // own, so the target's thread is made to take a queued message between them.
    worker.sender.move_message_time_on(time_v >= platform::double_click_seconds() / 10);
    // Answers are taken by the waits between pairs.
    while (Store::flag.load()) {
        // While the finder is held, no pair: the target changes with every window passed over. The
        // window the drag ends on gets the next pair as soon as it ends.
        if (Store::picking.load()) {
            wait_taking_answers(worker, std::min(time_v, hold_look_seconds));
            continue;
        }
        if (worker.sender.take_user_click_on_menu())
            hold_until = platform::performance_counter() + hold_ticks;
        if (hold_until != 0) {
            const std::int64_t now = platform::performance_counter();
            if (platform::real_mouse_button_down()) hold_until = now + hold_ticks;
            if (now < hold_until) {
                wait_taking_answers(worker, std::min(time_v, hold_look_seconds));
                continue;
            }
            hold_until = 0;
        }
        const HWND target = Store::hwnd.load();
        // No press goes to a window that has not yet handled the last one: it would arrive inside the
        // handling of that one, or pile up behind it. A window that is gone, hangs, or is no longer the
        // target while it handles a message is not the worker's concern beyond that: the run goes on, and a
        // later target, or a stop, is seen as usual.
        // A press whose handling waited for the button got its release then (released): nothing more.
        if (!worker.sender.pending(target)) {
            send_result result = worker.sender.send(target, button, button_action::press);
            // To the window that took the press, whatever has been picked meanwhile: a release alone would
            // tell a window that never saw the press that a button came up.
            if (result == send_result::handled)
                result = worker.sender.send(target, button, button_action::release);
            if (result == send_result::refused) {
                stop_refused();
                return;
            }
        }
        wait_taking_answers(worker, time_v);
    }
}

} // namespace

void set_click_view(click_view* shown) noexcept {
    view = shown;
}

void unset_click_view(const click_view* shown) noexcept {
    if (view == shown) view = nullptr;
}

std::wstring shown_hotkey() {
    return panel().hotkey_text();
}

void cycle_click() {
    try {
        if (Store::hwnd.load() == nullptr) {
            panel().show_hwnd_tip(true);
            return;
        }
        panel().show_hwnd_tip(false);
        panel().show_refused_tip(false);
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
        value = logic::read_interval(panel().interval_text());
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

void threading_cycle_click() noexcept {
    worker_state worker;
    current_worker = &worker;
    for (;;) {
        try {
            if (Store::flag.load() && Store::hwnd.load() != nullptr) {
                const int click_type = r_v.load();
                const double time_v = interval.load();
                if (click_type == 1)
                    do_left_click(time_v);
                else
                    do_right_click(time_v);
                continue;
            }
            // Idle, the worker still takes the answers of targets that hung with a press pending.
            if (worker.sender.any_pending())
                wait_taking_answers(worker, 1.0);
            else
                std::this_thread::sleep_for(std::chrono::seconds(1));
        } catch (...) {
            // The worker must outlive anything a run can throw (only a failed allocation could).
            platform::debug_failure(L"threading_cycle_click");
        }
    }
}

void do_left_click(double time_v) {
    as_worker([&](worker_state& worker) { click_loop(worker, platform::mouse_button::left, time_v); });
}

void do_right_click(double time_v) {
    as_worker([&](worker_state& worker) { click_loop(worker, platform::mouse_button::right, time_v); });
}

} // namespace method
