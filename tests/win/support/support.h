// Test support for the Windows tests: scratch folders, child processes, waiting, finding and reading
// windows, real input through SendInput, GDI handle counts, and the click-target fixture.
#pragma once
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <version>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "Project/platform/handles.h"
#include "tests/win/support/click_log.h"

namespace support {

using std::chrono::milliseconds;

// True when the tests run under Wine (ntdll exports wine_get_version there).
bool running_under_wine();

// --- Scratch folder -------------------------------------------------------------------------------

// A fresh, uniquely named folder under %TEMP%, made the current directory for its lifetime. By
// default it holds a copy of the shipped pictures as Project\static (favicon.ico, key.png,
// picture.png, and nothing else of the source folder), the layout the program finds beside itself. On
// destruction the previous current directory comes back and the folder is deleted with everything in it. The
// current directory belongs to the whole process: use one ScratchDir at a time per process.
class ScratchDir {
  public:
    enum class Assets { copy, none };
    explicit ScratchDir(Assets assets = Assets::copy);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }
    // path() / "Project" / "static".
    std::filesystem::path static_dir() const { return path_ / L"Project" / L"static"; }

  private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

// The source copy of the assets (KESTROVA_STATIC_DIR).
std::filesystem::path assets_dir();

// The pictures shipped beside the program, the ones it reads at start-up.
inline constexpr const wchar_t* shipped_assets[] = {L"favicon.ico", L"key.png", L"picture.png"};
// Copies exactly the shipped pictures from one folder into another (made if missing): whatever else
// lies in `from`, such as the copies a running tool writes there, stays out.
void copy_shipped_assets(const std::filesystem::path& from, const std::filesystem::path& to);

// --- Processes ------------------------------------------------------------------------------------

// The full path of a fixture program built beside the tests: fixture_path(L"click_target").
std::wstring fixture_path(std::wstring_view name);
// The full path of the program under test (KESTROVA_EXE).
std::wstring program_path();

struct ProcessOptions {
    std::vector<std::wstring> arguments;
    std::wstring working_directory;                                 // empty: the caller's
    std::vector<std::pair<std::wstring, std::wstring>> environment; // added to (or replacing in) the caller's
    bool capture_output = false; // read standard output and error into strings
    // No standard handles at all, as Explorer starts a program (without capture_output only): the
    // child has a standard error only if it attaches to a console of its parent.
    bool no_standard_handles = false;
};

// Under Wine, the Unix path of a file or folder of this prefix (wine_get_unix_file_name, exported by
// Wine's kernel32); empty elsewhere or when it has none.
std::wstring unix_path(const std::filesystem::path& path);

// Starts a Unix program under Wine (Z:\bin\sh, say) with these arguments, and does not wait for it.
// Wine runs such a program without a Windows process: nothing can wait for it or read its exit code,
// so it must report its end by its own means (a file it writes, say). Throws platform::error when it
// cannot be started.
void start_unix_program(const std::wstring& program, const std::vector<std::wstring>& arguments);

// How long a child may take to end once terminated, or its output to close once it has ended, before
// the test program is ended as hung (see Deadline).
inline constexpr milliseconds process_end_bound{30000};

// A started child process, of a Windows program (for a Unix program see start_unix_program). With
// capture_output its standard output and error go through pipes that background threads drain, so the
// child never blocks on a full pipe. The child is terminated on destruction if it is still running.
class Process {
  public:
    // Throws platform::error when the program cannot be started.
    explicit Process(const std::wstring& program, ProcessOptions options = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    DWORD pid() const noexcept { return pid_; }
    HANDLE handle() const noexcept { return process_.get(); }
    bool running() const;

    // Waits (pumping this thread's messages) for the child to end; its exit code, or nothing on
    // timeout. Once it returns a code, all captured output has been read.
    std::optional<DWORD> wait(milliseconds timeout);
    // Ends the child at once (if it still runs) and waits for it, within process_end_bound.
    void terminate(UINT exit_code = 1);

    // What the child wrote so far; complete after wait() has returned a code.
    std::string output() const;
    std::string errors() const;

  private:
    struct Capture;
    void finish_capture();

    platform::unique_kernel_handle process_;
    DWORD pid_ = 0;
    std::unique_ptr<Capture> capture_;
};

// --- Waiting --------------------------------------------------------------------------------------

// Polls predicate until it holds or timeout passes, pumping the calling thread's messages meanwhile
// (tests make windows on their own thread). Returns whether the predicate became true.
bool wait_until(const std::function<bool()>& predicate, milliseconds timeout);
// The same, with the messages run as the program's event loop runs them: Tab and the other keys of
// dialog navigation work in the program's windows.
bool wait_in_event_loop(const std::function<bool()>& predicate, milliseconds timeout);

// Dispatches the messages waiting for the calling thread.
void pump_messages();
// Dispatches the calling thread's messages until WM_QUIT.
void run_messages_until_quit();
// Registers a window class of the test's own, with the default cursor and no background, in this module.
void register_window_class(const wchar_t* name, WNDPROC procedure);

// --- Deadlines ------------------------------------------------------------------------------------

// Where a call was written. clang 14 on GCC 12's C++ library has no std::source_location: that library
// offers it only to a compiler with the built-in it asks for, which clang 14 lacks. The file and line
// come from the built-ins both compilers have then.
#if defined(__cpp_lib_source_location)
using source_place = std::source_location;
#else
struct source_place {
    static constexpr source_place current(const char* file = __builtin_FILE(),
                                          std::uint_least32_t line = __builtin_LINE()) noexcept {
        return {file, line};
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr std::uint_least32_t line() const noexcept { return line_; }
    const char* file_;
    std::uint_least32_t line_;
};
#endif

// The exit status of a test program ended by a Deadline.
inline constexpr UINT deadline_exit_code = 3;

// A bound on a call that must return: while a Deadline lives, a watchdog waits; if the bound passes
// first, the watchdog writes "<where>: Failure / <what> did not return within N ms" with the test's name
// to standard output and error and ends the test program with deadline_exit_code. It ends the program
// rather than fail and go on, since the call still runs and may use anything the test would destroy.
class Deadline {
  public:
    Deadline(std::string what, milliseconds bound, source_place where = source_place::current());
    ~Deadline();
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

