// The standard controls of Windows programs as click targets, each picked with the tool's own finder and
// clicked by the worker: every control acts as clicked once per pair, whether it answers a press at once
// or waits for the button to come up; none begins a drag while the real pointer moves over its window;
// none repeats a step by itself. Real input through SendInput; the panels and the worker are those of the
// program; the controls are those of the system, in standard_controls.exe.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "Project/method/click_engine.h"
#include "Project/method/click_type.h"
#include "Project/src/globals/store.h"
#include "Project/src/module/gui_start.h"
#include "Project/src/module/window_information.h"
#include "tests/win/support/program.h"
#include "tests/win/support/standard_controls.h"
#include "tests/win/support/support.h"

namespace {

using namespace std::chrono_literals;
using support::ClickEntry;
using support::StandardControl;

// standard_controls.exe with its log, on top of everything, where the tool's window leaves room.
class Controls {
  public:
    Controls() {
        support::ProcessOptions options;
        options.arguments = {L"--log", log_.name(), L"--rect", L"420", L"380", L"850", L"470"};
        process_.emplace(support::fixture_path(L"standard_controls"), options);
        if (!support::wait_until(
                [&] {
                    window_ =
                        support::find_top_window(L"KestrovaStandardControls", std::nullopt, process_->pid());
                    return window_ != nullptr && IsWindowVisible(window_);
                },
                10s))
            throw std::runtime_error("standard_controls.exe showed no window");
        SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    ~Controls() {
        if (process_->running()) {
            PostMessageW(window_, WM_CLOSE, 0, 0);
            if (!process_->wait(5000ms)) process_->terminate();
        }
    }
    HWND window() const { return window_; }
    HWND control(StandardControl id) const { return GetDlgItem(window_, static_cast<int>(id)); }
    support::ClickLog& log() { return log_; }

  private:
    support::ClickLog log_;
    std::optional<support::Process> process_;
    HWND window_ = nullptr;
};

// What one control reported, counted.
struct Report {
    std::vector<const ClickEntry*> presses, releases;
    int posted_releases = 0;
    // Pairs that a move of the real pointer, or its leaving, reached between the press and the release:
    // the control took them for the pointer's own, as it takes them from a user's mouse.
    int pairs_the_pointer_reached = 0;
    std::map<std::pair<UINT, std::uint64_t>, int> reported; // (message, code) -> times
    int count(UINT message, std::uint64_t code) const {
        const auto it = reported.find({message, code});
        return it == reported.end() ? 0 : it->second;
    }
    std::string describe() const {
        std::ostringstream out;
        out << presses.size() << " presses, " << releases.size() << " releases (" << posted_releases
            << " posted), " << pairs_the_pointer_reached << " reached by the pointer; reported:";
        for (const auto& [key, times] : reported)
            out << " 0x" << std::hex << key.first << "/" << std::dec << static_cast<std::int64_t>(key.second)
                << " x" << times;
        return out.str();
    }
};

Report report_of(const std::vector<ClickEntry>& entries, StandardControl id) {
    Report r;
    bool pressed = false, reached = false;
    for (const ClickEntry& e : entries) {
        if (static_cast<StandardControl>(e.window) != id) continue;
        switch (e.message) {
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            r.presses.push_back(&e);
            pressed = true;
            reached = false;
            break;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
            r.releases.push_back(&e);
            if (e.lparam == 0) ++r.posted_releases;
            if (pressed && reached) ++r.pairs_the_pointer_reached;
            pressed = false;
            break;
        case WM_MOUSEMOVE:
        case WM_MOUSELEAVE:
            reached = reached || pressed;
            break;
        default:
            ++r.reported[{e.message, e.wparam}];
        }
    }
    return r;
}

constexpr UINT notify = WM_NOTIFY, command = WM_COMMAND;
constexpr std::uint64_t code(int c) {
    return static_cast<std::uint32_t>(c);
}

using Report_code = std::pair<UINT, std::uint64_t>;

struct ControlCase {
    const char* name;
    StandardControl control;
    const wchar_t* click_type; // "1" left, "2" right
    // What the control reports of a click: together, once per pair. The scroll bar's line step is a
    // second such report: an arrow held down repeats it.
    std::vector<Report_code> click;
    std::vector<Report_code> step = {};
    // What the control must not report at all.
    std::vector<Report_code> never = {};
};

void PrintTo(const ControlCase& c, std::ostream* os) {
    *os << c.name;
}

// Notifications that would mean the control began a drag, or a track of a divider.
const std::pair<UINT, std::uint64_t> drags[] = {
    {notify, code(LVN_BEGINDRAG)},   {notify, code(LVN_BEGINRDRAG)}, {notify, code(TVN_BEGINDRAGW)},
    {notify, code(TVN_BEGINRDRAGW)}, {notify, code(HDN_BEGINDRAG)},  {notify, code(HDN_BEGINTRACKW)},
};

int count_of(const Report& r, const std::vector<Report_code>& codes) {
    int n = 0;
    for (const auto& [message, c] : codes)
        n += r.count(message, c);
    return n;
}

HWND finder() {
    return module::finder_canvas->handle();
}

class ControlsAsTargets : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(support::open_with_finder(program_)) << "the tool's window or its finder was not shown";
        controls_.emplace();
    }
    void TearDown() override {
        method::clear_cycle_click();
        if (GetAsyncKeyState(VK_LBUTTON) < 0) support::release_left();
        Store::hwnd = nullptr;
        // The worker has left the controls before they go: one wait of the run, and a pair.
        support::wait_until([] { return false; }, 500ms);
        controls_.reset();
        program_.reset();
    }

