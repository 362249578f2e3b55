// The system's modal message boxes, the yes/no question and the error notice, in a face that shows
// their text.

#include <algorithm>
#include <string>

#include "Project/logic/scope_exit.h"
#include "Project/platform/debug_output.h"
#include "Project/platform/error.h"
#include "Project/platform/handles.h"
#include "Project/platform/window_query.h"
#include "Project/toolkit/internal.h"

namespace toolkit {
namespace {

// The face the box of this thread is to use; null leaves the system's own.
thread_local HFONT box_font = nullptr;
// The line the box of this thread shows under its message, held by show_box while the box is up;
// null or empty: none. Only plain values are thread-local: an object with a destructor there may be
// freed by this MinGW runtime before its destructor runs, and a thread that ended would fault.
thread_local const std::wstring* box_detail = nullptr;

// The system gives the message static the ID 0xFFFF; the line under it is ours.
constexpr int message_id = 0xFFFF;
constexpr int detail_id = 0xFFFD;

RECT rect_in(HWND box, HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Makes the box grow_x wider and grow_y taller below the line at y below: what lies under it moves
// down, staying centred in the wider box, and the box stays centred where it was.
void make_room(HWND box, int below, int grow_x, int grow_y) {
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        const RECT r = rect_in(box, child);
        if (r.top >= below)
            platform::log_if_false(SetWindowPos(child, nullptr, r.left + grow_x / 2, r.top + grow_y, 0, 0,
                                                SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE),
                                   "SetWindowPos");
    }
    RECT frame;
    GetWindowRect(box, &frame);
    platform::log_if_false(SetWindowPos(box, nullptr, frame.left - grow_x / 2, frame.top,
                                        frame.right - frame.left + grow_x, frame.bottom - frame.top + grow_y,
                                        SWP_NOZORDER | SWP_NOACTIVATE),
                           "SetWindowPos");
}

// The rectangle text needs in font, wrapped at width pixels (0: on one line).
RECT text_extent(HWND window, HFONT font, const std::wstring& text, int width) {
    RECT needed{0, 0, width, 0};
    platform::window_dc dc(window);
    if (!dc) return needed;
    platform::select_object with_font(dc.get(), font);
    DrawTextW(dc.get(), text.c_str(), static_cast<int>(text.size()), &needed,
              DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | (width > 0 ? DT_WORDBREAK : 0));
    return needed;
}

// The message was laid out for the system's font, so it grows to what the text needs in the new one,
// and the box and the controls below it with it. Growing only.
void refont(HWND box) {
    HWND message = GetDlgItem(box, message_id);
    if (message == nullptr) return;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(box_font), TRUE);

