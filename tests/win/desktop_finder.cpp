// The tool's own finder as the click target: the click worker's messages are no press of the user. The
// stop button takes one real click at any interval, and a real drag from the finder holds the mouse
// while the worker's presses and releases keep arriving. Real input through SendInput; the panels and
// the worker are those of the program.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

#include "Project/gui/gui.h"
#include "Project/logic/utf8.h"
#include "Project/method/click_engine.h"
#include "Project/method/click_type.h"
#include "Project/src/globals/store.h"
#include "Project/src/module/gui_start.h"
#include "Project/src/module/panels.h"
#include "Project/src/module/window_information.h"
#include "tests/win/support/program.h"
#include "tests/win/support/support.h"

namespace {

using namespace std::chrono_literals;

HWND finder() {
    return module::finder_canvas->handle();
}

HWND panel_button(const wchar_t* name) {
    return Store::background_click_labelframe_get_button_value->at(name)->handle();
}

bool pointer_at(POINT p) {
    POINT now{};
    return GetCursorPos(&now) && now.x == p.x && now.y == p.y;
}

// A click target at the lower right of the screen, clear of the tool's window.
support::ClickTargetOptions lower_right(const wchar_t* title) {
    support::ClickTargetOptions options;
    options.title = title;
    options.rect = RECT{860, 520, 1240, 820};
    return options;
}

// A real click as a user's hand makes it, the button held a moment, where the pointer is.
void users_click() {
    support::press_left();
    support::wait_in_event_loop([] { return false; }, 60ms);
    support::release_left();
}

void keep_on_top(HWND window) {
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// What the finder received from other threads, seen in front of its own procedure. Only the GUI thread
// runs window procedures, so plain counters do.
struct SentToFinder {
    static inline WNDPROC original = nullptr;
    static inline int presses = 0;
    static inline int releases = 0;
    // A sent press after which the finder held the mouse.
    static inline bool captured = false;
    // While the user's drag lasts: sent releases after which the finder no longer held the mouse.
    static inline bool dragging = false;
    static inline int freed = 0;

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        const bool sent = InSendMessage() != FALSE;
        const LRESULT result = CallWindowProcW(original, window, message, wparam, lparam);
        if (sent && message == WM_LBUTTONDOWN) {
            ++presses;
            if (!dragging && GetCapture() == window) captured = true;
        }
        if (sent && message == WM_LBUTTONUP) {
            ++releases;
            if (dragging && GetCapture() != window) ++freed;
        }
        return result;
    }
    static void watch(HWND window) {
        presses = releases = freed = 0;
        captured = dragging = false;
        original = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
    }
};

// The tool's window with the background-click panel and the finder, shown on top, and the worker.
class FinderAsTarget : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(support::open_with_finder(program_)) << "the tool's window or its finder was not shown";
        SentToFinder::watch(finder());
    }
    void TearDown() override {
        method::clear_cycle_click();
        if (GetAsyncKeyState(VK_LBUTTON) < 0) support::release_left();
        // Whatever the worker still sends finds no window.
        Store::hwnd = nullptr;
        support::pump_messages();
        program_.reset();
    }

    // Clicking at interval_text aimed at the finder, until the finder has received many of its clicks.
    void click_the_finder(const wchar_t* interval_text) {
        Store::hwnd = finder();
        SetWindowTextW(Store::background_click_entry_var_time->handle(), interval_text);
        method::cycle_click();
        ASSERT_TRUE(Store::flag.load()) << "the start was refused";
        ASSERT_TRUE(support::wait_until([] { return SentToFinder::presses >= 50; }, 5000ms))
            << "the worker's clicks did not reach the finder (" << SentToFinder::presses << " presses)";
    }

    // A real press on the finder, which begins a drag.
    static void press_on_finder() {
        const std::optional<std::string> missed = support::press_to_capture(finder());
        ASSERT_FALSE(missed) << "a real press on the finder did not begin a drag: " << *missed;
    }

    support::ScratchDir scratch_;
    std::optional<support::Program> program_;
};

struct IntervalCase {
    const char* name;
    const wchar_t* text;
};

void PrintTo(const IntervalCase& c, std::ostream* os) {
    *os << c.name;
}

class StopWhileClickingTheFinder : public FinderAsTarget, public testing::WithParamInterface<IntervalCase> {};

