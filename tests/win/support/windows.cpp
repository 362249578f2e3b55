// Finding and reading windows, real input through SendInput, and GDI handle counts.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "Project/logic/utf8.h"
#include "Project/platform/error.h"
#include "tests/win/support/support.h"

namespace support {

// --- Windows --------------------------------------------------------------------------------------

std::wstring class_name(HWND window) {
    wchar_t name[256];
    const int length = GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return std::wstring(name, length > 0 ? length : 0);
}

std::wstring handle_text(HWND window) {
    return std::to_wstring(reinterpret_cast<std::uintptr_t>(window));
}

std::wstring window_text(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length)) return {};
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                             SMTO_ABORTIFHUNG, 2000, &copied))
        return {};
    text.resize(std::min<std::size_t>(copied, length));
    return text;
}

namespace {

struct Search {
    std::optional<std::wstring_view> class_name;
    std::optional<std::wstring_view> text;
    DWORD pid;
    bool top_level;
    HWND found;
};

BOOL CALLBACK match(HWND window, LPARAM param) {
    auto& search = *reinterpret_cast<Search*>(param);
    if (search.pid != 0) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != search.pid) return TRUE;
    }
    if (search.class_name && class_name(window) != *search.class_name) return TRUE;
    if (search.text) {
        // A top-level title is kept by the system and reads without asking the (maybe hung) window.
        std::wstring text;
        if (search.top_level) {
            text.resize(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1);
            text.resize(
                static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
        } else {
            text = window_text(window);
        }
        if (text != *search.text) return TRUE;
    }
    search.found = window;
    return FALSE;
}

} // namespace

