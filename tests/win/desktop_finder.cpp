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
#include "Project/method/click_engine.h"
#include "Project/src/globals/store.h"
#include "Project/src/module/gui_start.h"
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
        program_.emplace(1.0, std::initializer_list<module::panel>{module::panel::background_click,
                                                                   module::panel::position,
                                                                   module::panel::window_information});
        support::start_click_worker_once();
        module::set_start_click_type();
        ASSERT_TRUE(support::show_in_front(program_->window()));
        ASSERT_TRUE(support::wait_until([] { return IsWindowVisible(finder()) != FALSE; }, 5000ms))
            << "the finder was not shown";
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

TEST_F(FinderAsTarget, ARealDragFromTheFinderHoldsTheMouseThroughTheWorkersMessages) {
    support::ClickTargetOptions options;
    options.title = L"drop target";
    options.rect = RECT{860, 520, 1240, 820};
    support::ClickTarget target(options);
    SetWindowPos(target.hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    click_the_finder(L"0.001");

    ASSERT_NO_FATAL_FAILURE(press_on_finder());
    // The worker's releases must not end the user's drag.
    SentToFinder::dragging = true;
    const int releases = SentToFinder::releases;
    ASSERT_TRUE(support::wait_until([&] { return SentToFinder::releases >= releases + 50; }, 5000ms))
        << "the worker's releases did not reach the finder";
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

// A check box inside a group box that comes first among its siblings, as a dialog template lists them:
// a drag onto the check box picks the check box, and the worker's click toggles it.
TEST_F(FinderAsTarget, ADragOntoACheckBoxInsideAGroupBoxPicksItAndTheClickTogglesIt) {
    support::ClickTargetOptions options;
    options.title = L"options dialog";
    options.rect = RECT{860, 520, 1240, 820};
    options.group_box = true;
    support::ClickTarget target(options);
    SetWindowPos(target.hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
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

} // namespace
