// The reader side of the click log, and click_target.exe started for a test.
#include <atomic>

#include "Project/platform/error.h"
#include "tests/win/support/support.h"

namespace support {

std::wstring ClickLog::unique_name() {
    static std::atomic<unsigned> counter{0};
    return L"Local\\kestrova-click-log-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(++counter) + L"-" + std::to_wstring(GetTickCount64());
}

ClickLog::ClickLog(std::wstring name) : name_(std::move(name)) {
    mapping_.reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                      static_cast<DWORD>(click_log_bytes >> 32),
                                      static_cast<DWORD>(click_log_bytes), name_.c_str()));
    if (!mapping_) platform::throw_last_error("CreateFileMappingW");
    header_.reset(
        static_cast<ClickLogHeader*>(MapViewOfFile(mapping_.get(), FILE_MAP_WRITE, 0, 0, click_log_bytes)));
    if (header_ == nullptr) platform::throw_last_error("MapViewOfFile");
    // The fixture writes the same values when it opens the log; either side may come first.
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    header_->capacity = click_log_capacity;
    header_->qpc_frequency = frequency.QuadPart;
    header_->magic = ClickLogHeader::magic_value;
}

std::uint32_t ClickLog::count() const {
    return header_->count.load(std::memory_order_acquire);
}
std::uint32_t ClickLog::dropped() const {
    return header_->dropped.load(std::memory_order_relaxed);
}
std::uint32_t ClickLog::moves() const {
    return header_->moves.load(std::memory_order_acquire);
}
bool ClickLog::last_move_at(POINT screen) const {
    moves(); // acquire: the point written before the count
    return header_->last_move.load(std::memory_order_relaxed) == click_log_point(screen.x, screen.y);
}
std::int64_t ClickLog::frequency() const {
    return header_->qpc_frequency;
}

std::vector<ClickEntry> ClickLog::entries() const {
    const std::uint32_t n = std::min(count(), click_log_capacity);
    const ClickEntry* first = click_log_entries(header_.get());
    return std::vector<ClickEntry>(first, first + n);
}

bool ClickLog::wait_for_count(std::uint32_t n, milliseconds timeout) const {
    return wait_until([&] { return count() >= n; }, timeout);
}
bool ClickLog::wait_for_moves(std::uint32_t n, milliseconds timeout) const {
    return wait_until([&] { return moves() >= n; }, timeout);
}

