// Writes whole lines to the standard handles; a console gets UTF-16, anything else UTF-8 bytes.
#include "Project/platform/console.h"

#include <windows.h>

#include <mutex>
#include <string>

#include "Project/logic/utf8.h"
#include "Project/platform/debug_output.h"

namespace platform {
namespace {

std::mutex& write_lock() {
    static std::mutex lock;
    return lock;
}

bool usable(HANDLE h) {
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

void write_line(DWORD which, std::wstring_view text) noexcept {
    try {
        std::lock_guard guard(write_lock());
        HANDLE h = GetStdHandle(which);
        if (!usable(h)) return;
        DWORD mode = 0;
        if (GetConsoleMode(h, &mode)) {
            std::wstring line(text);
            line += L"\r\n";
            DWORD written = 0;
            WriteConsoleW(h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
            return;
        }
        std::string bytes = logic::to_utf8(text);
        bytes += '\n';
        const char* data = bytes.data();
        std::size_t left = bytes.size();
        while (left > 0) {
            DWORD written = 0;
            if (!WriteFile(h, data, static_cast<DWORD>(left), &written, nullptr) || written == 0) return;
            data += written;
            left -= written;
        }
    } catch (...) {
        // Diagnostics must never take the program down.
    }
}

} // namespace

void connect_standard_streams() noexcept {
    const bool out_ok = usable(GetStdHandle(STD_OUTPUT_HANDLE));
    const bool err_ok = usable(GetStdHandle(STD_ERROR_HANDLE));
    if (out_ok && err_ok) return;
    // Windows starts a GUI program without a console; Wine gives it its parent's, and then AttachConsole
    // fails as for a process already attached. Either way CONOUT$ is the console, if there is one.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED) return;
    HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) return;
    // The console handle stays open for the life of the process: it is the standard handle now.
    if (!out_ok) log_if_false(SetStdHandle(STD_OUTPUT_HANDLE, console), "SetStdHandle");
    if (!err_ok) log_if_false(SetStdHandle(STD_ERROR_HANDLE, console), "SetStdHandle");
}

bool standard_error_connected() noexcept {
    return usable(GetStdHandle(STD_ERROR_HANDLE));
}

void write_stdout_line(std::wstring_view text) noexcept {
    write_line(STD_OUTPUT_HANDLE, text);
}

void write_stderr_line(std::wstring_view text) noexcept {
    write_line(STD_ERROR_HANDLE, text);
}

} // namespace platform
