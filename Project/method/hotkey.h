// The global hotkey: the watcher thread and the release callback of the keyboard hook.
//
// Tested cycle by cycle, without the keyboard, in tests/win/test_hotkey.cpp (Releases.*, Watcher.*,
// HotkeyInForce.TheReleaseCallbackNeverWaitsForAWatcherStoppedMidChange); with real releases through the
// hook in tests/win/desktop_hotkey.cpp (Hotkey.ReleasingX*, Hotkey.HoldingTheHotkey*,
// Hotkey.WithoutATarget*, Hotkey.Capturing*), tests/win/desktop_keyboard.cpp (HotkeyInTheIntervalField.*,
// Keyboard.TheHotkeyPressedInTheIntervalField*, Keyboard.AStartFromTheHotkey*) and, in the program itself,
// tests/win/desktop_hotkey_program.cpp and tests/e2e/test_road.cpp (Road.TheHotkeyToggles*).
// bench/bench_hotkey.cpp measures how fast a release is answered.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace method {

// Body of the hotkey watcher: the first read of the hotkey field, the registration of the release
// callback, then one poll cycle every 10 ms. Never returns.
[[noreturn]] void threading_hotkey() noexcept;

// Called by the keyboard hook for every key release, with the key's name in upper case as the hook
// gives it (empty for a key without a name, which is never the hotkey). Raises the hotkey request for
// the hotkey in force and withdraws it for any other key.
void on_release_callback(std::wstring_view key_name) noexcept;

// The watcher's steps, each run once by threading_hotkey and callable alone where a caller needs the
// watcher without its thread and its sleep. Both return false, doing nothing more, once the GUI event
// loop has ended.
//
// The first read of the hotkey field and the registration of on_release_callback with the hook.
bool start_hotkey_watch();
// Puts text (upper case already) in force, as the watcher does after each read of the field. The
// release callback never waits for it; it may wait for a release callback that has begun.
void put_hotkey_in_force(std::wstring text);
// One poll cycle without its sleep: takes a pending hotkey request and hands the stop or the start
// request to the GUI thread, then puts the hotkey field's text in force. A cycle without a request
// wakes no other thread: the field's text is read where set_hotkey_field_text left it.
bool hotkey_poll_cycle();

// The hotkey field's text, given on the GUI thread each time it changes, for the watcher's cycles
// to read without a message to the window's thread.
void set_hotkey_field_text(std::wstring_view text);

// The hotkey in force: the hotkey field's text in upper case as the watcher read it last; null before
// the first read.
std::optional<std::wstring> hotkey_in_force();

// Back to where the program starts: no hotkey in force, and no text of the hotkey field given. The
// release callback may run meanwhile, and sees either the old hotkey or none.
void forget_hotkey() noexcept;

} // namespace method
