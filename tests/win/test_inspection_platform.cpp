// The window, process and icon queries of the picker, against real windows, processes and files.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Project/platform/error.h"
#include "Project/platform/handles.h"
#include "Project/platform/icon_capture.h"
#include "Project/platform/process_info.h"
#include "Project/platform/image_file.h"
#include "Project/platform/window_query.h"
#include "Project/toolkit/toolkit.h"
#include "tests/win/support/support.h"

namespace {

std::wstring own_exe() {
    wchar_t buffer[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
    return std::wstring(buffer, length);
}

const wchar_t* test_class() {
    static const ATOM atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"KestrovaInspectionProbe";
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        return RegisterClassW(&wc);
    }();
    EXPECT_NE(atom, 0);
    return L"KestrovaInspectionProbe";
}

// A visible top-level window of this process, topmost so that nothing else covers it. Shown without
// being activated: Wine's window system then leaves it unmanaged, and destroying it costs no wait
// for a window manager.
platform::unique_window make_window(const wchar_t* title, int x, int y, int width, int height) {
    HWND window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, test_class(), title, WS_POPUP, x, y,
                                  width, height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    EXPECT_NE(window, nullptr);
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    return platform::unique_window(window);
}

TEST(WindowQuery, ReadsTitleClassOwnerAndRectangleOfAWindow) {
    const auto window = make_window(L"探针 window «title»", 120, 130, 300, 200);
    const HWND handle = window.get();
    EXPECT_EQ(platform::window_text(handle), L"探针 window «title»");
    EXPECT_EQ(platform::class_name(handle), L"KestrovaInspectionProbe");
    const platform::window_owner owner = platform::window_thread_process_id(handle);
    EXPECT_EQ(owner.thread_id, GetCurrentThreadId());
    EXPECT_EQ(owner.process_id, GetCurrentProcessId());
    EXPECT_EQ(platform::window_rect(handle), (platform::rect{120, 130, 420, 330}));
}

TEST(WindowQuery, AWindowWithoutTitleGivesAnEmptyTextAndNoFailure) {
    const auto window = make_window(L"", 10, 10, 50, 50);
    EXPECT_EQ(platform::window_text(window.get()), L"");
}

TEST(WindowQuery, ATitleLongerThanAnyFixedBufferComesBackWhole) {
    std::wstring title(5000, L'x');
    title += L"末";
    const auto window = make_window(title.c_str(), 10, 10, 50, 50);
    EXPECT_EQ(platform::window_text(window.get()), title);
}

TEST(WindowQuery, RectangleOfAWindowPartlyLeftOfAndAboveTheScreenIsNegative) {
    const auto window = make_window(L"off screen", -70, -40, 200, 100);
    EXPECT_EQ(platform::window_rect(window.get()), (platform::rect{-70, -40, 130, 60}));
}

TEST(WindowQuery, EveryQueryOfADestroyedWindowFails) {
    HWND window = make_window(L"gone", 10, 10, 50, 50).release();
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_THROW(platform::window_text(window), platform::error);
    EXPECT_THROW(platform::class_name(window), platform::error);
    EXPECT_THROW(platform::window_thread_process_id(window), platform::error);
    EXPECT_THROW(platform::window_rect(window), platform::error);
}

TEST(WindowQuery, WindowFromPointGivesTheChildControlUnderThePoint) {
    // An out-of-the-way spot, topmost, so that windows of tests running beside this one stay clear:
    // none of the others' fixed places, the frame test's below included.
    const int left = 600, top = 790;
    const auto parent = make_window(L"parent", left, top, 300, 200);
    HWND child = CreateWindowExW(0, L"STATIC", L"child", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 100, 50, 80, 40,
                                 parent.get(), nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(child, nullptr);
    // Over the child (client 100..180 x 50..90 of a frameless window), then beside it.
    EXPECT_EQ(platform::window_from_point({left + 140, top + 70}), child);
    EXPECT_EQ(platform::window_from_point({left + 20, top + 20}), parent.get());
}

// The frame's own thread moves it a moment after it was asked to: whether it stands at around and is
// shown (or, without around, is hidden) within a few seconds.
bool frame_settles(const toolkit::ScreenFrame& frame, std::optional<platform::rect> around) {
    return support::wait_until(
        [&] {
            const HWND window = frame.handle();
            if (window == nullptr) return false;
            if (!around) return !IsWindowVisible(window);
            RECT r{};
            return IsWindowVisible(window) && GetWindowRect(window, &r) &&
                   platform::rect{r.left, r.top, r.right, r.bottom} == *around;
        },
        std::chrono::milliseconds(5000));
}

// The frame the finder shows around a window is never what WindowFromPoint finds, on its border as
// inside it, while it stands over a window of this thread (whose hit test the system asks) and over
// one of a plain class; it takes neither the focus nor the foreground, and the window it frames keeps
// its place among the others.
TEST(ScreenFrame, IsNeverTheWindowAtAPointAndMovesNoOtherWindow) {
    const auto below = make_window(L"below", 897, 571, 300, 200);
    const auto framed = make_window(L"framed", 913, 587, 240, 160);
    HWND child = CreateWindowExW(0, L"STATIC", L"child", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 0, 0, 120, 80,
                                 framed.get(), nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(child, nullptr);
    // The next window of this thread below the framed one: the windows that the tests running
    // beside this one open anywhere on the display come between them in the z-order.
    const auto next_own = [](HWND window) {
        do
            window = GetWindow(window, GW_HWNDNEXT);
        while (window != nullptr && GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId());
        return window;
    };
    const HWND next_before = next_own(framed.get());

    toolkit::ScreenFrame frame;
    const platform::rect around{913, 587, 913 + 240, 587 + 160};
    frame.show_around(around, 3);
    ASSERT_NE(frame.handle(), nullptr);
    ASSERT_TRUE(frame_settles(frame, around)) << "the frame never stood around the window";
    EXPECT_NE(GetWindowThreadProcessId(frame.handle(), nullptr), GetCurrentThreadId())
        << "the frame's window belongs to the caller's thread, whose every move then waits for the display";
    const struct {
        const char* where;
        POINT p;
        HWND expected;
    } points[] = {
        {"the top-left corner of the border, over the child", {913, 587}, child},
        {"the left border, over the child", {914, 620}, child},
        {"the bottom border, over the frame's own window", {1000, 587 + 159}, framed.get()},
        {"the right border", {913 + 238, 700}, framed.get()},
        {"inside the frame, over the child", {950, 620}, child},
        {"inside the frame, beside the child", {1100, 700}, framed.get()},
        {"just outside the frame", {905, 580}, below.get()},
    };
    for (const auto& c : points)
        EXPECT_EQ(platform::window_from_point({c.p.x, c.p.y}), c.expected) << c.where;

    // Moved over the other window and back, as a drag moves it.
    frame.show_around({897, 571, 897 + 300, 571 + 200}, 3);
    ASSERT_TRUE(frame_settles(frame, platform::rect{897, 571, 897 + 300, 571 + 200}));
    EXPECT_EQ(platform::window_from_point({898, 572}), below.get());
    frame.show_around(around, 3);
    ASSERT_TRUE(frame_settles(frame, around));
    EXPECT_EQ(platform::window_from_point({914, 588}), child);

    // The frame's window is its thread's own, and never that thread's focus or active window; the
    // foreground is the whole display's, which the tests running beside this one may move (and with it
    // this thread's focus, to one of its own windows, as the system activates the next window when
    // another program's goes): the frame must only never be it.
    GUITHREADINFO frame_thread{};
    frame_thread.cbSize = sizeof frame_thread;
    ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(frame.handle(), nullptr), &frame_thread));
    EXPECT_NE(frame_thread.hwndFocus, frame.handle()) << "the frame took the focus";
    EXPECT_NE(frame_thread.hwndActive, frame.handle()) << "the frame was activated";
    EXPECT_NE(GetForegroundWindow(), frame.handle());
    EXPECT_EQ(next_own(framed.get()), next_before) << "the framed window moved in the z-order";
    const LONG_PTR ex_style = GetWindowLongPtrW(frame.handle(), GWL_EXSTYLE);
    EXPECT_EQ(ex_style & (WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE),
              WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE);

    // Around the whole screen, as around the desktop: a pixel short at the right and bottom, so that
    // the system never takes the frame for a full-screen program.
    const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    frame.show_around({-50, -50, cx + 50, cy + 50}, 3);
    EXPECT_TRUE(frame_settles(frame, platform::rect{0, 0, cx - 1, cy - 1}))
        << "the frame around the whole screen is not a pixel short at its right and bottom";

    frame.hide();
    EXPECT_TRUE(frame_settles(frame, std::nullopt)) << "the frame stayed after it was hidden";
    // An empty rectangle, as a window that has gone gives, hides it too.
    frame.show_around(around, 3);
    ASSERT_TRUE(frame_settles(frame, around));
    frame.show_around({10, 10, 10, 10}, 3);
    EXPECT_TRUE(frame_settles(frame, std::nullopt)) << "the frame stayed around an empty rectangle";
    // Gone with the object, its thread and window both.
    HWND window = nullptr;
    {
        toolkit::ScreenFrame shown_once;
        shown_once.show_around(around, 3);
        window = shown_once.handle();
        EXPECT_TRUE(frame_settles(shown_once, around));
    }
    EXPECT_FALSE(IsWindow(window)) << "the frame's window outlived the frame";
}

// The frame is never made the foreground by the system: when the foreground window closes, the system
// activates another window, and it must pass over the frame, which stands just below it.
TEST(ScreenFrame, IsNotActivatedWhenTheForegroundWindowAboveItCloses) {
    toolkit::ScreenFrame frame;
    const platform::rect around{700, 300, 700 + 120, 300 + 90};
    frame.show_around(around, 3);
    ASSERT_TRUE(frame_settles(frame, around)) << "the frame never stood around the window";
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        // Topmost and made after the frame: above it, so that the frame is the next window below.
        auto closing = make_window(L"closing", 740, 320, 60, 40);
        ASSERT_TRUE(support::bring_to_front(closing.get()));
        closing.reset();
        // The system's choice of the next window comes as the window goes; looked at for a moment.
        const bool activated = support::wait_until([&] { return GetForegroundWindow() == frame.handle(); },
                                                   std::chrono::milliseconds(300));
        EXPECT_FALSE(activated) << "the frame became the foreground when the window above it closed";
        GUITHREADINFO frame_thread{};
        frame_thread.cbSize = sizeof frame_thread;
        ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(frame.handle(), nullptr), &frame_thread));
        EXPECT_NE(frame_thread.hwndActive, frame.handle()) << "the frame was activated";
    }
}