    // Drags from the finder onto the control and releases there, as a user picks a window.
    void pick(HWND control) {
        const std::optional<std::string> missed = support::press_to_capture(finder());
        ASSERT_FALSE(missed) << "a press on the finder did not begin a drag: " << *missed;
        support::move_pointer(support::center_of(control));
        ASSERT_TRUE(support::wait_until([&] { return Store::hwnd.load() == control; }, 5000ms))
            << "the drag did not make the control the target";
        support::release_left();
        ASSERT_TRUE(support::wait_until([] { return GetCapture() == nullptr; }, 5000ms));
    }

    support::ScratchDir scratch_;
    std::optional<support::Program> program_;
    std::optional<Controls> controls_;
};

class StandardControls : public ControlsAsTargets, public testing::WithParamInterface<ControlCase> {};

TEST_P(StandardControls, ActsAsClickedOncePerPairWithoutDragOrRepeat) {
    const ControlCase& c = GetParam();
    HWND control = controls_->control(c.control);
    ASSERT_NE(control, nullptr);
    ASSERT_NO_FATAL_FAILURE(pick(control));
    // What picking did to the controls is not the worker's.
    support::wait_until([] { return false; }, 300ms);
    const std::uint32_t from = controls_->log().count();

    method::radiobutton_value(c.click_type);
    SetWindowTextW(Store::background_click_entry_var_time->handle(), L"0.2");
    method::cycle_click();
    ASSERT_TRUE(Store::flag.load());
    // The real pointer goes to and fro over the controls' window meanwhile, between the presses: a
    // control still holding the mouse, waiting for its button, would take that for a drag.
    const RECT area = support::screen_rect(controls_->window());
    const POINT points[] = {{area.left + 300, area.top + 300},
                            {area.right - 60, area.bottom - 40},
                            {area.left + 60, area.bottom - 60},
                            support::center_of(control)};
    constexpr std::size_t pairs = 6;
    const auto presses = [&] { return report_of(controls_->log().entries(), c.control).presses.size(); };
    const auto releases = [&] { return report_of(controls_->log().entries(), c.control).releases.size(); };
    for (std::size_t seen = presses(); seen < pairs;) {
        if (!support::wait_until([&] { return presses() > seen; }, 3s)) break;
        seen = presses();
        // Once the pair is complete: a control takes a move that reaches it between the press and the
        // release for the pointer's own (an up-down that sees the pointer leave its arrow ends its press
        // without the end of scroll). A release that never comes leaves the control holding the mouse
        // as the pointer moves.
        support::wait_until([&] { return releases() >= seen; }, 500ms);
        support::wait_until([] { return false; }, 80ms);
        support::move_pointer_again(points[seen % std::size(points)]);
    }
    method::clear_cycle_click();
    // The pair under way ends; the worker's next look finds clicking stopped.
    support::wait_until([] { return false; }, 800ms);

    const std::vector<ClickEntry> all = controls_->log().entries();
    const std::vector<ClickEntry> entries(all.begin() + from, all.end());
    const Report r = report_of(entries, c.control);
    SCOPED_TRACE(r.describe());
    ASSERT_GE(r.presses.size(), pairs) << "the worker's clicks stopped";
    EXPECT_EQ(r.releases.size(), r.presses.size()) << "a release follows every press, once";
    const auto pressed = static_cast<int>(r.presses.size());
    if (!c.click.empty()) {
        // The pointer's move may still arrive late, inside a later pair, on a loaded machine: such a pair
        // may end as the control ends a press the pointer has left.
        EXPECT_LE(count_of(r, c.click), pressed) << "the control's own report of a click, once per pair";
        EXPECT_GE(count_of(r, c.click), pressed - r.pairs_the_pointer_reached)
            << "the control's own report of a click, once per pair the pointer left alone";
    }
    if (!c.step.empty()) {
        EXPECT_EQ(count_of(r, c.step), pressed) << "one step per click, none repeated";
    }
    EXPECT_EQ(count_of(r, c.never), 0);
    for (const auto& [message, drag] : drags)
        EXPECT_EQ(r.count(message, drag), 0) << "a drag began: 0x" << std::hex << drag;
    // No pair waits for the button: each follows the last within the interval and a little more.
    for (std::size_t i = 1; i < r.presses.size(); ++i) {
        const double gap = static_cast<double>(r.presses[i]->qpc - r.presses[i - 1]->qpc) /
                           static_cast<double>(controls_->log().frequency());
        EXPECT_LT(gap, 0.2 + 0.15) << "press " << i;
    }
    // A press left without its release would leave the control holding the mouse.
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(control, nullptr), &info));
    EXPECT_EQ(info.hwndCapture, nullptr);
    // Posted or sent, a release carries the button's flag, as the press does.
    const WPARAM flag = c.click_type == std::wstring_view(L"1") ? MK_LBUTTON : MK_RBUTTON;
    for (std::size_t i = 0; i < r.releases.size(); ++i)
        EXPECT_EQ(r.releases[i]->wparam, flag)
            << "release " << i << (r.releases[i]->lparam == 0 ? ", posted" : "");
    if (c.control == StandardControl::check_box) {
        EXPECT_EQ(SendMessageW(control, BM_GETCHECK, 0, 0),
                  r.presses.size() % 2 == 1 ? BST_CHECKED : BST_UNCHECKED);
    }
    if (c.control == StandardControl::combo_box) SendMessageW(control, CB_SHOWDROPDOWN, FALSE, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StandardControls,
    testing::Values(
        ControlCase{"ListViewLeft", StandardControl::list_view, L"1", {{notify, code(NM_CLICK)}}},
        ControlCase{"ListViewRight", StandardControl::list_view, L"2", {{notify, code(NM_RCLICK)}}},
        ControlCase{"TreeViewLeft", StandardControl::tree_view, L"1", {{notify, code(NM_CLICK)}}},
        ControlCase{"TreeViewRight", StandardControl::tree_view, L"2", {{notify, code(NM_RCLICK)}}},
        ControlCase{"ScrollBarArrow",
                    StandardControl::scroll_bar,
                    L"1",
                    {{WM_VSCROLL, SB_ENDSCROLL}},
                    {{WM_VSCROLL, SB_LINEUP}}},
        // (0, 0) lies outside its channel and its thumb: a click there changes nothing, and nothing
        // may move it either.
        ControlCase{"Trackbar",
                    StandardControl::trackbar,
                    L"1",
                    {},
                    {},
                    {{WM_HSCROLL, TB_PAGEUP}, {WM_HSCROLL, TB_PAGEDOWN}, {WM_HSCROLL, TB_THUMBTRACK}}},
        ControlCase{"HeaderLeft", StandardControl::header, L"1", {{notify, code(HDN_ITEMCLICKW)}}},
        ControlCase{"HeaderRight", StandardControl::header, L"2", {{notify, code(NM_RCLICK)}}},
        ControlCase{"UpDownArrow",
                    StandardControl::up_down,
                    L"1",
                    {{WM_VSCROLL, SB_ENDSCROLL}},
                    {{notify, code(UDN_DELTAPOS)}}},
        // Each click drops the list down or closes it.
        ControlCase{"ComboBoxDropDownList",
                    StandardControl::combo_box,
                    L"1",
                    {{command, CBN_DROPDOWN}, {command, CBN_CLOSEUP}}},
        ControlCase{"TabLeft", StandardControl::tab, L"1", {{notify, code(NM_CLICK)}}},
        ControlCase{"TabRight", StandardControl::tab, L"2", {{notify, code(NM_RCLICK)}}},
        // An edit reports no click; a press left without its release would leave it holding the mouse.
        ControlCase{"Edit", StandardControl::edit, L"1", {}},
        ControlCase{"PushButton", StandardControl::push_button, L"1", {{command, BN_CLICKED}}},
        ControlCase{"CheckBox", StandardControl::check_box, L"1", {{command, BN_CLICKED}}}),
    [](const testing::TestParamInfo<ControlCase>& info) { return info.param.name; });

