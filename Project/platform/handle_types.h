// The Windows handle types that headers name, declared exactly as <windows.h> declares them (STRICT:
// each handle a pointer to a struct of its own), so a header can type its handles without including
// <windows.h>, and a source can see both declarations together.
#pragma once

// Without STRICT, <windows.h> makes every handle a void*, which these declarations would contradict.
#if defined(NO_STRICT)
#error "the program's handle types are those of STRICT <windows.h>: NO_STRICT contradicts them"
#endif

// The names are the system's, reserved as they are: they must match those of <windows.h>.
// NOLINTBEGIN(bugprone-reserved-identifier)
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
// NOLINTEND(bugprone-reserved-identifier)
struct tagDRAWITEMSTRUCT;
