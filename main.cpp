// Entry: the scale rate first, while the process is still DPI-unaware, then start-up.
#include <windows.h>

#include <exception>
#include <string>

#include "Project/logic/scale_rate.h"
#include "Project/logic/utf8.h"
#include "Project/platform/console.h"
#include "Project/platform/display.h"
#include "Project/platform/full_path.h"
#include "Project/src/globals/store.h"
#include "Project/src/module/gui_start.h"
#include "Project/toolkit/toolkit.h"

namespace {

const wchar_t* const unpack_advice =
    L"\n\n请把发布包完整解压，让 kestrova.exe 和 Project 文件夹在同一个文件夹里，\n"
    L"再从那里启动 kestrova.exe。\n"
    L"用快捷方式启动时，请把它的“起始位置”设为 kestrova.exe 所在的文件夹。";

// The line goes to standard error, for a console and for whatever started the program. Started by a
// double-click or a shortcut, the program has no standard error and the line reaches no one: then the
// same message shows in a box, with the folder where the pictures were looked for, since a missing
// or misplaced Project\static is what stops a start in practice. When the folder is in neither place,
// the console gets the whole message too: the folders are what the user needs to see.
void report_start_failure(const std::wstring& line, const std::wstring& folders,
                          bool folder_missing) noexcept {
    try {
        platform::write_stderr_line(folder_missing ? line + folders + unpack_advice : line);
        if (platform::standard_error_connected()) return;
        toolkit::show_error(L"Kestrova", L"Kestrova 无法启动。\n\n" + line + folders + unpack_advice);
    } catch (...) {
        // With no box either, nothing is left to tell the failure to; the exit status still says it.
    }
}

// Where the pictures were looked for, when start-up got as far as finding their folder.
std::wstring folder_lines() {
    try {
        return L"\n\nKestrova 在这个文件夹里找它的图片：\n" + platform::full_path(module::asset_folder);
    } catch (...) {
        return L"";
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    platform::connect_standard_streams();
    int status = 0;
    try {
        // Both widths are read before anything declares DPI awareness: only an unaware process is
        // told the scaled width.
        const int physical = platform::get_real_resolution();
        const int reported = platform::get_screen_size();
        Store::screen_scale_rate = logic::compute_scale_rate(physical, reported);
        platform::declare_dpi_awareness();
        module::gui_start();
    } catch (const module::asset_folder_missing& missing) {
        report_start_failure(L"kestrova: start-up failed: " + logic::from_utf8(missing.what()),
                             L"\n\nKestrova 在这两个文件夹里都没有找到它的图片：\n" +
                                 missing.in_working_folder + L"\n" + missing.beside_executable,
                             true);
        status = 1;
    } catch (const std::exception& failure) {
        report_start_failure(L"kestrova: start-up failed: " + logic::from_utf8(failure.what()),
                             folder_lines(), false);
        status = 1;
    } catch (...) {
        report_start_failure(L"kestrova: start-up failed", folder_lines(), false);
        status = 1;
    }
    // The worker threads are neither stopped nor joined: the process ends here, at once, and no
    // static object is torn down under a thread that still runs.
    ExitProcess(static_cast<UINT>(status));
}