TEST_P(StopWhileClickingTheFinder, TakesOneRealClickOfTheStopButton) {
    click_the_finder(GetParam().text);
    const POINT stop = support::center_of(panel_button(L"stop"));
    support::move_pointer(stop);
    ASSERT_TRUE(support::wait_until([&] { return pointer_at(stop); }, 5000ms))
        << "the pointer did not arrive";
    support::click(stop);
    EXPECT_TRUE(support::wait_until([] { return !Store::flag.load(); }, 3000ms))
        << "one click of 停止脚本 did not stop clicking";
    EXPECT_TRUE(IsWindowVisible(panel_button(L"start")));
    EXPECT_FALSE(SentToFinder::captured) << "a press sent by the worker made the finder hold the mouse";
}

INSTANTIATE_TEST_SUITE_P(Intervals, StopWhileClickingTheFinder,
                         testing::Values(IntervalCase{"OneMillisecond", L"0.001"},
                                         IntervalCase{"AlmostNothing", L"1e-300"}),
                         [](const testing::TestParamInfo<IntervalCase>& info) { return info.param.name; });

// While the finder is held no pair begins, so the worker's messages to the finder stop with the user's
// press: none can take or end the drag. The window the drag ends on gets the clicks from then on.
TEST_F(FinderAsTarget, ARealDragFromTheFinderWhileItIsClickedHoldsTheMouseAndTheClicksFollowTheDrop) {
    support::ClickTargetOptions options = lower_right(L"drop target");
    support::ClickTarget target(options);
    keep_on_top(target.hwnd());
    click_the_finder(L"0.001");

    ASSERT_NO_FATAL_FAILURE(press_on_finder());
    SentToFinder::dragging = true;
    // A pair under way when the press came completes; after it nothing more may come. Many intervals.
    support::wait_in_event_loop([] { return false; }, 100ms);
    const int presses = SentToFinder::presses;
    const int releases = SentToFinder::releases;
    support::wait_in_event_loop([] { return false; }, 300ms);
    EXPECT_EQ(SentToFinder::presses, presses) << "presses reached the finder while it was held";
    EXPECT_EQ(SentToFinder::releases, releases) << "releases reached the finder while it was held";
    EXPECT_EQ(SentToFinder::freed, 0) << "releases sent by the worker ended the drag";
    EXPECT_EQ(GetCapture(), finder());

    // Motion over another program's window arrives only while the finder holds the mouse.
    const POINT over = support::center_of(target.hwnd());
    support::move_pointer(over);
    EXPECT_TRUE(support::wait_until([&] { return Store::hwnd.load() == target.hwnd(); }, 5000ms))
        << "the drag did not make the other window the target";
    support::release_left();
    ASSERT_TRUE(support::wait_until([] { return GetCapture() == nullptr; }, 5000ms))
        << "the release did not end the drag";
    // The clicks follow the new target.
    EXPECT_TRUE(target.log().wait_for_count(2, 3000ms)) << "the drop target received no click";
}

// Button messages that other threads send to any window of this, the tool's, thread.
struct SentToTheTool {
    static inline int count = 0;
    static inline HWND last = nullptr;
    static LRESULT CALLBACK hook(int code, WPARAM wparam, LPARAM lparam) {
        const auto* call = reinterpret_cast<const CWPSTRUCT*>(lparam);
        if (code == HC_ACTION && wparam != 0 &&
            (call->message == WM_LBUTTONDOWN || call->message == WM_LBUTTONUP ||
             call->message == WM_RBUTTONDOWN || call->message == WM_RBUTTONUP)) {
            ++count;
            last = call->hwnd;
        }
        return CallNextHookEx(nullptr, code, wparam, lparam);
    }
};

struct DragCase {
    const char* name;
    const wchar_t* interval; // nullptr: clicking stopped
    double seconds;
};

void PrintTo(const DragCase& c, std::ostream* os) {
    *os << c.name;
}

class DragAcrossTheTool : public FinderAsTarget, public testing::WithParamInterface<DragCase> {};

