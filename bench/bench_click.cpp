// Figures of the click worker, each beside the bare platform cost measured in the same run:
//   (a) press-to-press period at 1 ms, 10 ms and 100 ms against the interval plus one bare SendMessage pair;
//   (a1) the same period at 1 ms while a press is still pending at another window (one whose press
//        opened a loop that lasts, and that is no longer the target);
//   (b) pairs per second at an interval of 1 microsecond against a bare loop of SendMessage pairs;
//   (c) processor time of the worker while idle and while clicking every 100 ms, in percent of one core.
// The target is click_target.exe in a process of its own; its log timestamps every message it handles.
//
//   bench_click [--quick]     (--quick: fewer samples, for a smoke run)
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "Project/method/click_engine.h"
#include "Project/platform/precise_wait.h"
#include "Project/src/globals/store.h"
#include "tests/win/support/process_cpu.h"
#include "tests/win/support/support.h"

namespace {

using namespace std::chrono_literals;
using support::ClickEntry;
using support::ClickTarget;

double ticks_to_seconds(std::int64_t ticks) {
    return static_cast<double>(ticks) / static_cast<double>(platform::performance_frequency());
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size()))) - 1;
    return values[std::min(index, values.size() - 1)];
}

void send_bare_pair(HWND window) {
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    SendMessageW(window, WM_LBUTTONUP, MK_LBUTTON, 0);
}

// Times of bare SendMessage pairs to the target, in seconds, appended to times.
void time_bare_pairs(HWND window, int pairs, std::vector<double>& times) {
    for (int i = 0; i < pairs; ++i) {
        const std::int64_t start = platform::performance_counter();
        send_bare_pair(window);
        times.push_back(ticks_to_seconds(platform::performance_counter() - start));
    }
}

// Runs a bare loop on a thread of its own, as the worker runs: a thread without windows of its own sends
// differently from one that has pumped messages (the bench's main thread has).
template <class Work> void on_own_thread(Work work) {
    std::thread(work).join();
}

// A target that has settled after its start (its first messages are slow to handle).
void warm_up(ClickTarget& target) {
    for (int i = 0; i < 200; ++i)
        send_bare_pair(target.hwnd());
}

// A run of the worker's click loop on a thread of its own, from the start to the stop.
class Run {
  public:
    Run(HWND target, double interval) {
        Store::hwnd = target;
        Store::flag = true;
        thread_ = std::thread([interval] { method::do_left_click(interval); });
    }
    ~Run() { stop(); }
    void stop() {
        Store::flag = false;
        if (thread_.joinable()) thread_.join();
    }

  private:
    std::thread thread_;
};

std::vector<double> press_periods(const std::vector<ClickEntry>& entries, std::size_t from) {
    std::vector<double> periods;
    std::int64_t previous = -1;
    for (std::size_t i = from; i < entries.size(); ++i) {
        if (entries[i].message != WM_LBUTTONDOWN) continue;
        if (previous >= 0) periods.push_back(ticks_to_seconds(entries[i].qpc - previous));
        previous = entries[i].qpc;
    }
    return periods;
}

// The error of the wait alone, against Sleep of the same whole milliseconds.
void wait_figures(bool quick) {
    std::printf(
        "(a0) the wait alone, lateness in us (median / p99): precise wait, and Sleep for comparison\n");
    platform::precise_waiter waiter;
    for (double interval : {0.001, 0.010, 0.100}) {
        const int rounds = quick ? 10 : static_cast<int>(std::min(1000.0, 5.0 / interval));
        std::vector<double> precise, slept;
        for (int i = 0; i < rounds; ++i) {
            std::int64_t start = platform::performance_counter();
            waiter.wait(interval);
            precise.push_back(ticks_to_seconds(platform::performance_counter() - start) - interval);
            start = platform::performance_counter();
            Sleep(static_cast<DWORD>(interval * 1000));
            slept.push_back(ticks_to_seconds(platform::performance_counter() - start) - interval);
        }
        std::printf("    %6.0f ms: precise %8.1f / %8.1f    Sleep %8.1f / %8.1f   (%d rounds)\n",
                    interval * 1e3, percentile(precise, 0.5) * 1e6, percentile(precise, 0.99) * 1e6,
                    percentile(slept, 0.5) * 1e6, percentile(slept, 0.99) * 1e6, rounds);
    }
}