// The frame drawn whole after every change of size: what the screen shows one pixel inside each edge,
// two spots an edge, is the frame's colour after it grows and after it shrinks, and its window's
// region follows its size. Read back from the display itself, as a user sees it.
TEST(ScreenFrame, ShowsItsWholeBorderAfterItGrowsAndAfterItShrinks) {
    const COLORREF red = RGB(230, 30, 30);
    // A spot of its own, clear of the other tests' windows on this display.
    const int left = 960, top = 60;
    toolkit::ScreenFrame frame;
    const struct {
        const char* step;
        int width, height;
    } steps[] = {{"at first", 100, 100}, {"grown", 300, 200}, {"shrunk", 120, 90}, {"grown again", 260, 240}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        frame.show_around({left, top, left + step.width, top + step.height}, 3);
        ASSERT_NE(frame.handle(), nullptr);
        ASSERT_TRUE(frame_settles(frame, platform::rect{left, top, left + step.width, top + step.height}));
        // The region is the border of this size: its box is the whole window, and a point one pixel
        // inside the right edge is in it, the middle not.
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        ASSERT_NE(GetWindowRgn(frame.handle(), region), ERROR) << "the frame has no region";
        RECT box{};
        GetRgnBox(region, &box);
        EXPECT_EQ(box.right - box.left, step.width) << "the region was not made again for the new size";
        EXPECT_EQ(box.bottom - box.top, step.height) << "the region was not made again for the new size";
        EXPECT_TRUE(PtInRegion(region, step.width - 2, step.height / 2))
            << "the right edge is not in the region";
        EXPECT_FALSE(PtInRegion(region, step.width / 2, step.height / 2)) << "the middle is in the region";
        DeleteObject(region);

        const int right = left + step.width - 2, bottom = top + step.height - 2;
        const struct {
            const char* edge;
            POINT p[2];
        } edges[] = {
            {"top", {{left + step.width / 3, top + 1}, {left + 2 * step.width / 3, top + 1}}},
            {"bottom", {{left + step.width / 3, bottom}, {left + 2 * step.width / 3, bottom}}},
            {"left", {{left + 1, top + step.height / 3}, {left + 1, top + 2 * step.height / 3}}},
            {"right", {{right, top + step.height / 3}, {right, top + 2 * step.height / 3}}},
        };
        HDC screen = GetDC(nullptr);
        ASSERT_NE(screen, nullptr);
        for (const auto& edge : edges)
            for (const POINT& p : edge.p) {
                COLORREF seen = CLR_INVALID;
                // The display shows what was drawn a moment later: polled, with a deadline.
                support::wait_until(
                    [&] {
                        seen = GetPixel(screen, p.x, p.y);
                        return seen == red;
                    },
                    std::chrono::milliseconds(3000));
                EXPECT_EQ(seen, red) << "the " << edge.edge << " edge at " << p.x << ", " << p.y << " shows "
                                     << std::hex << seen << " instead of the frame's colour";
            }
        ReleaseDC(nullptr, screen);
    }
}

