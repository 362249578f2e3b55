// Key capture of the hotkey field: the key the user presses there becomes the hotkey on its release.
//
// Nothing here waits: the press records the key and returns, and a timer of the GUI thread looks for
// its release, which ends the capture. Meanwhile the window goes on answering and drawing, and the
// hotkey watcher goes on with its cycles.
//
// Tested with real keys in tests/win/desktop_hotkey.cpp (Capture.*, InputMethod.*, Hotkey.Capturing*,
// Hotkey.AKeyHeldInTheField*, Hotkey.AKeyPressedWithinATenthOfASecondOfACapture*,
// Hotkey.ARefusalsSettleLeavesTheWindowAnswering) and tests/win/desktop_keyboard.cpp (HotkeyField.*:
// Tab and Esc in the field); without keys in tests/win/test_hotkey.cpp
// (Watcher.CaptureWhileClickingRunsKeepsTheFieldAndSaysWhy, Watcher.ARefusalSettles*).
#include <chrono>
#include <exception>
#include <optional>
#include <string>

#include "Project/gui/gui.h"
#include "Project/logic/hotkey_combination.h"
#include "Project/logic/key_names.h"
#include "Project/platform/console.h"
#include "Project/platform/debug_output.h"
#include "Project/platform/keyboard_hook.h"
#include "Project/src/globals/store.h"
#include "Project/src/module/background_click_group.h"
#include "Project/toolkit/toolkit.h"

