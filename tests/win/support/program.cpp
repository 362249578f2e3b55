// The program made in the test's process by start-up's own steps, and Store put back after it.
#include "tests/win/support/program.h"

#include <windows.h>

#include <mutex>

#include "Project/src/globals/store.h"
#include "Project/src/module/inspection_calls.h"
#include "Project/src/module/panels.h"
#include "tests/win/support/support.h"

namespace support {

void reset_store(double rate) {
    Store::state = {};
    Store::screen_scale_rate = rate;
}

void set_target(HWND hwnd, std::wstring p_bin, std::uint32_t process_id, platform::process identity) {
    store_target(hwnd, std::move(p_bin), process_id, std::move(identity));
}

void start_click_worker_once() {
    static std::once_flag started;
    std::call_once(started, module::start_click_worker);
}

void show_in_front(toolkit::MainWindow& window) {
    window.show();
    window.set_topmost(true);
    SetForegroundWindow(window.handle());
}

std::wstring shipped_icon() {
    return (assets_dir() / L"favicon.ico").wstring();
}

Program::Program(double rate, std::initializer_list<module::panel> panels, const std::wstring& icon) {
    reset_store(rate);
    module::panels = {};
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
    // The panels' builders, pictures and view go before the widgets they refer to.
    module::panels = {};
    module::inspection_calls = {};
    main_.builder.reset();
    main_.window.reset();
}

} // namespace support