// Only plain values live in thread-local storage: a thread that ran the picture steps and showed the
// question ends, and the program then exits through the runtime's whole exit, with no fault.
TEST(ThreadEnd, AThreadThatRanThePictureStepsAndAskedEndsAndTheProgramExitsWithCodeZero) {
    support::ScratchDir scratch(support::ScratchDir::Assets::none);
    support::ProcessOptions options;
    options.arguments = {scratch.path().wstring()};
    options.capture_output = true;
    support::Process program(support::fixture_path(L"thread_pictures"), std::move(options));
    const auto code = program.wait(std::chrono::milliseconds(30000));
    ASSERT_TRUE(code.has_value()) << "the program kept running";
    EXPECT_EQ(*code, 0u) << "exit code 0x" << std::hex << *code << "; " << program.errors();
}

TEST(WindowQuery, CursorPositionIsWhereThePointerWasPut) {
    POINT before{};
    ASSERT_TRUE(GetCursorPos(&before));
    const platform::point position = platform::cursor_position();
    EXPECT_EQ(position, (platform::point{before.x, before.y}));
}

TEST(ProcessInfo, OwnProcessNamePathMemoryAndThreads) {
    const std::uint32_t self = GetCurrentProcessId();
    const platform::process opened = platform::open_process(self);
    EXPECT_EQ(opened.id(), self);
    EXPECT_TRUE(opened.running());
    const std::wstring exe = own_exe();
    EXPECT_TRUE(_wcsicmp(platform::process_image_path(self).c_str(), exe.c_str()) == 0)
        << platform::process_image_path(self).size();
    const platform::process_list processes = platform::read_process_list();
    EXPECT_EQ(platform::process_name(processes, self), L"test_inspection_platform.exe");
    EXPECT_EQ(platform::process_thread_count(processes, self), platform::process_thread_count(self));
    const double percent = platform::process_memory_percent(self);
    EXPECT_GT(percent, 0.0);
    EXPECT_LT(percent, 100.0);
}

