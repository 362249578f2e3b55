// What one run of the window picker costs over a window of another process, beside the same queries and
// icon steps called bare, in the same run. The pointer is put on the other window and left there.
#include <windows.h>
#include <psapi.h>
#include <shellapi.h>
#include <winternl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Project/gui/gui.h"
#include "Project/platform/image_file.h"
#include "Project/src/globals/store.h"
#include "Project/src/module/gui_start.h"
#include "Project/src/module/inspection_fields.h"
#include "Project/src/module/position_group.h"
#include "Project/src/module/window_information.h"
#include "tests/win/support/program.h"
#include "tests/win/support/support.h"

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

double micros(clock_type::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

struct Figures {
    double median = 0, p99 = 0;
};

Figures figures(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) {
        const std::size_t i =
            std::min(samples.size() - 1, static_cast<std::size_t>(q * (samples.size() - 1) + 0.5));
        return samples[i];
    };
    return {at(0.5), at(0.99)};
}

// The bare steps, timed one by one; every handle is released as the program does.
struct Bare {
    std::vector<std::vector<double>> steps;
    static constexpr const char* names[] = {"pointer, window, title, class, owner",
                                            "process: open, list of processes, name",
                                            "process: path",
                                            "process: memory percent",
                                            "process: thread count (same list)",
                                            "rectangle",
                                            "icon: extract, draw, read bits",
                                            "icon: BGRX to RGB, resize",
                                            "icon: write PNG",
                                            "icon: read PNG, make bitmap"};
    Bare() : steps(std::size(names)) {}

    using query_function = NTSTATUS(NTAPI*)(SYSTEM_INFORMATION_CLASS, PVOID, ULONG, PULONG);
    const query_function query = reinterpret_cast<query_function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    std::vector<unsigned char> list = std::vector<unsigned char>(1 << 20);
    HANDLE kept = nullptr;
    Bare(const Bare&) = delete;
    Bare& operator=(const Bare&) = delete;
    ~Bare() {
        if (kept != nullptr) CloseHandle(kept);
    }

    double run() {
        const auto start = clock_type::now();
        auto mark = start;
        std::size_t step = 0;
        const auto lap = [&] {
            const auto now = clock_type::now();
            steps[step++].push_back(micros(now - mark));
            mark = now;
        };

        POINT p{};
        GetCursorPos(&p);
        HWND window = WindowFromPoint(p);
        wchar_t title[512];
        GetWindowTextW(window, title, 512);
        wchar_t cls[257];
        GetClassNameW(window, cls, 257);
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        lap();

        // The process held by its identity, as the picker keeps it until the next run.
        if (kept != nullptr) CloseHandle(kept);
        kept = OpenProcess(SYNCHRONIZE, FALSE, pid);
        WaitForSingleObject(kept, 0);
        ULONG needed = 0;
        query(SystemProcessInformation, list.data(), static_cast<ULONG>(list.size()), &needed);
        const SYSTEM_PROCESS_INFORMATION* found = nullptr;
        for (std::size_t offset = 0;;) {
            const auto* entry = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(list.data() + offset);
            if (reinterpret_cast<std::uintptr_t>(entry->UniqueProcessId) == pid) found = entry;
            if (found != nullptr || entry->NextEntryOffset == 0) break;
            offset += entry->NextEntryOffset;
        }
        const std::wstring name = found != nullptr && found->ImageName.Buffer != nullptr
                                      ? std::wstring(found->ImageName.Buffer, found->ImageName.Length / 2)
                                      : std::wstring();
        lap();

        wchar_t path[MAX_PATH * 2];
        DWORD size = MAX_PATH * 2;
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
        QueryFullProcessImageNameW(process, 0, path, &size);
        CloseHandle(process);
        lap();

        process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
        PROCESS_MEMORY_COUNTERS counters{};
        GetProcessMemoryInfo(process, &counters, sizeof counters);
        MEMORYSTATUSEX memory{};
        memory.dwLength = sizeof memory;
        GlobalMemoryStatusEx(&memory);
        volatile double percent = static_cast<double>(counters.WorkingSetSize) / memory.ullTotalPhys * 100.0;
        (void)percent;
        CloseHandle(process);
        lap();

        volatile ULONG threads = found != nullptr ? found->NumberOfThreads : 0;
        (void)threads;
        lap();

        RECT r{};
        GetWindowRect(window, &r);
        lap();

        HICON large = nullptr, small = nullptr;
        ExtractIconExW(path, 0, &large, &small, 1);
        DestroyIcon(small);
        HDC screen = GetDC(nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 32, 32);
        HDC dc = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(dc, bitmap);
        DrawIcon(dc, 0, 0, large);
        BITMAP description{};
        GetObjectW(bitmap, sizeof description, &description);
        std::vector<std::uint8_t> bits(static_cast<std::size_t>(description.bmWidthBytes) *
                                       description.bmHeight);
        GetBitmapBits(bitmap, static_cast<LONG>(bits.size()), bits.data());
        DestroyIcon(large);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
        ReleaseDC(nullptr, screen);
        lap();

        logic::pixel_buffer picture{description.bmWidth, description.bmHeight, std::move(bits)};
        for (std::size_t i = 3; i < picture.bgra.size(); i += 4)
            picture.bgra[i] = 0xFF;
        const logic::pixel_buffer scaled = platform::resize(picture, 44, 44);
        lap();

        platform::write_png(L"./Project/static/bare.png", scaled, platform::Alpha::dropped);
        lap();

        // What showing the picture costs at the least: decoding it and making a bitmap of it.
        const logic::pixel_buffer loaded = platform::read_image_file(L"./Project/static/bare.png");
        BITMAPINFO info{};
        info.bmiHeader = {sizeof info.bmiHeader, loaded.width, -loaded.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* out = nullptr;
        HBITMAP shown = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &out, nullptr, 0);
        std::copy(loaded.bgra.begin(), loaded.bgra.end(), static_cast<std::uint8_t*>(out));
        DeleteObject(shown);
        lap();
        return micros(clock_type::now() - start);
    }
};