struct MovingCase {
    const char* name;
    StandardControl control;
    const wchar_t* click_type;
};

void PrintTo(const MovingCase& c, std::ostream* os) {
    *os << c.name;
}

class WhileThePointerMoves : public ControlsAsTargets, public testing::WithParamInterface<MovingCase> {};

// A control that answers a press with a loop waiting for the button takes the moves of the real mouse
// over it while it waits, and one out of a small rectangle begins a drag: the release must reach it first.
TEST_P(WhileThePointerMoves, AControlThatWaitsForTheButtonBeginsNoDrag) {
    const MovingCase& c = GetParam();
    HWND control = controls_->control(c.control);
    ASSERT_NE(control, nullptr);
    ASSERT_NO_FATAL_FAILURE(pick(control));
    const std::uint32_t from = controls_->log().count();
    method::radiobutton_value(c.click_type);
    SetWindowTextW(Store::background_click_entry_var_time->handle(), L"0.03");
    constexpr std::size_t pairs = 50;
    {
        support::MovingPointer mouse(support::screen_rect(control));
        method::cycle_click();
        ASSERT_TRUE(Store::flag.load());
        EXPECT_TRUE(support::wait_until(
            [&] {
                const std::vector<ClickEntry> all = controls_->log().entries();
                return report_of(std::vector<ClickEntry>(all.begin() + from, all.end()), c.control)
                           .presses.size() >= pairs;
            },
            30s));
        method::clear_cycle_click();
    }
    support::wait_until([] { return false; }, 300ms);
    const std::vector<ClickEntry> all = controls_->log().entries();
    const Report r = report_of(std::vector<ClickEntry>(all.begin() + from, all.end()), c.control);
    SCOPED_TRACE(r.describe());
    ASSERT_GE(r.presses.size(), pairs) << "the worker's clicks stopped";
    for (const auto& [message, drag] : drags)
        EXPECT_EQ(r.count(message, drag), 0) << "a drag began: 0x" << std::hex << drag;
}