ClickTarget::ClickTarget(ClickTargetOptions options) {
    // A window that appears under the pointer is told where the pointer is by a queued move (see
    // below), and a window that no window manager maps (Wine's unmanaged windows) was seen to take
    // none at all, nudged or not. So the pointer leaves the rectangle first, for a corner outside it.
    POINT pointer{};
    if (GetCursorPos(&pointer) && PtInRect(&options.rect, pointer)) {
        const POINT corners[] = {{GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1},
                                 {0, GetSystemMetrics(SM_CYSCREEN) - 1},
                                 {GetSystemMetrics(SM_CXSCREEN) - 1, 0},
                                 {0, 0}};
        for (const POINT corner : corners)
            if (!PtInRect(&options.rect, corner)) {
                move_pointer(corner);
                break;
            }
    }
    ProcessOptions start;
    start.arguments = {L"--log",
                       log_.name(),
                       L"--rect",
                       std::to_wstring(options.rect.left),
                       std::to_wstring(options.rect.top),
                       std::to_wstring(options.rect.right - options.rect.left),
                       std::to_wstring(options.rect.bottom - options.rect.top)};
    if (options.title.empty()) {
        start.arguments.push_back(L"--no-title");
    } else {
        start.arguments.push_back(L"--title");
        start.arguments.push_back(options.title);
    }
    if (options.child) start.arguments.push_back(L"--child");
    if (options.edit) {
        start.arguments.push_back(L"--edit");
        start.arguments.push_back(*options.edit);
    }
    if (options.hang_on_click) start.arguments.push_back(L"--hang-on-click");
    for (const auto& [flag, length] : {std::pair{L"--first-press-loop", options.first_press_loop},
                                       std::pair{L"--first-press-hang", options.first_press_hang},
                                       std::pair{L"--press-loop", options.press_loop}})
        if (length.count() > 0) {
            start.arguments.push_back(flag);
            start.arguments.push_back(std::to_wstring(length.count()));
        }
    if (options.group_box) start.arguments.push_back(L"--group-box");
    if (options.first_press_menu) start.arguments.push_back(L"--first-press-menu");
    if (options.menu_on_right_release) start.arguments.push_back(L"--menu-on-right-release");
    if (options.first_release == ClickTargetOptions::FirstRelease::hang)
        start.arguments.push_back(L"--hang-on-first-release");
    if (options.first_release == ClickTargetOptions::FirstRelease::exit)
        start.arguments.push_back(L"--exit-on-first-release");
    if (options.busy_after_press.count() > 0) {
        start.arguments.push_back(L"--busy-after-press");
        start.arguments.push_back(std::to_wstring(options.busy_after_press.count()));
    }
    process_ = std::make_unique<Process>(fixture_path(L"click_target"), std::move(start));

    const DWORD pid = process_->pid();
    // Visible, so that the window is shown and ready for input, not only created.
    const bool shown = wait_until(
        [&] {
            window_ = find_top_window(L"KestrovaClickTarget", std::nullopt, pid);
            return window_ != nullptr && IsWindowVisible(window_) &&
                   (!options.child || (child_ = find_child(window_, L"Static")) != nullptr) &&
                   (!options.edit || (edit_ = find_child(window_, L"Edit")) != nullptr) &&
                   (!options.group_box ||
                    ((group_box_ = find_child(window_, L"Button", L"Options")) != nullptr &&
                     (check_box_ = find_child(window_, L"Button", L"Check me")) != nullptr &&
                     (push_button_ = find_child(window_, L"Button", L"Push me")) != nullptr));
        },
        milliseconds(10000));
    if (!shown) {
        const auto code = process_->wait(milliseconds(0));
        throw std::runtime_error("click_target.exe showed no window" +
                                 (code ? " (it exited with " + std::to_string(*code) + ")" : std::string()));
    }
    // Let the target finish showing before a test sends input.
    WaitForInputIdle(process_->handle(), 5000);
    SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, 5000, nullptr);
    // A window that appears under the pointer is told where the pointer is, as a mouse move queued for
    // it. Under Wine that move takes effect only when the target takes it from its queue, which may be
    // after a test has moved the pointer on: the test's next click would land where the pointer was
    // when the window appeared. So when the window appears under the pointer, wait until the target has
    // taken a move. A window that no window manager maps (Wine's unmanaged windows) is told nothing:
    // the pointer then reports its place again, once a second, as a mouse does when it is nudged.
    DWORD owner = 0;
    if (GetCursorPos(&pointer)) GetWindowThreadProcessId(WindowFromPoint(pointer), &owner);
    if (owner == pid) {
        bool moved = false;
        for (int second = 0; second < 10 && !moved; ++second) {
            if (second > 0) move_pointer_again(pointer);
            moved = log_.wait_for_moves(1, milliseconds(1000));
        }
        if (!moved) {
            POINT now{};
            GetCursorPos(&now);
            const HWND under = WindowFromPoint(now);
            DWORD under_pid = 0;
            GetWindowThreadProcessId(under, &under_pid);
            GUITHREADINFO front{};
            front.cbSize = sizeof front;
            GetGUIThreadInfo(0, &front);
            const auto down = [](int key) { return GetAsyncKeyState(key) < 0 ? "down" : "up"; };
            throw std::runtime_error(
                "click_target.exe appeared under the pointer but took no mouse move within 10 s (pointer " +
                std::to_string(now.x) + "," + std::to_string(now.y) + ", under it window " +
                std::to_string(reinterpret_cast<std::uintptr_t>(under)) + " of process " +
                std::to_string(under_pid) + ", the target " +
                std::to_string(reinterpret_cast<std::uintptr_t>(window_)) + " of " + std::to_string(pid) +
                "; foreground " + std::to_string(reinterpret_cast<std::uintptr_t>(GetForegroundWindow())) +
                ", capture " + std::to_string(reinterpret_cast<std::uintptr_t>(front.hwndCapture)) +
                ", flags " + std::to_string(front.flags) + "; buttons left " + down(VK_LBUTTON) + ", right " +
                down(VK_RBUTTON) + ", middle " + down(VK_MBUTTON) + ")");
        }
    }
}

ClickTarget::~ClickTarget() {
    if (process_ == nullptr || !process_->running()) return;
    PostMessageW(window_, WM_CLOSE, 0, 0);
    if (!process_->wait(milliseconds(3000))) process_->terminate();
}

} // namespace support
