// The debugger-output line of a silenced failure, and the copy of it that a test reads back.
#include "Project/platform/debug_output.h"

#include <windows.h>

#include <exception>
#include <mutex>
#include <stdexcept>

#include "Project/logic/utf8.h"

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
        OutputDebugStringW((line + L"\n").c_str());
        const std::lock_guard<std::mutex> guard(last_line_lock);
        last_line = std::move(line);
    } catch (...) {
        // Out of memory while describing a failure: the line is lost, the program goes on.
    }
}

std::wstring last_debug_line() {
    const std::lock_guard<std::mutex> guard(last_line_lock);
    return last_line;
}

} // namespace platform