TEST(ProcessInfo, MemoryPercentFollowsTheWorkingSet) {
    const std::uint32_t self = GetCurrentProcessId();
    MEMORYSTATUSEX memory{};
    memory.dwLength = sizeof memory;
    ASSERT_TRUE(GlobalMemoryStatusEx(&memory));
    const double before = platform::process_memory_percent(self);
    // Touch 64 MiB: the working set grows by about that much, the percent by about its share.
    const std::size_t size = 64u << 20;
    void* block = VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(block, nullptr);
    for (std::size_t i = 0; i < size; i += 4096)
        static_cast<volatile char*>(block)[i] = 1;
    const double after = platform::process_memory_percent(self);
    VirtualFree(block, 0, MEM_RELEASE);
    const double expected_growth =
        static_cast<double>(size) / static_cast<double>(memory.ullTotalPhys) * 100.0;
    EXPECT_NEAR(after - before, expected_growth, expected_growth * 0.25);
}

TEST(ProcessInfo, ThreadCountCountsEveryThreadOfTheProcess) {
    const std::uint32_t self = GetCurrentProcessId();
    const unsigned long before = platform::process_thread_count(self);
    EXPECT_GE(before, 1u);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> started{0};
    std::thread a([&] {
        ++started;
        WaitForSingleObject(release, INFINITE);
    });
    std::thread b([&] {
        ++started;
        WaitForSingleObject(release, INFINITE);
    });
    while (started.load() < 2)
        std::this_thread::yield();
    const unsigned long during = platform::process_thread_count(self);
    SetEvent(release);
    a.join();
    b.join();
    CloseHandle(release);
    EXPECT_EQ(during, before + 2);
}

