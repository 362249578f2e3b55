// The hotkey watcher and the release callback: the hotkey in force, kept in step with the hotkey field,
// and each release of it turned into the stop or the start request.
#include "Project/method/hotkey.h"

#include <array>
#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <thread>

#include "Project/logic/hotkey_combination.h"
#include "Project/logic/key_names.h"
#include "Project/logic/scope_exit.h"
#include "Project/method/click_engine.h"
#include "Project/platform/debug_output.h"
#include "Project/platform/keyboard_hook.h"
#include "Project/platform/period_timer.h"
#include "Project/src/globals/store.h"
#include "Project/toolkit/toolkit.h"

namespace method {
namespace {

constexpr auto poll_period = std::chrono::milliseconds(10);

// The hotkey in force, read by the release callback on the hook's thread for every key on the system.
// The read must be wait-free: a hook that waits for the watcher (an std::atomic<std::shared_ptr>
// spins on a lock that a pre-empted watcher may hold) stalls the whole system's keyboard, and
// Windows then removes it. So the reader only counts itself in and out around one load of the
// pointer, and the writer does the waiting: it writes the slot no reader can see, publishes it, and
// waits until no reader is left that may still look at the old one, which is then free for the next
// change. Never destroyed: the hook's thread may read it while static objects are torn down at exit.
//
// A hotkey with modifiers ("CTRL+F6") is split once, as it is put in force: the callback then compares
// the released key's name with the key's part and the modifiers held with the ones named, so that a
// combination fires only with exactly its own modifiers held. A plain key is compared by its name
// alone, whatever is held, as it always was: a user who never captures a combination keeps the
// hotkey exactly as before.
struct Hotkey {
    std::wstring text;
    std::size_t key_at = 0;
    std::uint8_t modifiers = logic::no_modifiers;
    bool matches(std::wstring_view key_name, std::uint8_t held) const noexcept {
        return (modifiers == logic::no_modifiers || held == modifiers) && key_name == std::wstring_view(text).substr(key_at);
    }
};
struct InForce {
    std::array<Hotkey, 2> slots;
    std::atomic<const Hotkey*> current{nullptr};
    std::atomic<int> readers{0};
    std::mutex writing; // writers wait for each other; readers never take it
};
InForce& in_force = *new InForce;

// Runs look on the text in force (null before the first read) and returns what it returns.
// The count and the load are sequentially consistent: either the writer sees this reader counted
// in and waits for it, or this reader sees the writer's new pointer.
template <class Look> auto read_in_force(Look look) noexcept(noexcept(look(nullptr))) {
    in_force.readers.fetch_add(1, std::memory_order_seq_cst);
    const logic::scope_exit leave(
        []() noexcept { in_force.readers.fetch_sub(1, std::memory_order_release); });
    return look(in_force.current.load(std::memory_order_seq_cst));
}

// The hotkey field's text as the GUI thread last gave it. The watcher looks at the version alone in
// a cycle where nothing changed; the text is copied, under the lock, only after a change. Never
// destroyed, for the same reason as the text in force.
struct FieldText {
    std::mutex lock;
    std::wstring text;
    std::atomic<std::uint64_t> version{0};
    std::atomic<std::uint64_t> in_force{0}; // the version last put in force
};
FieldText& field_text = *new FieldText;

void put_field_text_in_force() {
    if (field_text.version.load(std::memory_order_acquire) ==
        field_text.in_force.load(std::memory_order_relaxed))
        return;
    std::wstring text;
    std::uint64_t version;
    {
        std::lock_guard guard(field_text.lock);
        text = field_text.text;
        version = field_text.version.load(std::memory_order_relaxed);
    }
    put_hotkey_in_force(logic::upper(text));
    field_text.in_force.store(version, std::memory_order_relaxed);
}

} // namespace

void set_hotkey_field_text(std::wstring_view text) {
    std::lock_guard guard(field_text.lock);
    field_text.text.assign(text);
    field_text.version.fetch_add(1, std::memory_order_release);
}

void on_release_callback(std::wstring_view key_name) noexcept {
    const std::uint8_t held = platform::modifiers_held();
    const bool hotkey = read_in_force([key_name, held](const Hotkey* in) noexcept {
        return in != nullptr && !key_name.empty() && in->matches(key_name, held);
    });
    Store::on_release_callback_flag.store(hotkey, std::memory_order_release);
}

void put_hotkey_in_force(std::wstring text) {
    std::lock_guard guard(in_force.writing);
    const Hotkey* now = in_force.current.load(std::memory_order_acquire);
    if (now != nullptr && now->text == text) return;
    Hotkey& spare = now == &in_force.slots[0] ? in_force.slots[1] : in_force.slots[0];
    const logic::combination parts = logic::split_combination(text);
    spare.text = std::move(text);
    spare.key_at = parts.key_at;
    spare.modifiers = parts.modifiers;
    in_force.current.store(&spare, std::memory_order_seq_cst);
    // A reader takes a few instructions; only a pre-empted one keeps the writer here for longer.
    while (in_force.readers.load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
}

bool start_hotkey_watch() {
    std::wstring text;
    if (!toolkit::run_on_gui_thread([&] { text = shown_hotkey(); })) return false;
    put_hotkey_in_force(logic::upper(text));
    // Without the hook the watcher still keeps the hotkey in step with the field; no request comes.
    if (platform::install_keyboard_hook()) platform::set_key_release_handler(&on_release_callback);
    return true;
}

bool hotkey_poll_cycle() {
    // Taken and cleared in one step: a release that comes after it is the next cycle's request.
    const bool request = Store::on_release_callback_flag.exchange(false, std::memory_order_acq_rel);
    // The request is decided by `flag` as the GUI thread sees it, in line with the start and stop
    // buttons; only a request wakes that thread.
    if (request && !toolkit::run_on_gui_thread([] {
            if (Store::flag.load()) {
                clear_cycle_click();
            } else {
                cycle_click();
            }
        }))
        return false;
    // After the request has run, as the field would have been read after it.
    put_field_text_in_force();
    return true;
}

std::optional<std::wstring> hotkey_in_force() {
    return read_in_force([](const Hotkey* in) -> std::optional<std::wstring> {
        if (in == nullptr) return std::nullopt;
        return in->text;
    });
}

void forget_hotkey() noexcept {
    {
        std::lock_guard guard(field_text.lock);
        field_text.text.clear();
        field_text.version.store(0, std::memory_order_relaxed);
        field_text.in_force.store(0, std::memory_order_relaxed);
    }
    std::lock_guard guard(in_force.writing);
    in_force.current.store(nullptr, std::memory_order_seq_cst);
    // As a change does: no reader may still be looking at a slot once it is emptied.
    while (in_force.readers.load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
    for (Hotkey& slot : in_force.slots)
        slot = Hotkey{};
}

void threading_hotkey() noexcept {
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
            platform::debug_failure(L"threading_hotkey");
        }
        timer.wait(poll_period);
    }
    // The event loop has ended and the process is about to: the widgets must not be touched again.
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

} // namespace method
