// The global keyboard hook: every key release on the system by name, and a wait for one key's release.
//
// The hook lives on a thread of its own with its own message loop, for the life of the process, and
// never swallows a key: every event goes on to the next hook and to the program that has the focus.
//
// Tested with real injected keys in tests/win/desktop_hotkey_hook.cpp: KeyboardHook.* (names, releases
// only, the renewal of a removed hook) and ReleaseWait.DoesNotReturnWhileTheKeyIsHeldAndReturnsOnItsRelease
// (the watch for one key's release, either side of Shift and Ctrl). The watch as the key capture uses
// it: tests/win/desktop_hotkey.cpp (Capture.*, InputMethod.*, Hotkey.AKeyHeldInTheField*,
// Hotkey.APressWithinATenthOfASecondOfACapture*) and tests/win/desktop_keyboard.cpp (HotkeyField.*).
// bench/bench_hotkey.cpp measures what a release costs the hook.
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
// when the system refused it: then no release is ever reported.
//
// Windows removes a low-level hook that once answers later than its LowLevelHooksTimeout, and says
// nothing. So the hook's thread puts a fresh hook in place of its own once a second: a hook that
// Windows removed is back within that second, and every renewal that finds the old hook gone
// counts as a loss.
bool install_keyboard_hook() noexcept;

// Every key release from now on goes to handler; null stops the reports. The hook itself stays.
// Returns the handler it replaces.
key_release_handler set_key_release_handler(key_release_handler handler) noexcept;

enum class key_release { passed, not_held, limit_passed };

// The release of one key, looked for without waiting: made at the key's press from the codes of its
// key-down message (virtual key, scan code, extended flag; a key an input method took, VK_PROCESSKEY,
// by its scan code), and asked whenever it suits the caller. Any thread may keep one.
class key_release_watch {
  public:
    // Without a limit the watch waits for as long as the key is held.
    key_release_watch(std::uint32_t virtual_key, std::uint32_t scan_code, bool extended,
                      std::optional<std::chrono::milliseconds> limit = std::nullopt);
    ~key_release_watch();
    key_release_watch(const key_release_watch&) = delete;
    key_release_watch& operator=(const key_release_watch&) = delete;

    // Nothing while the key is still held within the limit. Otherwise `passed` once the key's
    // release has reached the hook since the watch began; `not_held` as soon as the system holds the
    // key up, so also when its release passed before the watch began, when no real key was pressed (a
    // posted key-down message) and when the hook is gone; `limit_passed` when the key is still held
    // after the limit, if there is one. Repeated presses of a held key change nothing.
    std::optional<key_release> look() const;

  private:
    std::uint32_t key_;
    std::uint32_t either_side_; // VK_SHIFT, VK_CONTROL or VK_MENU for a key of such a pair, else key_
    std::uint32_t releases_at_start_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
};

// Waits on the calling thread for what a key_release_watch made now would say.
key_release wait_key_release(std::uint32_t virtual_key, std::uint32_t scan_code, bool extended,
                             std::chrono::milliseconds limit);

// Whether a key's release is watched for now: a driver that holds a key down can release it once
// the press has been taken up.
bool key_event_awaited() noexcept;

// The modifiers held as the hook has seen them (logic::modifier_bits, either side of each): Ctrl, Alt,
// Shift and the Windows key, each pressed and not yet released. Updated by the hook before it calls
// the release handler, so that during a modifier's own release that modifier no longer counts. A
// modifier held down before the hook was installed is not seen until it is pressed again.
std::uint8_t modifiers_held() noexcept;

// The modifiers held as the calling thread's input state has them, in step with the key message it is
// handling (GetKeyState): what a key press in one of its windows was made with.
std::uint8_t modifiers_of_this_thread() noexcept;

// How many key events the hook has seen; lets a caller tell that a key it injected has passed the hook.
std::uint64_t keyboard_hook_event_count() noexcept;

// How many times the hook's thread found its hook removed and put a new one in its place.
std::uint64_t keyboard_hook_losses() noexcept;

// Removes the live hook as Windows removes one that answered too late, without telling the hook's
// thread, and returns once it is gone. Lets a test see the renewal bring it back.
void remove_keyboard_hook() noexcept;

// The key of a key-down message: its virtual key, or for a key an input method took (VK_PROCESSKEY)
// the key its scan code names.
std::uint32_t message_key(std::uint32_t virtual_key, std::uint32_t scan_code, bool extended) noexcept;

// The name the hook gives a key as the system reports it. Injected keys may come with scan code 0;
// the scan code and the extended flag are then derived from the virtual key. A key-down message
// whose key an input method took (VK_PROCESSKEY) is named by its scan code.
std::wstring key_event_name(std::uint32_t virtual_key, std::uint32_t scan_code, bool extended);

} // namespace platform
