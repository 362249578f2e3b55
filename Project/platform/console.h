// Lines on standard output and standard error, as UTF-8 on pipes and files, as text on a console.
#pragma once
#include <string_view>

namespace platform {

// A GUI-subsystem program has no console of its own: when it was started from one and its standard
// handles lead nowhere, they are connected to that console. Call once, at the very start.
void connect_standard_streams() noexcept;

// Whether standard error leads anywhere: a console, a file, a pipe or a device such as NUL. After
// connect_standard_streams, false means that nothing the program writes there can be seen: it was
// started without standard handles by a program without a console, as Explorer starts it.
bool standard_error_connected() noexcept;

void write_stdout_line(std::wstring_view text) noexcept;
void write_stderr_line(std::wstring_view text) noexcept;

} // namespace platform
