// The reset of the program's state: every piece of the list moved off its start value in a program
// that has been built, one reset, and every piece is back where the program starts.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/win/support/std_capture.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Project/logic/utf8.h"
#include "Project/method/click_engine.h"
#include "Project/method/click_type.h"
#include "Project/method/hotkey.h"
#include "Project/platform/keyboard_hook.h"
#include "Project/platform/window_query.h"
#include "Project/src/globals/store.h"
#include "Project/src/module/background_click_group.h"
#include "Project/src/module/inspection_calls.h"
#include "Project/src/module/panels.h"
#include "Project/src/module/program_state.h"
#include "tests/win/support/program.h"
#include "tests/win/support/support.h"

namespace {

// A view of the test's own: one the panels know nothing of, so that only the reset can take it away.
class StandInView final : public method::click_view {
  public:
    void show_time_tip(bool) override {}
    void show_hwnd_tip(bool) override {}
    void show_refused_tip(bool) override {}
    void show_running(bool) override {}
    std::wstring interval_text() const override { return L"1"; }
    std::wstring hotkey_text() const override { return L"Q"; }
};

// Each check says what is not at its start, or nothing.
std::string store_left_over() {
    std::string left;
    auto note = [&left](bool fresh, const char* what) {
        if (!fresh) left += std::string(what) + "; ";
    };
    note(Store::screen_scale_rate == 0.0, "screen_scale_rate");
    note(Store::root == nullptr, "root");
    note(Store::init_window == nullptr, "init_window");
    note(Store::hwnd.load() == nullptr, "hwnd");
    note(Store::p_bin.empty(), "p_bin");
    note(Store::process_id == 0, "process_id");
    note(Store::process_identity.id() == 0 && !Store::process_identity.running(), "process_identity");
    note(!Store::flag.load(), "flag");
    note(Store::time_tip == nullptr, "time_tip");
    note(Store::hwnd_tip == nullptr, "hwnd_tip");
    note(Store::background_click_entry_var_time == nullptr, "background_click_entry_var_time");
    note(Store::background_click_entry_var_hotkey == nullptr, "background_click_entry_var_hotkey");
    note(Store::background_click_labelframe_get_button_value == nullptr,
         "background_click_labelframe_get_button_value");
    note(!Store::on_release_callback_flag.load(), "on_release_callback_flag");
    return left;
}

std::string panels_left_over() {
    const module::panel_parts& p = module::panels;
    std::string left;
    auto note = [&left](bool fresh, const char* what) {
        if (!fresh) left += std::string(what) + "; ";
    };
    note(!p.background_click_labelframe, "background_click_labelframe");
    note(!p.click_type_var, "click_type_var");
    note(!p.click_view, "click_view");
    note(!p.position_group, "position_group");
    note(p.vars_dict == nullptr, "vars_dict");
    note(!p.window_information_group, "window_information_group");
    note(p.window_information_vars == nullptr, "window_information_vars");
    note(!p.image_file, "image_file");
    note(!p.image_file2, "image_file2");
    note(p.finder_canvas == nullptr, "finder_canvas");
    note(p.icon_canvas == nullptr, "icon_canvas");
    note(!p.pointer_frame, "pointer_frame");
    note(!p.control_group, "control_group");
    for (const toolkit::Group* group : p.built_groups)
        note(group == nullptr, "built_groups");
    return left;
}

platform::point stand_in_cursor() {
    return {7, 7};
}
HWND stand_in_window_from_point(platform::point) {
    return nullptr;
}

// A key pressed in the hotkey field while clicking runs, and what it wrote; the running state stays.
std::string refuse_a_key(support::Program& program) {
    const bool running = Store::flag.load();
    Store::flag = true;
    support::StdCapture out(STD_OUTPUT_HANDLE);
    module::get_key_value(program.builder(), toolkit::KeyPress{VK_F2});
    Store::flag = running;
    return out.text();
}

// One piece of the program's state: how a test moves it off its start, and what of it is not at its
// start (empty when all of it is). A look may leave its piece changed again.
struct Piece {
    const char* name;
    std::function<void(support::Program&)> change;
    std::function<std::string(support::Program&)> left_over;
};

StandInView stand_in_view;

const std::vector<Piece>& pieces() {
    static const std::vector<Piece> all{
        {"the key capture",
         // A refusal leaves the capture settling, and it takes no key until the settle has passed.
         [](support::Program& program) { refuse_a_key(program); },
         [](support::Program& program) -> std::string {
             return refuse_a_key(program) == "脚本启动中……\n" ? "" : "a capture still settles";
         }},
        // Built by the program: every panel, and the order of the focus through their groups.
        {"module::panels", [](support::Program&) {}, [](support::Program&) { return panels_left_over(); }},
        {"the click engine's view", [](support::Program&) { method::set_click_view(&stand_in_view); },
         [](support::Program&) -> std::string {
             try {
                 method::shown_hotkey();
                 return "a view is registered";
             } catch (const std::logic_error&) {
                 return "";
             }
         }},
        {"module::inspection_calls",
         [](support::Program&) {
             module::inspection_calls.cursor_position = stand_in_cursor;
             module::inspection_calls.window_from_point = stand_in_window_from_point;
         },
         [](support::Program&) -> std::string {
             const bool fresh = module::inspection_calls.cursor_position == &platform::cursor_position &&
                                module::inspection_calls.window_from_point == &platform::window_from_point;
             return fresh ? "" : "a stand-in call";
         }},
        {"Store",
         [](support::Program& program) {
             store_target(program.window().handle(), L"C:\\tools\\x.exe", GetCurrentProcessId(),
                          platform::open_process(GetCurrentProcessId()));
             Store::flag = true;
             Store::on_release_callback_flag = true;
         },
         [](support::Program&) { return store_left_over(); }},
        {"method::r_v", [](support::Program&) { method::r_v = 2; },
         [](support::Program&) { return method::r_v.load() == 1 ? "" : std::to_string(method::r_v.load()); }},
        {"method::interval", [](support::Program&) { method::interval = 7.5; },
         [](support::Program&) {
             return method::interval.load() == 1.0 ? "" : std::to_string(method::interval.load());
         }},
        {"the hotkey in force", [](support::Program&) { method::put_hotkey_in_force(L"F2"); },
         [](support::Program&) -> std::string {
             const auto in_force = method::hotkey_in_force();
             return in_force ? "in force: " + logic::to_utf8(*in_force) : "";
         }},
        {"the hotkey field's text as given",
         // Given and not yet put in force, as the field's last change leaves it before the next cycle.
         [](support::Program&) { method::set_hotkey_field_text(L"F7"); },
         [](support::Program&) -> std::string {
             if (!method::hotkey_poll_cycle()) return "the cycle ended";
             const auto in_force = method::hotkey_in_force();
             return in_force ? "the next cycle put in force: " + logic::to_utf8(*in_force) : "";
         }},
        {"the release callback's registration",
         [](support::Program&) { platform::set_key_release_handler(&method::on_release_callback); },
         [](support::Program&) -> std::string {
             const platform::key_release_handler registered = platform::set_key_release_handler(nullptr);
             platform::set_key_release_handler(registered);
             return registered == nullptr ? "" : "a handler is registered";
         }},
    };
    return all;
}

// Every piece at once, in the program as start-up builds it. Each is seen off its start first, so that
// a piece the reset does not reach cannot pass for one it reset; since a look may change its piece, the
// changes are made again before the reset.
TEST(ProgramState, TheResetPutsEveryPieceBackWhereTheProgramStarts) {
    const support::ScratchDir scratch;
    support::Program program(1.25, {module::panel::background_click, module::panel::position,
                                    module::panel::window_information, module::panel::control});
    module::order_focus();
    for (const Piece& piece : pieces())
        piece.change(program);
    for (const Piece& piece : pieces())
        EXPECT_NE(piece.left_over(program), "") << piece.name << " was not changed";
    for (const Piece& piece : pieces())
        piece.change(program);

    module::reset_program_state();

    for (const Piece& piece : pieces())
        EXPECT_EQ(piece.left_over(program), "") << piece.name;
}

} // namespace