    std::wstring text;
    try {
        text = platform::window_text(message);
    } catch (const platform::error&) {
        // The box keeps the system's layout; only its look suffers.
        platform::debug_failure(L"reading the question box's message");
        return;
    }
    const RECT needed = text_extent(message, box_font, text, 0);
    const RECT shown = rect_in(box, message);
    const int wider = needed.right - (shown.right - shown.left);
    const int taller = needed.bottom - (shown.bottom - shown.top);
    if (wider <= 0 && taller <= 0) return;
    const int grow_x = wider > 0 ? wider : 0;
    const int grow_y = taller > 0 ? taller : 0;
    platform::log_if_false(SetWindowPos(message, nullptr, 0, 0, shown.right - shown.left + grow_x,
                                        shown.bottom - shown.top + grow_y,
                                        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE),
                           "SetWindowPos");
    make_room(box, shown.bottom, grow_x, grow_y);
}

// The detail goes in a static of its own under the message, in the message's font, wrapped to a
// comfortable width: the message stays the system's own control with its own text, which is what a
// screen reader or an automation tool finds by name. Once per box.
void add_detail(HWND box) {
    HWND message = GetDlgItem(box, message_id);
    if (message == nullptr || GetDlgItem(box, detail_id) != nullptr) return;
    const auto font = reinterpret_cast<HFONT>(SendMessageW(message, WM_GETFONT, 0, 0));
    const RECT shown = rect_in(box, message);
    // About 26 characters of the message's font: the width the system itself wraps a message at is
    // wider, but a line of Chinese that long is hard to read.
    const RECT one = text_extent(message, font, L"是", 0);
    const int gap = (one.bottom - one.top) / 2;
    const int width = std::max<int>(shown.right - shown.left, 26 * (one.right - one.left));
    const RECT needed = text_extent(message, font, *box_detail, width);
    RECT client{};
    GetClientRect(box, &client);
    const int margin = client.right - shown.right;
    const int grow_x = std::max<int>(0, shown.left + needed.right + margin - client.right);
    // Room first, so that the new line is not taken for one of the controls below the message.
    make_room(box, shown.bottom, grow_x, gap + needed.bottom);
    const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(box, GWLP_HINSTANCE));
    HWND detail =
        CreateWindowExW(0, L"STATIC", box_detail->c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                        shown.left, shown.bottom + gap, needed.right, needed.bottom, box,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(detail_id)), instance, nullptr);
    if (detail == nullptr) {
        // The question still stands, with its fixed message alone.
        platform::debug_failure(L"adding the question box's detail");
        return;
    }
    SendMessageW(detail, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

// The box's own procedure, while this thread's box is shown; null: not yet subclassed.
thread_local WNDPROC box_procedure = nullptr;

// The box is arranged once the system has laid it out: when its WM_INITDIALOG has been handled. (At
// its activation it may not be: Wine's box is activated while it still places its buttons.) As a
// window procedure, it lets nothing thrown into the system's frames: a box that could not be arranged
// is the system's box, as it was laid out.
LRESULT CALLBACK arranged_box(HWND box, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    const WNDPROC original = box_procedure;
    const LRESULT result = CallWindowProcW(original, box, message, wparam, lparam);
    if (message == WM_INITDIALOG) {
        try {
            if (box_font != nullptr) refont(box);
            if (box_detail != nullptr && !box_detail->empty()) add_detail(box);
        } catch (...) {
            platform::debug_failure(L"arranging the question box");
        }
    }
    return result;
}

// Whatever happens here, the next hook is called: a box that was not subclassed is the system's own.
LRESULT CALLBACK box_hook(int code, WPARAM wparam, LPARAM lparam) noexcept {
    try {
        if (code == HCBT_CREATEWND && box_procedure == nullptr) {
            HWND window = reinterpret_cast<HWND>(wparam);
            wchar_t name[16] = {};
            if (GetClassNameW(window, name, 16) > 0 && std::wstring_view(name) == L"#32770")
                box_procedure = reinterpret_cast<WNDPROC>(
                    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(arranged_box)));
        }
    } catch (...) {
        platform::debug_failure(L"the question box's hook");
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

// The box belongs to the active window of this thread, if there is one. Throws platform::error when
// the box cannot be shown.
int show_box(std::wstring_view title, std::wstring_view message, std::wstring_view detail, UINT style) {
    const std::wstring caption(title), text(message), line(detail);
    HWND owner = GetActiveWindow();
    // Only where the system's font lacks the text's glyphs (Wine's has no Chinese) does the box get
    // another face; on Windows it stays exactly the system's box.
    std::wstring all = text;
    all += detail;
    // Made before the hook, so that it runs once the hook is out: the box is gone with its window by
    // then, and its procedure with it.
    const logic::scope_exit forget_box([]() noexcept {
        box_procedure = nullptr;
        box_font = nullptr;
        box_detail = nullptr;
    });
    box_font = detail::question_box_font(all);
    box_detail = &line;
    platform::unique_hook hook;
    if (box_font != nullptr || !line.empty())
        hook.reset(SetWindowsHookExW(WH_CBT, box_hook, nullptr, GetCurrentThreadId()));
    const int answer = MessageBoxW(owner, text.c_str(), caption.c_str(), style);
    if (answer == 0) platform::throw_last_error("MessageBox");
    return answer;
}

} // namespace

bool ask_yes_no(std::wstring_view title, std::wstring_view message, Question kind, std::wstring_view detail) {
    const UINT look = kind == Question::warning ? MB_ICONWARNING | MB_DEFBUTTON2 : MB_ICONQUESTION;
    return show_box(title, message, detail, MB_YESNO | look | MB_SETFOREGROUND) == IDYES;
}

void show_error(std::wstring_view title, std::wstring_view message) {
    show_box(title, message, {}, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

} // namespace toolkit
