// The folder that holds a file, by the last path separator.
#pragma once
#include <string>
#include <string_view>

namespace logic {

// Everything before the last backslash or slash, without a separator at its end; a run of
// separators counts as one ("C:\a\\b.exe" -> "C:\a"), and a path that ends with a separator
// gives the part before it ("C:\a\" -> "C:\a"). A file directly in a root gives that root with
// its separator: "C:\a.exe" -> "C:\", "C:/a.exe" -> "C:/", "\a.exe" -> "\", "\\?\C:\a.exe" ->
// "\\?\C:\"; a file directly in a network share gives the share ("\\server\share\a.exe" ->
// "\\server\share"). A drive-relative path gives its drive, which names that drive's current
// folder ("C:a.exe" -> "C:"). Any other path without a separator gives an empty text.
std::wstring folder_of(std::wstring_view path);

} // namespace logic
