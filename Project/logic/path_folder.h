// The folder that holds a file, by the last path separator.
#pragma once
#include <string>
#include <string_view>

namespace logic {

// Everything before the last backslash or slash, without a separator at its end; a file directly in
// a drive's root gives that root with its separator ("C:\a.exe" -> "C:\"), and likewise for "\a.exe"
// -> "\". A path without any separator gives an empty text.
std::wstring folder_of(std::wstring_view path);

} // namespace logic
