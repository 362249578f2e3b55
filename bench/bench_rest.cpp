// What the whole program costs while a user leaves it alone, by the system's own count of its
// processor time (under Wine /proc of its Unix process, on Windows GetProcessTimes):
//   (r1) at rest with its window shown and the pointer elsewhere, goal under 0.3 % of one core;
//   (r2) clicking a target every 100 ms, goal under 1 %;
// each beside the busiest threads of the program in the same window of time (under Wine only), and
// beside the bare limit measured meanwhile in this process: a thread that only sleeps 10 ms at a
// time, by Sleep and by the watcher's own period_timer, as the system counts that thread. A figure
// the system does not report is printed as not measured.
//
//   bench_rest [--quick] [PROGRAM]   (--quick: 3 s windows instead of 30 s, for a smoke run; PROGRAM:
//                                    another build of kestrova.exe, to compare, by default this one)
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Project/platform/period_timer.h"
#include "tests/win/support/process_cpu.h"
#include "tests/win/support/support.h"

namespace {

using namespace std::chrono_literals;

struct Window {
    double seconds = 0;  // wall time
    double percent = 0;  // of one core
    std::string threads; // the busiest threads' share, where counted
};

// Processor time of the program over a window of wall time, in percent of one core.
std::optional<Window> measure(const support::ProcessorTimeMeter& meter, double seconds) {
    const std::map<std::wstring, double> threads_before = meter.thread_seconds();
    const std::optional<double> before = meter.seconds();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const std::optional<double> after = meter.seconds();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!before || !after) return std::nullopt;
    Window w{wall, (*after - *before) / wall * 100, {}};
    std::vector<double> shares;
    for (const auto& [thread, spent] : meter.thread_seconds()) {
        const auto was = threads_before.find(thread);
        shares.push_back((spent - (was != threads_before.end() ? was->second : 0)) / wall * 100);
    }
    std::sort(shares.rbegin(), shares.rend());
    for (std::size_t i = 0; i < shares.size() && i < 3; ++i) {
        char part[32];
        std::snprintf(part, sizeof part, "%s%.2f%%", i == 0 ? "" : ", ", shares[i]);
        w.threads += part;
    }
    return w;
}

void print(const char* what, const std::optional<Window>& w, double goal, const std::string& source) {
    if (!w) {
        std::printf("%s: not measured (the system stopped reporting the process)\n", what);
        return;
    }
    std::printf("%s over %.0f s: %.3f%% of one core (goal < %.1f%%: %s); busiest threads %s; by %s\n", what,
                w->seconds, w->percent, goal, w->percent < goal ? "met" : "MISSED",
                w->threads.empty() ? "not counted" : w->threads.c_str(), source.c_str());
}

// Processor time of the calling thread as the system counts it: /proc/thread-self under Wine (the
// calling thread is a Unix thread), GetThreadTimes on Windows.
std::optional<double> own_thread_seconds() {
    if (support::running_under_wine()) {
        HANDLE file = CreateFileW(L"Z:\\proc\\thread-self\\stat", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return std::nullopt;
        char text[1024] = {};
        DWORD got = 0;
        ReadFile(file, text, sizeof text - 1, &got, nullptr);
        CloseHandle(file);
        const char* close = std::strrchr(text, ')');
        if (close == nullptr) return std::nullopt;
        // Fields 14 and 15 (utime, stime) are the 12th and 13th after the command name.
        unsigned long long user = 0, system = 0;
        const char* at = close + 1;
        for (int field = 3; field <= 15 && *at != '\0'; ++field) {
            while (*at == ' ')
                ++at;
            if (field == 14) user = std::strtoull(at, nullptr, 10);
            if (field == 15) system = std::strtoull(at, nullptr, 10);
            while (*at != ' ' && *at != '\0')
                ++at;
        }
        return static_cast<double>(user + system) / 100.0;
    }
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return std::nullopt;
    auto value = [](const FILETIME& t) {
        return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) |
                                   t.dwLowDateTime) /
               1e7;
    };
    return value(kernel) + value(user);
}

// The bare limit: a thread that does nothing but wait 10 ms at a time for `seconds`, in percent of
// one core by the system's count of that thread; null where not measured.
template <class Wait> std::optional<double> bare_waits(double seconds, Wait wait) {
    const std::optional<double> before = own_thread_seconds();
    const auto start = std::chrono::steady_clock::now();
    const auto until = start + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until)
        wait();
    const std::optional<double> after = own_thread_seconds();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!before || !after) return std::nullopt;
    return (*after - *before) / wall * 100;
}

void print_bare(const char* what, const std::optional<double>& percent) {
    if (percent)
        std::printf("     bare meanwhile, %s: %.3f%% of one core\n", what, *percent);
    else
        std::printf("     bare meanwhile, %s: not measured\n", what);
}

HWND group_of(HWND main, const wchar_t* caption) {
    return support::find_child(main, L"KestrovaGroup", caption);
}