// The least a clicker can do: SendMessage pairs with a spin on the counter for the interval between them.
void ideal_run(HWND window, double interval, int pairs) {
    const auto ticks =
        static_cast<std::int64_t>(interval * static_cast<double>(platform::performance_frequency()));
    for (int i = 0; i < pairs; ++i) {
        send_bare_pair(window);
        const std::int64_t end = platform::performance_counter() + ticks;
        while (platform::performance_counter() < end)
            YieldProcessor();
    }
}

void period_figures(bool quick) {
    std::printf(
        "(a) press-to-press period. expected = interval + median bare SendMessage pair (pairs back to\n"
        "    back, timed before and after the run). ideal = SendMessage pairs with a counter spin of the\n"
        "    interval between them, on the same target right after the run: what the platform itself "
        "gives\n");
    std::printf("    %-8s %7s %8s %8s %10s %10s %10s %8s %8s %10s %10s\n", "interval", "periods", "bare med",
                "bare p99", "expected", "median", "p99", "median", "p99", "ideal med", "ideal p99");
    struct Case {
        double interval;
        int periods;
        double median_goal, p99_goal;
    };
    const Case cases[] = {{0.001, quick ? 200 : 2000, 0.05, 0.10},
                          {0.010, quick ? 50 : 500, 0.01, 0.05},
                          {0.100, quick ? 10 : 100, 0.01, 0.05}};
    for (const Case& c : cases) {
        ClickTarget target;
        warm_up(target);
        std::vector<double> bare_times;
        on_own_thread([&] { time_bare_pairs(target.hwnd(), 500, bare_times); });
        const std::size_t from = target.log().count();
        {
            Run run(target.hwnd(), c.interval);
            const auto wanted = static_cast<std::uint32_t>(from + 2 * (c.periods + 1));
            const auto give_up =
                std::chrono::milliseconds(static_cast<long long>(c.periods * c.interval * 3000)) + 10s;
            if (!target.log().wait_for_count(wanted, give_up)) std::printf("    (the run fell short)\n");
        }
        std::vector<double> periods = press_periods(target.log().entries(), from);
        periods.resize(std::min<std::size_t>(periods.size(), static_cast<std::size_t>(c.periods)));
        on_own_thread([&] { time_bare_pairs(target.hwnd(), 500, bare_times); });
        const std::size_t ideal_from = target.log().count();
        on_own_thread([&] { ideal_run(target.hwnd(), c.interval, c.periods + 1); });
        const std::vector<double> ideal = press_periods(target.log().entries(), ideal_from);
        const double bare = percentile(bare_times, 0.5), bare_p99 = percentile(bare_times, 0.99);
        const double expected = c.interval + bare;
        const double median = percentile(periods, 0.5), p99 = percentile(periods, 0.99);
        const double median_off = (median - expected) / expected, p99_off = (p99 - expected) / expected;
        const double ideal_median = percentile(ideal, 0.5);
        std::printf("    %5.0f ms %7zu %5.0f us %5.0f us %7.0f us %7.0f us %7.0f us %+7.2f%% %+7.2f%% %7.0f "
                    "us %7.0f us"
                    "  goal %.0f%%/%.0f%%: %s; median off the ideal median %+.2f%%\n",
                    c.interval * 1e3, periods.size(), bare * 1e6, bare_p99 * 1e6, expected * 1e6,
                    median * 1e6, p99 * 1e6, median_off * 100, p99_off * 100, ideal_median * 1e6,
                    percentile(ideal, 0.99) * 1e6, c.median_goal * 100, c.p99_goal * 100,
                    std::fabs(median_off) <= c.median_goal && std::fabs(p99_off) <= c.p99_goal ? "met"
                                                                                               : "MISSED",
                    (median - ideal_median) / ideal_median * 100);
    }
}

