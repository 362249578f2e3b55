// The working folder and the executable's folder, for the start-up's search for its pictures.
#include "Project/platform/working_folder.h"

#include <windows.h>

#include "Project/logic/path_folder.h"
#include "Project/platform/error.h"

namespace platform {

std::wstring executable_folder() {
    // A path longer than the buffer comes back cut, with the buffer's size: the call is made again
    // with a larger one.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) throw_last_error("GetModuleFileNameW");
        if (length < path.size()) {
            path.resize(length);
            return logic::folder_of(path);
        }
        path.resize(path.size() * 2);
    }
}

bool folder_exists(std::wstring_view path) noexcept {
    const std::wstring text(path);
    const DWORD attributes = GetFileAttributesW(text.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void set_working_folder(std::wstring_view folder) {
    const std::wstring text(folder);
    if (!SetCurrentDirectoryW(text.c_str())) throw_last_error("SetCurrentDirectoryW");
}

} // namespace platform
