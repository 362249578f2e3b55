// The low-level keyboard hook, its thread, and the hand-over of key events to a waiting thread.
#include "Project/platform/keyboard_hook.h"

#include <windows.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <future>
#include <mutex>
#include <thread>

#include "Project/logic/key_names.h"
#include "Project/platform/handles.h"

namespace platform {
namespace {

std::atomic<key_release_handler> release_handler{nullptr};
std::atomic<std::uint64_t> event_count{0};

// The hand-over to wait_next_key_event. The hook takes the lock only while someone waits, so the
// ordinary event costs one load of `waiters`.
struct Waiting {
    std::mutex lock;
    std::condition_variable changed;
    std::uint64_t sequence = 0; // bumped for every event seen while someone waits
    std::wstring name;          // the name of the event that bumped it last
};
// Objects the hook's thread uses are never destroyed: that thread runs until the process ends, and a
// key may arrive while static objects are torn down at exit.
Waiting& waiting() {
    static Waiting* const w = new Waiting;
    return *w;
}
std::atomic<int> waiters{0};

// Names by virtual key and extended flag, each for the scan code it was made from: a key's name is
// made once, the first time the key is seen, and from then on an event neither allocates nor maps.
// Only the hook's thread touches the cache.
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
            slot.filled = false;
            return {};
        }
        slot.scan_code = key.scanCode;
        slot.filled = true;
    }
    return slot.name;
}

void hand_over(std::wstring_view name) noexcept {
    Waiting& w = waiting();
    {
        std::lock_guard guard(w.lock);
        try {
            w.name = name;
        } catch (...) {
            w.name.clear();
        }
        ++w.sequence;
    }
    w.changed.notify_all();
}

LRESULT CALLBACK keyboard_proc(int code, WPARAM message, LPARAM data) {
    if (code == HC_ACTION) {
        const auto& key = *reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
        const bool release = (key.flags & LLKHF_UP) != 0;
        const bool someone_waits = waiters.load(std::memory_order_acquire) > 0;
        if (release || someone_waits) {
            const std::wstring_view name = name_for(key);
            if (release) {
                if (const key_release_handler handler = release_handler.load(std::memory_order_acquire))
                    handler(name);
            }
            if (someone_waits) hand_over(name);
        }
        // Only this thread writes the count.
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

void hook_thread(std::promise<bool> installed) noexcept {
    // Every key on the system passes through this thread before it goes on: it must be scheduled
    // ahead of ordinary work, or a busy machine would feel its keyboard lag.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    unique_hook hook(SetWindowsHookExW(WH_KEYBOARD_LL, keyboard_proc, module_of_hook(), 0));
    installed.set_value(static_cast<bool>(hook));
    if (!hook) return;
    // The system calls the hook through this thread's message queue; the loop only has to run.
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool start_hook() noexcept {
    try {
        std::promise<bool> installed;
        std::future<bool> result = installed.get_future();
        // The thread lives as long as the process, and the hook with it.
        std::thread(hook_thread, std::move(installed)).detach();
        return result.get();
    } catch (...) {
        return false;
    }
}

} // namespace

bool install_keyboard_hook() noexcept {
    static const bool installed = start_hook();
    return installed;
}

void set_key_release_handler(key_release_handler handler) noexcept {
    release_handler.store(handler, std::memory_order_release);
}

std::optional<std::wstring> wait_next_key_event(std::optional<std::chrono::milliseconds> limit) {
    if (!install_keyboard_hook()) return std::nullopt;
    Waiting& w = waiting();
    std::unique_lock guard(w.lock);
    // Counted under the lock: an event either comes before the count and is not ours, or after it
    // and waits for the lock, so it bumps the sequence after we have read it.
    waiters.fetch_add(1, std::memory_order_acq_rel);
    struct Leave {
        ~Leave() { waiters.fetch_sub(1, std::memory_order_acq_rel); }
    } leave;
    const std::uint64_t start = w.sequence;
    const auto arrived = [&] { return w.sequence != start; };
    if (limit) {
        if (!w.changed.wait_for(guard, *limit, arrived)) return std::nullopt;
    } else {
        w.changed.wait(guard, arrived);
    }
    return w.name;
}

bool key_event_awaited() noexcept {
    return waiters.load(std::memory_order_acquire) > 0;
}

std::uint64_t keyboard_hook_event_count() noexcept {
    return event_count.load(std::memory_order_acquire);
}

std::wstring key_event_name(std::uint32_t virtual_key, std::uint32_t scan_code, bool extended) {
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
