// The program in the test's own process, made by start-up's own steps: the main window and its
// builder, the panels a test asks for, and every field of Store at its start value.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "Project/platform/process_info.h"
#include "Project/platform/types.h"
#include "Project/gui/gui.h"
#include "Project/src/module/gui_start.h"
#include "Project/toolkit/toolkit.h"

namespace support {

// It begins with the program's state afresh (reset_program), so it holds what start-up leaves after
// the panels are built: in Store the scale rate, the main window, its builder and what the panels
// publish; the target, the running state, the hotkey request, the click type, the interval and the
// hotkey in force at their start values, and the picker's queries the system's. The workers, the
// first click type and the event loop stay with the test, which runs the steps of module for them.
// On destruction, and when a step of the constructor fails, the program's state goes back to its start
// (the scale rate stays) before the builder and then the window are destroyed, so nothing points at a
// destroyed widget.
// The fields are the process's own: one Program at a time.
class Program {
  public:
    // icon: the window's icon file; the program's own relative path by default, which a test finds
    // in a ScratchDir. Panels are built in start-up's order, whatever order they are named in.
    Program(double rate, std::initializer_list<module::panel> panels,
            const std::wstring& icon = module::main_window_icon);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    toolkit::MainWindow& window() const { return *main_.window; }
    GUI& builder() const { return *main_.builder; }

  private:
    void tear_down() noexcept;

    module::main_window main_;
};

// The program's click worker, started as start-up starts it, once for the process: it never ends, and
// each later call finds it running.
void start_click_worker_once();

// The program's window shown, on top and in front, as a user has it while clicking; false when the
// system kept another window in front for seconds.
[[nodiscard]] bool show_in_front(toolkit::MainWindow& window);

// The tool as a user has it to drag the finder: the background-click, coordinates and window-information
// panels made in program, the click worker started, the click type start-up sets, and the window shown in
// front with the finder visible; false when the window or the finder did not show within seconds.
[[nodiscard]] bool open_with_finder(std::optional<Program>& program);

// The icon shipped beside the program, from the source copy: for tests without a ScratchDir.
std::wstring shipped_icon();

// The program's state afresh, by the program's own module::reset_program_state, and the scale rate
// set as the entry sets it before start-up.
void reset_program(double rate);

// The target as a complete pick leaves it: the window, the executable's path, the process ID and the
// process kept open beside them (an empty one: none is kept, as before the first pick).
void set_target(HWND hwnd, std::wstring p_bin, std::uint32_t process_id, platform::process identity = {});
// The window of a target whose actions only ask whether there is one: a handle that names no window,
// so that an action reaching the window by mistake finds nothing there to act on.
inline const HWND stand_in_window = reinterpret_cast<HWND>(std::uintptr_t{0x1234});

} // namespace support
