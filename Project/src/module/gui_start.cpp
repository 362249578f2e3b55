// Start-up: the main window and its builder, the four panels, the two workers, the event loop.
#include "Project/src/module/gui_start.h"

#include <memory>
#include <thread>

#include "Project/gui/gui.h"
#include "Project/logic/value_text.h"
#include "Project/method/click_engine.h"
#include "Project/method/click_type.h"
#include "Project/method/hotkey.h"
#include "Project/platform/console.h"
#include "Project/platform/process_threads.h"
#include "Project/src/globals/store.h"
#include "Project/src/module/background_click_group.h"
#include "Project/src/module/control_group.h"
#include "Project/src/module/position_group.h"
#include "Project/src/module/window_information.h"

namespace module {

void gui_start() {
    // The window and its builder live until the process ends; the workers refer to their widgets.
    static std::unique_ptr<toolkit::MainWindow> window;
    static std::unique_ptr<GUI> builder;
    window = std::make_unique<toolkit::MainWindow>();
    builder = std::make_unique<GUI>(*window);
    Store::root = builder.get();
    Store::init_window = window.get();
    builder->set_init_window(L"Kestrova", {800, 448}, L"./Project/static/favicon.ico");

    background_click_group_module();
    position_group_module();
    window_information_module();
    control_group_module();

    // Started only now that every panel exists, so every field of Store they read is set.
    std::thread(method::threading_cycle_click).detach();
    std::thread(method::threading_hotkey).detach();

    method::radiobutton_value(L"1");

    platform::write_stdout_line(L"当前运行的线程： " +
                                logic::unsigned_text(platform::running_thread_count()));

    window->show();
    toolkit::run_event_loop();
}

} // namespace module