// Starts this test program again with an argument that makes it exit at once, and waits for that.
std::uint32_t ended_process_id() {
    std::wstring command = L"\"" + own_exe() + L"\" --gtest_list_tests --gtest_filter=none";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    EXPECT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                               nullptr, &startup, &info));
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 60000), WAIT_OBJECT_0);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return info.dwProcessId;
}

TEST(ProcessInfo, EveryLookUpOfAProcessThatHasEndedFails) {
    const std::uint32_t gone = ended_process_id();
    EXPECT_THROW(platform::open_process(gone), platform::error);
    EXPECT_THROW(platform::process_image_path(gone), platform::error);
    EXPECT_THROW(platform::process_memory_percent(gone), platform::error);
    EXPECT_THROW(platform::process_thread_count(gone), platform::error);
    EXPECT_THROW(platform::process_name(platform::read_process_list(), gone), platform::error);
}

// An ended process is told as that: not as a system failure about some parameter.
TEST(ProcessInfo, EveryLookUpOfAProcessThatHasEndedSaysThatItHasEnded) {
    const std::uint32_t gone = ended_process_id();
    const auto says_ended = [gone](auto&& look_up) {
        try {
            look_up();
        } catch (const platform::error& failure) {
            const std::string what = failure.what();
            return what.find("process " + std::to_string(gone) + " has ended") != std::string::npos &&
                   what.find("parameter") == std::string::npos;
        }
        return false;
    };
    EXPECT_TRUE(says_ended([&] { platform::open_process(gone); }));
    EXPECT_TRUE(says_ended([&] { platform::process_image_path(gone); }));
    EXPECT_TRUE(says_ended([&] { platform::process_memory_percent(gone); }));
    EXPECT_TRUE(says_ended([&] { platform::process_thread_count(gone); }));
    EXPECT_TRUE(says_ended([&] { platform::process_name(platform::read_process_list(), gone); }));

    support::ClickTarget child;
    const std::uint32_t id = child.pid();
    const platform::process held = platform::open_process(id);
    child.process().terminate();
    EXPECT_THROW(platform::open_process(id), platform::process_ended);
    EXPECT_THROW(platform::process_image_path(id), platform::process_ended);
    EXPECT_THROW(platform::process_memory_percent(id), platform::process_ended);
}

