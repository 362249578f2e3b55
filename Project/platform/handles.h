// One small owner per Windows release function, typed for sources that include <windows.h>; nothing
// here is copyable.
#pragma once
#include <windows.h>
#include <objbase.h>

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

// The device context of a WM_PAINT, from BeginPaint to EndPaint. EndPaint is owed even when BeginPaint
// gave no device context: the caret is hidden before anything can fail, and EndPaint shows it again.
class paint_dc {
  public:
    explicit paint_dc(HWND window) noexcept : window_(window), dc_(BeginPaint(window, &paint_)) {}
    paint_dc(const paint_dc&) = delete;
    paint_dc& operator=(const paint_dc&) = delete;
    ~paint_dc() { EndPaint(window_, &paint_); }
    HDC get() const noexcept { return dc_; }

  private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_;
};

// COM on the calling thread for the owner's life. Only an initialisation that succeeded is undone: a
// thread already in another apartment is refused (RPC_E_CHANGED_MODE) and stays where it was; one
// already in this kind is counted up (S_FALSE) and down again.
class com_initialization {
  public:
    explicit com_initialization(DWORD apartment) noexcept : result_(CoInitializeEx(nullptr, apartment)) {}
    com_initialization(const com_initialization&) = delete;
    com_initialization& operator=(const com_initialization&) = delete;
    ~com_initialization() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    HRESULT result() const noexcept { return result_; }

  private:
    HRESULT result_;
};

// Memory of GlobalAlloc locked with GlobalLock for the owner's life; a lock that failed (null) owes
// no GlobalUnlock.
class global_lock {
  public:
    explicit global_lock(HGLOBAL memory) noexcept : memory_(memory), data_(GlobalLock(memory)) {}
    global_lock(const global_lock&) = delete;
    global_lock& operator=(const global_lock&) = delete;
    ~global_lock() {
        if (data_ != nullptr) GlobalUnlock(memory_);
    }
    void* get() const noexcept { return data_; }
    explicit operator bool() const noexcept { return data_ != nullptr; }

  private:
    HGLOBAL memory_;
    void* data_;
};

} // namespace platform