std::vector<HWND> children_of(HWND parent, const wchar_t* class_name) {
    std::vector<HWND> found;
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        if (support::class_name(child) == class_name) found.push_back(child);
    return found;
}

// Drags the finder (the smaller canvas of "窗口信息") onto the target, step by step, each step
// taken once the pointer field shows it.
bool pick(HWND main, HWND target) {
    const std::vector<HWND> canvases = children_of(group_of(main, L"窗口信息"), L"KestrovaCanvas");
    if (canvases.size() != 2) return false;
    const auto width = [](HWND w) {
        const RECT r = support::screen_rect(w);
        return r.right - r.left;
    };
    const HWND finder = width(canvases[0]) < width(canvases[1]) ? canvases[0] : canvases[1];
    const POINT from = support::center_of(finder), to = support::center_of(target);
    support::move_pointer(from);
    support::press_left();
    constexpr int steps = 8;
    for (int i = 1; i <= steps; ++i)
        support::move_pointer({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
    support::release_left();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    bool quick = false;
    std::wstring program_path = support::program_path();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            quick = true;
        else
            program_path = std::wstring(argv[i], argv[i] + std::strlen(argv[i]));
    }
    const double window_seconds = quick ? 3.0 : 30.0;
    std::printf("bench_rest%s: wine %s\n", quick ? " --quick" : "",
                support::running_under_wine() ? "yes" : "no");

    support::ScratchDir scratch;
    support::ProcessOptions options;
    options.working_directory = scratch.path().wstring();
    options.capture_output = true;
    // The assets are found through the working directory, whichever build runs.
    support::ProcessorTimeMeter meter(program_path);
    support::Process program(program_path, options);
    HWND main = nullptr;
    if (!support::wait_until(
            [&] {
                return (main = support::find_top_window(std::nullopt, L"Kestrova", program.pid())) != nullptr;
            },
            20s)) {
        std::printf("(r1) kestrova.exe showed no window: not measured\n");
        return 1;
    }
    if (!meter.attach(program.handle())) {
        std::printf("(r1) at rest: not measured (%s)\n(r2) clicking every 100 ms: not measured\n",
                    meter.why().c_str());
        program.terminate();
        return 0;
    }
    // The pointer away from the window, and the start-up's own work over.
    const RECT window = support::screen_rect(main);
    support::move_pointer({window.right + 100, window.bottom + 100});
    std::this_thread::sleep_for(2s);
    std::optional<double> bare_sleep, bare_timer;
    std::thread sleeper([&] { bare_sleep = bare_waits(window_seconds, [] { Sleep(10); }); });
    std::thread timed([&] {
        platform::period_timer timer;
        bare_timer = bare_waits(window_seconds, [&] { timer.wait(std::chrono::milliseconds(10)); });
    });
    const std::optional<Window> rest = measure(meter, window_seconds);
    sleeper.join();
    timed.join();
    print("(r1) kestrova.exe at rest, window shown", rest, 0.3, meter.why());
    print_bare("a thread of Sleep(10)", bare_sleep);
    print_bare("a thread of the watcher's 10 ms period_timer", bare_timer);

    support::ClickTarget target;
    const RECT target_rect = support::screen_rect(target.hwnd());
    SetWindowPos(target.hwnd(), nullptr, window.right + 20, 20, target_rect.right - target_rect.left,
                 target_rect.bottom - target_rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
    HWND clicking = group_of(main, L"后台点击");
    HWND interval = nullptr;
    // The first field the user types into, in the panel's order: the interval ("点击次数" comes after it).
    for (HWND edit : children_of(clicking, L"Edit"))
        if (interval == nullptr && (GetWindowLongPtrW(edit, GWL_STYLE) & ES_READONLY) == 0) interval = edit;
    if (interval == nullptr || !pick(main, target.hwnd())) {
        std::printf("(r2) clicking every 100 ms: not measured (the panel was not found)\n");
        program.terminate();
        return 1;
    }
    SendMessageW(interval, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"0.1"));
    support::click(support::center_of(support::find_child(main, L"Button", L"启动脚本")));
    const std::uint32_t before = target.log().count();
    if (!target.log().wait_for_count(before + 4, 10s)) {
        std::printf("(r2) clicking every 100 ms: not measured (no click reached the target)\n");
        program.terminate();
        return 1;
    }
    const std::uint32_t clicks_before = target.log().count();
    const std::optional<Window> clicking_window = measure(meter, window_seconds);
    const std::uint32_t messages = target.log().count() - clicks_before;
    print("(r2) kestrova.exe clicking every 100 ms", clicking_window, 1.0, meter.why());
    std::printf("(r2) the target logged %u messages meanwhile (%.1f pairs per second)\n", messages,
                clicking_window ? messages / 2.0 / clicking_window->seconds : 0.0);
    program.terminate();
    return 0;
}