// The fields of the toolkit, side by side with plain EDITs: one field, and the fourteen of one run,
// each without and with its repaint. A change only asks for a repaint, which the message loop does
// later, outside the picker's run; "painted" forces it at once (UpdateWindow) to count it too.
// Returns the median of fourteen plain EDIT changes.
double measure_fields(toolkit::MainWindow& window, int runs) {
    std::vector<toolkit::TextVar*> fields;
    for (const auto* registry : {module::window_information_vars, module::vars_dict})
        for (const auto& [name, variable] : *registry)
            fields.push_back(variable);
    HWND top = window.handle();
    const HFONT font =
        reinterpret_cast<HFONT>(SendMessageW(support::find_child(top, L"Edit"), WM_GETFONT, 0, 0));

    // The plain EDITs: of a bare window whose procedure is the system's default, nothing subclassed.
    WNDCLASSEXW bare_class{};
    bare_class.cbSize = sizeof bare_class;
    bare_class.lpfnWndProc = DefWindowProcW;
    bare_class.hInstance = GetModuleHandleW(nullptr);
    bare_class.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    bare_class.lpszClassName = L"BenchBareParent";
    RegisterClassExW(&bare_class);
    HWND bare_parent = CreateWindowExW(0, L"BenchBareParent", L"bare", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 820,
                                       0, 450, 480, nullptr, nullptr, bare_class.hInstance, nullptr);
    std::vector<HWND> edits;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        HWND edit =
            CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | ES_READONLY,
                            10 + static_cast<int>(i % 2) * 210, 10 + static_cast<int>(i / 2) * 40, 200, 28,
                            bare_parent, nullptr, bare_class.hInstance, nullptr);
        SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        edits.push_back(edit);
    }
    support::pump_messages();

    // Two texts per field, taken in turn, so that every change is one.
    const auto text = [](int round, std::size_t field) {
        return std::to_wstring((round % 2 == 0 ? 1000003 : 2000029) * (field + 1));
    };
    const auto paint = [](HWND window) {
        RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    };
    double plain_median = 0;
    const auto time = [&](const char* what, std::size_t count, bool painted, auto&& toolkit_set) {
        std::vector<double> ours, plain;
        for (int i = 0; i < runs; ++i) {
            support::pump_messages();
            auto start = clock_type::now();
            toolkit_set(i, count);
            if (painted) paint(top);
            ours.push_back(micros(clock_type::now() - start));
            support::pump_messages();
            start = clock_type::now();
            for (std::size_t f = 0; f < count; ++f)
                SetWindowTextW(edits[f], text(i, f).c_str());
            if (painted) paint(bare_parent);
            plain.push_back(micros(clock_type::now() - start));
        }
        const Figures a = figures(ours), b = figures(plain);
        plain_median = b.median;
        std::printf(
            "  %-40s toolkit median %8.1f p99 %8.1f   plain EDIT median %8.1f p99 %8.1f   ratio %.3f\n", what,
            a.median, a.p99, b.median, b.p99, a.median / b.median);
    };
    const auto one_by_one = [&](int round, std::size_t count) {
        for (std::size_t f = 0; f < count; ++f)
            module::show(*fields[f], text(round, f));
    };
    std::printf("changed fields, %d rounds (microseconds)\n", runs);
    time("one field", 1, false, one_by_one);
    time("one field, painted", 1, true, one_by_one);
    time("fourteen fields, painted", fields.size(), true, one_by_one);
    time("fourteen fields", fields.size(), false, one_by_one);
    DestroyWindow(bare_parent);
    return plain_median;
}

} // namespace

