// Shared pieces of the control tests: the recorder's files, recording seams for process starts and
// folder opens, standard output captured in-process, and an answer to the question box.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <cstdint>
#include <vector>

#include "Project/gui/gui.h"
#include "Project/logic/utf8.h"
#include "Project/platform/process_start.h"
#include "Project/platform/shell_open.h"
#include "Project/src/globals/store.h"
#include "Project/src/module/gui_start.h"
#include "tests/win/support/program.h"
#include "tests/win/support/support.h"

namespace control_test {

using support::milliseconds;

// One file written by record_args.exe.
struct ArgsRecord {
    std::wstring program;
    DWORD pid = 0;
    std::wstring command_line;
    std::vector<std::wstring> argv;
    std::wstring probe_handle;
};

inline ArgsRecord read_record(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ArgsRecord record;
    std::istringstream lines(bytes);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = line.substr(0, equals);
        const std::wstring value = logic::from_utf8(line.substr(equals + 1));
        if (key == "program") record.program = value;
        if (key == "pid") record.pid = static_cast<DWORD>(std::stoul(value));
        if (key == "command_line") record.command_line = value;
        if (key == "argv") record.argv.push_back(value);
        if (key == "probe_handle") record.probe_handle = value;
    }
    return record;
}

// Every record in folder, in no particular order.
inline std::vector<ArgsRecord> records_in(const std::filesystem::path& folder) {
    std::vector<ArgsRecord> records;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == L".args") records.push_back(read_record(entry.path()));
    return records;
}

// The record of process pid in folder, waiting for it to appear.
inline std::optional<ArgsRecord> wait_for_record(const std::filesystem::path& folder, DWORD pid,
                                                 milliseconds timeout = milliseconds(20000)) {
    std::optional<ArgsRecord> found;
    support::wait_until(
        [&] {
            for (ArgsRecord& record : records_in(folder))
                if (record.pid == pid) found = std::move(record);
            return found.has_value();
        },
        timeout);
    return found;
}

// A command line read back the way CommandLineToArgvW reads it.
inline std::vector<std::wstring> parse_command_line(const std::wstring& line) {
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::wstring> arguments;
    if (argv == nullptr) return arguments;
    arguments.assign(argv, argv + count);
    LocalFree(argv);
    return arguments;
}

inline std::wstring system_directory() {
    wchar_t buffer[MAX_PATH + 1];
    const UINT length = GetSystemDirectoryW(buffer, MAX_PATH + 1);
    return std::wstring(buffer, length);
}

// Replaces the tool's process start with a recorder while it lives; nothing is started.
struct StartRecorder {
    struct Start {
        std::wstring program;
        std::wstring command_line;
    };
    static inline std::vector<Start> starts;
    // Fail the start with this number (1 = the first), 0: never.
    static inline int fail_at = 0;

    StartRecorder() {
        starts.clear();
        fail_at = 0;
        previous = platform::replace_program_starter(&record);
    }
    ~StartRecorder() { platform::replace_program_starter(previous); }
    StartRecorder(const StartRecorder&) = delete;
    StartRecorder& operator=(const StartRecorder&) = delete;

    static platform::process record(const std::wstring& program, const std::wstring& command_line) {
        starts.push_back({program, command_line});
        if (static_cast<int>(starts.size()) == fail_at) throw std::runtime_error("start refused");
        // Nothing runs, so nothing is held: the tool finds the run over at once.
        return {};
    }

    platform::program_starter previous;
};