HWND find_top_window(std::optional<std::wstring_view> class_name, std::optional<std::wstring_view> title,
                     DWORD pid) {
    Search search{class_name, title, pid, true, nullptr};
    EnumWindows(match, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND find_child(HWND parent, std::optional<std::wstring_view> class_name,
                std::optional<std::wstring_view> text) {
    Search search{class_name, text, 0, false, nullptr};
    // EnumChildWindows visits every descendant, not only the direct children.
    EnumChildWindows(parent, match, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

RECT screen_rect(HWND window) {
    RECT rect{};
    if (!GetWindowRect(window, &rect)) platform::throw_last_error("GetWindowRect");
    return rect;
}

POINT center_of(HWND window) {
    const RECT rect = screen_rect(window);
    return POINT{rect.left + (rect.right - rect.left) / 2, rect.top + (rect.bottom - rect.top) / 2};
}

POINT to_client(HWND window, POINT screen) {
    if (!ScreenToClient(window, &screen)) platform::throw_last_error("ScreenToClient");
    return screen;
}

bool bring_to_front(HWND window) {
    // The system may refuse a switch while another window is being activated: asked again until it holds.
    return wait_until(
        [&] {
            if (GetForegroundWindow() != window) SetForegroundWindow(window);
            return GetForegroundWindow() == window;
        },
        milliseconds(5000));
}

// --- Input ----------------------------------------------------------------------------------------

namespace {

void send(std::initializer_list<INPUT> inputs) {
    std::vector<INPUT> list(inputs);
    if (SendInput(static_cast<UINT>(list.size()), list.data(), sizeof(INPUT)) != list.size())
        platform::throw_last_error("SendInput");
}

// Absolute coordinates run from 0 to 65535 over the virtual desktop, and the system maps them back
// to pixels by scaling down and truncating; rounding up here lands every pixel exactly.
LONG normalise(LONG value, int origin, int extent) {
    const long long scaled = (static_cast<long long>(value - origin) * 65536 + extent - 1) / extent;
    return static_cast<LONG>(std::clamp<long long>(scaled, 0, 65535));
}

INPUT mouse_input(DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    return input;
}

DWORD button_flag(Button button, bool down) {
    switch (button) {
    case Button::left:
        return down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    case Button::right:
        return down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP;
    case Button::middle:
        return down ? MOUSEEVENTF_MIDDLEDOWN : MOUSEEVENTF_MIDDLEUP;
    }
    return 0;
}

INPUT key_input(WORD vk, bool down) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = (down ? 0 : KEYEVENTF_KEYUP) | (is_extended_key(vk) ? KEYEVENTF_EXTENDEDKEY : 0);
    return input;
}

bool pointer_at(POINT point) {
    POINT now{};
    return GetCursorPos(&now) && now.x == point.x && now.y == point.y;
}

// Under Wine a press sent right after a move was seen to land at the point of the move before: the
// X11 driver moves the X pointer after the system's cursor, and a program under the pointer takes what
// the X server tells it between its messages, so it may hand the system an earlier position late. So
// after a move, the windows under the old and the new point and the window holding the mouse must have
// answered (twice: the first answer may come before their thread has looked at the display again).
void settle(HWND window) {
    if (window == nullptr || window == GetDesktopWindow()) return;
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    for (int round = 0; round < 2; ++round) {
        if (pid == GetCurrentProcessId()) {
            // This thread's own windows take their X events while it takes its messages.
            pump_messages();
        } else {
            DWORD_PTR ignored = 0;
            SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                                static_cast<UINT>(pointer_bound.count()), &ignored);
        }
    }
}

HWND holding_the_mouse() {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(0, &info) ? info.hwndCapture : nullptr;
}

} // namespace

namespace {

INPUT absolute_move(POINT point) {
    INPUT input = mouse_input(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK);
    input.mi.dx =
        normalise(point.x, GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_CXVIRTUALSCREEN));
    input.mi.dy =
        normalise(point.y, GetSystemMetrics(SM_YVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
    return input;
}

} // namespace

void move_pointer_again(POINT point) {
    // A move to where the pointer already is may reach no window at all: the pointer goes one pixel
    // aside and back, as a mouse that reports its place again does.
    send({absolute_move(POINT{point.x + 1, point.y}), absolute_move(point)});
}

void move_pointer(POINT point, const ClickLog* under) {
    const INPUT input = absolute_move(point);
    static const bool wine = running_under_wine();
    POINT before{};
    const HWND was_under = wine && GetCursorPos(&before) ? WindowFromPoint(before) : nullptr;
    send({input});
    const auto where = [&] { return std::to_string(point.x) + "," + std::to_string(point.y); };
    if (!wait_until([&] { return pointer_at(point); }, pointer_bound))
        throw std::runtime_error("the pointer did not reach " + where() + " within " +
                                 std::to_string(pointer_bound.count()) + " ms");
    if (wine) {
        settle(was_under);
        settle(WindowFromPoint(point));
        settle(holding_the_mouse());
    }
    if (under == nullptr) return;
    // A late position handed back after the move leaves the target's last move elsewhere: the move is
    // sent again, as a mouse reports where it is again, until the target has taken one there.
    auto next = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    const bool taken = wait_until(
        [&] {
            if (under->last_move_at(point) && pointer_at(point)) return true;
            if (std::chrono::steady_clock::now() >= next) {
                move_pointer_again(point);
                next += std::chrono::seconds(1);
            }
            return false;
        },
        pointer_bound);
    if (!taken)
        throw std::runtime_error("the click target took no mouse move at " + where() + " within " +
                                 std::to_string(pointer_bound.count()) + " ms");
}

std::optional<std::string> press_to_capture(HWND window) {
    const POINT at = center_of(window);
    std::string met;
    for (int attempt = 0; attempt < 3; ++attempt) {
        move_pointer(at);
        pump_messages();
        press_left();
        if (wait_until([&] { return GetCapture() == window; }, milliseconds(2000))) return std::nullopt;
        POINT now{};
        GetCursorPos(&now);
        const HWND under = WindowFromPoint(now);
        DWORD pid = 0;
        GetWindowThreadProcessId(under, &pid);
        met = "the press at " + std::to_string(now.x) + "," + std::to_string(now.y) + " met window " +
              std::to_string(reinterpret_cast<std::uintptr_t>(under)) + " (class " +
              logic::to_utf8(class_name(under)) + ", process " + std::to_string(pid) + "), the capture " +
              std::to_string(reinterpret_cast<std::uintptr_t>(holding_the_mouse())) + ", after " +
              std::to_string(attempt + 1) + " presses";
        release_left();
        pump_messages();
    }
    return met;
}

void press(Button button) {
    send({mouse_input(button_flag(button, true))});
}
void release(Button button) {
    send({mouse_input(button_flag(button, false))});
}

void click(POINT point, Button button, const ClickLog* under) {
    move_pointer(point, under);
    press(button);
    release(button);
}

void drag(POINT from, POINT to, int steps, Button button, const ClickLog* under) {
    move_pointer(from, under);
    press(button);
    steps = std::max(steps, 1);
    for (int i = 1; i <= steps; ++i)
        move_pointer(POINT{from.x + static_cast<LONG>((to.x - from.x) * static_cast<long long>(i) / steps),
                           from.y + static_cast<LONG>((to.y - from.y) * static_cast<long long>(i) / steps)},
                     under);
    release(button);
}

bool is_extended_key(WORD vk) {
    switch (vk) {
    case VK_RMENU:
    case VK_RCONTROL:
    case VK_INSERT:
    case VK_DELETE:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_NUMLOCK:
    case VK_CANCEL:
    case VK_SNAPSHOT:
    case VK_DIVIDE:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:
        return true;
    default:
        return false;
    }
}

RECT rect_from_control(HWND control, DWORD pid, UINT message, WPARAM wparam, RECT in) {
    RECT r{};
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (process == nullptr) return r;
    void* remote = VirtualAllocEx(process, nullptr, sizeof r, MEM_COMMIT, PAGE_READWRITE);
    if (remote != nullptr && WriteProcessMemory(process, remote, &in, sizeof in, nullptr) &&
        SendMessageW(control, message, wparam, reinterpret_cast<LPARAM>(remote)))
        ReadProcessMemory(process, remote, &r, sizeof r, nullptr);
    if (remote != nullptr) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return r;
}

MovingPointer::MovingPointer(RECT area) : thread_([this, area] { run(area); }) {}

MovingPointer::~MovingPointer() {
    stop_ = true;
    thread_.join();
}

void MovingPointer::run(RECT area) const {
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    int x = area.left + 4, y = (area.top + area.bottom) / 2, dx = 3, dy = 2;
    while (!stop_) {
        INPUT input{};
        input.type = INPUT_MOUSE;
        input.mi.dx = static_cast<LONG>((x - left) * 65535LL / (width - 1));
        input.mi.dy = static_cast<LONG>((y - top) * 65535LL / (height - 1));
        input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
        SendInput(1, &input, sizeof input);
        if (x + dx <= area.left + 2 || x + dx >= area.right - 2) dx = -dx;
        if (y + dy <= area.top + 2 || y + dy >= area.bottom - 2) dy = -dy;
        x += dx;
        y += dy;
        Sleep(3);
    }
}

void key_down(WORD vk) {
    send({key_input(vk, true)});
}
void key_up(WORD vk) {
    send({key_input(vk, false)});
}
void tap(WORD vk) {
    send({key_input(vk, true), key_input(vk, false)});
}

// --- GDI handle count -----------------------------------------------------------------------------

namespace {

// One entry of the GDI handle table that the system maps into every GUI process (64-bit layout).
struct GdiHandleEntry {
    std::uint64_t object;
    std::uint32_t owner;
    std::uint16_t unique;
    std::uint8_t type;
    std::uint8_t flags;
    std::uint64_t user;
};
static_assert(sizeof(GdiHandleEntry) == 24);
constexpr std::size_t gdi_table_entries = 0x10000;
constexpr std::size_t peb_gdi_table_offset = 0xF8;

// The process environment block, through NtQueryInformationProcess (ProcessBasicInformation).
const std::byte* process_environment_block() {
    struct BasicInformation {
        LONG exit_status;
        void* peb;
        ULONG_PTR affinity_mask;
        LONG base_priority;
        ULONG_PTR process_id;
        ULONG_PTR parent_process_id;
    };
    using Query = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
    static const auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
    BasicInformation info{};
    if (query == nullptr || query(GetCurrentProcess(), 0, &info, sizeof info, nullptr) < 0) return nullptr;
    return static_cast<const std::byte*>(info.peb);
}

std::uint32_t wine_gdi_handle_count() {
    static_assert(sizeof(void*) == 8, "the table offsets are those of the 64-bit PEB");
    const std::byte* peb = process_environment_block();
    if (peb == nullptr) return 0;
    const auto* table = *reinterpret_cast<const GdiHandleEntry* const*>(peb + peb_gdi_table_offset);
    if (table == nullptr) return 0;
    // Wine leaves the owner 0 in every entry, and a freed entry keeps a link to the next free one in
    // its object field but has type 0: count the entries with a type.
    std::uint32_t count = 0;
    for (std::size_t i = 0; i < gdi_table_entries; ++i)
        if (table[i].type != 0) ++count;
    return count;
}

} // namespace

std::uint32_t gdi_handle_count() {
    static const bool wine = running_under_wine();
    if (wine) return wine_gdi_handle_count();
    return GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
}

} // namespace support
