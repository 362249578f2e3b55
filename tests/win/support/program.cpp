// The program made in the test's process by start-up's own steps, and Store put back after it.
#include "tests/win/support/program.h"

#include "Project/platform/process_info.h"
#include "Project/src/globals/store.h"
#include "Project/src/module/inspection_calls.h"
#include "tests/win/support/support.h"

namespace support {

void reset_store(double rate) {
    Store::screen_scale_rate = rate;
    Store::root = nullptr;
    Store::init_window = nullptr;
    Store::hwnd = 0;
    Store::p_bin.clear();
    Store::process_id = 0;
    Store::process_identity = platform::process{};
    Store::flag = false;
    Store::time_tip = nullptr;
    Store::hwnd_tip = nullptr;
    Store::background_click_entry_var_time = nullptr;
    Store::background_click_entry_var_hotkey = nullptr;
    Store::background_click_labelframe_get_button_value = nullptr;
    Store::on_release_callback_flag = false;
}

void set_target(platform::window_handle hwnd, std::wstring p_bin, std::uint32_t process_id,
                platform::process identity) {
    Store::hwnd = hwnd;
    Store::p_bin = std::move(p_bin);
    Store::process_id = process_id;
    Store::process_identity = std::move(identity);
}

std::wstring shipped_icon() {
    return (assets_dir() / L"favicon.ico").wstring();
}

Program::Program(double rate, std::initializer_list<module::panel> panels, const std::wstring& icon) {
    reset_store(rate);
    module::inspection_calls = {};
    try {
        main_ = module::make_main_window();
        module::dress_main_window(icon);
        module::build_panels({panels.begin(), panels.size()});
    } catch (...) {
        tear_down();
        throw;
    }
}

Program::~Program() {
    tear_down();
}

void Program::tear_down() noexcept {
    // The rate stays: it was the entry's, set before start-up.
    reset_store(Store::screen_scale_rate);
    module::inspection_calls = {};
    main_.builder.reset();
    main_.window.reset();
}

} // namespace support
