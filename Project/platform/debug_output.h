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

// The last line debug_failure wrote in this process, without its line end; empty before the first.
// What a debugger would have been shown, for a test to read back.
std::wstring last_debug_line();

} // namespace platform