// The period at 1 ms with a press pending at another window, beside the same run without one, each right
// before an ideal loop on the same target, in rounds that take turns so that both meet the same load: the
// wait between pairs is to be as precise either way.
void pending_period_figures(bool quick) {
    const int periods = quick ? 200 : 500;
    const int rounds = quick ? 1 : 4;
    std::printf(
        "(a1) press-to-press period at 1 ms, median / p99 in us, with nothing pending and with a press\n"
        "     pending at an earlier target (its press runs a loop that lasts), each beside the ideal loop\n"
        "     run right after it; %d rounds of %d periods\n",
        rounds, periods);
    ClickTarget target;
    warm_up(target);
    auto measure = [&](HWND earlier, std::vector<double>& run_periods, std::vector<double>& ideal_periods) {
        const std::size_t from = target.log().count();
        {
            Run run(earlier != nullptr ? earlier : target.hwnd(), 0.001);
            if (earlier != nullptr) {
                // The earlier target takes its press and runs its loop; then the target is picked.
                support::wait_until([] { return false; }, 300ms);
                Store::hwnd = target.hwnd();
            }
            const auto wanted = static_cast<std::uint32_t>(from + 2 * (periods + 1));
            if (!target.log().wait_for_count(wanted, 30s)) std::printf("     (the run fell short)\n");
        }
        std::vector<double> p = press_periods(target.log().entries(), from);
        p.resize(std::min<std::size_t>(p.size(), static_cast<std::size_t>(periods)));
        run_periods.insert(run_periods.end(), p.begin(), p.end());
        const std::size_t ideal_from = target.log().count();
        on_own_thread([&] { ideal_run(target.hwnd(), 0.001, periods + 1); });
        const std::vector<double> ideal = press_periods(target.log().entries(), ideal_from);
        ideal_periods.insert(ideal_periods.end(), ideal.begin(), ideal.end());
    };
    std::vector<double> plain, plain_ideal, pending, pending_ideal;
    for (int round = 0; round < rounds; ++round) {
        measure(nullptr, plain, plain_ideal);
        support::ClickTargetOptions options;
        options.title = L"earlier target";
        options.rect = {520, 100, 900, 400};
        options.first_press_loop = 600s;
        ClickTarget earlier(options);
        measure(earlier.hwnd(), pending, pending_ideal);
        earlier.process().terminate();
    }
    auto line = [&](const char* name, const std::vector<double>& p, const std::vector<double>& ideal) {
        const double median = percentile(p, 0.5), ideal_median = percentile(ideal, 0.5);
        const double off = (median - ideal_median) / ideal_median;
        std::printf(
            "     %-16s %7.0f / %7.0f   ideal %7.0f / %7.0f   off the ideal median %+6.2f%% (goal 2%%: %s)\n",
            name, median * 1e6, percentile(p, 0.99) * 1e6, ideal_median * 1e6, percentile(ideal, 0.99) * 1e6,
            off * 100, std::fabs(off) <= 0.02 ? "met" : "MISSED");
    };
    line("nothing pending", plain, plain_ideal);
    line("press pending", pending, pending_ideal);
}

void rate_figures(bool quick) {
    // Bare and worker windows take turns, so that both meet the same load of the machine.
    const double window_seconds = 0.25;
    const int rounds = quick ? 2 : 12;
    ClickTarget target;
    warm_up(target);
    long long bare_pairs = 0, run_pairs = 0;
    double bare_seconds = 0, run_seconds = 0;
    for (int round = 0; round < rounds; ++round) {
        on_own_thread([&] {
            const std::int64_t bare_start = platform::performance_counter();
            while (ticks_to_seconds(platform::performance_counter() - bare_start) < window_seconds) {
                send_bare_pair(target.hwnd());
                ++bare_pairs;
            }
            bare_seconds += ticks_to_seconds(platform::performance_counter() - bare_start);
        });

        const std::size_t from = target.log().count();
        std::int64_t run_start = 0, run_end = 0;
        {
            Run run(target.hwnd(), 1e-6);
            target.log().wait_for_count(static_cast<std::uint32_t>(from + 2), 5s);
            run_start = platform::performance_counter();
            Sleep(static_cast<DWORD>(window_seconds * 1000));
            run_end = platform::performance_counter();
        }
        const std::vector<ClickEntry> entries = target.log().entries();
        for (std::size_t i = from; i < entries.size(); ++i)
            if (entries[i].message == WM_LBUTTONDOWN && entries[i].qpc >= run_start &&
                entries[i].qpc < run_end)
                ++run_pairs;
        run_seconds += ticks_to_seconds(run_end - run_start);
    }
    const double bare_rate = static_cast<double>(bare_pairs) / bare_seconds;
    const double run_rate = static_cast<double>(run_pairs) / run_seconds;
    std::printf("(b) interval 1 us: %.0f pairs/s; bare SendMessage loop %.0f pairs/s; ratio %.3f (goal >= "
                "0.95: %s)\n",
                run_rate, bare_rate, run_rate / bare_rate, run_rate / bare_rate >= 0.95 ? "met" : "MISSED");
}

std::int64_t process_cpu_100ns(HANDLE process = GetCurrentProcess()) {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(process, &created, &exited, &kernel, &user);
    auto value = [](const FILETIME& t) {
        return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) |
                                         t.dwLowDateTime);
    };
    return value(kernel) + value(user);
}

