// The folders a start-up looks in: the working folder and the one that holds the executable.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// The full path of the folder that holds this process's executable, at any length. Throws
// platform::error when the system cannot say.
std::wstring executable_folder();

// Whether path names a folder that exists now.
bool folder_exists(std::wstring_view path) noexcept;

// Makes folder the process's working folder. Throws platform::error when the system refuses.
void set_working_folder(std::wstring_view folder);

} // namespace platform
