// The program made in the test's process by start-up's own steps, and its state put back after it.
#include "tests/win/support/program.h"

#include <windows.h>

#include <chrono>
#include <mutex>

#include "Project/src/globals/store.h"
#include "Project/src/module/window_information.h"
#include "Project/src/module/program_state.h"
#include "tests/win/support/support.h"

namespace support {

void reset_program(double rate) {
    module::reset_program_state();
    Store::screen_scale_rate = rate;
}

void set_target(HWND hwnd, std::wstring p_bin, std::uint32_t process_id, platform::process identity) {
    store_target(hwnd, std::move(p_bin), process_id, std::move(identity));
}

void start_click_worker_once() {
    static std::once_flag started;
    std::call_once(started, module::start_click_worker);
}

bool show_in_front(toolkit::MainWindow& window) {
    window.show();
    window.set_topmost(true);
    return bring_to_front(window.handle());
}

std::wstring shipped_icon() {
    return (assets_dir() / L"favicon.ico").wstring();
}

Program::Program(double rate, std::initializer_list<module::panel> panels, const std::wstring& icon) {
    reset_program(rate);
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
    // The rate stays: it was the entry's, set before start-up. The panels' builders, pictures and
    // view go here, before the widgets they refer to.
    reset_program(Store::screen_scale_rate);
    main_.builder.reset();
    main_.window.reset();
}

bool open_with_finder(std::optional<Program>& program) {
    program.emplace(1.0, std::initializer_list<module::panel>{module::panel::background_click,
                                                              module::panel::position,
                                                              module::panel::window_information});
    start_click_worker_once();
    module::set_start_click_type();
    if (!show_in_front(program->window())) return false;
    return wait_until([] { return IsWindowVisible(module::finder_canvas->handle()) != FALSE; },
                      std::chrono::milliseconds(5000));
}

} // namespace support
