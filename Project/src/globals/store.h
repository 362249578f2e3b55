// Store: the one place where the parts of the program leave what other parts need.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

#include "Project/platform/handle_types.h"
#include "Project/platform/process_info.h"
#include "Project/toolkit/toolkit.h"

class GUI;

// One value that several threads read and write whole, as std::atomic does, which it is. Unlike
// std::atomic it can be assigned from another of its kind, so that the fields it stands among can be
// put back to their start values in one assignment: the copy is one load and one store, each atomic,
// and no step is shared with any other field. A reset does not wait for the other threads: the click
// engine's tests reset under a running click worker, and a keyboard hook may call the release
// callback meanwhile. That is safe only because those threads, and the hotkey watcher, touch the
// atomics of Store alone, each of which changes whole; the other fields belong to the GUI thread,
// which is the one that resets.
template <class T> class assignable_atomic : public std::atomic<T> {
  public:
    constexpr assignable_atomic(T value = T{}) noexcept : std::atomic<T>(value) {}
    assignable_atomic(const assignable_atomic& other) noexcept : std::atomic<T>(other.load()) {}
    assignable_atomic& operator=(const assignable_atomic& other) noexcept {
        this->store(other.load());
        return *this;
    }
    using std::atomic<T>::operator=;
};

// Every field of Store with its start value. The program starts with these; reset_program_state
// (Project/src/module/program_state.h, with the rest of the program's state) puts them back with one
// assignment, Store::state = {}.
struct store_fields {
    double screen_scale_rate = 0.0;
    GUI* root = nullptr;                        // the main window's builder, which makes the groups
    toolkit::MainWindow* init_window = nullptr; // the main window

    // The target: written together by store_target, after a complete identification. The handle is
    // one value of pointer width, which the click worker reads for every message without a lock.
    assignable_atomic<HWND> hwnd{nullptr};
    static_assert(std::atomic<HWND>::is_always_lock_free);
    std::wstring p_bin; // the full path of the target's executable
    std::uint32_t process_id = 0;
    // The target's process itself, held open beside its ID: while it is held, the ID names no other
    // process, and it tells whether the target's process still runs. Replaced with the target.
    platform::process process_identity;
    // Where the finder was let go over the target, in the target's client coordinates, packed as a
    // mouse message's lParam packs it (x in the low 16 bits, y in the high 16, each two's complement):
    // one value that the click worker reads for every pair. Written with the target; 0 before.
    assignable_atomic<std::uint32_t> pick_point{0};

    // Clicking is running. Written on the GUI thread only.
    assignable_atomic<bool> flag{false};
    // The user holds the finder: a drag is choosing the target. Written on the GUI thread only.
    assignable_atomic<bool> picking{false};

    toolkit::Label* time_tip = nullptr;
    toolkit::Label* hwnd_tip = nullptr;
    toolkit::Entry* background_click_entry_var_time = nullptr;
    toolkit::Entry* background_click_entry_var_hotkey = nullptr;
    toolkit::Registry<toolkit::Button>* background_click_labelframe_get_button_value = nullptr;

    // A release of the hotkey has been seen and not yet handled.
    assignable_atomic<bool> on_release_callback_flag{false};
};

// Never instantiated: one set of fields per process. Each field is a class-level name for its member of
// the one store_fields object, bound once, before anything runs; the fields that several threads use
// are atomics, and the target's path, process ID and process are written and read on the GUI thread
// only.
class Store {
  public:
    Store() = delete;

    static inline store_fields state;

    static inline double& screen_scale_rate = state.screen_scale_rate;
    static inline GUI*& root = state.root;
    static inline toolkit::MainWindow*& init_window = state.init_window;

    static inline assignable_atomic<HWND>& hwnd = state.hwnd;
    static inline std::wstring& p_bin = state.p_bin;
    static inline std::uint32_t& process_id = state.process_id;
    static inline platform::process& process_identity = state.process_identity;
    static inline assignable_atomic<std::uint32_t>& pick_point = state.pick_point;

    static inline assignable_atomic<bool>& flag = state.flag;
    static inline assignable_atomic<bool>& picking = state.picking;

    static inline toolkit::Label*& time_tip = state.time_tip;
    static inline toolkit::Label*& hwnd_tip = state.hwnd_tip;
    static inline toolkit::Entry*& background_click_entry_var_time = state.background_click_entry_var_time;
    static inline toolkit::Entry*& background_click_entry_var_hotkey =
        state.background_click_entry_var_hotkey;
    static inline toolkit::Registry<toolkit::Button>*& background_click_labelframe_get_button_value =
        state.background_click_labelframe_get_button_value;

    static inline assignable_atomic<bool>& on_release_callback_flag = state.on_release_callback_flag;
};

// Makes a completely identified window the target. The click worker reads hwnd on its own thread; the
// four are written in this order and nothing here can fail, so they always describe the same window.
// The new process closes the previous target's. The point where the window was picked, in its client
// coordinates, goes first: a worker that reads the new handle finds the new point beside it.
inline void store_target(HWND hwnd, std::wstring p_bin, std::uint32_t process_id, platform::process process,
                         platform::point client_point = {}) noexcept {
    Store::pick_point.store((static_cast<std::uint32_t>(client_point.x) & 0xFFFFu) |
                            ((static_cast<std::uint32_t>(client_point.y) & 0xFFFFu) << 16));
    Store::hwnd.store(hwnd);
    Store::p_bin = std::move(p_bin);
    Store::process_id = process_id;
    Store::process_identity = std::move(process);
}
