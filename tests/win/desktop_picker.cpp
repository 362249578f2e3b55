// The window picker driven the way a user drives it: the left button pressed on the finder and the
// pointer dragged, through SendInput, across the screen to a window of another process.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Project/gui/gui.h"
#include "Project/platform/image_file.h"
#include "Project/src/globals/store.h"
#include "Project/src/module/gui_start.h"
#include "Project/src/module/position_group.h"
#include "Project/src/module/window_information.h"
#include "tests/win/support/program.h"
#include "tests/win/support/support.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

std::wstring field(const wchar_t* name) {
    if (auto it = module::window_information_vars->find(name); it != module::window_information_vars->end())
        return it->second->get();
    return module::vars_dict->at(name)->get();
}

std::wstring point_text(POINT p) {
    return std::to_wstring(p.x) + L" " + std::to_wstring(p.y);
}

bool same_path(const std::wstring& a, const std::wstring& b) {
    return _wcsicmp(fs::path(a).lexically_normal().c_str(), fs::path(b).lexically_normal().c_str()) == 0;
}

bool shows_file(const toolkit::Image& image, const std::wstring& file) {
    return image.path() == file && image.pixels() == platform::read_image_file(file).bgra;
}

HWND finder() {
    return module::finder_canvas->handle();
}

void keep_on_top(HWND window) {
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

bool pointer_at(POINT p) {
    POINT now{};
    return GetCursorPos(&now) && now.x == p.x && now.y == p.y;
}

// The tool as start-up shows it, at the top-left corner of the screen, in a scratch folder.
class Drag : public testing::Test {
  protected:
    void SetUp() override {
        // Start from a spot over no window of the test, so that the first move is a real one. It is
        // reached before the tool's window appears: a window that appears under the pointer is told
        // where the pointer is by a move that, under Wine, takes effect only when the window takes it.
        rest_ = POINT{1270, 1010};
        support::move_pointer(rest_);
        ASSERT_TRUE(support::wait_until([&] { return pointer_at(rest_); }, milliseconds(5000)));
        program_.emplace(1.0, std::initializer_list<module::panel>{module::panel::position,
                                                                   module::panel::window_information});
        // Above the windows that tests running beside this one show anywhere on the screen.
        ASSERT_TRUE(support::show_in_front(program_->window()));
        ASSERT_TRUE(
            support::wait_until([] { return IsWindowVisible(finder()) != FALSE; }, milliseconds(5000)));
    }
    void TearDown() override {
        if (GetCapture() != nullptr) support::release_left();
        support::pump_messages();
        program_.reset();
    }

    // Presses the left button on the finder and waits until the finder holds the mouse.
    void press_on_finder() {
        const std::optional<std::string> missed = support::press_to_capture(finder());
        ASSERT_FALSE(missed) << "a press on the finder did not begin a drag: " << *missed;
    }

    // Moves the held pointer to `to` in steps; at every step the picker has shown the new position,
    // also over windows of other processes, where the motion arrives only because the finder holds
    // the mouse.
    void drag_to(POINT to, int steps = 6, const std::function<void(int)>& at_each_step = {}) {
        const POINT from = support::center_of(finder());
        for (int i = 1; i <= steps; ++i) {
            const POINT p{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
            support::move_pointer(p);
            // A position handed back late can be the last the picker took: the pointer reports its
            // place again, once a second, until the field shows it.
            auto again = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            ASSERT_TRUE(support::wait_until(
                [&] {
                    if (field(L"var_point") == point_text(p)) return true;
                    if (std::chrono::steady_clock::now() >= again) {
                        support::move_pointer_again(p);
                        again = std::chrono::steady_clock::now() + std::chrono::seconds(1);
                    }
                    return false;
                },
                milliseconds(10000)))
                << "step " << i << " to " << p.x << ", " << p.y << "; the field shows "
                << testing::PrintToString(field(L"var_point"));
            if (at_each_step) at_each_step(i);
        }
    }

    void release() {
        support::release_left();
        ASSERT_TRUE(support::wait_until([] { return GetCapture() == nullptr; }, milliseconds(5000)));
    }

    support::ScratchDir scratch_;
    std::optional<support::Program> program_;
    POINT rest_{};
};

TEST_F(Drag, ADragToAWindowOfAnotherProcessFillsEveryFieldWithItsValuesAndMakesItTheTarget) {
    support::ClickTargetOptions options;
    options.title = L"拖放目标 drop target";
    options.rect = RECT{860, 520, 1240, 820};
    support::ClickTarget target(options);
    keep_on_top(target.hwnd());
    const POINT over = support::center_of(target.hwnd());

    press_on_finder();
    drag_to(over);
    release();

    DWORD pid = 0;
    const DWORD thread = GetWindowThreadProcessId(target.hwnd(), &pid);
    EXPECT_EQ(field(L"var_hwnd"), support::handle_text(target.hwnd()));
    EXPECT_EQ(field(L"var_title"), L"拖放目标 drop target");
    EXPECT_EQ(field(L"var_clsname"), L"KestrovaClickTarget");
    EXPECT_EQ(field(L"var_thread_id"), std::to_wstring(thread));
    EXPECT_EQ(field(L"var_process_id"), std::to_wstring(target.pid()));
    EXPECT_EQ(field(L"var_process"), L"click_target.exe");
    EXPECT_TRUE(same_path(field(L"var_p_bin"), support::fixture_path(L"click_target")))
        << field(L"var_p_bin");
    EXPECT_GT(std::stod(field(L"var_mem_percent")), 0.0);
    EXPECT_GE(std::stoi(field(L"var_num_threads")), 1);
    const RECT r = support::screen_rect(target.hwnd());
    EXPECT_EQ(field(L"var_left"), std::to_wstring(r.left));
    EXPECT_EQ(field(L"var_top"), std::to_wstring(r.top));
    EXPECT_EQ(field(L"var_right"), std::to_wstring(r.right));
    EXPECT_EQ(field(L"var_bottom"), std::to_wstring(r.bottom));
    EXPECT_EQ(field(L"var_point"), point_text(over));
    EXPECT_EQ(Store::hwnd.load(), target.hwnd());
    EXPECT_TRUE(same_path(Store::p_bin, support::fixture_path(L"click_target")));
    EXPECT_EQ(Store::process_id, target.pid());
    // The fixture carries no icon.
    EXPECT_TRUE(shows_file(*module::image_file2, L"./Project/static/picture_temp.png"));
    // The fields show the values in the tool's own window.
    HWND handle_field =
        support::find_child(program_->window().handle(), L"Edit", support::handle_text(target.hwnd()));
    EXPECT_NE(handle_field, nullptr);
}

// Where the pointer ends on a window whose options sit in a group box, as in a dialog: the group box comes
// first among its siblings, and the check box lies inside it.
enum class Spot { check_box_inside_the_group, push_button_beside_it, window_outside_any_control };

struct SpotCase {
    const char* name;
    Spot spot;
};

void PrintTo(const SpotCase& c, std::ostream* os) {
    *os << c.name;
}

class DragToAControl : public Drag, public testing::WithParamInterface<SpotCase> {};

// The control the user points at is picked, also inside a group box; elsewhere the picker picks what
// WindowFromPoint gives.
TEST_P(DragToAControl, PicksTheControlUnderThePointer) {
    support::ClickTargetOptions options;
    options.title = L"dialog with a group";
    options.rect = RECT{860, 520, 1240, 820};
    options.group_box = true;
    support::ClickTarget target(options);
    keep_on_top(target.hwnd());
    HWND expected = nullptr;
    POINT over{};
    switch (GetParam().spot) {
    case Spot::check_box_inside_the_group:
        expected = target.check_box();
        over = support::center_of(expected);
        break;
    case Spot::push_button_beside_it:
        expected = target.push_button();
        over = support::center_of(expected);
        break;
    case Spot::window_outside_any_control:
        expected = target.hwnd();
        // Below the group and the button, in the window's own client area.
        over = POINT{support::screen_rect(target.group_box()).left + 20,
                     support::screen_rect(target.hwnd()).bottom - 40};
        break;
    }

    press_on_finder();
    drag_to(over);
    release();

    EXPECT_EQ(field(L"var_hwnd"), support::handle_text(expected));
    EXPECT_EQ(Store::hwnd.load(), expected);
    EXPECT_EQ(Store::process_id, target.pid());
}

INSTANTIATE_TEST_SUITE_P(
    Spots, DragToAControl,
    testing::Values(SpotCase{"CheckBoxInsideAGroupBox", Spot::check_box_inside_the_group},
                    SpotCase{"PlainButton", Spot::push_button_beside_it},
                    SpotCase{"WindowOutsideAnyGroupBox", Spot::window_outside_any_control}),
    [](const testing::TestParamInfo<SpotCase>& info) { return info.param.name; });

// Where other programs lay controls over one another: the control the mouse would reach is picked, not
// what lies over it and lets the mouse through, not the panel that holds it, not a disabled one.
struct LayeredCase {
    const char* name;
    const wchar_t* layout;
};

void PrintTo(const LayeredCase& c, std::ostream* os) {
    *os << c.name;
}

class DragToALayeredControl : public Drag, public testing::WithParamInterface<LayeredCase> {};

TEST_P(DragToALayeredControl, PicksTheControlTheMouseWouldReach) {
    support::ProcessOptions options;
    options.arguments = {GetParam().layout, L"860", L"520", L"380", L"300"};
    support::Process program(support::fixture_path(L"layered_controls"), options);
    const std::wstring title = std::wstring(L"layered ") + GetParam().layout;
    HWND window = nullptr, expected = nullptr;
    ASSERT_TRUE(support::wait_until(
        [&] {
            window = support::find_top_window(std::nullopt, title, program.pid());
            expected = window == nullptr ? nullptr : support::find_child(window, L"Button", L"target");
            return expected != nullptr && IsWindowVisible(window);
        },
        milliseconds(20000)))
        << "layered_controls did not show " << testing::PrintToString(title);
    keep_on_top(window);

    press_on_finder();
    drag_to(support::center_of(expected));
    release();

    EXPECT_EQ(field(L"var_hwnd"), support::handle_text(expected))
        << "picked " << support::class_name(reinterpret_cast<HWND>(std::stoull(field(L"var_hwnd")))) << " "
        << testing::PrintToString(
               support::window_text(reinterpret_cast<HWND>(std::stoull(field(L"var_hwnd")))));
    EXPECT_EQ(Store::hwnd.load(), expected);
    EXPECT_EQ(Store::process_id, program.pid());
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, DragToALayeredControl,
    testing::Values(LayeredCase{"CheckBoxUnderATransparentOverlay", L"transparent_overlay"},
                    LayeredCase{"ControlInAPanelInsideAGroupBox", L"panel_in_group"},
                    LayeredCase{"EnabledControlUnderADisabledOne", L"disabled_over_enabled"}),
    [](const testing::TestParamInfo<LayeredCase>& info) { return info.param.name; });

// The frame around what the fields show: at every step of a drag over a check box inside a window it
// surrounds the window whose handle the field shows, which is never the frame itself; the release
// takes it away.
TEST_F(Drag, WhileTheFinderIsHeldAFrameSurroundsTheWindowTheFieldsShowAndTheReleaseRemovesIt) {
    support::ClickTargetOptions options;
    options.title = L"nested";
    options.rect = RECT{860, 520, 1240, 820};
    options.group_box = true;
    support::ClickTarget target(options);
    keep_on_top(target.hwnd());
    const HWND inner = target.check_box();
    const POINT over_inner = support::center_of(inner);
    const POINT over_outer{support::screen_rect(target.group_box()).left + 20,
                           support::screen_rect(target.hwnd()).bottom - 40};
    std::vector<HWND> shown;
    const auto frame_surrounds_what_the_field_shows = [&](int step) {
        const HWND in_field = reinterpret_cast<HWND>(std::stoull(field(L"var_hwnd")));
        shown.push_back(in_field);
        ASSERT_NE(module::pointer_frame, nullptr) << "no frame at step " << step;
        const HWND frame = module::pointer_frame->handle();
        ASSERT_NE(frame, nullptr) << "no frame at step " << step;
        EXPECT_NE(in_field, frame) << "the picker found its own frame at step " << step;
        // The part of the window on the screen; a pixel short at the right and bottom for one that
        // covers the whole screen, as the desktop does.
        RECT framed = support::screen_rect(in_field);
        const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        IntersectRect(&framed, &framed, &screen);
        if (EqualRect(&framed, &screen)) {
            --framed.right;
            --framed.bottom;
        }
        // The frame's own thread moves it a moment after the run that asked.
        RECT around{};
        support::wait_until(
            [&] {
                around = support::screen_rect(frame);
                return IsWindowVisible(frame) && EqualRect(&around, &framed);
            },
            milliseconds(5000));
        EXPECT_TRUE(IsWindowVisible(frame)) << "step " << step;
        EXPECT_TRUE(EqualRect(&around, &framed))
            << "step " << step << ": the frame is at " << around.left << ", " << around.top << ", "
            << around.right << ", " << around.bottom << ", the window the field shows at " << framed.left
            << ", " << framed.top << ", " << framed.right << ", " << framed.bottom;
    };
    press_on_finder();
    // The press activates the tool's window, as any click on it does; the frame must change nothing.
    const HWND before = GetForegroundWindow();
    drag_to(over_inner, 6, frame_surrounds_what_the_field_shows);
    EXPECT_EQ(shown.back(), inner);
    // The pointer on the frame's own border, then back inside: still the windows under it.
    const RECT inner_rect = support::screen_rect(inner);
    for (const POINT p : {POINT{inner_rect.left, over_inner.y}, POINT{over_inner.x, inner_rect.bottom - 1},
                          over_inner, over_outer}) {
        support::move_pointer(p);
        ASSERT_TRUE(
            support::wait_until([&] { return field(L"var_point") == point_text(p); }, milliseconds(10000)));
        frame_surrounds_what_the_field_shows(0);
    }
    EXPECT_EQ(shown.back(), target.hwnd());
    EXPECT_EQ(GetForegroundWindow(), before)
        << "the foreground passed from " << testing::PrintToString(support::window_text(before)) << " to "
        << support::class_name(GetForegroundWindow()) << " "
        << testing::PrintToString(support::window_text(GetForegroundWindow()));
    release();

    EXPECT_EQ(module::pointer_frame, nullptr);
    EXPECT_EQ(support::find_top_window(L"KestrovaScreenFrame", std::nullopt, GetCurrentProcessId()), nullptr)
        << "a frame remains after the release";
    EXPECT_EQ(Store::hwnd.load(), target.hwnd());
}

TEST_F(Drag, ADragToAWindowWhoseProgramHasAnIconShowsThatIcon) {
    // A second copy of the tool, in a folder of its own, below this one.
    const fs::path folder = scratch_.path() / L"other";
    fs::create_directories(folder / L"Project" / L"static");
    fs::copy(support::assets_dir(), folder / L"Project" / L"static", fs::copy_options::recursive);
    support::ProcessOptions options;
    options.working_directory = folder.wstring();
    support::Process other(support::program_path(), std::move(options));
    HWND other_window = nullptr;
    ASSERT_TRUE(support::wait_until(
        [&] {
            other_window = support::find_top_window(std::nullopt, L"Kestrova", other.pid());
            return other_window != nullptr && IsWindowVisible(other_window);
        },
        milliseconds(20000)));
    SetWindowPos(other_window, HWND_TOPMOST, 460, 520, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    const RECT frame = support::screen_rect(other_window);
    const POINT over{frame.left + 200, frame.top + 200};

    press_on_finder();
    drag_to(over);
    release();

    EXPECT_EQ(Store::process_id, other.pid());
    EXPECT_TRUE(same_path(Store::p_bin, support::program_path()));
    EXPECT_TRUE(shows_file(*module::image_file2, L"./Project/static/icon.png"));
    EXPECT_NE(module::image_file2->pixels(),
              platform::read_image_file(L"./Project/static/picture_temp.png").bgra);
    EXPECT_EQ(module::image_file2->width(), 44);
}

TEST_F(Drag, APressOnTheFinderWithoutMotionChangesNothing) {
    press_on_finder();
    support::pump_messages();
    release();
    support::pump_messages();
    for (const wchar_t* name :
         {L"var_hwnd", L"var_title", L"var_clsname", L"var_thread_id", L"var_process_id", L"var_process",
          L"var_p_bin", L"var_mem_percent", L"var_num_threads", L"var_left", L"var_top", L"var_right",
          L"var_bottom", L"var_point"})
        EXPECT_EQ(field(name), L"") << testing::PrintToString(std::wstring(name));
    EXPECT_EQ(Store::hwnd.load(), nullptr);
    EXPECT_TRUE(shows_file(*module::image_file2, L"./Project/static/picture_temp.png"));
}

TEST_F(Drag, ReleasingOverTheToolsOwnWindowMakesAWindowOfTheToolTheTarget) {
    // Over the coordinates panel, in the lower left of the tool's window.
    const RECT own = support::screen_rect(program_->window().handle());
    const POINT over{own.left + 100, own.bottom - 60};
    press_on_finder();
    drag_to(over);
    release();
    DWORD pid = 0;
    ASSERT_NE(Store::hwnd.load(), nullptr);
    GetWindowThreadProcessId(Store::hwnd.load(), &pid);
    EXPECT_EQ(pid, GetCurrentProcessId());
    EXPECT_EQ(Store::process_id, GetCurrentProcessId());
    EXPECT_EQ(field(L"var_hwnd"), support::handle_text(Store::hwnd.load()));
}

} // namespace
