// bench_hotkey: how fast the hotkey answers, what the release callback costs per key, and whether a
// burst of other keys leaves it alone. Each figure is printed beside the bare platform cost measured
// in the same run: the 10 ms poll as the system sleeps it, a hand-over to the GUI thread, SendInput
// without our hook, and a timer read.
//
//   bench_hotkey [samples]      (default 200 hotkey releases)
//
// It builds the background-click panel in its own window, starts the real watcher thread, and injects
// keys with SendInput while a click target of another process has the focus.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Project/method/click_engine.h"
#include "Project/method/hotkey.h"
#include "Project/platform/keyboard_hook.h"
#include "Project/platform/period_timer.h"
#include "tests/win/support/support.h"
#include "tests/win/test_hotkey_panel.h"

namespace {

double ticks_per_us() {
    static const double f = [] {
        LARGE_INTEGER q;
        QueryPerformanceFrequency(&q);
        return static_cast<double>(q.QuadPart) / 1e6;
    }();
    return f;
}

long long now_ticks() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

double us_since(long long start) {
    return static_cast<double>(now_ticks() - start) / ticks_per_us();
}

struct Figures {
    double median = 0, p99 = 0, max = 0;
};

Figures figures(std::vector<double> v) {
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    const std::size_t p99 = static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(v.size()))) - 1;
    return {v[v.size() / 2], v[std::min(p99, v.size() - 1)], v.back()};
}

void print(const char* what, const Figures& f, const char* unit, double scale) {
    std::printf("  %-52s median %9.3f %s   p99 %9.3f %s   max %9.3f %s\n", what, f.median / scale, unit,
                f.p99 / scale, unit, f.max / scale, unit);
}

INPUT key(WORD vk, bool down) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    return in;
}

void pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

