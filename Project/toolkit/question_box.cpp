// The system's modal message boxes, the yes/no question and the error notice, in a face that shows
// their text.

#include <string>

#include "Project/platform/debug_output.h"
#include "Project/platform/error.h"
#include "Project/platform/handles.h"
#include "Project/platform/window_query.h"
#include "Project/toolkit/internal.h"

namespace toolkit {
namespace {

// The face the box of this thread is to use; null leaves the system's own.
thread_local HFONT box_font = nullptr;

// The message is the static control the system gives the ID 0xFFFF. It was laid out for the system's
// font, so it grows to what the text needs in the new one, and the box and the controls below it
// with it. Growing only, so a second activation changes nothing.
void refont(HWND box) {
    HWND message = GetDlgItem(box, 0xFFFF);
    if (message == nullptr) return;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(box_font), TRUE);

    std::wstring text;
    try {
        text = platform::window_text(platform::number_of(message));
    } catch (const platform::error&) {
        // The box keeps the system's layout; only its look suffers.
        platform::debug_failure(L"reading the question box's message");
        return;
    }
    RECT needed{0, 0, 0, 0};
    {
        platform::window_dc dc(message);
        if (!dc) return;
        platform::select_object with_font(dc.get(), box_font);
        DrawTextW(dc.get(), text.c_str(), static_cast<int>(text.size()), &needed,
                  DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
    }
    RECT shown;
    GetWindowRect(message, &shown);
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&shown), 2);
    const int wider = needed.right - (shown.right - shown.left);
    const int taller = needed.bottom - (shown.bottom - shown.top);
    if (wider <= 0 && taller <= 0) return;
    const int grow_x = wider > 0 ? wider : 0;
    const int grow_y = taller > 0 ? taller : 0;
    SetWindowPos(message, nullptr, 0, 0, shown.right - shown.left + grow_x, shown.bottom - shown.top + grow_y,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
        // The buttons below stay centred in the wider box.
        if (child != message && r.top >= shown.bottom)
            SetWindowPos(child, nullptr, r.left + grow_x / 2, r.top + grow_y, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RECT frame;
    GetWindowRect(box, &frame);
    SetWindowPos(box, nullptr, frame.left - grow_x / 2, frame.top, frame.right - frame.left + grow_x,
                 frame.bottom - frame.top + grow_y, SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK box_hook(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HCBT_ACTIVATE && box_font != nullptr) {
        HWND window = reinterpret_cast<HWND>(wparam);
        wchar_t name[16] = {};
        if (GetClassNameW(window, name, 16) > 0 && std::wstring_view(name) == L"#32770") refont(window);
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

// The box belongs to the active window of this thread, if there is one. Throws platform::error when
// the box cannot be shown.
int show_box(std::wstring_view title, std::wstring_view message, UINT style) {
    const std::wstring caption(title), text(message);
    HWND owner = GetActiveWindow();
    // Only where the system's font lacks the text's glyphs (Wine's has no Chinese) does the box get
    // another face; on Windows it stays exactly the system's box.
    box_font = detail::question_box_font(text);
    platform::unique_hook hook;
    if (box_font != nullptr) hook.reset(SetWindowsHookExW(WH_CBT, box_hook, nullptr, GetCurrentThreadId()));
    const int answer = MessageBoxW(owner, text.c_str(), caption.c_str(), style);
    const DWORD failure = answer == 0 ? GetLastError() : ERROR_SUCCESS;
    hook.reset();
    box_font = nullptr;
    if (answer == 0) throw platform::error("MessageBox", failure);
    return answer;
}

} // namespace

bool ask_yes_no(std::wstring_view title, std::wstring_view message, Question kind) {
    const UINT look = kind == Question::warning ? MB_ICONWARNING | MB_DEFBUTTON2 : MB_ICONQUESTION;
    return show_box(title, message, MB_YESNO | look | MB_SETFOREGROUND) == IDYES;
}

void show_error(std::wstring_view title, std::wstring_view message) {
    show_box(title, message, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

} // namespace toolkit
