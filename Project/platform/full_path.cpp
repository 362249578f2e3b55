// The full path of a relative one, at any length: a working directory may be longer than MAX_PATH.
#include "Project/platform/full_path.h"

#include <windows.h>

#include "Project/platform/error.h"

namespace platform {

std::wstring full_path(std::wstring_view path) {
    const std::wstring relative(path);
    // A buffer too small is answered with the size needed, the terminating null counted; the call is
    // made again until the path fits, since the working directory may change in between.
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(relative.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) throw_last_error("GetFullPathNameW");
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);
    }
}

} // namespace platform
