// One small owner per Windows release function, typed for sources that include <windows.h>; nothing
// here is copyable.
#pragma once
#include <windows.h>

#include <utility>

#include "Project/platform/owner.h"

namespace platform {

// CloseHandle, DestroyIcon, DeleteObject and DestroyWindow are the release functions of owner.h, with
// the owners of kernel handles, files, icons, bitmaps, fonts, brushes and windows: each is written once.
namespace detail {
inline void delete_dc(HDC h) noexcept {
    DeleteDC(h);
}
inline void unhook(HHOOK h) noexcept {
    UnhookWindowsHookEx(h);
}
inline void close_key(HKEY h) noexcept {
    RegCloseKey(h);
}
inline void local_free(wchar_t* h) noexcept {
    LocalFree(h);
}
} // namespace detail

using unique_dc = unique_handle<HDC, detail::delete_dc>;
using unique_pen = unique_handle<HPEN, delete_gdi_object>;
using unique_region = unique_handle<HRGN, delete_gdi_object>;
using unique_hook = unique_handle<HHOOK, detail::unhook>;
using unique_reg_key = unique_handle<HKEY, detail::close_key>;
// Text that FormatMessageW allocated with FORMAT_MESSAGE_ALLOCATE_BUFFER.
using unique_local_text = unique_handle<wchar_t*, detail::local_free>;

// A device context obtained with GetDC, given back with ReleaseDC.
class window_dc {
  public:
    explicit window_dc(HWND window) noexcept : window_(window), dc_(GetDC(window)) {}
    window_dc(const window_dc&) = delete;
    window_dc& operator=(const window_dc&) = delete;
    ~window_dc() {
        if (dc_ != nullptr) ReleaseDC(window_, dc_);
    }
    HDC get() const noexcept { return dc_; }
    explicit operator bool() const noexcept { return dc_ != nullptr; }

  private:
    HWND window_;
    HDC dc_;
};

// Puts the previously selected object back into a device context.
class select_object {
  public:
    select_object(HDC dc, HGDIOBJ object) noexcept : dc_(dc), old_(SelectObject(dc, object)) {}
    select_object(const select_object&) = delete;
    select_object& operator=(const select_object&) = delete;
    ~select_object() {
        if (old_ != nullptr && old_ != HGDI_ERROR) SelectObject(dc_, old_);
    }
    bool ok() const noexcept { return old_ != nullptr && old_ != HGDI_ERROR; }

  private:
    HDC dc_;
    HGDIOBJ old_;
};

} // namespace platform
