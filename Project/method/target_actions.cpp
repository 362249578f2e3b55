// The control panel's actions: the target window to the foreground, the main window on top or not,
// the target's process tree ended, the folder of its executable opened.
//
// All of them run on the GUI thread, where the picker writes the three target fields, so they see
// one pick whole. An action reports nothing: whatever can fail in it is caught in one place, where
// the action ends, keeping whatever it had already done.
#include "Project/method/target_actions.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Project/logic/command_line.h"
#include "Project/logic/end_question.h"
#include "Project/logic/path_folder.h"
#include "Project/platform/console.h"
#include "Project/platform/debug_output.h"
#include "Project/platform/foreground.h"
#include "Project/platform/process_start.h"
#include "Project/platform/process_tree.h"
#include "Project/platform/shell_open.h"
#include "Project/src/globals/store.h"
#include "Project/toolkit/toolkit.h"

namespace method {
namespace {

bool have_target() noexcept {
    return Store::hwnd.load() != nullptr;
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
platform::process start_taskkill(const std::wstring& taskkill, const std::wstring& selector,
                                 const std::wstring& value) {
    const std::vector<std::wstring> arguments{L"/F", L"/T", selector, value};
    return platform::start_program(taskkill, logic::build_command_line(taskkill, arguments));
}

// How long the runs of taskkill are given to end, and then the picked process to be gone: taskkill ends
// a process and exits without waiting until the system has finished ending it.
constexpr unsigned long runs_limit_ms = 5000;
constexpr unsigned long ending_grace_ms = 500;

// What makes the end sure, on a thread of its own: taskkill differs from one system to the next (Wine's
// knows no /T and refuses the whole request; on Windows, /IM takes an image name, never a path). So when
// the runs are over and the picked process still runs, the tool ends it and its descendants itself.
void make_sure_it_ends(const std::vector<platform::process>& runs, platform::process picked) noexcept {
    try {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(runs_limit_ms);
        for (const platform::process& run : runs) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            run.wait_for_end(static_cast<unsigned long>(std::max<long long>(0, left.count())));
        }
        if (picked.wait_for_end(ending_grace_ms)) return;
        platform::end_process_tree(picked);
    } catch (...) {
        platform::debug_failure(L"kill (ending the process tree)");
    }
}

} // namespace

void set_top() {
    if (!have_target()) return;
    // The picked window is most often a child control (most of a program's surface is one); its
    // top-level window is what comes to the front. Windows may refuse, or the window may be gone since
    // the pick: nothing to tell the user.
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
        // The question comes first, with or without a target, and says under its message what a yes
        // ends. Ending a process cannot be undone, so Enter alone answers no.
        const logic::end_target state = !have_target()                      ? logic::end_target::none
                                        : Store::process_identity.running() ? logic::end_target::running
                                                                            : logic::end_target::ended;
        if (!toolkit::ask_yes_no(L"提示", L"是否关闭该进程？", toolkit::Question::warning,
                                 logic::end_question_detail(state, Store::p_bin, Store::process_id)))
            return;
        if (!have_target()) return;
        // Once the picked process has ended, its ID, and the image name too, may belong to another
        // program: nothing is ended then.
        if (!Store::process_identity.running()) return;
        const std::wstring taskkill = platform::system_program(L"taskkill.exe");
        std::vector<platform::process> runs;
        runs.push_back(start_taskkill(taskkill, L"/PID", std::to_wstring(Store::process_id)));
        // By image name as well, with the executable's path whole as the one value of the selection.
        runs.push_back(start_taskkill(taskkill, L"/IM", Store::p_bin));
        // The GUI thread never waits for any of it. The process is held by its own handle on that
        // thread, since a later pick replaces the one in Store.
        std::thread(make_sure_it_ends, std::move(runs), Store::process_identity.duplicate()).detach();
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
