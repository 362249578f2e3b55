// Key capture of the hotkey field: the next key the user presses there becomes the hotkey.
#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <thread>

#include "Project/gui/gui.h"
#include "Project/logic/key_names.h"
#include "Project/platform/console.h"
#include "Project/platform/keyboard_hook.h"
#include "Project/src/globals/store.h"
#include "Project/src/module/background_click_group.h"

namespace module {
namespace {

constexpr auto settle = std::chrono::milliseconds(100);

} // namespace

void get_key_value(GUI& builder) {
    // A key-press handler runs inside the field's window procedure: nothing may leave it.
    try {
        if (Store::flag.load()) {
            // The hotkey cannot change while it may be needed to stop the run.
            platform::write_stdout_line(L"脚本启动中……");
            std::this_thread::sleep_for(settle);
            return;
        }
        // The press that brought us here has passed the hook already, so the next event is in
        // ordinary use its release (or, while the key is held, its repeat). Without the hook no event
        // can come: the field then keeps its text rather than block the window for good. A key
        // without a name leaves it as well: no release could ever match it.
        if (platform::install_keyboard_hook()) {
            const std::optional<std::wstring> name = platform::wait_next_key_event();
            if (name && !name->empty()) builder.get_local_vars().at(L"var_hotkey")->set(logic::upper(*name));
        }
        Store::background_click_entry_var_hotkey = builder.entry_value.at(L"entry_var_hotkey");
        // Away from the field, so that further keys start no capture until the user clicks into it
        // again.
        Store::init_window->focus();
        std::this_thread::sleep_for(settle);
    } catch (const std::exception&) {
        // Out of memory, or a panel built without its hotkey field: the capture does nothing.
    }
}

} // namespace module
