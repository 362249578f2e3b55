// The background-click panel in a window of the test's own, as start-up builds it, for the hotkey tests.
#pragma once
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "Project/gui/gui.h"
#include "Project/src/globals/store.h"
#include "Project/src/module/gui_start.h"
#include "Project/src/module/panels.h"
#include "tests/win/support/program.h"

namespace hotkey_test {

// The main window, its builder and the background-click panel; clicking stopped, no target, no
// request pending. The click worker is not started: no click message is ever sent. The window is
// shown only where keys must reach it (under Wine without a window manager, taking a shown window
// down again costs about two seconds).
struct Panel {
    enum class Shown { no, yes };
    explicit Panel(Shown shown = Shown::no)
        : program(1.0, {module::panel::background_click}, support::shipped_icon()),
          window(&program.window()) {
        module::set_start_click_type();
        if (shown == Shown::yes) window->show();
    }

    // What the key capture is given, as the panel binds it: the panel's own builder.
    GUI& capture_builder() const { return *module::panels.background_click_labelframe; }

    toolkit::Entry& field() const { return *Store::background_click_entry_var_hotkey; }
    toolkit::TextVar& var_hotkey() const { return *field().variable(); }
    // Any window will do as the target while no worker sends to it.
    void give_target(HWND target) const { Store::hwnd = target; }

    support::Program program;
    toolkit::MainWindow* window;
};

} // namespace hotkey_test
