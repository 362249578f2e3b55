// The folder of a file path, by its last separator.
#include "Project/logic/path_folder.h"

namespace logic {
namespace {

bool is_separator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

bool is_drive(std::wstring_view text) {
    return text.size() == 2 &&
           ((text[0] >= L'A' && text[0] <= L'Z') || (text[0] >= L'a' && text[0] <= L'z')) && text[1] == L':';
}

// What comes before a root's separator: nothing ("\"), a drive ("C:\"), or a drive behind the
// extended-length prefix ("\\?\C:\"). A UNC share is no such root: its folder is named without
// a separator at its end ("\\server\share").
bool is_root_head(std::wstring_view head) {
    if (head.empty() || is_drive(head)) return true;
    return head.size() == 6 && is_separator(head[0]) && is_separator(head[1]) && head[2] == L'?' &&
           is_separator(head[3]) && is_drive(head.substr(4));
}

} // namespace

std::wstring folder_of(std::wstring_view path) {
    const std::size_t last = path.find_last_of(L"\\/");
    if (last == std::wstring_view::npos) {
        // "C:x.exe" lies in the current folder of drive C, which "C:" names.
        if (path.size() >= 2 && is_drive(path.substr(0, 2))) return std::wstring(path.substr(0, 2));
        return {};
    }
    // A run of separators ("C:\a\\b.exe") ends the folder as one separator would.
    std::size_t end = last;
    while (end > 0 && is_separator(path[end - 1]))
        --end;
    if (is_root_head(path.substr(0, end))) return std::wstring(path.substr(0, end + 1));
    return std::wstring(path.substr(0, end));
}

} // namespace logic
