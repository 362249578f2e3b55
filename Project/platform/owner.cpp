// The release functions of the owners that headers name without <windows.h>.
#include "Project/platform/owner.h"

#include <windows.h>

namespace platform {

void close_kernel_handle(void* handle) noexcept {
    CloseHandle(handle);
}

void delete_gdi_object(void* object) noexcept {
    DeleteObject(static_cast<HGDIOBJ>(object));
}

void destroy_icon_handle(HICON icon) noexcept {
    DestroyIcon(icon);
}

void destroy_window_handle(HWND window) noexcept {
    DestroyWindow(window);
}

} // namespace platform
