// Start-up: the main window and its builder, the four panels, the two workers, the event loop.
#include "Project/src/module/gui_start.h"

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

#include "Project/logic/value_text.h"
#include "Project/method/actions.h"
#include "Project/method/click_engine.h"
#include "Project/method/click_type.h"
#include "Project/method/hotkey.h"
#include "Project/platform/console.h"
#include "Project/platform/full_path.h"
#include "Project/platform/process_threads.h"
#include "Project/platform/working_folder.h"
#include "Project/src/globals/store.h"
#include "Project/src/module/background_click_group.h"
#include "Project/src/module/control_group.h"
#include "Project/src/module/panels.h"
#include "Project/src/module/position_group.h"
#include "Project/src/module/window_information.h"

namespace module {

main_window make_main_window() {
    main_window made;
    made.window = std::make_unique<toolkit::MainWindow>();
    made.builder = std::make_unique<GUI>(*made.window, Store::screen_scale_rate, &method::find_action);
    Store::root = made.builder.get();
    Store::init_window = made.window.get();
    return made;
}

void dress_main_window(const std::wstring& icon) {
    Store::root->set_init_window(L"Kestrova", {800, 448}, icon);
}

namespace {

void build_one(panel which) {
    switch (which) {
    case panel::background_click:
        background_click_group_module();
        return;
    case panel::position:
        position_group_module();
        return;
    case panel::window_information:
        window_information_module();
        return;
    case panel::control:
        control_group_module();
        return;
    }
}

// Each panel makes one labelled group in the main window.
void build_panel(panel which) {
    const auto& groups = Store::root->init_window_name.groups();
    const std::size_t before = groups.size();
    panels.built_groups[static_cast<std::size_t>(which)] = nullptr;
    build_one(which);
    if (groups.size() > before) panels.built_groups[static_cast<std::size_t>(which)] = groups[before];
}

} // namespace

void build_panels(std::span<const panel> which) {
    panels.built_groups.fill(nullptr);
    for (const panel each : panels_in_order)
        if (std::find(which.begin(), which.end(), each) != which.end()) build_panel(each);
}

void order_focus() {
    std::vector<const toolkit::Window*> groups;
    for (const panel each : panels_in_focus_order) {
        toolkit::Group* group = panels.built_groups[static_cast<std::size_t>(each)];
        if (group == nullptr) continue;
        group->order_focus_by_rows();
        groups.push_back(group);
    }
    toolkit::set_focus_order(groups);
}

void start_click_worker() {
    std::thread(method::threading_cycle_click).detach();
}

void start_hotkey_watcher() {
    std::thread(method::threading_hotkey).detach();
}

void set_start_click_type() {
    method::radiobutton_value(L"1");
}

void write_thread_line() {
    platform::write_stdout_line(L"当前运行的线程： " +
                                logic::unsigned_text(platform::running_thread_count()));
}

void run_main_window(toolkit::MainWindow& window) {
    window.show();
    toolkit::run_event_loop();
}

asset_folder_missing::asset_folder_missing(std::wstring working, std::wstring beside)
    : std::runtime_error("Project\\static is in neither the working folder nor the program's folder"),
      in_working_folder(std::move(working)), beside_executable(std::move(beside)) {}

void find_asset_folder() {
    const std::wstring here = platform::full_path(asset_folder);
    if (platform::folder_exists(here)) return;
    // Started from a shortcut or a console whose working folder is elsewhere: the pictures unpacked
    // beside the program are the ones it ships with. Every path the program uses stays relative.
    const std::wstring own = platform::executable_folder();
    const std::wstring beside = platform::full_path(own + L"\\Project\\static");
    if (!platform::folder_exists(beside)) throw asset_folder_missing(here, beside);
    platform::set_working_folder(own);
}

void gui_start() {
    find_asset_folder();
    // The window and its builder live until the process ends; the workers refer to their widgets.
    // They are kept before the window is dressed, so a failure there leaves nothing half torn down.
    static main_window main;
    main = make_main_window();
    dress_main_window();

    build_panels();
    order_focus();

    // Started only now that every panel exists, so every field of Store they read is set.
    start_click_worker();
    start_hotkey_watcher();

    set_start_click_type();
    write_thread_line();
    run_main_window(*main.window);
}

} // namespace module