// Processor time of this process over a window in which only the measured thread works, in percent.
double cpu_percent_over(double seconds) {
    const std::int64_t cpu_start = process_cpu_100ns();
    const std::int64_t start = platform::performance_counter();
    Sleep(static_cast<DWORD>(seconds * 1000));
    const double wall = ticks_to_seconds(platform::performance_counter() - start);
    return static_cast<double>(process_cpu_100ns() - cpu_start) / 1e7 / wall * 100;
}

void cpu_figures(bool quick) {
    const double window_seconds = quick ? 2.0 : 10.0;
    ClickTarget target;
    warm_up(target);

    // Bare: a thread that sends a pair and sleeps 100 ms, the least a clicker every 100 ms can cost.
    std::atomic<bool> bare_running{true};
    std::thread bare([&] {
        while (bare_running) {
            send_bare_pair(target.hwnd());
            Sleep(100);
        }
    });
    const double bare_percent = cpu_percent_over(window_seconds);
    bare_running = false;
    bare.join();

    // The worker as start-up runs it: idle first, then clicking every 100 ms.
    Store::flag = false;
    Store::hwnd = target.hwnd();
    std::thread(method::threading_cycle_click).detach();
    const double idle_percent = cpu_percent_over(window_seconds);

    method::interval = 0.1;
    const std::uint32_t before = target.log().count();
    Store::flag = true;
    target.log().wait_for_count(before + 2, 5s);
    const double clicking_percent = cpu_percent_over(window_seconds);
    Store::flag = false;

    std::printf(
        "(c) processor time over %.0f s, percent of one core: idle %.3f%%, clicking every 100 ms %.3f%%; "
        "bare send-and-Sleep loop %.3f%% (goal < 1%%: %s)\n",
        window_seconds, idle_percent, clicking_percent, bare_percent,
        idle_percent < 1 && clicking_percent < 1 ? "met" : "MISSED");
}

// The whole program at rest (its click worker, hotkey watcher, keyboard hook and event loop), as a user
// starts it: kestrova.exe in a scratch folder with its assets, by the system's own count of its
// processor time (bench_rest has the figures in full).
void program_figures(bool quick) {
    const double window_seconds = quick ? 2.0 : 10.0;
    support::ScratchDir scratch;
    support::ProcessOptions options;
    options.working_directory = scratch.path().wstring();
    options.capture_output = true;
    support::ProcessorTimeMeter meter(support::program_path());
    support::Process program(support::program_path(), options);
    if (!support::wait_until(
            [&] { return support::find_top_window(std::nullopt, L"Kestrova", program.pid()); }, 10s)) {
        std::printf("(c2) kestrova.exe showed no window\n");
        return;
    }
    // Past the start-up work, so that the window measures the program at rest.
    Sleep(1000);
    const std::optional<double> cpu_start = meter.attach(program.handle()) ? meter.seconds() : std::nullopt;
    if (!cpu_start) {
        std::printf("(c2) kestrova.exe at rest: not measured (%s)\n", meter.why().c_str());
        program.terminate();
        return;
    }
    const std::int64_t start = platform::performance_counter();
    Sleep(static_cast<DWORD>(window_seconds * 1000));
    const double wall = ticks_to_seconds(platform::performance_counter() - start);
    const std::optional<double> cpu_end = meter.seconds();
    if (!cpu_end) {
        std::printf("(c2) kestrova.exe at rest: not measured (the system stopped reporting it)\n");
    } else {
        const double percent = (*cpu_end - *cpu_start) / wall * 100;
        std::printf("(c2) kestrova.exe at rest over %.0f s: %.3f%% of one core by %s (goal < 0.3%%: %s)\n",
                    window_seconds, percent, meter.why().c_str(), percent < 0.3 ? "met" : "MISSED");
    }
    program.terminate();
}

} // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    platform::precise_waiter probe;
    std::printf("bench_click%s: %s timer, counter %lld Hz, wine %s\n", quick ? " --quick" : "",
                probe.high_resolution() ? "high-resolution" : "ordinary",
                static_cast<long long>(platform::performance_frequency()),
                support::running_under_wine() ? "yes" : "no");
    wait_figures(quick);
    period_figures(quick);
    pending_period_figures(quick);
    rate_figures(quick);
    cpu_figures(quick);
    program_figures(quick);
    return 0;
}
