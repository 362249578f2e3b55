// One line to the debugger output for a failure that the program deliberately keeps from the user.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// Writes "Kestrova: <what> failed: <reason>" with OutputDebugStringW, where reason is the message of
// the exception being handled (none outside a handler, "unknown failure" for one that is not a
// std::exception). A debugger, or a viewer of debug output, shows it; a user sees nothing. Never
// throws: it is called from the handlers that keep a failure silent.
void debug_failure(std::wstring_view what) noexcept;

// For a call whose failure the program goes past (a window that could not be moved is still there to
// use): when succeeded is false, writes "Kestrova: <call> failed (<code>): <the system's message>"
// for the thread's last error, as platform::error describes it, and leaves that error as it was.
// Returns succeeded, so that it wraps the call where it stands. Never throws.
bool log_if_false(bool succeeded, std::string_view call) noexcept;

// The last line debug_failure or log_if_false wrote in this process, without its line end; empty
// before the first. What a debugger would have been shown, for a test to read back.
std::wstring last_debug_line();

} // namespace platform