// A drag from the finder that passes over the tool's own button, its interval field and a field of the
// window-information panel, a user's pace at each, and ends on a window of another program. Each window
// passed over is the target for a while; none of the tool's gets a click, the drag ends where the user
// lets go, and a run goes on there within two intervals.
TEST_P(DragAcrossTheTool, EndsOnTheOtherProgramWithoutClickingTheTool) {
    const DragCase& c = GetParam();
    support::ClickTargetOptions first_options;
    first_options.title = L"first target";
    first_options.rect = RECT{860, 100, 1240, 400};
    support::ClickTarget first(first_options);
    support::ClickTargetOptions options = lower_right(L"drop target");
    support::ClickTarget target(options);
    for (HWND w : {first.hwnd(), target.hwnd()})
        keep_on_top(w);
    if (c.interval != nullptr) {
        Store::hwnd = first.hwnd();
        SetWindowTextW(Store::background_click_entry_var_time->handle(), c.interval);
        method::cycle_click();
        ASSERT_TRUE(Store::flag.load());
        ASSERT_TRUE(first.log().wait_for_count(2, 3000ms)) << "the run did not begin";
    }
    SentToTheTool::count = 0;
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, SentToTheTool::hook, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);

    ASSERT_NO_FATAL_FAILURE(press_on_finder());
    const HWND button = panel_button(Store::flag.load() ? L"stop" : L"start");
    const HWND passed[] = {
        button, Store::background_click_entry_var_time->handle(),
        module::panels.window_information_group->entry_value.at(L"entry_var_hwnd")->handle()};
    for (HWND w : passed) {
        const POINT at = support::center_of(w);
        support::move_pointer(at);
        EXPECT_TRUE(support::wait_until([&] { return Store::hwnd.load() == w; }, 5000ms))
            << "the drag did not pass over the tool's " << logic::to_utf8(support::class_name(w));
        // A user's pace: longer than the run's interval, so that a pair would come while it is the target.
        support::wait_in_event_loop([] { return false; },
                                    std::chrono::milliseconds(static_cast<int>(c.seconds * 1000) + 80));
    }
    support::move_pointer(support::center_of(target.hwnd()));
    EXPECT_TRUE(support::wait_until([&] { return Store::hwnd.load() == target.hwnd(); }, 5000ms));
    LARGE_INTEGER released{};
    QueryPerformanceCounter(&released);
    support::release_left();
    ASSERT_TRUE(support::wait_until([] { return GetCapture() == nullptr; }, 5000ms))
        << "the drag was cut: it ended before the release";
    EXPECT_EQ(Store::hwnd.load(), target.hwnd());
    EXPECT_EQ(module::window_information_vars->at(L"var_hwnd")->get(), support::handle_text(target.hwnd()));
    if (c.interval != nullptr) {
        ASSERT_TRUE(target.log().wait_for_count(2, 3000ms)) << "the run did not go on at the drop target";
        const double after = static_cast<double>(target.log().entries().front().qpc - released.QuadPart) /
                             static_cast<double>(target.log().frequency());
        // Two intervals, and the time the tool's thread takes to see the release.
        EXPECT_LT(after, 2 * c.seconds + 0.05) << "the drop target's first press came late";
    }
    method::clear_cycle_click();
    support::pump_messages();
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(SentToTheTool::count, 0) << "button messages reached the tool's own windows, the last to "
                                       << logic::to_utf8(support::class_name(SentToTheTool::last));
}

INSTANTIATE_TEST_SUITE_P(Runs, DragAcrossTheTool,
                         testing::Values(DragCase{"Stopped", nullptr, 0.0},
                                         DragCase{"OneMillisecond", L"0.001", 0.001},
                                         DragCase{"FifthOfASecond", L"0.2", 0.2}),
                         [](const testing::TestParamInfo<DragCase>& info) { return info.param.name; });

// A check box inside a group box that comes first among its siblings, as a dialog template lists them:
// a drag onto the check box picks the check box, and the worker's click toggles it.
TEST_F(FinderAsTarget, ADragOntoACheckBoxInsideAGroupBoxPicksItAndTheClickTogglesIt) {
    support::ClickTargetOptions options = lower_right(L"options dialog");
    options.group_box = true;
    support::ClickTarget target(options);
    keep_on_top(target.hwnd());
    const HWND check_box = target.check_box();
    ASSERT_EQ(SendMessageW(check_box, BM_GETCHECK, 0, 0), BST_UNCHECKED);

    ASSERT_NO_FATAL_FAILURE(press_on_finder());
    support::move_pointer(support::center_of(check_box));
    EXPECT_TRUE(support::wait_until([&] { return Store::hwnd.load() == check_box; }, 5000ms))
        << "the drag did not make the check box the target";
    support::release_left();
    ASSERT_TRUE(support::wait_until([] { return GetCapture() == nullptr; }, 5000ms));
    EXPECT_EQ(module::window_information_vars->at(L"var_hwnd")->get(), support::handle_text(check_box));

    // One pair, then a long wait: one click.
    SetWindowTextW(Store::background_click_entry_var_time->handle(), L"60");
    method::cycle_click();
    ASSERT_TRUE(Store::flag.load());
    EXPECT_TRUE(support::wait_until([&] { return SendMessageW(check_box, BM_GETCHECK, 0, 0) == BST_CHECKED; },
                                    5000ms))
        << "the click did not toggle the check box";
}

