// CreateProcessW with the application name given, so the loader never searches the program's folder,
// the working directory or PATH for a file of the same name.
#include "Project/platform/process_start.h"

#include <windows.h>

#include <vector>

#include "Project/logic/replaceable.h"
#include "Project/platform/error.h"
#include "Project/platform/handles.h"

namespace platform {
namespace {

logic::replaceable<program_starter> current_starter{&create_program_process};

} // namespace

std::wstring system_program(std::wstring_view file_name) {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const UINT length = GetSystemDirectoryW(buffer.data(), static_cast<UINT>(buffer.size()));
        if (length == 0) throw_last_error("GetSystemDirectoryW");
        if (length < buffer.size()) {
            std::wstring path(buffer.data(), length);
            if (path.back() != L'\\') path += L'\\';
            path += file_name;
            return path;
        }
        // Too small: length is the size needed, terminator included.
        buffer.resize(length);
    }
}

process create_program_process(const std::wstring& program, const std::wstring& command_line) {
    // CreateProcessW may write into the command line, so it gets a copy of its own.
    std::vector<wchar_t> line(command_line.begin(), command_line.end());
    line.push_back(L'\0');

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &started))
        throw_last_error("CreateProcessW");
    // The thread is not the tool's concern; the process is kept, so that its ID names it alone.
    unique_kernel_handle thread(started.hThread);
    return process::adopt(started.hProcess, started.dwProcessId);
}

program_starter replace_program_starter(program_starter starter) noexcept {
    return current_starter.replace(starter);
}

process start_program(const std::wstring& program, const std::wstring& command_line) {
    return current_starter(program, command_line);
}

} // namespace platform