namespace module {
namespace {

using std::chrono::milliseconds;

// After a capture, and after a refusal, the field takes no key for this long: a step of the capture
// ends only then. The window answers meanwhile.
constexpr milliseconds settle{100};
// How often the GUI thread looks whether the key has come up; the hook counts its release at once.
constexpr milliseconds release_look{10};

constexpr std::uint32_t escape_key = 0x1B; // VK_ESCAPE

// One capture at a time, on the GUI thread only.
struct Capture {
    enum class Step { idle, waiting, settling };
    Step step = Step::idle;
    GUI* builder = nullptr;
    toolkit::Entry* field = nullptr; // the field the key was pressed in
    std::wstring name;
    std::optional<platform::key_release_watch> watch;
    toolkit::Timer timer;
    // A press in the field while a capture settles: taken when the settle ends, as a wait would
    // take it, if the field has the focus then.
    bool keeps_press = false;
    std::optional<toolkit::KeyPress> kept;
    GUI* kept_builder = nullptr;
    toolkit::Entry* kept_field = nullptr;
};

// Never destroyed: its timer belongs to the GUI thread's dispatcher, which outlives static objects.
Capture& capture() {
    static Capture* const state = new Capture;
    return *state;
}

void to_idle(Capture& c) noexcept {
    c.timer.stop();
    c.watch.reset();
    c.builder = nullptr;
    c.field = nullptr;
    c.step = Capture::Step::idle;
    c.keeps_press = false;
    c.kept.reset();
    c.kept_builder = nullptr;
    c.kept_field = nullptr;
}

void end_settle() noexcept;

// The step is done; the field takes keys again once the settle has passed. After a capture a press
// that comes meanwhile is kept for then; after a refusal none is.
void settle_then_idle(Capture& c, bool keep_press) {
    c.watch.reset();
    c.step = Capture::Step::settling;
    c.keeps_press = keep_press;
    c.timer.start(settle, &end_settle);
}

// The panel of a waiting capture is the one in Store still, and its field has the focus still: a user
// who has moved on (Tab with the key held, a click elsewhere) has left the capture.
bool still_in_field(const Capture& c) {
    return Store::init_window != nullptr && Store::background_click_entry_var_hotkey == c.field &&
           c.field != nullptr && c.field->has_focus();
}

void finish(Capture& c) {
    // Set only now that the hook has passed the release on, so the release that ends the capture
    // is compared with the hotkey still in force.
    if (!c.name.empty()) c.builder->get_local_vars().at(L"var_hotkey")->set(logic::upper(c.name));
    Store::background_click_entry_var_hotkey = c.builder->entry_value.at(L"entry_var_hotkey");
    // Away from the field, so that further keys start no capture until the user clicks into it
    // again.
    Store::init_window->focus();
    settle_then_idle(c, true);
}

// Ends the capture when its key has come up; false while it waits.
bool look_for_release(Capture& c) {
    if (!still_in_field(c)) {
        to_idle(c);
        return true;
    }
    if (!c.watch->look()) return false;
    finish(c);
    return true;
}

void look_on_timer() noexcept {
    Capture& c = capture();
    try {
        if (c.step == Capture::Step::waiting) look_for_release(c);
    } catch (const std::exception&) {
        platform::debug_failure(L"get_key_value (the end of a key capture)");
        to_idle(c);
    }
}

// The name a press in the field captures: the key's own, after the modifiers held with it when it is
// no modifier itself. A modifier pressed alone keeps its own name ("CTRL_L"), as does every plain key.
std::wstring captured_name(const toolkit::KeyPress& key) {
    std::wstring name = platform::key_event_name(key.virtual_key, key.scan_code, key.extended);
    if (name.empty() || logic::is_modifier_name(name)) return name;
    return logic::combination_name(platform::modifiers_of_this_thread(), name);
}

// Starts waiting for the release of the key just pressed, which ends the capture.
void watch_for_release(Capture& c, const toolkit::KeyPress& key, std::wstring name) {
    c.name = std::move(name);
    c.watch.emplace(key.virtual_key, key.scan_code, key.extended);
}

// A capture that waits for a modifier's release becomes a combination's when a key that is no
// modifier is pressed while the modifier is still held: Ctrl, then F6, captures "CTRL+F6".
bool grows_into_combination(Capture& c, const toolkit::KeyPress& key) {
    if (c.step != Capture::Step::waiting || !logic::is_modifier_name(c.name)) return false;
    std::wstring name = captured_name(key);
    if (name.empty() || logic::is_modifier_name(name)) return false;
    watch_for_release(c, key, std::move(name));
    return true;
}

} // namespace

namespace {

void end_settle() noexcept {
    Capture& c = capture();
    const std::optional<toolkit::KeyPress> kept = c.kept;
    GUI* const builder = c.kept_builder;
    toolkit::Entry* const field = c.kept_field;
    to_idle(c);
    if (!kept || builder == nullptr) return;
    try {
        // The panel that took the press is the one in Store still, and its field has the focus: the
        // press starts its capture now; a release that came with it ends that capture at once.
        if (Store::init_window != nullptr && Store::background_click_entry_var_hotkey == field &&
            field != nullptr && field->has_focus())
            get_key_value(*builder, *kept);
    } catch (const std::exception&) {
        platform::debug_failure(L"get_key_value (a press kept through a settle)");
    }
}

} // namespace

void get_key_value(GUI& builder, const toolkit::KeyPress& key) {
    // A key-press handler runs inside the field's window procedure: nothing may leave it.
    Capture& c = capture();
    try {
        // Esc takes the user out of the field, whatever it was doing; the hotkey stays.
        if (key.virtual_key == escape_key) {
            if (c.step == Capture::Step::waiting) to_idle(c);
            if (Store::init_window != nullptr) Store::init_window->focus();
            return;
        }
        if (grows_into_combination(c, key)) return;
        // The first press while a capture settles waits for its end; other presses while a capture
        // waits for its key (repeats of it, other keys) or settles change nothing.
        if (c.step == Capture::Step::settling && c.keeps_press && !c.kept) {
            c.kept_field = builder.entry_value.at(L"entry_var_hotkey");
            c.kept = key;
            c.kept_builder = &builder;
            return;
        }
        if (c.step != Capture::Step::idle) return;
        if (Store::flag.load()) {
            // The hotkey cannot change while it may be needed to stop the run.
            platform::write_stdout_line(L"脚本启动中……");
            settle_then_idle(c, false);
            return;
        }
        // The key's name as the hook gives it, so that its releases match the hotkey once it is in
        // force. A key without a name leaves the field as it is: no release could ever match it.
        // A press may be a repeat: the key was held already when the field got the focus, and it is
        // still the key the user holds in the field.
        // Held modifiers make it a combination ("CTRL+F6").
        std::wstring name = captured_name(key);
        // The capture ends with the release of this very key; until then the old hotkey stays in
        // force, so that this release is compared with it. A release that passed before the field saw
        // the press (a press and release sent together) or a press no key made (a posted message)
        // ends it at once.
        // However long the key is held: the window answers meanwhile. A release that never reaches the
        // hook (swallowed by another program's hook, or made on another desktop) still ends the
        // capture, since the system then holds the key up.
        watch_for_release(c, key, std::move(name));
        c.builder = &builder;
        c.field = builder.entry_value.at(L"entry_var_hotkey");
        c.step = Capture::Step::waiting;
        // The first look comes from the timer, whose tick the loop gives only once every message
        // queued before it has run: a Tab that came with this press (Shift+Tab sent at once) has
        // moved the focus on by then, and the capture ends without a change.
        c.timer.start(release_look, &look_on_timer);
    } catch (const std::exception&) {
        // Out of memory, or a panel built without its hotkey field: the capture does nothing.
        platform::debug_failure(L"get_key_value (the hotkey field's key capture)");
        to_idle(c);
    }
}

void end_key_capture() noexcept {
    to_idle(capture());
}

} // namespace module
