// The global keyboard hook: every key release on the system by name, and a wait for the next key event.
//
// The hook lives on a thread of its own with its own message loop, for the life of the process, and
// never swallows a key: every event goes on to the next hook and to the program that has the focus.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Called on the hook's thread for every key release, with the key's name in upper case (empty for a
// key without a name). Every key on the system waits for it: it must return at once.
using key_release_handler = void (*)(std::wstring_view name) noexcept;

// Installs the hook, once per process; later calls return the first call's result at once. False
// when the system refused it: then no release is ever reported and no key event ever comes.
bool install_keyboard_hook() noexcept;

// Every key release from now on goes to handler; null stops the reports. The hook itself stays.
void set_key_release_handler(key_release_handler handler) noexcept;

// Waits for the next key event (a press or a release of any key) that reaches the hook after the call
// and returns its key's name in upper case (empty for a key without a name). No limit by default.
// Empty result when the limit passes first, or at once when the hook is not installed.
std::optional<std::wstring>
wait_next_key_event(std::optional<std::chrono::milliseconds> limit = std::nullopt);

// Whether a thread waits in wait_next_key_event now: a driver that holds a key down can release it
// once the press has been taken up.
bool key_event_awaited() noexcept;

// How many key events the hook has seen; lets a caller tell that a key it injected has passed the hook.
std::uint64_t keyboard_hook_event_count() noexcept;

// The name the hook gives a key as the system reports it. Injected keys may come with scan code 0;
// the scan code and the extended flag are then derived from the virtual key.
std::wstring key_event_name(std::uint32_t virtual_key, std::uint32_t scan_code, bool extended);

} // namespace platform
