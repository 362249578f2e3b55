// The road of one use, end to end: the real kestrova.exe in a scratch folder, a click target in a
// process of its own, and nothing but real input (SendInput) and window messages, as a user drives it.
// Controls are found by class and text, fields read with WM_GETTEXT.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Project/logic/utf8.h"
#include "tests/win/support/support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using support::milliseconds;

// --- Reading the tool's window ---------------------------------------------------------------------

std::vector<HWND> children(HWND parent, std::wstring_view class_name) {
    struct Found {
        std::wstring_view class_name;
        std::vector<HWND> windows;
    } found{class_name, {}};
    EnumChildWindows(
        parent,
        [](HWND window, LPARAM param) -> BOOL {
            auto& f = *reinterpret_cast<Found*>(param);
            if (support::class_name(window) == f.class_name) f.windows.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found.windows;
}

// The group's EDIT fields in reading order, rows from top to bottom, each row from left to right:
// the order in which the panels list them.
std::vector<HWND> fields_in_reading_order(HWND group) {
    std::vector<HWND> edits = children(group, L"Edit");
    std::sort(edits.begin(), edits.end(), [](HWND a, HWND b) {
        const RECT ra = support::screen_rect(a), rb = support::screen_rect(b);
        return ra.top != rb.top ? ra.top < rb.top : ra.left < rb.left;
    });
    return edits;
}

bool shown(HWND window) {
    return window != nullptr && IsWindowVisible(window);
}

bool pointer_at(POINT p) {
    POINT now{};
    return GetCursorPos(&now) && now.x == p.x && now.y == p.y;
}

// The window's thread's keyboard focus and mouse capture, as the system keeps them for any thread.
GUITHREADINFO thread_state(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return GUITHREADINFO{};
    return info;
}
bool focused(HWND window) {
    return thread_state(window).hwndFocus == window && GetForegroundWindow() == GetAncestor(window, GA_ROOT);
}
// Whether window holds the mouse (a capture of another thread reads as none through GetCapture).
bool held_by(HWND window) {
    return thread_state(window).hwndCapture == window;
}

std::wstring decimal(HWND window) {
    return std::to_wstring(reinterpret_cast<std::uintptr_t>(window));
}

bool same_path(const std::wstring& a, const std::wstring& b) {
    return _wcsicmp(fs::path(a).lexically_normal().c_str(), fs::path(b).lexically_normal().c_str()) == 0;
}

bool ends_with_ci(const std::wstring& text, std::wstring_view tail) {
    return text.size() >= tail.size() && _wcsicmp(text.c_str() + text.size() - tail.size(), tail.data()) == 0;
}

// The window the system finds at a point, as another program sees it.
HWND under(POINT p) {
    return WindowFromPoint(p);
}

// A window as a failure message names it: handle, class, title and process.
std::string describe(HWND window) {
    if (window == nullptr) return "no window";
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return logic::to_utf8(decimal(window)) + " (class " + logic::to_utf8(support::class_name(window)) +
           ", title " + logic::to_utf8(support::window_text(window)) + ", process " + std::to_string(pid) +
           (IsWindowVisible(window) ? ", visible)" : ", hidden)");
}

// The tool started from a scratch working directory, with its controls found the way a user sees them.
class Tool {
  public:
    explicit Tool(const support::ScratchDir& dir,
                  std::vector<std::pair<std::wstring, std::wstring>> environment = {}) {
        // A window that appears under the pointer is told where the pointer is by a mouse move that,
        // under Wine, takes effect only when the window takes it from its queue: maybe after the test
        // has moved the pointer on, sending its next click back there. The tool's window opens at the
        // top-left corner, so it starts with the pointer at the opposite corner, over none of it.
        const POINT away{GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1};
        support::move_pointer(away);
        if (!support::wait_until([&] { return pointer_at(away); }, 5s))
            throw std::runtime_error("the pointer did not reach the corner away from the tool's window");
        support::ProcessOptions options;
        options.working_directory = dir.path().wstring();
        options.capture_output = true;
        options.environment = std::move(environment);
        process_ = std::make_unique<support::Process>(support::program_path(), std::move(options));
        // The window shows before its panels are built: wait for the last one, the control panel.
        const bool up = support::wait_until(
            [&] {
                main_ = support::find_top_window(L"KestrovaMain", L"Kestrova", process_->pid());
                return shown(main_) && support::find_child(main_, L"Button", L"打开文件所在位置") != nullptr;
            },
            20s);
        if (!up) return;
        information_ = support::find_child(main_, L"KestrovaGroup", L"窗口信息");
        coordinates_ = support::find_child(main_, L"KestrovaGroup", L"坐标");
        clicking_ = support::find_child(main_, L"KestrovaGroup", L"后台点击");
    }
    ~Tool() {
        if (process_->running()) process_->terminate();
    }

    bool up() const { return clicking_ != nullptr && information_ != nullptr && coordinates_ != nullptr; }
    support::Process& process() { return *process_; }
    HWND main() const { return main_; }
    HWND button(std::wstring_view text) const { return support::find_child(main_, L"Button", text); }

    // The finder: of the two canvases of "窗口信息", the smaller one, at the right of the fields.
    HWND finder() const {
        std::vector<HWND> canvases = children(information_, L"KestrovaCanvas");
        if (canvases.size() != 2) return nullptr;
        const auto width = [](HWND w) {
            const RECT r = support::screen_rect(w);
            return r.right - r.left;
        };
        return width(canvases[0]) < width(canvases[1]) ? canvases[0] : canvases[1];
    }

    // hwnd, class, title, thread ID, process ID, process name, path, memory percent, thread count.
    std::vector<HWND> information_fields() const { return fields_in_reading_order(information_); }
    // top, right, left, bottom, pointer.
    std::vector<HWND> coordinate_fields() const { return fields_in_reading_order(coordinates_); }
    HWND pointer_field() const {
        const auto fields = coordinate_fields();
        return fields.size() == 5 ? fields[4] : nullptr;
    }

    HWND interval_field() const { return field_of_clicking(false); }
    HWND hotkey_field() const { return field_of_clicking(true); }

    // Clicks a control with the real pointer (the click waits until the pointer is there).
    void press(HWND control) const {
        ASSERT_TRUE(shown(control));
        support::click(support::center_of(control));
    }

    // Clicks a field and waits until it has the keyboard focus, so that keys sent next go to it.
    void focus(HWND field) const {
        ASSERT_NO_FATAL_FAILURE(press(field));
        ASSERT_TRUE(support::wait_until([&] { return focused(field); }, 5s))
            << "the click did not give the field the keyboard focus";
    }

    void start_clicking() {
        ASSERT_NO_FATAL_FAILURE(press(button(L"启动脚本")));
        ASSERT_TRUE(support::wait_until([&] { return shown(button(L"停止脚本")); }, 5s));
        EXPECT_FALSE(shown(button(L"启动脚本")));
    }
    void stop_clicking() {
        ASSERT_NO_FATAL_FAILURE(press(button(L"停止脚本")));
        ASSERT_TRUE(support::wait_until([&] { return shown(button(L"启动脚本")); }, 5s));
        EXPECT_FALSE(shown(button(L"停止脚本")));
    }

    // Replaces the interval field's text by typing, as a user would.
    void type_interval(const std::wstring& text) {
        HWND field = interval_field();
        ASSERT_NO_FATAL_FAILURE(focus(field));
        support::tap(VK_END);
        for (int i = 0; i < 8; ++i)
            support::tap(VK_BACK);
        for (wchar_t c : text)
            support::tap(c == L'.' ? VK_OEM_PERIOD : static_cast<WORD>(c));
        ASSERT_TRUE(support::wait_until([&] { return support::window_text(field) == text; }, 5s))
            << "the field shows " << testing::PrintToString(support::window_text(field));
    }

    // What the information fields name, for a failure message: handle, class, title and process.
    std::string picked() const {
        const auto info = information_fields();
        if (info.size() != 9) return "(the panel shows " + std::to_string(info.size()) + " fields)";
        return "handle " + logic::to_utf8(support::window_text(info[0])) + ", class " +
               logic::to_utf8(support::window_text(info[1])) + ", title " +
               logic::to_utf8(support::window_text(info[2])) + ", process " +
               logic::to_utf8(support::window_text(info[4])) + " " +
               logic::to_utf8(support::window_text(info[5]));
    }

    // Drags the finder over `window`'s middle (see drag_finder_to), once the system itself finds the
    // window there, and checks that the fields name it: a failure says which window was found instead.
    void drag_finder_over(HWND window) {
        const POINT to = support::center_of(window);
        ASSERT_TRUE(support::wait_until([&] { return under(to) == window; }, 10s))
            << "before the drag, the window at the middle of " << describe(window) << " is "
            << describe(under(to));
        ASSERT_NO_FATAL_FAILURE(drag_finder_to(to));
        const auto info = information_fields();
        ASSERT_EQ(info.size(), 9u);
        ASSERT_EQ(support::window_text(info[0]), decimal(window))
            << "the fields name " << picked() << "; the window at the point now is " << describe(under(to));
    }

    // Drags from the finder to `to` in steps; at each step the pointer field shows the new position.
    void drag_finder_to(POINT to, int steps = 8) {
        HWND finder_canvas = finder();
        ASSERT_NE(finder_canvas, nullptr);
        HWND point_field = pointer_field();
        ASSERT_NE(point_field, nullptr);
        const POINT from = support::center_of(finder_canvas);
        support::move_pointer(from);
        support::press_left();
        ASSERT_TRUE(support::wait_until([&] { return held_by(finder_canvas); }, 5s))
            << "the press on the finder did not begin a drag";
        for (int i = 1; i <= steps; ++i) {
            const POINT p{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
            support::move_pointer(p);
            const std::wstring expected = std::to_wstring(p.x) + L" " + std::to_wstring(p.y);
            // The tool shows each move it takes. A position handed back late by a program under an
            // earlier point (see move_pointer) can be the last it took: the move is sent again, as a
            // mouse reports where it is again, until the field shows the point.
            auto again = std::chrono::steady_clock::now() + 1s;
            ASSERT_TRUE(support::wait_until(
                [&] {
                    if (support::window_text(point_field) == expected) return true;
                    if (std::chrono::steady_clock::now() >= again) {
                        support::move_pointer_again(p);
                        again = std::chrono::steady_clock::now() + 1s;
                    }
                    return false;
                },
                10s))
                << "step " << i << ": the pointer field shows "
                << testing::PrintToString(support::window_text(point_field));
        }
        support::release_left();
    }

    // Closing the window ends the tool with status 0.
    void close_and_expect_success() {
        PostMessageW(main_, WM_CLOSE, 0, 0);
        const auto code = process_->wait(20s);
        ASSERT_TRUE(code.has_value()) << "the tool did not end after WM_CLOSE";
        EXPECT_EQ(*code, 0u);
        EXPECT_EQ(process_->errors(), "");
    }

  private:
    HWND field_of_clicking(bool read_only) const {
        for (HWND edit : children(clicking_, L"Edit"))
            if (((GetWindowLongPtrW(edit, GWL_STYLE) & ES_READONLY) != 0) == read_only) return edit;
        return nullptr;
    }

    std::unique_ptr<support::Process> process_;
    HWND main_ = nullptr;
    HWND information_ = nullptr;
    HWND coordinates_ = nullptr;
    HWND clicking_ = nullptr;
};

// --- The target's log ------------------------------------------------------------------------------

bool is_button_message(UINT m) {
    return m == WM_LBUTTONDOWN || m == WM_LBUTTONUP || m == WM_RBUTTONDOWN || m == WM_RBUTTONUP;
}

std::vector<support::ClickEntry> button_messages(const support::ClickLog& log) {
    std::vector<support::ClickEntry> out;
    for (const auto& e : log.entries())
        if (is_button_message(e.message)) out.push_back(e);
    return out;
}

std::size_t button_count(const support::ClickLog& log) {
    return button_messages(log).size();
}

bool wait_for_button_messages(const support::ClickLog& log, std::size_t n, milliseconds timeout) {
    return support::wait_until([&] { return button_count(log) >= n; }, timeout);
}

// Waits until no button message has arrived for `quiet`, and returns how many there are then.
std::size_t settled_button_count(const support::ClickLog& log, milliseconds quiet) {
    std::size_t last = button_count(log);
    auto since = std::chrono::steady_clock::now();
    support::wait_until(
        [&] {
            const std::size_t now = button_count(log);
            if (now != last) {
                last = now;
                since = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - since >= quiet;
        },
        10s);
    return last;
}

// From `first` on, the messages are whole pairs of the one button, each a press followed by its
// release, both with that button's flag and a zero lParam (no pointer position), to the top window.
void expect_pairs(const std::vector<support::ClickEntry>& messages, std::size_t first, std::size_t pairs,
                  bool left) {
    const UINT down = left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
    const UINT up = left ? WM_LBUTTONUP : WM_RBUTTONUP;
    const WPARAM flag = left ? MK_LBUTTON : MK_RBUTTON;
    ASSERT_GE(messages.size(), first + 2 * pairs);
    for (std::size_t i = first; i < first + 2 * pairs; ++i) {
        const auto& e = messages[i];
        EXPECT_EQ(e.message, (i - first) % 2 == 0 ? down : up) << "message " << i;
        EXPECT_EQ(e.wparam, flag) << "message " << i;
        EXPECT_EQ(e.lparam, 0) << "message " << i;
        EXPECT_EQ(e.window, support::ClickWindow::top) << "message " << i;
    }
}

// The median time between the presses of consecutive pairs, in seconds.
double median_pair_gap(const std::vector<support::ClickEntry>& messages, std::size_t first, std::size_t pairs,
                       std::int64_t frequency) {
    std::vector<double> gaps;
    for (std::size_t i = first + 2; i + 1 < first + 2 * pairs; i += 2)
        gaps.push_back(double(messages[i].qpc - messages[i - 2].qpc) / double(frequency));
    if (gaps.empty()) return 0;
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    return gaps[gaps.size() / 2];
}

support::ClickTargetOptions target_options() {
    support::ClickTargetOptions options;
    options.title = L"目标窗口 road target";
    // Clear of the tool's window, which opens at the top-left corner.
    options.rect = RECT{860, 520, 1240, 820};
    return options;
}

// Whether the window's thread answers a message within a short time.
bool answers(HWND window) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 100, &result) != 0;
}

// --- The road ---------------------------------------------------------------------------------------

TEST(Road, ADragFillsTheFieldsThenTheButtonsClickLeftAndRightPairsAtTheTypedInterval) {
    support::ScratchDir dir;
    support::ClickTarget target(target_options());
    Tool tool(dir);
    ASSERT_TRUE(tool.up());

    // Before the first drag every field is empty.
    for (HWND f : tool.information_fields())
        EXPECT_EQ(support::window_text(f), L"");
    for (HWND f : tool.coordinate_fields())
        EXPECT_EQ(support::window_text(f), L"");

    const POINT over = support::center_of(target.hwnd());
    ASSERT_NO_FATAL_FAILURE(tool.drag_finder_over(target.hwnd()));

    const auto info = tool.information_fields();
    ASSERT_EQ(info.size(), 9u);
    DWORD pid = 0;
    const DWORD thread = GetWindowThreadProcessId(target.hwnd(), &pid);
    EXPECT_EQ(support::window_text(info[0]), decimal(target.hwnd()));
    EXPECT_EQ(support::window_text(info[1]), L"KestrovaClickTarget");
    EXPECT_EQ(support::window_text(info[2]), L"目标窗口 road target");
    EXPECT_EQ(support::window_text(info[3]), std::to_wstring(thread));
    EXPECT_EQ(support::window_text(info[4]), std::to_wstring(target.pid()));
    EXPECT_EQ(support::window_text(info[5]), L"click_target.exe");
    const std::wstring path = support::window_text(info[6]);
    EXPECT_TRUE(ends_with_ci(path, L"\\click_target.exe")) << testing::PrintToString(path);
    EXPECT_TRUE(same_path(path, support::fixture_path(L"click_target"))) << testing::PrintToString(path);
    EXPECT_GT(std::stod(support::window_text(info[7])), 0.0);
    EXPECT_GE(std::stoi(support::window_text(info[8])), 1);

    const auto coordinates = tool.coordinate_fields();
    ASSERT_EQ(coordinates.size(), 5u);
    const RECT r = support::screen_rect(target.hwnd());
    EXPECT_EQ(support::window_text(coordinates[0]), std::to_wstring(r.top));
    EXPECT_EQ(support::window_text(coordinates[1]), std::to_wstring(r.right));
    EXPECT_EQ(support::window_text(coordinates[2]), std::to_wstring(r.left));
    EXPECT_EQ(support::window_text(coordinates[3]), std::to_wstring(r.bottom));
    EXPECT_EQ(support::window_text(coordinates[4]), std::to_wstring(over.x) + L" " + std::to_wstring(over.y));
    // The drag itself never reached the target as a click: the finder held the mouse.
    EXPECT_EQ(button_count(target.log()), 0u);

    constexpr double interval = 0.05;
    constexpr std::size_t pairs = 20;
    // An interval that is not greater than zero is refused with its tip, and nothing starts.
    HWND wrong_value_tip = support::find_child(tool.main(), L"Static", L"请输入正确的值");
    ASSERT_NE(wrong_value_tip, nullptr);
    EXPECT_FALSE(shown(wrong_value_tip));
    ASSERT_NO_FATAL_FAILURE(tool.type_interval(L"0"));
    ASSERT_NO_FATAL_FAILURE(tool.press(tool.button(L"启动脚本")));
    ASSERT_TRUE(support::wait_until([&] { return shown(wrong_value_tip); }, 5s));
    EXPECT_FALSE(shown(tool.button(L"停止脚本")));

    ASSERT_NO_FATAL_FAILURE(tool.type_interval(L"0.05"));

    // Left pairs, from the start button to the stop button.
    ASSERT_NO_FATAL_FAILURE(tool.start_clicking());
    EXPECT_FALSE(shown(wrong_value_tip)) << "a valid start takes the tip away";
    ASSERT_TRUE(wait_for_button_messages(target.log(), 2 * pairs, 20s)) << button_count(target.log());
    ASSERT_NO_FATAL_FAILURE(tool.stop_clicking());
    const std::size_t after_left = settled_button_count(target.log(), 500ms);
    auto messages = button_messages(target.log());
    ASSERT_EQ(after_left % 2, 0u) << "a stop never cuts a pair in two";
    ASSERT_NO_FATAL_FAILURE(expect_pairs(messages, 0, after_left / 2, true));
    const double left_gap = median_pair_gap(messages, 0, after_left / 2, target.log().frequency());
    // The typed interval, not the default of one second, nor no wait at all.
    EXPECT_GT(left_gap, interval * 0.8);
    EXPECT_LT(left_gap, 0.5);

    // Right pairs after choosing "鼠标右键".
    HWND right = tool.button(L"鼠标右键");
    ASSERT_NO_FATAL_FAILURE(tool.press(right));
    // The tool's own answer, bounded: a tool that stopped answering fails here and says so.
    const auto check_of = [](HWND button) {
        return support::must_return("BM_GETCHECK to the tool's " +
                                        logic::to_utf8(support::window_text(button)),
                                    2s, [&] { return SendMessageW(button, BM_GETCHECK, 0, 0); });
    };
    ASSERT_TRUE(support::wait_until([&] { return check_of(right) == BST_CHECKED; }, 5s));
    EXPECT_EQ(check_of(tool.button(L"鼠标左键")), BST_UNCHECKED);
    EXPECT_EQ(settled_button_count(target.log(), 300ms), after_left) << "choosing a button starts nothing";

    ASSERT_NO_FATAL_FAILURE(tool.start_clicking());
    ASSERT_TRUE(wait_for_button_messages(target.log(), after_left + 2 * pairs, 20s))
        << button_count(target.log());
    ASSERT_NO_FATAL_FAILURE(tool.stop_clicking());
    const std::size_t after_right = settled_button_count(target.log(), 500ms);
    messages = button_messages(target.log());
    ASSERT_EQ(after_right % 2, 0u);
    ASSERT_NO_FATAL_FAILURE(expect_pairs(messages, after_left, (after_right - after_left) / 2, false));
    const double right_gap =
        median_pair_gap(messages, after_left, (after_right - after_left) / 2, target.log().frequency());
    EXPECT_GT(right_gap, interval * 0.8);
    EXPECT_LT(right_gap, 0.5);

    EXPECT_TRUE(target.process().running());
    ASSERT_NO_FATAL_FAILURE(tool.close_and_expect_success());
}

TEST(Road, TheHotkeyTogglesClickingWhileTheTargetHasTheFocusAndACapturedF2TakesItsPlace) {
    support::ScratchDir dir;
    support::ClickTarget target(target_options());
    Tool tool(dir);
    ASSERT_TRUE(tool.up());
    HWND hotkey = tool.hotkey_field();
    ASSERT_NE(hotkey, nullptr);
    EXPECT_EQ(support::window_text(hotkey), L"X");

    // The hook is installed once the event loop runs. Until a target exists a release of X shows the
    // tip "未获取到指定的窗口"; tapping until it shows proves the hook is in place for the rest.
    HWND no_window_tip = support::find_child(tool.main(), L"Static", L"未获取到指定的窗口");
    ASSERT_NE(no_window_tip, nullptr);
    ASSERT_FALSE(shown(no_window_tip));
    ASSERT_TRUE(support::bring_to_front(target.hwnd()));
    auto next_tap = std::chrono::steady_clock::now();
    ASSERT_TRUE(support::wait_until(
        [&] {
            if (shown(no_window_tip)) return true;
            if (std::chrono::steady_clock::now() >= next_tap) {
                support::tap('X');
                next_tap += 200ms;
            }
            return false;
        },
        10s));
    EXPECT_FALSE(shown(tool.button(L"停止脚本")));

    ASSERT_NO_FATAL_FAILURE(tool.drag_finder_over(target.hwnd()));
    ASSERT_NO_FATAL_FAILURE(tool.type_interval(L"0.05"));

    const auto keys_up = [&](WPARAM vk) {
        std::size_t n = 0;
        for (const auto& e : target.log().entries())
            if (e.message == WM_KEYUP && e.wparam == vk) ++n;
        return n;
    };
    const std::size_t x_seen = keys_up('X');

    // X toggles while the target has the focus, and the key still reaches the target.
    ASSERT_TRUE(support::bring_to_front(target.hwnd()));
    support::tap('X');
    ASSERT_TRUE(support::wait_until([&] { return shown(tool.button(L"停止脚本")); }, 5s));
    EXPECT_FALSE(shown(no_window_tip)) << "a start with a target takes the tip away";
    ASSERT_TRUE(wait_for_button_messages(target.log(), 10, 20s));
    support::tap('X');
    ASSERT_TRUE(support::wait_until([&] { return shown(tool.button(L"启动脚本")); }, 5s));
    const std::size_t after_x = settled_button_count(target.log(), 500ms);
    ASSERT_EQ(after_x % 2, 0u);
    ASSERT_NO_FATAL_FAILURE(expect_pairs(button_messages(target.log()), 0, after_x / 2, true));
    EXPECT_TRUE(support::wait_until([&] { return keys_up('X') >= x_seen + 2; }, 5s))
        << "the hotkey's releases reach the program that has the focus";

    // Capture F2: click into the hotkey field and tap it. The click starts the capture, which holds the
    // tool's thread from then on: the foreground is what can be waited for.
    ASSERT_NO_FATAL_FAILURE(tool.press(hotkey));
    ASSERT_TRUE(support::wait_until([&] { return GetForegroundWindow() == tool.main(); }, 5s));
    // A user holds a key for a moment: the capture ends with F2's release, and the tool's window
    // answers all the while.
    support::key_down(VK_F2);
    const bool answering = answers(tool.main());
    support::key_up(VK_F2);
    EXPECT_TRUE(answering) << "the window did not answer while F2 was held in the hotkey field";
    ASSERT_TRUE(support::wait_until([&] { return support::window_text(hotkey) == L"F2"; }, 5s))
        << testing::PrintToString(support::window_text(hotkey));
    EXPECT_FALSE(shown(tool.button(L"停止脚本"))) << "capturing another key raises no request";

    // The watcher puts the captured key in force at its next poll cycle, 0.01 s on: an X released
    // sooner still counts as the hotkey (seen, one run in four). Nothing outside the tool shows that
    // cycle, so the test lets ten of them pass, for a loaded machine.
    support::wait_until([] { return false; }, 100ms);
    // X no longer toggles: over many poll cycles of the watcher no start follows its release.
    ASSERT_TRUE(support::bring_to_front(target.hwnd()));
    support::tap('X');
    ASSERT_TRUE(support::wait_until([&] { return keys_up('X') >= x_seen + 3; }, 5s));
    EXPECT_FALSE(support::wait_until([&] { return shown(tool.button(L"停止脚本")); }, 500ms));

    // F2 does.
    support::tap(VK_F2);
    ASSERT_TRUE(support::wait_until([&] { return shown(tool.button(L"停止脚本")); }, 5s));
    ASSERT_TRUE(wait_for_button_messages(target.log(), after_x + 10, 20s));
    support::tap(VK_F2);
    ASSERT_TRUE(support::wait_until([&] { return shown(tool.button(L"启动脚本")); }, 5s));
    const std::size_t after_f2 = settled_button_count(target.log(), 500ms);
    ASSERT_EQ(after_f2 % 2, 0u);
    ASSERT_NO_FATAL_FAILURE(
        expect_pairs(button_messages(target.log()), after_x, (after_f2 - after_x) / 2, true));

    ASSERT_NO_FATAL_FAILURE(tool.close_and_expect_success());
}

// --- Pinning and ending the target --------------------------------------------------------------------

bool topmost(HWND window) {
    return (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

// Under Wine, taskkill has no /T, and the built-in one runs whatever file lies in system32. So while the
// test runs the recording fixture takes the place of system32\\taskkill.exe, and the prefix's load
// order says "native" for it (HKCU\\Software\\Wine\\DllOverrides, the registry form of
// WINEDLLOVERRIDES=taskkill.exe=n: the variable itself, handed to the tool in its environment, does not
// reach the load order of the processes the tool starts). Both come back afterwards.
class PlantedTaskkill {
  public:
    PlantedTaskkill() {
        wchar_t system[MAX_PATH];
        const UINT length = GetSystemDirectoryW(system, MAX_PATH);
        planted_ = fs::path(std::wstring(system, length)) / L"taskkill.exe";
        saved_ = planted_;
        saved_ += L".road-saved";
        // A run that died half-way left the original aside: put it back first.
        if (fs::exists(saved_)) restore_file();
        std::error_code error;
        fs::rename(planted_, saved_, error);
        if (error) return;
        if (!CopyFileW(support::fixture_path(L"record_args").c_str(), planted_.c_str(), FALSE)) return;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, overrides, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                            nullptr, &key_, nullptr) != ERROR_SUCCESS)
            return;
        wchar_t previous[64];
        DWORD size = sizeof previous, type = 0;
        if (RegQueryValueExW(key_, L"taskkill.exe", nullptr, &type, reinterpret_cast<BYTE*>(previous),
                             &size) == ERROR_SUCCESS &&
            type == REG_SZ)
            previous_ = std::wstring(previous, size / sizeof(wchar_t)).c_str();
        static constexpr wchar_t native[] = L"native";
        ok_ = RegSetValueExW(key_, L"taskkill.exe", 0, REG_SZ, reinterpret_cast<const BYTE*>(native),
                             sizeof native) == ERROR_SUCCESS;
    }
    ~PlantedTaskkill() {
        if (key_ != nullptr) {
            if (previous_)
                RegSetValueExW(key_, L"taskkill.exe", 0, REG_SZ,
                               reinterpret_cast<const BYTE*>(previous_->c_str()),
                               static_cast<DWORD>((previous_->size() + 1) * sizeof(wchar_t)));
            else
                RegDeleteValueW(key_, L"taskkill.exe");
            RegCloseKey(key_);
        }
        restore_file();
    }
    PlantedTaskkill(const PlantedTaskkill&) = delete;
    PlantedTaskkill& operator=(const PlantedTaskkill&) = delete;
    bool ok() const { return ok_; }

  private:
    static constexpr const wchar_t* overrides = L"Software\\Wine\\DllOverrides";
    void restore_file() {
        std::error_code error;
        fs::remove(planted_, error);
        fs::rename(saved_, planted_, error);
    }
    fs::path planted_, saved_;
    HKEY key_ = nullptr;
    std::optional<std::wstring> previous_;
    bool ok_ = false;
};

// click_target.exe copied into a folder whose name has a space, so that the path handed to taskkill
// /IM must stay one value; started with a log of its own.
class SpacedTarget {
  public:
    explicit SpacedTarget(const fs::path& folder) {
        fs::create_directories(folder);
        path_ = (folder / L"click_target.exe").wstring();
        fs::copy_file(support::fixture_path(L"click_target"), path_, fs::copy_options::overwrite_existing);
        const RECT r = target_options().rect;
        support::ProcessOptions options;
        options.arguments = {L"--log",
                             log_.name(),
                             L"--title",
                             L"目标窗口 road target",
                             L"--rect",
                             std::to_wstring(r.left),
                             std::to_wstring(r.top),
                             std::to_wstring(r.right - r.left),
                             std::to_wstring(r.bottom - r.top)};
        process_ = std::make_unique<support::Process>(path_, std::move(options));
        // Shown, not only created: a window still hidden lets the drag end over whatever lies behind it.
        if (!support::wait_until(
                [&] {
                    window_ = support::find_top_window(L"KestrovaClickTarget", std::nullopt, process_->pid());
                    return shown(window_);
                },
                10s))
            window_ = nullptr;
    }
    ~SpacedTarget() {
        if (process_->running()) process_->terminate();
    }
    HWND hwnd() const { return window_; }
    DWORD pid() const { return process_->pid(); }
    const std::wstring& path() const { return path_; }
    support::Process& process() { return *process_; }

  private:
    support::ClickLog log_;
    std::wstring path_;
    std::unique_ptr<support::Process> process_;
    HWND window_ = nullptr;
};

struct Recorded {
    std::vector<std::wstring> argv;
    std::wstring command_line;
};

std::wstring widen(const std::string& utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::vector<Recorded> recorded_runs(const fs::path& folder) {
    std::vector<Recorded> runs;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().extension() != L".args") continue;
        std::ifstream file(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        Recorded run;
        std::wistringstream lines(widen(bytes.str()));
        for (std::wstring line; std::getline(lines, line);) {
            if (line.rfind(L"argv=", 0) == 0) run.argv.push_back(line.substr(5));
            if (line.rfind(L"command_line=", 0) == 0) run.command_line = line.substr(13);
        }
        runs.push_back(std::move(run));
    }
    return runs;
}

// The box "提示" of the tool's process, answered with one of its buttons clicked by the real pointer.
void answer_question(Tool& tool, int answer) {
    HWND box = nullptr;
    ASSERT_TRUE(support::wait_until(
        [&] { return shown(box = support::find_top_window(L"#32770", L"提示", tool.process().pid())); },
        10s));
    EXPECT_NE(support::find_child(box, L"Static", L"是否关闭该进程？"), nullptr);
    HWND button = GetDlgItem(box, answer);
    ASSERT_NE(button, nullptr);
    ASSERT_NO_FATAL_FAILURE(tool.press(button));
    ASSERT_TRUE(support::wait_until([&] { return !IsWindow(box); }, 10s));
}

TEST(Road, PinningSwitchesTopmostAndEndProcessAsksFirstThenRunsTaskkillByPidAndByPath) {
    support::ScratchDir dir;
    const fs::path records = dir.path() / L"records";
    fs::create_directories(records);
    std::unique_ptr<PlantedTaskkill> planted;
    if (support::running_under_wine()) {
        planted = std::make_unique<PlantedTaskkill>();
        ASSERT_TRUE(planted->ok()) << "could not put the recorder in place of system32\\taskkill.exe";
    }
    SpacedTarget target(dir.path() / L"目标 程序");
    ASSERT_NE(target.hwnd(), nullptr);
    const std::vector<std::pair<std::wstring, std::wstring>> environment{
        {L"KESTROVA_RECORD_DIR", records.wstring()}};
    Tool tool(dir, environment);
    ASSERT_TRUE(tool.up());

    // "脚本置顶" and "取消置顶", each twice: the last one pressed decides.
    EXPECT_FALSE(topmost(tool.main()));
    for (int round = 0; round < 2; ++round) {
        ASSERT_NO_FATAL_FAILURE(tool.press(tool.button(L"脚本置顶")));
        EXPECT_TRUE(support::wait_until([&] { return topmost(tool.main()); }, 5s)) << "round " << round;
        ASSERT_NO_FATAL_FAILURE(tool.press(tool.button(L"取消置顶")));
        EXPECT_TRUE(support::wait_until([&] { return !topmost(tool.main()); }, 5s)) << "round " << round;
    }

    ASSERT_NO_FATAL_FAILURE(tool.drag_finder_over(target.hwnd()));
    ASSERT_EQ(support::window_text(tool.information_fields()[4]), std::to_wstring(target.pid()))
        << tool.picked();

    // Answered no: nothing is started and the target lives on.
    ASSERT_NO_FATAL_FAILURE(tool.press(tool.button(L"结束进程")));
    ASSERT_NO_FATAL_FAILURE(answer_question(tool, IDNO));
    EXPECT_FALSE(target.process().wait(500ms).has_value()) << "the target ended after answering no";
    EXPECT_TRUE(recorded_runs(records).empty());
    EXPECT_TRUE(IsWindow(target.hwnd()));

    // Answered yes: two runs of taskkill.
    ASSERT_NO_FATAL_FAILURE(tool.press(tool.button(L"结束进程")));
    ASSERT_NO_FATAL_FAILURE(answer_question(tool, IDYES));
    if (planted) {
        std::vector<Recorded> runs;
        ASSERT_TRUE(support::wait_until([&] { return (runs = recorded_runs(records)).size() >= 2; }, 20s))
            << runs.size() << " runs recorded";
        ASSERT_EQ(runs.size(), 2u);
        const std::wstring path = target.path();
        bool by_pid = false, by_path = false;
        for (const Recorded& run : runs) {
            ASSERT_EQ(run.argv.size(), 5u) << testing::PrintToString(run.command_line);
            EXPECT_EQ(run.argv[1], L"/F");
            EXPECT_EQ(run.argv[2], L"/T");
            if (run.argv[3] == L"/PID") {
                by_pid = true;
                EXPECT_EQ(run.argv[4], std::to_wstring(target.pid()));
            } else {
                EXPECT_EQ(run.argv[3], L"/IM");
                by_path = true;
                EXPECT_TRUE(same_path(run.argv[4], path)) << testing::PrintToString(run.argv[4]);
                // The path with its space is one value, quoted on the command line.
                EXPECT_NE(run.command_line.find(L"\"" + run.argv[4] + L"\""), std::wstring::npos)
                    << testing::PrintToString(run.command_line);
            }
        }
        EXPECT_TRUE(by_pid);
        EXPECT_TRUE(by_path);
    }
    // The recorder ends nothing and the real taskkill the whole tree: either way, once the runs are
    // over, the target's process has ended.
    EXPECT_TRUE(target.process().wait(20s).has_value()) << "the target's process still runs";

    ASSERT_NO_FATAL_FAILURE(tool.close_and_expect_success());
}

} // namespace
