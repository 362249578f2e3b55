// Starting a program as a separate process, directly, from its full path and a ready command line.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "Project/platform/process_info.h"

namespace platform {

// The full path of a program in the system directory: system_program(L"taskkill.exe") gives
// "C:\Windows\System32\taskkill.exe". Throws platform::error when the directory cannot be read.
std::wstring system_program(std::wstring_view file_name);

// Creates the process for program (a full path, which is run as it is and never searched for)
// with command_line as the whole command line the new process sees, argument zero included. No
// command processor is involved, no handle is inherited, a console program gets no console window
// of its own, and the call does not wait for the program. Returns the new process, held, so that
// the caller may look whether it has ended. Throws platform::error when the process cannot be
// created.
process create_program_process(const std::wstring& program, const std::wstring& command_line);

// Where the program's own starts go: create_program_process unless replaced. A test puts a
// recorder here to see what would be started; the previous function is returned so that it can be
// put back.
using program_starter = process (*)(const std::wstring& program, const std::wstring& command_line);
program_starter replace_program_starter(program_starter starter) noexcept;

// Starts program through the current starter; what the tool calls.
process start_program(const std::wstring& program, const std::wstring& command_line);

} // namespace platform