INSTANTIATE_TEST_SUITE_P(Table, WhileThePointerMoves,
                         testing::Values(MovingCase{"ListViewLeft", StandardControl::list_view, L"1"},
                                         MovingCase{"ListViewRight", StandardControl::list_view, L"2"},
                                         MovingCase{"TreeViewLeft", StandardControl::tree_view, L"1"},
                                         MovingCase{"TreeViewRight", StandardControl::tree_view, L"2"}),
                         [](const testing::TestParamInfo<MovingCase>& info) { return info.param.name; });

// The user's own button held down (a drag of the user's) while the worker presses a list view, whose press
// waits for the button: the capture may be the user's to end, so no release is given while the button is
// down; the real release ends the loop, and the pair's release follows it.
TEST_F(ControlsAsTargets, AListViewPressedWhileARealButtonIsDownGetsNoReleaseUntilTheButtonComesUp) {
    HWND list = controls_->control(StandardControl::list_view);
    ASSERT_NE(list, nullptr);
    ASSERT_NO_FATAL_FAILURE(pick(list));
    const std::uint32_t from = controls_->log().count();
    const auto report = [&] {
        const std::vector<ClickEntry> all = controls_->log().entries();
        return report_of(std::vector<ClickEntry>(all.begin() + from, all.end()), StandardControl::list_view);
    };
    // Pressed over empty screen, clear of every window of the test.
    const RECT screen = support::screen_rect(GetDesktopWindow());
    support::move_pointer(POINT{screen.right - 5, screen.bottom - 5});
    support::press_left();
    method::radiobutton_value(L"2");
    SetWindowTextW(Store::background_click_entry_var_time->handle(), L"0.05");
    method::cycle_click();
    ASSERT_TRUE(support::wait_in_event_loop([&] { return !report().presses.empty(); }, 3000ms));
    // Many of the worker's looks.
    support::wait_in_event_loop([] { return false; }, 400ms);
    const Report held = report();
    EXPECT_EQ(held.presses.size(), 1u) << held.describe();
    EXPECT_EQ(held.releases.size(), 0u)
        << "a release reached the list view while the real button was down; " << held.describe();
    support::release_left();
    EXPECT_TRUE(support::wait_in_event_loop([&] { return report().releases.size() >= 2; }, 3000ms))
        << "the clicks did not go on after the real button came up; " << report().describe();
    method::clear_cycle_click();
}

} // namespace
