// "拾取时的位置" with the finder as a user drags it: the point where the finder is let go over a window,
// in that window's client coordinates, is shown beside the choice and carried by the worker's clicks,
// for a top-level window, for a child control, and for a list view whose item under that point is the
// one clicked. Real input through SendInput; the panels and the worker are those of the program.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "Project/method/click_engine.h"
#include "Project/method/click_type.h"
#include "Project/src/globals/store.h"
#include "Project/src/module/gui_start.h"
#include "Project/src/module/panels.h"
#include "Project/src/module/window_information.h"
#include "tests/win/support/program.h"
#include "tests/win/support/standard_controls.h"
#include "tests/win/support/support.h"

namespace {

using namespace std::chrono_literals;
using support::ClickEntry;

HWND finder() {
    return module::finder_canvas->handle();
}

POINT client_of(HWND window, POINT screen) {
    ScreenToClient(window, &screen);
    return screen;
}

std::uint32_t packed(POINT p) {
    return static_cast<std::uint32_t>(MAKELPARAM(p.x, p.y));
}

std::wstring shown_point(POINT p) {
    return std::to_wstring(p.x) + L", " + std::to_wstring(p.y);
}

toolkit::Label& pick_point_label() {
    return *module::panels.background_click_labelframe->get_label_name().at(L"pick_point");
}

void choose(const wchar_t* radio) {
    toolkit::Group& group = *Store::root->init_window_name.groups().at(0);
    group.find<toolkit::RadioButton>([&](const toolkit::RadioButton& r) { return r.text() == radio; })
        ->choose();
}

class PickPoint : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(support::open_with_finder(program_)) << "the tool's window or its finder was not shown";
    }
    void TearDown() override {
        method::clear_cycle_click();
        if (GetAsyncKeyState(VK_LBUTTON) < 0) support::release_left();
        // The worker has left the targets before they go.
        support::wait_until([] { return !method::progress.in_run.load(); }, 10s);
        Store::hwnd = nullptr;
        program_.reset();
    }

    // Drags from the finder to at and lets go there, as a user picks a window; returns once the
    // picker has made window the target with that point.
    void pick_at(HWND window, POINT at) {
        const std::optional<std::string> missed = support::press_to_capture(finder());
        ASSERT_FALSE(missed) << "a press on the finder did not begin a drag: " << *missed;
        support::move_pointer(at);
        const std::uint32_t expected = packed(client_of(window, at));
        ASSERT_TRUE(support::wait_until(
            [&] { return Store::hwnd.load() == window && Store::pick_point.load() == expected; }, 5000ms))
            << "the drag did not make the window the target with its point";
        support::release_left();
        ASSERT_TRUE(support::wait_until([] { return GetCapture() == nullptr; }, 5000ms));
    }

    // Clicks at 0.1 s until the log has n more presses of the left button, then stops.
    static void click_until(support::ClickLog& log, int n) {
        const std::uint32_t from = log.count();
        SetWindowTextW(Store::background_click_entry_var_time->handle(), L"0.1");
        method::cycle_click();
        ASSERT_TRUE(Store::flag.load());
        ASSERT_TRUE(support::wait_until(
            [&] {
                const std::vector<ClickEntry> all = log.entries();
                int presses = 0;
                for (std::size_t i = from; i < all.size(); ++i)
                    if (all[i].message == WM_LBUTTONDOWN) ++presses;
                return presses >= n;
            },
            10s));
        method::clear_cycle_click();
        ASSERT_TRUE(support::wait_until([] { return !method::progress.in_run.load(); }, 10s));
    }

    support::ScratchDir scratch_;
    std::optional<support::Program> program_;
};

TEST_F(PickPoint, TheClicksCarryThePointWhereTheFinderWasLetGoForAWindowAndForAChildControl) {
    support::ClickTargetOptions options;
    options.rect = RECT{860, 520, 1240, 820};
    options.child = true;
    support::ClickTarget target(options);
    SetWindowPos(target.hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(pick_point_label().text(), L"") << "before a pick";
    choose(L"拾取时的位置");

    const RECT child = support::screen_rect(target.child());
    const RECT top = support::screen_rect(target.hwnd());
    const struct {
        HWND window;
        POINT at;
        support::ClickWindow logged;
    } cases[] = {
        {target.hwnd(), {top.left + 40, top.top + 60}, support::ClickWindow::top},
        {target.child(), {child.left + 17, child.top + 11}, support::ClickWindow::child},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged == support::ClickWindow::top ? "top-level" : "child");
        ASSERT_NO_FATAL_FAILURE(pick_at(c.window, c.at));
        const POINT client = client_of(c.window, c.at);
        EXPECT_EQ(pick_point_label().text(), shown_point(client));
        const std::uint32_t from = target.log().count();
        ASSERT_NO_FATAL_FAILURE(click_until(target.log(), 2));
        std::vector<ClickEntry> got = target.log().entries();
        got.erase(got.begin(), got.begin() + from);
        int buttons = 0;
        for (const ClickEntry& e : got) {
            if (e.message != WM_LBUTTONDOWN && e.message != WM_LBUTTONUP) continue;
            ++buttons;
            EXPECT_EQ(e.window, c.logged);
            EXPECT_EQ(static_cast<std::uint32_t>(e.lparam), packed(client))
                << "x " << static_cast<short>(e.lparam & 0xFFFF) << ", y "
                << static_cast<short>((e.lparam >> 16) & 0xFFFF) << " where the pick was at " << client.x
                << ", " << client.y;
        }
        EXPECT_GE(buttons, 2);
    }
}

TEST_F(PickPoint, AListViewGetsItsClicksOnTheItemUnderThePickedPoint) {
    support::ClickLog log;
    support::ProcessOptions options;
    options.arguments = {L"--log", log.name(), L"--rect", L"420", L"380", L"850", L"470"};
    support::Process controls(support::fixture_path(L"standard_controls"), options);
    HWND window = nullptr;
    ASSERT_TRUE(support::wait_until(
        [&] {
            window = support::find_top_window(L"KestrovaStandardControls", std::nullopt, controls.pid());
            return window != nullptr && IsWindowVisible(window);
        },
        10s));
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    HWND list = GetDlgItem(window, static_cast<int>(support::StandardControl::list_view));
    ASSERT_NE(list, nullptr);

    // The third of the four items; at the corner the first would be clicked.
    const RECT third =
        support::rect_from_control(list, controls.pid(), LVM_GETITEMRECT, 2, RECT{LVIR_BOUNDS, 0, 0, 0});
    ASSERT_GT(third.bottom, third.top) << "the list view gave no rectangle of its third item";
    POINT at{third.left + 30, (third.top + third.bottom) / 2};
    ClientToScreen(list, &at);
    // At the corner, the list's client point (0, 0), lies no item's text: a click there selects none.
    const struct {
        const wchar_t* position;
        bool third_selected;
    } cases[] = {
        {L"拾取时的位置", true},
        {L"窗口左上角", false},
    };
    ASSERT_NO_FATAL_FAILURE(pick_at(list, at));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.third_selected ? "at the picked point" : "at the corner"));
        choose(c.position);
        ASSERT_NO_FATAL_FAILURE(click_until(log, 2));
        const LRESULT selected = SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
        EXPECT_EQ(selected == 2, c.third_selected) << "the item selected: " << selected;
    }
    PostMessageW(window, WM_CLOSE, 0, 0);
    if (!controls.wait(5000ms)) controls.terminate();
}

} // namespace
