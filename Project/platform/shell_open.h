// The Windows shell's default open action on a folder: what a double-click on it in Explorer does.
#pragma once
#include <string>

namespace platform {

// Asks the shell to open folder with its "open" verb. The shell shows no message of its own when it
// cannot (no error box). The answer is whether the shell accepted the request.
bool shell_open_folder(const std::wstring& folder) noexcept;

// Where the program's own open requests go: shell_open_folder unless replaced. A test puts a
// recorder here to see what would be opened; the previous function is returned so that it can be
// put back.
using folder_opener = bool (*)(const std::wstring& folder);
folder_opener replace_folder_opener(folder_opener opener) noexcept;

// Opens folder through the current opener; what the tool calls.
bool open_folder(const std::wstring& folder);

} // namespace platform
