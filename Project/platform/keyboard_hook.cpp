// The low-level keyboard hook, its thread and its renewal, and the wait for one key's release.
#include "Project/platform/keyboard_hook.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <future>
#include <thread>

#include "Project/logic/hotkey_combination.h"
#include "Project/logic/key_names.h"
#include "Project/platform/debug_output.h"
#include "Project/platform/handles.h"

namespace platform {
namespace {

constexpr UINT renewal_period_ms = 1000;
constexpr auto held_poll = std::chrono::milliseconds(20);

std::atomic<key_release_handler> release_handler{nullptr};
std::atomic<std::uint64_t> event_count{0};
std::atomic<std::uint64_t> losses{0};
// The hook in force; only the hook's thread replaces it.
std::atomic<HHOOK> live_hook{nullptr};

// The modifiers held, by side, kept by the hook's thread alone, and folded to either side for readers.
std::uint8_t sided_modifiers = 0;
std::atomic<std::uint8_t> held_modifiers{0};

// The bit of a modifier key by side (two bits per modifier: left, right), 0 for any other key. The
// hook usually reports sided codes; an injected generic one takes its side as a window's message does.
std::uint8_t sided_modifier_bit(const KBDLLHOOKSTRUCT& key) noexcept {
    const bool extended = (key.flags & LLKHF_EXTENDED) != 0;
    switch (key.vkCode) {
    case VK_LCONTROL:
        return 0x01;
    case VK_RCONTROL:
        return 0x02;
    case VK_CONTROL:
        return extended ? 0x02 : 0x01;
    case VK_LMENU:
        return 0x04;
    case VK_RMENU:
        return 0x08;
    case VK_MENU:
        return extended ? 0x08 : 0x04;
    case VK_LSHIFT:
        return 0x10;
    case VK_RSHIFT:
        return 0x20;
    case VK_SHIFT:
        return key.scanCode == 0x36 ? 0x20 : 0x10;
    case VK_LWIN:
        return 0x40;
    case VK_RWIN:
        return 0x80;
    default:
        return 0;
    }
}

std::uint8_t either_side_modifiers(std::uint8_t sided) noexcept {
    std::uint8_t folded = logic::no_modifiers;
    if ((sided & 0x03) != 0) folded |= logic::ctrl_held;
    if ((sided & 0x0C) != 0) folded |= logic::alt_held;
    if ((sided & 0x30) != 0) folded |= logic::shift_held;
    if ((sided & 0xC0) != 0) folded |= logic::win_held;
    return folded;
}

// Releases by virtual key, counted by the hook's thread alone, and the event it sets for a thread in
// wait_key_release. Nothing here is ever locked: every key on the system waits for the hook.
std::array<std::atomic<std::uint32_t>, 256> releases_by_key{};
std::atomic<int> waiters{0};
HANDLE release_event() noexcept {
    // Never closed: the hook's thread may set it while static objects are torn down at exit.
    static const HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    return event;
}

// Names by virtual key and extended flag, each for the scan code it was made from: a key's name is
// made once, the first time the key is seen, and from then on an event neither allocates nor maps.
// Only the hook's thread touches the cache. Never destroyed, for the same reason as the event.
struct CachedName {
    bool filled = false;
    std::uint32_t scan_code = 0;
    std::wstring name;
};
std::array<CachedName, 512>& name_cache() {
    static auto* const cache = new std::array<CachedName, 512>;
    return *cache;
}

std::wstring_view name_for(const KBDLLHOOKSTRUCT& key) noexcept {
    const bool extended = (key.flags & LLKHF_EXTENDED) != 0;
    if (key.vkCode > 0xFF) return {};
    CachedName& slot = name_cache()[key.vkCode * 2 + (extended ? 1 : 0)];
    if (!slot.filled || slot.scan_code != key.scanCode) {
        try {
            slot.name = key_event_name(key.vkCode, key.scanCode, extended);
        } catch (...) {
            // Out of memory while naming a key: this event has no name; the next one tries again.
            debug_failure(L"naming a key");
            slot.filled = false;
            return {};
        }
        slot.scan_code = key.scanCode;
        slot.filled = true;
    }
    return slot.name;
}

// The system's frames lie beyond it: nothing here throws (the handler is noexcept, and a key's name is
// cached or empty).
LRESULT CALLBACK keyboard_proc(int code, WPARAM message, LPARAM data) noexcept {
    if (code == HC_ACTION) {
        const auto& key = *reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
        if (const std::uint8_t bit = sided_modifier_bit(key)) {
            sided_modifiers = (key.flags & LLKHF_UP) != 0 ? sided_modifiers & ~bit : sided_modifiers | bit;
            held_modifiers.store(either_side_modifiers(sided_modifiers), std::memory_order_release);
        }
        if ((key.flags & LLKHF_UP) != 0) {
            if (const key_release_handler handler = release_handler.load(std::memory_order_acquire))
                handler(name_for(key));
            if (key.vkCode <= 0xFF) {
                std::atomic<std::uint32_t>& count = releases_by_key[key.vkCode];
                count.store(count.load(std::memory_order_relaxed) + 1, std::memory_order_release);
            }
            if (waiters.load(std::memory_order_seq_cst) > 0) SetEvent(release_event());
        }
        event_count.store(event_count.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
    return CallNextHookEx(nullptr, code, message, data);
}

HMODULE module_of_hook() noexcept {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&keyboard_proc), &module);
    return module;
}

HHOOK new_hook() noexcept {
    return SetWindowsHookExW(WH_KEYBOARD_LL, keyboard_proc, module_of_hook(), 0);
}

// The fresh hook goes in before the old one comes out, so no key passes between the two; both calls
// run on this thread, which answers hook calls only in its message loop, so no key meets both either.
// Unhooking fails only for a hook the system has removed already.
void renew_hook() noexcept {
    const HHOOK fresh = new_hook();
    if (fresh == nullptr) return; // the old one, if it still lives, serves until the next try
    if (!UnhookWindowsHookEx(live_hook.exchange(fresh, std::memory_order_acq_rel)))
        losses.fetch_add(1, std::memory_order_relaxed);
}

void hook_thread(std::promise<bool> installed) noexcept {
    // Every key on the system passes through this thread before it goes on: it must be scheduled
    // ahead of ordinary work, or a busy machine would feel its keyboard lag.
    log_if_false(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST), "SetThreadPriority");
    live_hook.store(new_hook(), std::memory_order_release);
    const bool hooked = live_hook.load(std::memory_order_relaxed) != nullptr;
    installed.set_value(hooked);
    if (!hooked) return;
    // A thread timer: its WM_TIMER comes to this loop with no window, once the queue is empty.
    const UINT_PTR renewal = SetTimer(nullptr, 0, renewal_period_ms, nullptr);
    log_if_false(renewal != 0, "SetTimer");
    // The system calls the hook through this thread's message queue; the loop only has to run.
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.hwnd == nullptr && msg.wParam == renewal) {
            renew_hook();
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool start_hook() noexcept {
    try {
        // Made here, where a failure is caught, so that the hook finds them made.
        release_event();
        name_cache();
        std::promise<bool> installed;
        std::future<bool> result = installed.get_future();
        // The thread lives as long as the process, and the hook with it.
        std::thread(hook_thread, std::move(installed)).detach();
        return result.get();
    } catch (...) {
        // Without a hook the hotkey never fires; the caller decides what that means.
        debug_failure(L"starting the keyboard hook's thread");
        return false;
    }
}

// The key of a key-down message. With an input method on, the message of a field that has an input
// context carries VK_PROCESSKEY, and only its scan code still names the key.
std::uint32_t real_key(std::uint32_t virtual_key, std::uint32_t scan_code, bool extended) noexcept {
    if (virtual_key != VK_PROCESSKEY || scan_code == 0) return virtual_key;
    const UINT mapped = MapVirtualKeyW(scan_code | (extended ? 0xE000u : 0u), MAPVK_VSC_TO_VK_EX);
    // The right Ctrl and Alt share their scan codes with the left ones and differ by the prefix
    // alone, which Wine's mapping passes over (it gives the left key for both): the side is the
    // extended flag's, as Windows maps it.
    switch (mapped) {
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
        return extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
        return extended ? VK_RMENU : VK_LMENU;
    default:
        return mapped;
    }
}

// The key as a low-level hook reports it: the hook sees the left and right Shift, Ctrl and Alt where
// a window sees one virtual key for both.
std::uint32_t sided_key(std::uint32_t message_key, std::uint32_t scan_code, bool extended) noexcept {
    const std::uint32_t virtual_key = real_key(message_key, scan_code, extended);
    switch (virtual_key) {
    case VK_SHIFT:
        if (scan_code == 0x36) return VK_RSHIFT;
        return scan_code == 0x2A ? VK_LSHIFT : VK_SHIFT;
    case VK_CONTROL:
        return extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU:
        return extended ? VK_RMENU : VK_LMENU;
    default:
        return virtual_key;
    }
}

// The key of a left and right pair that stands for both sides, for the sided keys.
std::uint32_t either_side(std::uint32_t sided) noexcept {
    switch (sided) {
    case VK_LSHIFT:
    case VK_RSHIFT:
        return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
        return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
        return VK_MENU;
    default:
        return sided;
    }
}

bool held(int key) noexcept {
    return (GetAsyncKeyState(key) & 0x8000) != 0;
}

} // namespace

bool install_keyboard_hook() noexcept {
    static const bool installed = start_hook();
    return installed;
}

key_release_handler set_key_release_handler(key_release_handler handler) noexcept {
    return release_handler.exchange(handler, std::memory_order_acq_rel);
}

key_release_watch::key_release_watch(std::uint32_t virtual_key, std::uint32_t scan_code, bool extended,
                                     std::optional<std::chrono::milliseconds> limit)
    : key_(sided_key(virtual_key, scan_code, extended) & 0xFF), either_side_(either_side(key_)) {
    release_event();
    // Counted in before the count is read, so the hook sets the event for a release after that read.
    waiters.fetch_add(1, std::memory_order_seq_cst);
    releases_at_start_ = releases_by_key[key_].load(std::memory_order_acquire);
    if (limit) deadline_ = std::chrono::steady_clock::now() + *limit;
}

key_release_watch::~key_release_watch() {
    waiters.fetch_sub(1, std::memory_order_seq_cst);
}

std::optional<key_release> key_release_watch::look() const {
    if (releases_by_key[key_].load(std::memory_order_acquire) != releases_at_start_)
        return key_release::passed;
    // The system's own state of the key ends the watch where no release can reach the hook any more:
    // it passed before the watch began, or the key was never down, or the hook is gone. A key of a
    // pair is held while either side reads held: Wine keeps an injected right Shift as the left one.
    if (!held(static_cast<int>(key_)) && !held(static_cast<int>(either_side_))) return key_release::not_held;
    if (deadline_ && std::chrono::steady_clock::now() >= *deadline_) return key_release::limit_passed;
    return std::nullopt;
}

key_release wait_key_release(std::uint32_t virtual_key, std::uint32_t scan_code, bool extended,
                             std::chrono::milliseconds limit) {
    const key_release_watch watch(virtual_key, scan_code, extended, limit);
    const HANDLE event = release_event();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (const std::optional<key_release> ended = watch.look()) return *ended;
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The release sets the event; the poll catches the release that Windows applies to the key's
        // state only after the hook has passed it on.
        const auto wait =
            static_cast<DWORD>(std::clamp(left, std::chrono::milliseconds(1), held_poll).count());
        if (event != nullptr) {
            WaitForSingleObject(event, wait);
        } else {
            Sleep(wait);
        }
    }
}