// A target whose every right release opens a context menu at the pointer, which is where the user is: over
// "停止脚本". The user's click that closes the menu holds back the run's next pair while the user goes on
// clicking, so the next click meets the button rather than a menu opened again, and no item is chosen.
TEST_F(FinderAsTarget, RealClicksOnTheStopButtonMeetItRatherThanAMenuTheRunOpensUnderThePointer) {
    support::ClickTargetOptions options = lower_right(L"context menu target");
    options.menu_on_right_release = true;
    support::ClickTarget target(options);
    keep_on_top(target.hwnd());
    Store::hwnd = target.hwnd();
    method::radiobutton_value(L"2");
    SetWindowTextW(Store::background_click_entry_var_time->handle(), L"0.05");
    // The stop button comes where the start button is.
    const POINT stop = support::center_of(panel_button(L"start"));
    support::move_pointer(stop);
    method::cycle_click();
    ASSERT_TRUE(Store::flag.load());
    const auto menu_up = [&] {
        const HWND menu = support::find_top_window(L"#32768", std::nullopt, target.pid());
        return menu != nullptr && IsWindowVisible(menu) != FALSE;
    };
    ASSERT_TRUE(support::wait_in_event_loop(menu_up, 5000ms)) << "the run opened no menu";
    // The user's hand comes to rest a little up and left, still on the button: clear of the menu, whose
    // corner is where the pointer was, so that a click closes it and chooses nothing.
    support::move_pointer(POINT{stop.x - 6, stop.y - 6});
    int clicks = 0;
    while (Store::flag.load() && clicks < 6) {
        users_click();
        ++clicks;
        support::wait_in_event_loop([] { return !Store::flag.load(); }, 340ms);
    }
    EXPECT_FALSE(Store::flag.load()) << clicks << " clicks did not stop the run";
    EXPECT_LE(clicks, 2) << "clicks that met a menu instead of the button";
    for (const support::ClickEntry& e : target.log().entries())
        EXPECT_NE(e.message, static_cast<UINT>(WM_COMMAND))
            << "the user's click chose menu item " << e.wparam;
}

// The user clicks a button of the window being clicked, which is the button's parent, while clicks run at
// 1 ms: the button holds the mouse from the user's press until it takes the user's release, and no release
// of the worker's may come to it meanwhile. Every real click is one BN_CLICKED.
TEST_F(FinderAsTarget, RealClicksOnAButtonOfTheClickedWindowAreEachOneClickOfThatButton) {
    support::ClickTargetOptions options = lower_right(L"dialog clicked by the tool");
    options.group_box = true;
    support::ClickTarget target(options);
    keep_on_top(target.hwnd());
    Store::hwnd = target.hwnd();
    SetWindowTextW(Store::background_click_entry_var_time->handle(), L"0.001");
    method::cycle_click();
    ASSERT_TRUE(Store::flag.load());
    ASSERT_TRUE(target.log().wait_for_count(20, 3000ms)) << "the run did not begin";
    const POINT button = support::center_of(target.push_button());
    constexpr int clicks = 4;
    const auto clicked = [&] {
        int n = 0;
        for (const support::ClickEntry& e : target.log().entries())
            if (e.window == support::ClickWindow::push_button && e.message == WM_COMMAND) ++n;
        return n;
    };
    for (int i = 0; i < clicks; ++i) {
        support::move_pointer(button);
        users_click();
        EXPECT_TRUE(support::wait_in_event_loop([&] { return clicked() > i; }, 2000ms))
            << "real click " << i << " made no BN_CLICKED";
    }
    method::clear_cycle_click();
    support::wait_in_event_loop([] { return false; }, 300ms);
    EXPECT_EQ(clicked(), clicks) << "BN_CLICKED for " << clicks << " real clicks";
    int from_worker = 0;
    for (const support::ClickEntry& e : target.log().entries())
        if (e.window == support::ClickWindow::push_button && e.message != WM_COMMAND) ++from_worker;
    EXPECT_EQ(from_worker, 0) << "button messages of the worker reached the button";
}

} // namespace