int main() {
    constexpr int runs = 400;
    support::ScratchDir scratch;

    // Another copy of the tool, whose window carries the program's icon, in a folder of its own.
    const fs::path other_folder = scratch.path() / L"other";
    fs::create_directories(other_folder / L"Project" / L"static");
    fs::copy(support::assets_dir(), other_folder / L"Project" / L"static", fs::copy_options::recursive);
    support::ProcessOptions options;
    options.working_directory = other_folder.wstring();
    support::Process other(support::program_path(), std::move(options));
    HWND other_window = nullptr;
    if (!support::wait_until(
            [&] {
                other_window = support::find_top_window(std::nullopt, L"Kestrova", other.pid());
                return other_window != nullptr && IsWindowVisible(other_window);
            },
            std::chrono::milliseconds(20000))) {
        std::fprintf(stderr, "the other tool showed no window\n");
        return 1;
    }
    SetWindowPos(other_window, HWND_TOPMOST, 420, 500, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    const POINT target = support::center_of(other_window);
    SetCursorPos(target.x, target.y);

    support::Program program(1.0, {module::panel::position, module::panel::window_information},
                             support::shipped_icon());
    // Shown, as in use: a change of a hidden field costs less than one on screen.
    program.window().show();

    module::window_information_show_menu();
    if (Store::process_id != other.pid()) {
        std::fprintf(stderr, "the picker did not identify the other tool's window\n");
        return 1;
    }

    // Two spots over two different windows of the other tool: its frame's caption and its middle.
    const RECT frame = support::screen_rect(other_window);
    const POINT caption{frame.left + 60, frame.top + 8};
    if (WindowFromPoint(caption) == WindowFromPoint(target)) {
        std::fprintf(stderr, "the two spots are over the same window\n");
        return 1;
    }

    // Picker runs and bare runs alternate, so that both see the same state of the system. With two
    // spots the pointer moves between them before each pair, and every field changes at every run.
    // Returns the median of the bare runs.
    const auto measure = [&](const char* what, const std::vector<POINT>& spots) {
        Bare bare;
        std::vector<double> picker_runs, bare_runs;
        for (int i = 0; i < runs + 20; ++i) {
            const POINT spot = spots[static_cast<std::size_t>(i) % spots.size()];
            SetCursorPos(spot.x, spot.y);
            const auto start = clock_type::now();
            module::window_information_show_menu();
            const double picker_run = micros(clock_type::now() - start);
            const double bare_run = bare.run();
            support::pump_messages();
            if (i < 20) continue; // warming up
            picker_runs.push_back(picker_run);
            bare_runs.push_back(bare_run);
        }
        const Figures picker = figures(picker_runs);
        const Figures plain = figures(bare_runs);
        std::printf("%s, %d runs (microseconds)\n", what, runs);
        std::printf("  %-44s median %9.1f   p99 %9.1f\n", "picker run (window_information_show_menu)",
                    picker.median, picker.p99);
        std::printf("  %-44s median %9.1f   p99 %9.1f\n", "the same queries and icon steps, bare",
                    plain.median, plain.p99);
        std::printf("  ratio picker / bare: median %.3f   p99 %.3f   (goal: <= 1.2)\n",
                    picker.median / plain.median, picker.p99 / plain.p99);
        std::printf("  bare steps (median):\n");
        for (std::size_t i = 0; i < bare.steps.size(); ++i)
            std::printf("    %-42s %9.1f\n", Bare::names[i], figures(bare.steps[std::size_t(i)]).median);
        return plain.median;
    };
    measure("one window of another process, the pointer resting on it", {target});
    const double moving_bare =
        measure("two windows of another process, the pointer moving between them", {target, caption});

    // Moving runs with the frame and without it, in turns, so that both see the same state of the
    // system: each spot is reached as often with the frame as without, and the frame's own thread,
    // still moving it after a run with it, works as often beside a run without it as beside one with it.
    {
        std::vector<double> with_frame, without_frame;
        const std::vector<POINT> spots{target, caption};
        for (int i = 0; i < 2 * runs + 40; ++i) {
            const bool framed = (((i >> 1) ^ i) & 1) != 0;
            SetCursorPos(spots[static_cast<std::size_t>(i) % 2].x, spots[static_cast<std::size_t>(i) % 2].y);
            module::picker_shows_frame = framed;
            const auto start = clock_type::now();
            module::window_information_show_menu();
            const double took = micros(clock_type::now() - start);
            support::pump_messages();
            if (i < 40) continue; // warming up
            (framed ? with_frame : without_frame).push_back(took);
        }
        module::picker_shows_frame = true;
        module::pointer_frame.reset();
        const Figures a = figures(with_frame), b = figures(without_frame);
        std::printf(
            "two windows, the pointer moving, picker runs with the frame and without it, %d runs each "
            "(microseconds)\n",
            runs);
        std::printf("  %-44s median %9.1f   p99 %9.1f\n", "with the frame", a.median, a.p99);
        std::printf("  %-44s median %9.1f   p99 %9.1f\n", "without the frame", b.median, b.p99);
        std::printf("  ratio with / without: median %.3f   p99 %.3f   (goal: median <= 1.05)\n",
                    a.median / b.median, a.p99 / b.p99);
    }

    // The finder's frame alone, asked to move between the rectangles of the same two windows as in the
    // moving runs above: what a move costs the picker's thread, which hands it to the frame's own.
    {
        toolkit::ScreenFrame frame;
        const RECT a = support::screen_rect(WindowFromPoint(target));
        const RECT b = support::screen_rect(WindowFromPoint(caption));
        std::vector<double> moves;
        for (int i = 0; i < runs + 20; ++i) {
            const RECT& r = i % 2 == 0 ? a : b;
            const auto start = clock_type::now();
            frame.show_around({r.left, r.top, r.right, r.bottom}, 3);
            const double took = micros(clock_type::now() - start);
            support::pump_messages();
            if (i >= 20) moves.push_back(took);
        }
        const Figures moved = figures(moves);
        std::printf(
            "the finder's frame asked to move between the same two windows, %d moves: median %.1f   p99 %.1f "
            "microseconds, %.1f %% of a moving run's bare steps\n",
            runs, moved.median, moved.p99, 100.0 * moved.median / moving_bare);
    }

    const double fourteen_plain = measure_fields(program.window(), runs);
    // With the pointer moving, every run changes all fourteen fields: no picker can take less than the
    // bare steps and fourteen changes of a plain EDIT.
    std::printf("the least a moving run can take: bare %.1f + fourteen plain EDIT changes %.1f = %.1f, "
                "ratio to bare %.3f (goal: <= 1.3)\n",
                moving_bare, fourteen_plain, moving_bare + fourteen_plain,
                (moving_bare + fourteen_plain) / moving_bare);
    return 0;
}