  private:
    platform::unique_kernel_handle returned_;
    std::thread watchdog_;
};

// Runs work on the calling thread (windows stay with the thread that owns them) under a Deadline, and
// returns what it returns.
template <class Work>
decltype(auto) must_return(std::string what, milliseconds bound, Work&& work,
                           source_place where = source_place::current()) {
    Deadline deadline(std::move(what), bound, where);
    return std::forward<Work>(work)();
}

// --- Windows --------------------------------------------------------------------------------------

// The first visible or hidden top-level window with this class and title (nullopt: any), owned by
// process pid (0: any), or nullptr.
HWND find_top_window(std::optional<std::wstring_view> class_name, std::optional<std::wstring_view> title = {},
                     DWORD pid = 0);
// The first descendant of parent (at any depth) with this class and text (nullopt: any), or nullptr.
// Texts are read with WM_GETTEXT, so EDIT controls of other processes match too.
HWND find_child(HWND parent, std::optional<std::wstring_view> class_name,
                std::optional<std::wstring_view> text = {});
// The window's text through WM_GETTEXT with a timeout (GetWindowTextW reads nothing from another
// process's EDIT under Wine); empty if the window does not answer.
std::wstring window_text(HWND window);
std::wstring class_name(HWND window);
// What the handle field shows for window: its handle as a number, in decimal.
std::wstring handle_text(HWND window);
// The window's rectangle in screen coordinates.
RECT screen_rect(HWND window);
// The centre of the window's rectangle, in screen coordinates.
POINT center_of(HWND window);
// A rectangle that a control of another process writes where lParam points (LVM_GETITEMRECT,
// TVM_GETITEMRECT): given to it in memory of that process, holding `in` on the way there. Empty when
// the process or the control refuses.
RECT rect_from_control(HWND control, DWORD pid, UINT message, WPARAM wparam, RECT in);
// A screen point converted to window's client coordinates.
POINT to_client(HWND window, POINT screen);
// Asks until the window is the foreground window, for up to 5 s; whether it became it.
bool bring_to_front(HWND window);

// --- Input through SendInput ----------------------------------------------------------------------

enum class Button { left, right, middle };

// How long input may take to take effect before the test fails.
inline constexpr milliseconds pointer_bound{10000};

class ClickLog;

// Moves the pointer to an exact pixel of the virtual desktop and returns once the move has taken
// effect, so that a press sent next lands there: the pointer reads back there, under Wine the window
// under it has answered after the move, and, with the log of a click target under the point, the
// target has taken a mouse move there. Throws std::runtime_error when that does not happen within
// pointer_bound.
void move_pointer(POINT point, const ClickLog* under = nullptr);
// Sends the pointer one pixel aside and back to point, without waiting: for a window that has not
// shown a move to where the pointer already is.
void move_pointer_again(POINT point);
void press(Button button = Button::left);
void release(Button button = Button::left);
inline void press_left() {
    press(Button::left);
}
inline void release_left() {
    release(Button::left);
}
// A real press of the left button at the middle of window, a window of this thread that takes the
// mouse when pressed (a drag source), held until the window holds the mouse. Under Wine a press sent
// after a move may still land where the pointer was (a window under the old point hands the system
// that point late): the button then comes up and the press is made again, as a user presses again,
// up to three times. Nothing once the window holds the mouse; otherwise what the last press met.
std::optional<std::string> press_to_capture(HWND window);
// Moves to point (as move_pointer), presses and releases.
void click(POINT point, Button button = Button::left, const ClickLog* under = nullptr);
// Presses at from, moves to to in steps equal moves (each as move_pointer), releases there.
void drag(POINT from, POINT to, int steps = 10, Button button = Button::left,
          const ClickLog* under = nullptr);
// Moves the real pointer to and fro across a rectangle in small steps every few milliseconds, on a thread
// of its own, for as long as it lives: a user's mouse over a control while it is clicked.
class MovingPointer {
  public:
    explicit MovingPointer(RECT area);
    ~MovingPointer();
    MovingPointer(const MovingPointer&) = delete;
    MovingPointer& operator=(const MovingPointer&) = delete;

