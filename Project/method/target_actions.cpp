// The control panel's actions: the target window to the foreground, the main window on top or not,
// the target's process tree ended, the folder of its executable opened.
//
// All of them run on the GUI thread, where the picker writes the three target fields, so they see
// one pick whole. An action reports nothing: whatever can fail in it is caught in one place, where
// the action ends, keeping whatever it had already done.
#include "Project/method/target_actions.h"

#include <string>
#include <vector>

#include "Project/logic/command_line.h"
#include "Project/logic/path_folder.h"
#include "Project/platform/console.h"
#include "Project/platform/debug_output.h"
#include "Project/platform/foreground.h"
#include "Project/platform/process_start.h"
#include "Project/platform/shell_open.h"
#include "Project/src/globals/store.h"
#include "Project/toolkit/toolkit.h"

namespace method {
namespace {

bool have_target() noexcept {
    return Store::hwnd.load() != 0;
}

void set_main_window_topmost(bool topmost) noexcept {
    try {
        if (Store::init_window != nullptr) Store::init_window->set_topmost(topmost);
    } catch (...) {
        // Pinning is a convenience: when it cannot be changed the window simply stays as it is.
        platform::debug_failure(topmost ? L"set_yop_p" : L"set_down");
    }
}

// One run of taskkill, forced and with the whole process tree. The utility is named by its full path
// in the system directory, so a taskkill.exe planted beside the tool or in the working directory is
// never the one that runs; every argument is quoted, so a path with spaces stays one value.
void start_taskkill(const std::wstring& taskkill, const std::wstring& selector, const std::wstring& value) {
    const std::vector<std::wstring> arguments{L"/F", L"/T", selector, value};
    platform::start_program(taskkill, logic::build_command_line(taskkill, arguments));
}

} // namespace

void set_top() {
    if (!have_target()) return;
    // Windows may refuse, or the window may be gone since the pick: nothing to tell the user.
    platform::bring_to_foreground(Store::hwnd.load());
}

void set_yop_p() {
    set_main_window_topmost(true);
}

void set_down() {
    set_main_window_topmost(false);
}

void kill() {
    try {
        // The question comes first, with or without a target. Ending a process cannot be undone, so
        // Enter alone answers no.
        if (!toolkit::ask_yes_no(L"提示", L"是否关闭该进程？", toolkit::Question::warning)) return;
        if (!have_target()) return;
        // Once the picked process has ended, its ID, and the image name too, may belong to another
        // program: nothing is ended then.
        if (!Store::process_identity.running()) return;
        const std::wstring taskkill = platform::system_program(L"taskkill.exe");
        start_taskkill(taskkill, L"/PID", std::to_wstring(Store::process_id));
        // By image name as well, with the executable's path whole as the one value of the selection.
        start_taskkill(taskkill, L"/IM", Store::p_bin);
    } catch (...) {
        // A run already started goes on; the rest is skipped, and nothing is shown.
        platform::debug_failure(L"kill");
    }
}

void bin() {
    try {
        if (!have_target()) return;
        const std::wstring folder = logic::folder_of(Store::p_bin);
        platform::write_stdout_line(folder);
        // The shell shows what it can; whether it could is not the tool's concern.
        platform::open_folder(folder);
    } catch (...) {
        // Nothing is reported: the line on standard output has been written already.
        platform::debug_failure(L"bin");
    }
}

} // namespace method