// process_tree.exe started with a depth: a process, its child, its grandchild and so on, each waiting
// to be ended. The constructor returns once every process of the chain runs; whatever still runs at the
// end is ended. With an ender, the process of that depth ends the whole tree, itself in it, once told
// to (let_the_ender_go).
class ProcessTree {
  public:
    explicit ProcessTree(int depth, std::optional<int> ender = std::nullopt) {
        static std::atomic<unsigned> counter{0};
        folder_ = std::filesystem::temp_directory_path() /
                  (L"kestrova-tree-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                   std::to_wstring(++counter) + L"-" + std::to_wstring(GetTickCount64()));
        std::filesystem::create_directories(folder_);
        support::ProcessOptions options;
        options.arguments = {std::to_wstring(depth), folder_.wstring()};
        if (ender) options.arguments.push_back(std::to_wstring(*ender));
        root_ = std::make_unique<support::Process>(support::fixture_path(L"process_tree"), options);
        std::vector<DWORD> ids;
        const bool started = support::wait_until(
            [&] {
                ids.clear();
                for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
                    const std::wstring name = entry.path().filename().wstring();
                    if (name.rfind(L"node-", 0) == 0) ids.push_back(std::stoul(name.substr(5)));
                }
                return ids.size() == static_cast<std::size_t>(depth) + 1;
            },
            milliseconds(20000));
        if (!started) throw std::runtime_error("process_tree.exe did not start its whole chain");
        for (DWORD id : ids) {
            // Each process waits until it is ended, so its ID still names it here.
            HANDLE member =
                OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, id);
            if (member == nullptr) throw std::runtime_error("a process of the chain could not be opened");
            members_.emplace_back(member);
        }
    }
    ~ProcessTree() {
        for (const auto& member : members_)
            if (WaitForSingleObject(member.get(), 0) == WAIT_TIMEOUT) TerminateProcess(member.get(), 1);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    ProcessTree(const ProcessTree&) = delete;
    ProcessTree& operator=(const ProcessTree&) = delete;

    DWORD root_id() const noexcept { return root_->pid(); }
    void let_the_ender_go() const { std::ofstream(folder_ / L"end").put('\n'); }
    // The exit codes of the processes of the chain that have ended.
    std::vector<DWORD> exit_codes() const {
        std::vector<DWORD> codes;
        for (const auto& member : members_) {
            DWORD code = STILL_ACTIVE;
            if (GetExitCodeProcess(member.get(), &code) && code != STILL_ACTIVE) codes.push_back(code);
        }
        return codes;
    }
    // Whether every process of the chain has ended within timeout.
    bool all_end_within(milliseconds timeout) const {
        return support::wait_until(
            [&] {
                for (const auto& member : members_)
                    if (WaitForSingleObject(member.get(), 0) == WAIT_TIMEOUT) return false;
                return true;
            },
            timeout);
    }
    // Whether every process of the chain still runs.
    bool all_running() const {
        for (const auto& member : members_)
            if (WaitForSingleObject(member.get(), 0) != WAIT_TIMEOUT) return false;
        return true;
    }
    // The first process's exit code once it has ended within timeout.
    std::optional<DWORD> root_exit_code(milliseconds timeout) { return root_->wait(timeout); }

  private:
    std::filesystem::path folder_;
    std::unique_ptr<support::Process> root_;
    std::vector<platform::unique_kernel_handle> members_;
};

