// Start-up after the scale rate is known: the main window, the panels, the workers, the event loop.
#pragma once
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "Project/gui/gui.h"
#include "Project/src/module/panels.h"
#include "Project/toolkit/toolkit.h"

namespace module {

// Builds everything, runs the event loop and returns when the main window has been closed. It runs
// the steps below, in the order they are declared.

// The main window and the builder of its panels. The builder refers to the window: destroy it first.
struct main_window {
    std::unique_ptr<toolkit::MainWindow> window;
    std::unique_ptr<GUI> builder;
};

// The folder of the pictures, relative to the working directory, and the window's icon in it.
inline constexpr const wchar_t* asset_folder = L"./Project/static";
inline constexpr const wchar_t* main_window_icon = L"./Project/static/favicon.ico";

// Neither the working folder nor the executable's folder has Project\static: both full paths.
struct asset_folder_missing : std::runtime_error {
    asset_folder_missing(std::wstring in_working_folder, std::wstring beside_executable);
    std::wstring in_working_folder, beside_executable;
};

// Makes asset_folder name the pictures' folder: the working folder's when it has one; otherwise the
// one beside the executable, whose folder then becomes the working folder. Throws
// asset_folder_missing when neither exists.
void find_asset_folder();

// Makes the main window and its builder, which copies Store::screen_scale_rate now, and publishes
// them in Store::init_window and Store::root.
main_window make_main_window();

// Gives the main window of Store::root its title, fixed size and icon, and puts it at the top-left
// corner of the screen; throws when the icon file cannot be read.
void dress_main_window(const std::wstring& icon = main_window_icon);

// Builds the named panels through Store::root, always in start-up's order (panels_in_order), whatever
// order they are named in.
void build_panels(std::span<const panel> which = panels_in_order);

// Puts the panels built last in the order of the keyboard's focus (panels_in_focus_order): the
// window-information panel, the coordinates panel, the control panel, then the background-click panel, and in
// each the controls row by row from the top, each row from left to right. Only the focus moves; the panels
// stay built in start-up's order.
void order_focus();

// The workers, each on a background thread of its own that runs until the process ends. They read
// the fields the panels publish: start them only once the panels exist.
void start_click_worker();
void start_hotkey_watcher();

// Sets the click type to left, as the panel's radio buttons show it at first.
void set_start_click_type();

// The one diagnostic line: how many threads the program runs now.
void write_thread_line();

// Shows the main window and runs the event loop until it has been closed.
void run_main_window(toolkit::MainWindow& window);

void gui_start();

} // namespace module
