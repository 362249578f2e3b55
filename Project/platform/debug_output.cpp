// The debugger-output line of a silenced failure, and the copy of it that a test reads back.
#include "Project/platform/debug_output.h"

#include <windows.h>

#include <exception>
#include <mutex>
#include <stdexcept>

#include "Project/logic/utf8.h"
#include "Project/platform/error.h"

namespace platform {
namespace {

std::mutex last_line_lock;
std::wstring last_line;

std::wstring reason_of_current_exception() {
    const std::exception_ptr current = std::current_exception();
    if (!current) return {};
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& failure) {
        return logic::from_utf8(failure.what());
    } catch (...) {
        return L"unknown failure";
    }
}

void write_line(std::wstring line) {
    OutputDebugStringW((line + L"\n").c_str());
    const std::lock_guard<std::mutex> guard(last_line_lock);
    last_line = std::move(line);
}

} // namespace

void debug_failure(std::wstring_view what) noexcept {
    try {
        std::wstring line = L"Kestrova: ";
        line += what;
        line += L" failed";
        const std::wstring reason = reason_of_current_exception();
        if (!reason.empty()) {
            line += L": ";
            line += reason;
        }
        write_line(std::move(line));
    } catch (...) {
        // Out of memory while describing a failure: the line is lost, the program goes on.
    }
}

bool log_if_false(bool succeeded, std::string_view call) noexcept {
    if (succeeded) return true;
    const DWORD code = GetLastError();
    try {
        write_line(L"Kestrova: " + logic::from_utf8(error(call, code).what()));
    } catch (...) {
        // As for debug_failure: the line is lost.
    }
    // Describing it asked the system for its message, which may have set another error.
    SetLastError(code);
    return false;
}

std::wstring last_debug_line() {
    const std::lock_guard<std::mutex> guard(last_line_lock);
    return last_line;
}

} // namespace platform
