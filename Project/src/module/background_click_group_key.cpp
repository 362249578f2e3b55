// Key capture of the hotkey field: the key the user presses there becomes the hotkey on its release.
#include <chrono>
#include <exception>
#include <string>
#include <thread>

#include "Project/gui/gui.h"
#include "Project/logic/key_names.h"
#include "Project/platform/console.h"
#include "Project/platform/debug_output.h"
#include "Project/platform/keyboard_hook.h"
#include "Project/src/globals/store.h"
#include "Project/src/module/background_click_group.h"
#include "Project/toolkit/toolkit.h"

namespace module {
namespace {

constexpr auto settle = std::chrono::milliseconds(100);
// The window does not answer while the capture waits. A release that never reaches this program (a
// key swallowed by another program's hook, one held across a desktop switch) must not freeze it for
// good; a key held longer than this is no capture at all.
constexpr auto longest_hold = std::chrono::milliseconds(5000);

} // namespace

void get_key_value(GUI& builder, const toolkit::KeyPress& key) {
    // A key-press handler runs inside the field's window procedure: nothing may leave it.
    try {
        if (Store::flag.load()) {
            // The hotkey cannot change while it may be needed to stop the run.
            platform::write_stdout_line(L"脚本启动中……");
            std::this_thread::sleep_for(settle);
            return;
        }
        // A held key repeats its press; only the first is the user pressing a key in the field.
        if (key.repeat) return;
        // The key's name as the hook gives it, so that its releases match the hotkey once it is in
        // force. A key without a name leaves the field as it is: no release could ever match it.
        const std::wstring name = platform::key_event_name(key.virtual_key, key.scan_code, key.extended);
        // The capture ends with the release of this very key; until then the old hotkey stays in force,
        // so that this release is compared with it. Presses of other keys, and repeats of this one,
        // change nothing. A release that passed before the field saw the press (a press and release
        // sent together) or a press no key made (a posted message) ends it at once.
        const platform::key_release released =
            platform::wait_key_release(key.virtual_key, key.scan_code, key.extended, longest_hold);
        if (!name.empty() && released != platform::key_release::limit_passed)
            builder.get_local_vars().at(L"var_hotkey")->set(logic::upper(name));
        Store::background_click_entry_var_hotkey = builder.entry_value.at(L"entry_var_hotkey");
        // Away from the field, so that further keys start no capture until the user clicks into it
        // again.
        Store::init_window->focus();
        std::this_thread::sleep_for(settle);
    } catch (const std::exception&) {
        // Out of memory, or a panel built without its hotkey field: the capture does nothing.
        platform::debug_failure(L"get_key_value (the hotkey field's key capture)");
    }
}

} // namespace module
