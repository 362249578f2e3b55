// The full path that a relative path names, as the working directory of the process makes it.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// GetFullPathNameW: the working directory joined with path, "." and ".." resolved. The file need not
// exist. Throws platform::error when the system cannot make the path.
std::wstring full_path(std::wstring_view path);

} // namespace platform
