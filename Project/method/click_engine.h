// Start and stop requests, the interval, and the worker that sends the click messages.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "Project/logic/run_status.h"

namespace method {

// The interval of the last accepted start request, in seconds; a second before the first.
inline constexpr double interval_at_start = 1.0;
inline std::atomic<double> interval{interval_at_start};

// The click count of the last accepted start: the pairs after which a run stops by itself; 0, as at
// start, for none.
inline std::atomic<std::uint32_t> click_count{0};

// What the click worker keeps of the run under way for the panel's status line: each value written by
// the worker alone and read whole by the GUI thread; the worker never learns whether anyone looks.
struct run_progress {
    std::atomic<bool> in_run{false};
    std::atomic<std::uint64_t> run_number{0}; // counts the runs begun
    std::atomic<int> click_type{1};
    std::atomic<double> interval{interval_at_start};
    std::atomic<std::uint32_t> limit{0};
    std::atomic<std::uint64_t> pairs{0};
    std::atomic<std::int64_t> wait_end_ms{0}; // steady clock, milliseconds: when the current wait ends
    std::atomic<bool> target_gone{false};     // the last press found no window
};
inline run_progress progress;

// The status line's report now, from progress and the running state (GUI thread).
logic::run_report run_report_now();

// What the requests show of the running state. The engine decides what is seen; the background-click
// panel, which owns the widgets, decides where and how, and registers its view when it is built. Every
// call runs on the GUI thread.
class click_view {
  public:
    virtual ~click_view() = default;
    // The tip "请输入正确的值": the interval was refused.
    virtual void show_time_tip(bool shown) = 0;
    // The tip "未获取到指定的窗口": a start without a target.
    virtual void show_hwnd_tip(bool shown) = 0;
    // The tip that says the system refuses clicks to the target, whose program runs with higher rights:
    // shown when that ended a run, hidden by the next start request that has a target.
    virtual void show_refused_tip(bool shown) = 0;
    // Exactly one of the two buttons in their one place: "停止脚本" while running, "启动脚本" while
    // stopped.
    virtual void show_running(bool running) = 0;
    // What the interval field and the hotkey field hold now.
    virtual std::wstring interval_text() const = 0;
    virtual std::wstring hotkey_text() const = 0;
    // The click count's field, and its tip: the count was refused. A view without them has no count:
    // an empty text, no limit.
    virtual std::wstring count_text() const { return {}; }
    virtual void show_count_tip(bool /*shown*/) {}
};

// The view the requests draw through from now on; null, and a request that has something to show
// throws. A view that goes away unregisters itself with unset_click_view.
void set_click_view(click_view* view) noexcept;
// Unregisters view if it is the one registered; a newer one stays.
void unset_click_view(const click_view* view) noexcept;
// What the hotkey field of the registered view holds (GUI thread); throws without a view.
std::wstring shown_hotkey();

// The start request (GUI thread): without a target shows the tip "未获取到指定的窗口", otherwise
// hides it and goes on with get_interval.
void cycle_click();
// Reads the interval field: a refused text shows the tip "请输入正确的值" and changes nothing else;
// an accepted one is stored, starts clicking and swaps the start button for the stop button. The click
// count is read after the interval has passed: a refused count shows its own tip and starts nothing.
void get_interval();
// The stop request (GUI thread): clicking stops after the current wait; the start button comes back.
void clear_cycle_click();
// Body of the click worker; never returns. Idle, it looks at the running state once a second.
[[noreturn]] void threading_cycle_click() noexcept;
// The click loops of one run: a press to the target and, once the target has handled it, the release to
// the same window, then time_v seconds of wait, for as long as clicking runs. The target is read anew for
// every pair. Each message is waited for while the target exists and takes messages, however long its
// handling lasts; a target whose thread hangs, or that is no longer the target while it still handles a
// message, is left with that message pending, gets no new press, and gets the press's release as soon as
// it has handled that press. A press that the target answers by waiting for the button to come up (a
// list view's or tree view's press, a scroll bar's arrow) is given its release then, as the hardware
// gives it, and that release is the pair's. A run that begins with a click count stops after that many
// whole pairs, through the stop request on the GUI thread; a run lands its clicks where
// click_position_choice said as it began.
void do_left_click(double time_v);
void do_right_click(double time_v);

} // namespace method
