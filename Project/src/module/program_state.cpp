// The reset of the program's state: one step for each piece of the list in program_state.h.
#include "Project/src/module/program_state.h"

#include "Project/method/click_engine.h"
#include "Project/method/click_type.h"
#include "Project/method/hotkey.h"
#include "Project/platform/keyboard_hook.h"
#include "Project/src/globals/store.h"
#include "Project/src/module/background_click_group.h"
#include "Project/src/module/inspection_calls.h"
#include "Project/src/module/panels.h"

namespace module {

void reset_program_state() noexcept {
    // The capture first: it points into the panel's builder and field, and its timer may fire.
    end_key_capture();
    // Before Store lets go of the main window: the panels' builders refer to its groups.
    panels = {};
    method::set_click_view(nullptr);
    inspection_calls = {};
    Store::state = {};
    method::r_v.store(method::r_v_at_start);
    method::interval.store(method::interval_at_start);
    method::click_count.store(0);
    method::click_position_choice.store(method::click_position::corner);
    method::forget_hotkey();
    platform::set_key_release_handler(nullptr);
}

} // namespace module