bool key_event_awaited() noexcept {
    return waiters.load(std::memory_order_acquire) > 0;
}

std::uint8_t modifiers_held() noexcept {
    return held_modifiers.load(std::memory_order_acquire);
}

std::uint8_t modifiers_of_this_thread() noexcept {
    const auto down = [](int key) { return (GetKeyState(key) & 0x8000) != 0; };
    std::uint8_t held = logic::no_modifiers;
    if (down(VK_CONTROL)) held |= logic::ctrl_held;
    if (down(VK_MENU)) held |= logic::alt_held;
    if (down(VK_SHIFT)) held |= logic::shift_held;
    if (down(VK_LWIN) || down(VK_RWIN)) held |= logic::win_held;
    return held;
}

std::uint64_t keyboard_hook_event_count() noexcept {
    return event_count.load(std::memory_order_acquire);
}

std::uint64_t keyboard_hook_losses() noexcept {
    return losses.load(std::memory_order_relaxed);
}

void remove_keyboard_hook() noexcept {
    if (const HHOOK hook = live_hook.load(std::memory_order_acquire))
        log_if_false(UnhookWindowsHookEx(hook), "UnhookWindowsHookEx");
}

std::uint32_t message_key(std::uint32_t virtual_key, std::uint32_t scan_code, bool extended) noexcept {
    return real_key(virtual_key, scan_code, extended);
}

std::wstring key_event_name(std::uint32_t message_key, std::uint32_t scan_code, bool extended) {
    const std::uint32_t virtual_key = real_key(message_key, scan_code, extended);
    if (scan_code == 0) {
        // Keys injected with a virtual key alone arrive without a scan code. The extended form puts
        // 0xE0 or 0xE1 in the high byte for keys of the extended block.
        UINT mapped = MapVirtualKeyW(virtual_key, MAPVK_VK_TO_VSC_EX);
        if (mapped == 0) mapped = MapVirtualKeyW(virtual_key, MAPVK_VK_TO_VSC);
        scan_code = mapped & 0xFF;
        if ((mapped & 0xFF00) == 0xE000 || (mapped & 0xFF00) == 0xE100) extended = true;
    }
    return logic::upper(logic::key_name(virtual_key, scan_code, extended));
}

} // namespace platform