// The tool holds its target's process: once that ends, the identity says so, and no look-up by its ID
// takes the held process for a running one.
TEST(ProcessInfo, AHeldProcessThatEndsStopsRunningAndEveryLookUpByItsIdFails) {
    support::ClickTarget child;
    const std::uint32_t id = child.pid();
    const platform::process held = platform::open_process(id);
    EXPECT_TRUE(held.running());
    child.process().terminate();
    EXPECT_FALSE(held.running());
    EXPECT_EQ(held.id(), id);
    EXPECT_THROW(platform::open_process(id), platform::error);
    EXPECT_THROW(platform::process_image_path(id), platform::error);
    EXPECT_THROW(platform::process_memory_percent(id), platform::error);
    EXPECT_FALSE(platform::process{}.running()) << "an empty identity holds no running process";
}

TEST(ProcessInfo, AnIdThatNoProcessHasFails) {
    // Process IDs are multiples of four; this one is never handed out.
    constexpr std::uint32_t none = 0xFFFFFFF1u;
    EXPECT_THROW(platform::open_process(none), platform::error);
    EXPECT_THROW(platform::process_thread_count(none), platform::error);
}

// A folder of its own for files the icon tests make.
class IconCapture : public testing::Test {
  protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        folder_ = std::filesystem::temp_directory_path() / (std::string("kestrova_icon_") + info->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::filesystem::path folder_;
};

TEST_F(IconCapture, DrawsTheFirstIconOfAnExecutableIntoABitmapOfTheAskedSize) {
    for (const int size : {32, 40, 48, 56}) {
        const logic::pixel_buffer bits = platform::capture_exe_icon(KESTROVA_EXE, size);
        EXPECT_EQ(bits.width, size);
        EXPECT_EQ(bits.height, size);
        // A display of 32 bits per pixel: four bytes per pixel, rows back to back.
        EXPECT_EQ(bits.bgra.size(), static_cast<std::size_t>(size) * size * 4);
    }
}

TEST_F(IconCapture, TheDrawnIconIsThePicture) {
    // The icon covers the top-left 32 x 32 pixels; it is not one flat colour.
    const logic::pixel_buffer bits = platform::capture_exe_icon(KESTROVA_EXE, 32);
    ASSERT_EQ(bits.bgra.size(), 32u * 32u * 4u);
    bool varies = false;
    for (std::size_t i = 4; i < bits.bgra.size() && !varies; i += 4)
        varies = bits.bgra[i] != bits.bgra[0] || bits.bgra[i + 1] != bits.bgra[1] ||
                 bits.bgra[i + 2] != bits.bgra[2];
    EXPECT_TRUE(varies);
}

TEST_F(IconCapture, FilesWithoutAnIconFail) {
    const std::filesystem::path text = folder_ / "plain.exe";
    std::ofstream(text) << "not a program";
    const std::filesystem::path empty = folder_ / "empty.exe";
    std::ofstream(empty).close();
    struct Case {
        const char* what;
        std::wstring path;
    };
    const Case cases[] = {
        {"a program without an icon resource", own_exe()},
        {"a text file", text.wstring()},
        {"an empty file", empty.wstring()},
        {"a missing file", (folder_ / "missing.exe").wstring()},
        {"a folder", folder_.wstring()},
        {"an empty path", std::wstring()},
    };
    for (const Case& c : cases)
        EXPECT_THROW(platform::capture_exe_icon(c.path, 32), platform::error) << c.what;
}

TEST_F(IconCapture, AnExecutableThatCannotBeReadFails) {
    const std::filesystem::path copy = folder_ / "locked.exe";
    std::filesystem::copy_file(KESTROVA_EXE, copy);
    ASSERT_NO_THROW(platform::capture_exe_icon(copy.wstring(), 32));
    // Held open without any sharing, the file cannot be opened by anyone else.
    HANDLE held = CreateFileW(copy.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_THROW(platform::capture_exe_icon(copy.wstring(), 32), platform::error);
    CloseHandle(held);
}

// ---- Picture files shared by copies of the tool --------------------------------------------------

// Copies of the tool started from one folder share its icon.png: one copy reads it back while another
// rewrites it at each of its own picks.
TEST(PictureFile, AReaderAlwaysGetsAWholePictureWhileAnotherCopyRewritesIt) {
    namespace fs = std::filesystem;
    support::ScratchDir scratch(support::ScratchDir::Assets::none);
    const std::wstring file = (scratch.path() / L"icon.png").wstring();
    const std::wstring stop_name = L"kestrova-picture-stop-" + std::to_wstring(GetCurrentProcessId());
    const platform::unique_kernel_handle stop(CreateEventW(nullptr, TRUE, FALSE, stop_name.c_str()));
    ASSERT_TRUE(stop);
    support::ProcessOptions options;
    // Not captured: the writer's COM apartment makes a window, and under Wine the first window of a
    // session starts a desktop process that would inherit the pipes and hold them open.
    options.arguments = {file, scratch.path().wstring(), stop_name};
    support::Process writer(support::fixture_path(L"picture_writer"), std::move(options));
    // The two pictures are written whole before the writer's loop starts on the file.
    ASSERT_TRUE(support::wait_until([&] { return fs::exists(file) || !writer.running(); },
                                    std::chrono::milliseconds(30000)));
    ASSERT_TRUE(writer.running());
    const logic::pixel_buffer a = platform::read_image_file((scratch.path() / L"a.png").wstring());
    const logic::pixel_buffer b = platform::read_image_file((scratch.path() / L"b.png").wstring());
    ASSERT_NE(a.bgra, b.bgra);

    // Reads on until each picture has come back many times, so that many reads met a rewrite.
    int seen_a = 0, seen_b = 0, failed = 0, other = 0;
    std::string first_failure;
    const bool both = support::wait_until(
        [&] {
            try {
                const logic::pixel_buffer read = platform::read_image_file(file);
                if (read.width == a.width && read.bgra == a.bgra)
                    ++seen_a;
                else if (read.width == b.width && read.bgra == b.bgra)
                    ++seen_b;
                else
                    ++other;
            } catch (const std::exception& failure) {
                if (failed++ == 0) first_failure = failure.what();
            }
            return seen_a >= 100 && seen_b >= 100;
        },
        std::chrono::milliseconds(60000));
    SetEvent(stop.get());
    const std::optional<DWORD> code = writer.wait(std::chrono::milliseconds(30000));
    EXPECT_TRUE(both) << "a " << seen_a << ", b " << seen_b;
    EXPECT_EQ(failed, 0) << "first: " << first_failure;
    EXPECT_EQ(other, 0) << "reads that gave neither picture";
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0u) << "writes that failed";
}

} // namespace