  private:
    void run(RECT area) const;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
// Keys carry both the virtual-key code and the scan code (MapVirtualKeyW), and the extended flag
// for the extended keys (arrows, Insert/Delete/Home/End/Page keys, right Ctrl/Alt, ...).
void key_down(WORD vk);
void key_up(WORD vk);
void tap(WORD vk);
bool is_extended_key(WORD vk);

// --- Resources ------------------------------------------------------------------------------------

// The number of live GDI objects of this process: GetGuiResources on Windows; under Wine, where that
// is a stub, the used entries of the process's GDI handle table.
std::uint32_t gdi_handle_count();

// --- Click target ---------------------------------------------------------------------------------

// The reader side of a click log: a named shared memory block click_target.exe writes to.
class ClickLog {
  public:
    // Creates the named log (or opens it if it exists already). A unique name by default.
    explicit ClickLog(std::wstring name = unique_name());
    ClickLog(const ClickLog&) = delete;
    ClickLog& operator=(const ClickLog&) = delete;

    static std::wstring unique_name();
    const std::wstring& name() const noexcept { return name_; }

    std::uint32_t count() const;
    std::uint32_t dropped() const;
    std::uint32_t moves() const; // WM_MOUSEMOVE messages the target has taken from its queue
    // Whether the last WM_MOUSEMOVE the target took was for the pointer at this screen point.
    bool last_move_at(POINT screen) const;
    std::vector<ClickEntry> entries() const; // a snapshot of the complete entries
    // Waits (pumping messages) until at least n entries are in the log.
    bool wait_for_count(std::uint32_t n, milliseconds timeout) const;
    bool wait_for_moves(std::uint32_t n, milliseconds timeout) const;
    // Ticks per second of the entries' qpc timestamps.
    std::int64_t frequency() const;

  private:
    std::wstring name_;
    platform::unique_kernel_handle mapping_;
    struct Unmap {
        void operator()(void* view) const noexcept { UnmapViewOfFile(view); }
    };
    std::unique_ptr<ClickLogHeader, Unmap> header_;
};

struct ClickTargetOptions {
    std::wstring title = L"Kestrova click target"; // empty: a window without a title
    RECT rect{100, 100, 500, 400};                 // screen rectangle of the window
    bool child = false;                            // a STATIC child in the lower right third
    std::optional<std::wstring> edit;              // an EDIT child holding this text, upper left
    bool hang_on_click = false;                    // stops handling messages after the first button message
    milliseconds busy_after_press{0};              // after each press, works this long taking no message
    milliseconds first_press_loop{0};              // the first press runs a message loop this long
    milliseconds first_press_hang{0};              // the first press takes no message for this long
    bool group_box = false;        // a group box, a check box inside it created after it, and a push button
    milliseconds press_loop{0};    // every press runs a message loop this long
    bool first_press_menu = false; // the first press opens a popup menu and returns when it closes
    bool menu_on_right_release = false; // every right release opens a popup menu at the pointer
    // What the first release does once it has been logged: nothing, take no message for good, or end
    // the process.
    enum class FirstRelease { handled, hang, exit };
    FirstRelease first_release = FirstRelease::handled;
};

// click_target.exe started with a fresh log; the constructor returns once its window exists.
// On destruction the window is asked to close, and the process is terminated if it does not.
class ClickTarget {
  public:
    explicit ClickTarget(ClickTargetOptions options = {});
    ~ClickTarget();
    ClickTarget(const ClickTarget&) = delete;
    ClickTarget& operator=(const ClickTarget&) = delete;

    HWND hwnd() const noexcept { return window_; }
    HWND child() const noexcept { return child_; } // nullptr without options.child
    HWND edit() const noexcept { return edit_; }   // nullptr without options.edit
    // nullptr without options.group_box
    HWND group_box() const noexcept { return group_box_; }
    HWND check_box() const noexcept { return check_box_; }
    HWND push_button() const noexcept { return push_button_; }
    DWORD pid() const noexcept { return process_->pid(); }
    ClickLog& log() noexcept { return log_; }
    Process& process() noexcept { return *process_; }

  private:
    ClickLog log_;
    std::unique_ptr<Process> process_;
    HWND window_ = nullptr;
    HWND child_ = nullptr;
    HWND edit_ = nullptr;
    HWND group_box_ = nullptr;
    HWND check_box_ = nullptr;
    HWND push_button_ = nullptr;
};

} // namespace support
