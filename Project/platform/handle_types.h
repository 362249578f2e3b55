// The Windows handle types that headers name, declared exactly as <windows.h> declares them (STRICT:
// each handle a pointer to a struct of its own), so a header can type its handles without including
// <windows.h>, and a source can see both declarations together.
#pragma once
#include "Project/platform/types.h"

struct HWND__;
typedef HWND__* HWND;
struct HDC__;
typedef HDC__* HDC;
struct HFONT__;
typedef HFONT__* HFONT;
struct HBRUSH__;
typedef HBRUSH__* HBRUSH;
struct HBITMAP__;
typedef HBITMAP__* HBITMAP;
struct HICON__;
typedef HICON__* HICON;
struct tagDRAWITEMSTRUCT;

namespace platform {

// A window handle as the number the tool shows, stores and compares, and back.
inline window_handle number_of(HWND window) noexcept {
    return reinterpret_cast<window_handle>(window);
}
inline HWND hwnd_of(window_handle window) noexcept {
    return reinterpret_cast<HWND>(window);
}

} // namespace platform