namespace {

// A read-only picture is one the user wants kept: no waiting mends it, so a write fails at once even
// with the patience of start-up, and the file keeps its picture.
TEST(PictureFile, AWriteOverAReadOnlyFileFailsWellWithinALongPatienceAndKeepsTheFile) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         (L"kestrova_read_only_" + std::to_wstring(GetCurrentProcessId()));
    std::filesystem::create_directories(folder);
    const std::wstring file = (folder / L"icon.png").wstring();
    const auto opaque = [](std::uint8_t grey) {
        return logic::pixel_buffer{
            2,
            2,
            {grey, grey, grey, 255, grey, grey, grey, 255, grey, grey, grey, 255, grey, grey, grey, 255}};
    };
    const logic::pixel_buffer kept = opaque(0x40);
    platform::write_png(file, kept, platform::Alpha::kept);
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));

    const logic::pixel_buffer other = opaque(0xC0);
    constexpr std::chrono::milliseconds patience{2000};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(platform::write_png(file, other, platform::Alpha::kept, patience), platform::error);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_LT(took.count(), patience.count() / 4) << "the write waited for a read-only file";
    EXPECT_EQ(platform::read_image_file(file).bgra, kept.bgra);
    // The write's own file, which could not take the picture's place, is not left beside it.
    std::vector<std::wstring> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        left.push_back(entry.path().filename().wstring());
    EXPECT_EQ(left, std::vector<std::wstring>{L"icon.png"});

    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

} // namespace