// While it lives, the tool's starts run record_args.exe in place of the program named, with the same
// command line, and with one variable of the recorder's set (KESTROVA_RECORD_EXIT or
// KESTROVA_RECORD_END): a taskkill that fails, or one that works, on any system.
class RecorderInPlace {
  public:
    RecorderInPlace(const wchar_t* variable, const wchar_t* value) : variable_(variable) {
        folder_ = std::filesystem::temp_directory_path() /
                  (L"kestrova-records-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                   std::to_wstring(GetTickCount64()));
        std::filesystem::create_directories(folder_);
        SetEnvironmentVariableW(L"KESTROVA_RECORD_DIR", folder_.c_str());
        SetEnvironmentVariableW(variable, value);
        previous_ = platform::replace_program_starter(&start);
    }
    ~RecorderInPlace() {
        platform::replace_program_starter(previous_);
        SetEnvironmentVariableW(variable_, nullptr);
        SetEnvironmentVariableW(L"KESTROVA_RECORD_DIR", nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    RecorderInPlace(const RecorderInPlace&) = delete;
    RecorderInPlace& operator=(const RecorderInPlace&) = delete;

    // How many runs the recorder has recorded.
    std::size_t runs() const { return records_in(folder_).size(); }

  private:
    static platform::process start(const std::wstring&, const std::wstring& command_line) {
        return platform::create_program_process(support::fixture_path(L"record_args"), command_line);
    }
    const wchar_t* variable_;
    std::filesystem::path folder_;
    platform::program_starter previous_;
};

// Replaces the tool's folder open with a recorder while it lives; nothing is opened.
struct OpenRecorder {
    static inline std::vector<std::wstring> opened;
    static inline bool throw_on_open = false;

    OpenRecorder() {
        opened.clear();
        throw_on_open = false;
        previous = platform::replace_folder_opener(&record);
    }
    ~OpenRecorder() { platform::replace_folder_opener(previous); }
    OpenRecorder(const OpenRecorder&) = delete;
    OpenRecorder& operator=(const OpenRecorder&) = delete;

    static bool record(const std::wstring& folder) {
        opened.push_back(folder);
        if (throw_on_open) throw std::runtime_error("open refused");
        return true;
    }

    platform::folder_opener previous;
};

// Standard output of this process goes into a pipe while it lives; finish() gives back the bytes.
class StdoutCapture {
  public:
    StdoutCapture() {
        SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
        HANDLE read = nullptr, write = nullptr;
        if (!CreatePipe(&read, &write, &attributes, 0)) throw std::runtime_error("CreatePipe failed");
        read_.reset(read);
        write_.reset(write);
        previous_ = GetStdHandle(STD_OUTPUT_HANDLE);
        SetStdHandle(STD_OUTPUT_HANDLE, write_.get());
        reader_ = std::thread([this] {
            char buffer[4096];
            DWORD got = 0;
            while (ReadFile(read_.get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
                bytes_.append(buffer, got);
        });
    }
    ~StdoutCapture() { finish(); }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    const std::string& finish() {
        if (reader_.joinable()) {
            SetStdHandle(STD_OUTPUT_HANDLE, previous_);
            write_.reset(); // the reader sees the end of the pipe
            reader_.join();
        }
        return bytes_;
    }

  private:
    platform::unique_kernel_handle read_, write_;
    HANDLE previous_ = nullptr;
    std::thread reader_;
    std::string bytes_;
};

// Answers the question box of this process from another thread: waits for the dialog titled "提示",
// checks that it shows the expected message and presses its yes or no button.
class BoxAnswer {
  public:
    explicit BoxAnswer(int button, std::wstring expected_message = L"是否关闭该进程？") {
        thread_ = std::thread([this, button, expected_message] {
            support::wait_until(
                [&] {
                    HWND box = support::find_top_window(L"#32770", L"提示", GetCurrentProcessId());
                    if (box == nullptr || !IsWindowVisible(box)) return false;
                    HWND pressed = GetDlgItem(box, button);
                    if (pressed == nullptr) return false;
                    HWND message = support::find_child(box, L"Static", expected_message);
                    message_shown_ = message != nullptr;
                    message_readable_ = message != nullptr && readable(message, expected_message);
                    read_detail(box, message);
                    SendMessageW(pressed, BM_CLICK, 0, 0);
                    answered_ = true;
                    return true;
                },
                milliseconds(20000));
        });
    }
    ~BoxAnswer() { join(); }
    BoxAnswer(const BoxAnswer&) = delete;
    BoxAnswer& operator=(const BoxAnswer&) = delete;

    void join() {
        if (thread_.joinable()) thread_.join();
    }
    bool answered() {
        join();
        return answered_;
    }
    // Whether the box showed the expected message.
    bool message_shown() {
        join();
        return message_shown_;
    }

    // Whether the message is drawn in a font that has its glyphs, and fits the control that shows it.
    bool message_readable() {
        join();
        return message_readable_;
    }

    // The texts the box showed in static controls beside its message, top to bottom (the icon's
    // static has none).
    const std::vector<std::wstring>& other_texts() {
        join();
        return other_texts_;
    }
    // What is wrong with how they are shown, empty when nothing: each must be drawn in a font that has
    // its glyphs, fit its control, lie below the message and above the buttons, and inside the box.
    const std::string& other_texts_problems() {
        join();
        return other_texts_problems_;
    }

    // Where the box showed them, in its client coordinates: the message's bottom, each other text's top
    // and bottom (in the order of other_texts) and the buttons' top; -1 where there was none.
    struct Layout {
        LONG message_bottom = -1;
        std::vector<std::pair<LONG, LONG>> others;
        LONG buttons_top = -1;
    };
    const Layout& layout() {
        join();
        return layout_;
    }

  private:
    void read_detail(HWND box, HWND message) {
        other_texts_.clear();
        std::vector<std::pair<RECT, std::wstring>> found;
        std::string problems;
        RECT client{};
        GetClientRect(box, &client);
        const auto in_box = [&](HWND window) {
            RECT r = support::screen_rect(window);
            MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
            return r;
        };
        for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
            if (child == message || support::class_name(child) != L"Static" || !IsWindowVisible(child))
                continue;
            const std::wstring text = support::window_text(child);
            if (text.empty()) continue;
            const RECT r = in_box(child);
            found.emplace_back(r, text);
            if (r.left < 0 || r.right > client.right || r.bottom > client.bottom)
                problems += " outside the box;";
            if (message != nullptr && r.top < in_box(message).bottom) problems += " not below the message;";
            for (const int id : {IDYES, IDNO})
                if (HWND button = GetDlgItem(box, id); button != nullptr && r.bottom > in_box(button).top)
                    problems += " not above the buttons (its bottom " + std::to_string(r.bottom) +
                                ", their top " + std::to_string(in_box(button).top) + ");";
            if (!readable(child, text)) problems += " not drawn whole with its glyphs;";
        }
        std::sort(found.begin(), found.end(),
                  [](const auto& a, const auto& b) { return a.first.top < b.first.top; });
        layout_ = {};
        if (message != nullptr) layout_.message_bottom = in_box(message).bottom;
        for (auto& [r, text] : found) {
            other_texts_.push_back(std::move(text));
            layout_.others.emplace_back(r.top, r.bottom);
        }
        for (const int id : {IDYES, IDNO})
            if (HWND button = GetDlgItem(box, id); button != nullptr)
                layout_.buttons_top = layout_.buttons_top < 0
                                          ? in_box(button).top
                                          : std::min(layout_.buttons_top, in_box(button).top);
        other_texts_problems_ = problems;
    }

    // One character drawn in the font, black on white, as the bits of a small bitmap.
    static std::vector<std::uint32_t> drawn(HFONT font, wchar_t character) {
        constexpr int side = 64;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = side;
        info.bmiHeader.biHeight = -side;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        std::vector<std::uint32_t> out;
        if (dc != nullptr && bitmap != nullptr) {
            const HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
            const HGDIOBJ old_font = SelectObject(dc, font);
            RECT all{0, 0, side, side};
            FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            SetTextColor(dc, RGB(0, 0, 0));
            SetBkMode(dc, TRANSPARENT);
            DrawTextW(dc, &character, 1, &all, DT_NOPREFIX | DT_SINGLELINE);
            GdiFlush();
            const auto* pixels = static_cast<const std::uint32_t*>(bits);
            out.assign(pixels, pixels + side * side);
            SelectObject(dc, old_font);
            SelectObject(dc, old_bitmap);
        }
        if (bitmap != nullptr) DeleteObject(bitmap);
        if (dc != nullptr) DeleteDC(dc);
        return out;
    }

    // Whether every character of text is drawn as itself: a character no face has is drawn as the
    // font's box, the same picture as a non-character; one the font (or a face linked to it) has is
    // drawn differently. This asks the drawing itself, not the font-choosing code of the program.
    static bool every_glyph_drawn(HFONT font, const std::wstring& text) {
        const std::vector<std::uint32_t> missing = drawn(font, L'\uFFFE');
        if (missing.empty()) return false;
        for (const wchar_t character : text)
            if (character > L' ' && drawn(font, character) == missing) return false;
        return true;
    }

    // Whether text fits the control, wrapped as a static control wraps it.
    static bool readable(HWND control, const std::wstring& text) {
        const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
        if (font == nullptr || !every_glyph_drawn(font, text)) return false;
        RECT client{};
        GetClientRect(control, &client);
        RECT needed{0, 0, client.right, 0};
        HDC dc = GetDC(control);
        const HGDIOBJ previous = SelectObject(dc, font);
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &needed,
                  DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK);
        SelectObject(dc, previous);
        ReleaseDC(control, dc);
        return needed.right <= client.right && needed.bottom <= client.bottom;
    }

    std::thread thread_;
    std::atomic<bool> answered_{false};
    std::atomic<bool> message_shown_{false};
    std::atomic<bool> message_readable_{false};
    std::vector<std::wstring> other_texts_;
    std::string other_texts_problems_;
    Layout layout_;
};

// The main window with its builder, as start-up leaves them, and the panel built on it.
struct Panel {
    support::Program program;
    toolkit::MainWindow& window;
    toolkit::Group* group = nullptr;

    // panels: the control panel, and any others a test wants beside it.
    explicit Panel(double rate, std::initializer_list<module::panel> panels = {module::panel::control})
        : program(rate, panels, support::shipped_icon()), window(program.window()) {
        window.show();
        for (toolkit::Group* made : window.groups())
            if (made->text() == L"控制") group = made;
    }
    toolkit::Button* button(std::wstring_view text) const {
        return group->find<toolkit::Button>([&](const toolkit::Button& b) { return b.text() == text; });
    }
};

} // namespace control_test
