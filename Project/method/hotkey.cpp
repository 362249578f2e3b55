// The hotkey watcher and the release callback: the hotkey in force, kept in step with the hotkey field,
// and each release of it turned into the stop or the start request.
#include "Project/method/hotkey.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <thread>

#include "Project/logic/key_names.h"
#include "Project/method/click_engine.h"
#include "Project/platform/keyboard_hook.h"
#include "Project/platform/period_timer.h"
#include "Project/src/globals/store.h"
#include "Project/toolkit/toolkit.h"

namespace method {
namespace {

constexpr auto poll_period = std::chrono::milliseconds(10);

// The hotkey in force. Only the watcher writes it, and only when the field's text has changed; the
// release callback reads it on the hook's thread and always sees one whole text, old or new. Never
// destroyed: the hook's thread may read it while static objects are torn down at exit.
std::atomic<std::shared_ptr<const std::wstring>>& hotkey =
    *new std::atomic<std::shared_ptr<const std::wstring>>;

void put_in_force(std::wstring text) {
    const std::shared_ptr<const std::wstring> current = hotkey.load(std::memory_order_acquire);
    if (current && *current == text) return;
    hotkey.store(std::make_shared<const std::wstring>(std::move(text)), std::memory_order_release);
}

} // namespace

void on_release_callback(std::wstring_view key_name) noexcept {
    const std::shared_ptr<const std::wstring> current = hotkey.load(std::memory_order_acquire);
    Store::on_release_callback_flag.store(current && !key_name.empty() && key_name == *current,
                                          std::memory_order_release);
}

bool start_hotkey_watch() {
    std::wstring text;
    if (!toolkit::run_on_gui_thread([&] { text = Store::background_click_entry_var_hotkey->text(); }))
        return false;
    put_in_force(logic::upper(text));
    // Without the hook the watcher still keeps the hotkey in step with the field; no request comes.
    if (platform::install_keyboard_hook()) platform::set_key_release_handler(&on_release_callback);
    return true;
}

bool hotkey_poll_cycle() {
    // Taken and cleared in one step: a release that comes after it is the next cycle's request.
    const bool request = Store::on_release_callback_flag.exchange(false, std::memory_order_acq_rel);
    std::wstring text;
    // One hand-over does both: the request is decided by `flag` as the GUI thread sees it, in line
    // with the start and stop buttons, and the field is read after the request has run.
    const bool served = toolkit::run_on_gui_thread([&] {
        if (request) {
            if (Store::flag.load()) {
                clear_cycle_click();
            } else {
                cycle_click();
            }
        }
        text = Store::background_click_entry_var_hotkey->text();
    });
    if (!served) return false;
    put_in_force(logic::upper(text));
    return true;
}

std::shared_ptr<const std::wstring> hotkey_in_force() {
    return hotkey.load(std::memory_order_acquire);
}

void threading_hotkey() {
    platform::period_timer timer;
    bool started = false;
    for (;;) {
        try {
            if (!started) {
                if (!start_hotkey_watch()) break;
                started = true;
                continue;
            }
            if (!hotkey_poll_cycle()) break;
        } catch (const std::exception&) {
            // A step that could not finish (out of memory) is tried again a period later.
        }
        timer.wait(poll_period);
    }
    // The event loop has ended and the process is about to: the widgets must not be touched again.
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

} // namespace method