// Pumps this (the GUI) thread's messages until done() or the deadline; true when done. Between looks
// it sleeps until a message comes or a millisecond passes: a thread that spins on PeekMessage keeps
// Wine's server busy and slows down the very hand-overs and hook calls measured here.
template <class F> bool pump_until(F done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        pump();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        MsgWaitForMultipleObjectsEx(0, nullptr, 1, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

// SendInput of one release of a key nobody watches, as the injector sees it.
std::vector<double> send_input_costs(int n) {
    std::vector<double> v;
    INPUT up = key('Q', false);
    for (int i = 0; i < n; ++i) {
        const long long t = now_ticks();
        SendInput(1, &up, sizeof up);
        v.push_back(us_since(t));
    }
    return v;
}

// The watcher reads the hotkey field once per cycle, on this thread: the field's WM_GETTEXT marks
// the cycles, so their period can be told without touching the watcher.
WNDPROC field_procedure = nullptr;
std::vector<long long> field_reads;
LRESULT CALLBACK count_reads(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_GETTEXT && field_reads.size() < field_reads.capacity())
        field_reads.push_back(now_ticks());
    return CallWindowProcW(field_procedure, window, message, w, l);
}

// A low-level keyboard hook that does nothing, on a thread of its own: what any such hook costs.
LRESULT CALLBACK empty_hook(int code, WPARAM w, LPARAM l) {
    return CallNextHookEx(nullptr, code, w, l);
}

std::vector<double> send_input_costs_with_empty_hook(int n) {
    std::atomic<DWORD> thread_id{0};
    std::atomic<bool> ready{false};
    std::thread hook_thread([&] {
        HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, empty_hook, GetModuleHandleW(nullptr), 0);
        MSG m;
        PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);
        thread_id = GetCurrentThreadId();
        ready = true;
        while (GetMessageW(&m, nullptr, 0, 0) > 0)
            DispatchMessageW(&m);
        if (hook != nullptr) UnhookWindowsHookEx(hook);
    });
    while (!ready)
        std::this_thread::yield();
    std::vector<double> v = send_input_costs(n);
    PostThreadMessageW(thread_id, WM_QUIT, 0, 0);
    hook_thread.join();
    return v;
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const int samples = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
    std::printf("bench_hotkey: %d hotkey releases%s\n", samples,
                support::running_under_wine() ? " (under Wine)" : "");

    // --- Bare platform costs, before any hook of ours exists ---------------------------------------
    std::vector<double> sleeps;
    for (int i = 0; i < 100; ++i) {
        const long long t = now_ticks();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        sleeps.push_back(us_since(t));
    }
    std::vector<double> timed_waits;
    {
        platform::period_timer timer;
        for (int i = 0; i < 100; ++i) {
            const long long t = now_ticks();
            timer.wait(std::chrono::milliseconds(10));
            timed_waits.push_back(us_since(t));
        }
    }
    std::vector<double> timer_reads;
    for (int i = 0; i < 100000; ++i) {
        const long long t = now_ticks();
        timer_reads.push_back(us_since(t));
    }
    const std::vector<double> bare_send = send_input_costs(2000);
    const std::vector<double> empty_hook_send = send_input_costs_with_empty_hook(2000);

    // --- The panel, the target and the real watcher --------------------------------------------------
    hotkey_test::Panel panel{hotkey_test::Panel::Shown::yes};
    support::ClickTarget target;
    panel.give_target(target.hwnd());
    const bool front = pump_until(
        [&] {
            if (GetForegroundWindow() != target.hwnd()) SetForegroundWindow(target.hwnd());
            return GetForegroundWindow() == target.hwnd();
        },
        std::chrono::milliseconds(5000));
    if (!front) std::printf("  warning: the click target did not come to the front\n");

    // A hand-over to the GUI thread from another thread, back to back, and as the watcher makes one:
    // after a 10 ms wait, with the period of such a loop, which is the least a watcher's cycle takes.
    std::vector<double> handovers, rested_handovers, bare_periods;
    {
        std::atomic<bool> done{false};
        std::thread other([&] {
            for (int i = 0; i < 500; ++i) {
                const long long t = now_ticks();
                toolkit::run_on_gui_thread([] {});
                handovers.push_back(us_since(t));
            }
            platform::period_timer timer;
            long long previous = 0;
            for (int i = 0; i < 200; ++i) {
                timer.wait(std::chrono::milliseconds(10));
                const long long t = now_ticks();
                if (previous != 0) bare_periods.push_back(static_cast<double>(t - previous) / ticks_per_us());
                previous = t;
                toolkit::run_on_gui_thread([] {});
                rested_handovers.push_back(us_since(t));
            }
            done = true;
        });
        pump_until([&] { return done.load(); }, std::chrono::milliseconds(60000));
        other.join();
    }

    // The hotkey in force for the callback alone: a cycle run here, on the GUI thread, reads the field.
    method::hotkey_poll_cycle();
    // --- The callback's own time per event ------------------------------------------------------------
    std::vector<double> callback_other, callback_hotkey;
    for (int i = 0; i < 100000; ++i) {
        long long t = now_ticks();
        method::on_release_callback(L"Q");
        callback_other.push_back(us_since(t));
        t = now_ticks();
        method::on_release_callback(L"X");
        callback_hotkey.push_back(us_since(t));
    }
    // The request the last call raised is dropped before the watcher runs.
    Store::on_release_callback_flag = false;

    field_reads.reserve(100000);
    field_procedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(panel.field().handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&count_reads)));
    std::thread(method::threading_hotkey).detach();
    // The watcher's first read is served by this thread's pumping; the callback is registered once it
    // has run. Two releases of X, a start and a stop, show that it has.
    for (const bool running : {true, false}) {
        INPUT keys[] = {key('X', true), key('X', false)};
        const bool answered = pump_until(
            [&] {
                SendInput(2, keys, sizeof(INPUT));
                return pump_until([&] { return Store::flag.load() == running; },
                                  std::chrono::milliseconds(100));
            },
            std::chrono::milliseconds(5000));
        if (!answered) {
            std::printf("  the watcher never answered the hotkey\n");
            target.process().terminate();
            ExitProcess(1);
        }
    }
    const std::vector<double> hooked_send = send_input_costs(2000);

    // --- Latency: injected release of X to the new value of Store::flag ------------------------------
    std::vector<double> latency, hook_share, taken_share, handed_share;
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> phase_us(0, 30000);
    int missed = 0;
    for (int i = 0; i < samples; ++i) {
        // Releases land at every point of the watcher's cycle, and not only in the cycle right after a
        // toggle, whose repainting of the panel the GUI thread is still busy with.
        const long long wait_start = now_ticks();
        const int phase = phase_us(random);
        pump_until([&] { return us_since(wait_start) >= phase; }, std::chrono::milliseconds(40));
        INPUT down = key('X', true), up = key('X', false);
        SendInput(1, &down, sizeof down);
        const bool before = Store::flag.load();
        const long long t = now_ticks();
        SendInput(1, &up, sizeof up);
        double raised = -1, taken = -1;
        if (pump_until(
                [&] {
                    const bool pending = Store::on_release_callback_flag.load();
                    if (raised < 0 && pending) raised = us_since(t);
                    if (raised >= 0 && taken < 0 && !pending) taken = us_since(t);
                    return Store::flag.load() != before;
                },
                std::chrono::milliseconds(1000))) {
            const double done = us_since(t);
            latency.push_back(done);
            if (raised >= 0 && taken >= 0) {
                hook_share.push_back(raised);
                taken_share.push_back(taken - raised);
                handed_share.push_back(done - taken);
            }
        } else {
            ++missed;
        }
    }
    // Stopped again, for what follows.
    if (Store::flag.load()) {
        INPUT keys[] = {key('X', true), key('X', false)};
        SendInput(2, keys, sizeof(INPUT));
        pump_until([] { return !Store::flag.load(); }, std::chrono::milliseconds(1000));
    }

    // --- A burst of 10,000 releases of other keys ------------------------------------------------------
    const WORD others[] = {'Q', 'W', 'E', 'R', 'T', 'Y', VK_F3, VK_SPACE, '1', 'Z'};
    std::vector<INPUT> batch;
    for (int i = 0; i < 100; ++i)
        batch.push_back(key(others[i % 10], false));
    const std::uint64_t events_before = platform::keyboard_hook_event_count();
    bool toggled = false;
    const long long burst_start = now_ticks();
    for (int b = 0; b < 100; ++b) {
        SendInput(static_cast<UINT>(batch.size()), batch.data(), sizeof(INPUT));
        pump();
        toggled = toggled || Store::flag.load() || Store::hwnd_tip->visible();
    }
    const bool all_seen =
        pump_until([&] { return platform::keyboard_hook_event_count() >= events_before + 10000; },
                   std::chrono::milliseconds(30000));
    const double burst_ms = us_since(burst_start) / 1000.0;
    // Some cycles pass, so any request the burst left behind would be handled.
    pump_until([] { return false; }, std::chrono::milliseconds(50));
    toggled = toggled || Store::flag.load() || Store::hwnd_tip->visible();
    // Still installed, still answering: one release of X starts clicking.
    INPUT x[] = {key('X', true), key('X', false)};
    SendInput(2, x, sizeof(INPUT));
    const bool still_answers = pump_until([] { return Store::flag.load(); }, std::chrono::milliseconds(2000));

    std::vector<double> periods;
    for (std::size_t i = 1; i < field_reads.size(); ++i)
        periods.push_back(static_cast<double>(field_reads[i] - field_reads[i - 1]) / ticks_per_us());

    // --- Figures ----------------------------------------------------------------------------------------
    std::printf("platform (bare, same run):\n");
    print("sleep_for(10 ms), the poll period as slept", figures(sleeps), "ms", 1000.0);
    print("period_timer 10 ms, the watcher's own wait", figures(timed_waits), "ms", 1000.0);
    print("hand-over to the GUI thread and back, back to back", figures(handovers), "us", 1.0);
    print("hand-over to the GUI thread and back, after 10 ms", figures(rested_handovers), "us", 1.0);
    print("a loop of a 10 ms wait and a hand-over, its period", figures(bare_periods), "ms", 1000.0);
    print("SendInput of one release, no hook", figures(bare_send), "us", 1.0);
    print("SendInput of one release, an empty hook", figures(empty_hook_send), "us", 1.0);
    print("timer read pair (QueryPerformanceCounter)", figures(timer_reads), "us", 1.0);
    std::printf("hotkey:\n");
    print("release of X to Store::flag changed (goal p99 <= 12 ms)", figures(latency), "ms", 1000.0);
    print("watcher's cycle, from one read of the field to the next", figures(periods), "ms", 1000.0);
    print("  of it, release of X to the request raised (1 ms steps)", figures(hook_share), "ms", 1000.0);
    print("  of it, request raised to taken (1 ms steps)", figures(taken_share), "ms", 1000.0);
    print("  of it, request taken to Store::flag changed (1 ms steps)", figures(handed_share), "ms", 1000.0);
    if (missed) std::printf("  %d releases were never answered within 1 s\n", missed);
    print("SendInput of one release, with our hook", figures(hooked_send), "us", 1.0);
    print("on_release_callback, another key (goal < 50 us)", figures(callback_other), "us", 1.0);
    print("on_release_callback, the hotkey (goal < 50 us)", figures(callback_hotkey), "us", 1.0);
    std::printf("burst of 10,000 releases of other keys: %.1f ms, all seen by the hook: %s, toggled: %s, "
                "hook still answers: %s\n",
                burst_ms, all_seen ? "yes" : "NO", toggled ? "YES" : "no", still_answers ? "yes" : "NO");
    std::fflush(stdout);
    // The watcher thread never ends; the process does, here, without tearing down under it. The click
    // target is ended first: no destructor runs after ExitProcess.
    target.process().terminate();
    ExitProcess(missed == 0 && all_seen && !toggled && still_answers ? 0 : 1);
}
