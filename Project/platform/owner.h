// Owners of Windows handles that a header can name without including <windows.h>.
//
// The handles are typed (handle_types.h declares them as <windows.h> does); the function that
// releases each is defined in owner.cpp, where the Windows headers are. Kernel handles, whose type is
// void* in <windows.h> itself, stay void*. handles.h adds the owners whose release functions need
// <windows.h> inline.
#pragma once
#include <cstdint>
#include <type_traits>
#include <utility>

#include "Project/platform/handle_types.h"

namespace platform {

// Owns a value that a single function releases. Empty is the value that needs no release, as a
// number: 0 for most handles, -1 for those whose failure value is INVALID_HANDLE_VALUE.
template <class T, auto Release, std::intptr_t Empty = 0> class unique_handle {
  public:
    unique_handle() noexcept = default;
    explicit unique_handle(T value) noexcept : value_(value) {}
    unique_handle(const unique_handle&) = delete;
    unique_handle& operator=(const unique_handle&) = delete;
    unique_handle(unique_handle&& other) noexcept : value_(std::exchange(other.value_, empty())) {}
    unique_handle& operator=(unique_handle&& other) noexcept {
        if (this != &other) reset(std::exchange(other.value_, empty()));
        return *this;
    }
    ~unique_handle() { reset(); }

    T get() const noexcept { return value_; }
    explicit operator bool() const noexcept { return value_ != empty(); }
    T release() noexcept { return std::exchange(value_, empty()); }
    void reset(T value = empty()) noexcept {
        T old = std::exchange(value_, value);
        if (old != empty()) Release(old);
    }
    T* put() noexcept {
        reset();
        return &value_;
    }

    static T empty() noexcept {
        if constexpr (std::is_pointer_v<T>)
            return reinterpret_cast<T>(Empty);
        else
            return static_cast<T>(Empty);
    }

  private:
    T value_ = empty();
};

// Release functions (CloseHandle, DeleteObject, DestroyIcon, DestroyWindow). A GDI object of any
// type is released by the one function, as HGDIOBJ is void* to the system.
void close_kernel_handle(void* handle) noexcept;
void delete_gdi_object(void* object) noexcept;
void destroy_icon_handle(HICON icon) noexcept;
void destroy_window_handle(HWND window) noexcept;

// A kernel handle (process, thread, event, waitable timer, pipe): HANDLE is void* to <windows.h> too.
using unique_kernel_handle = unique_handle<void*, close_kernel_handle>;
// A kernel handle whose failure value is INVALID_HANDLE_VALUE, not null: a file of CreateFileW, a
// snapshot of CreateToolhelp32Snapshot.
using unique_file = unique_handle<void*, close_kernel_handle, -1>;
using unique_icon = unique_handle<HICON, destroy_icon_handle>;
using unique_bitmap = unique_handle<HBITMAP, delete_gdi_object>;
using unique_font = unique_handle<HFONT, delete_gdi_object>;
using unique_brush = unique_handle<HBRUSH, delete_gdi_object>;
using unique_window = unique_handle<HWND, destroy_window_handle>;

} // namespace platform
