// Store: the one place where the parts of the program leave what other parts need.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "Project/platform/process_info.h"
#include "Project/platform/types.h"
#include "Project/toolkit/toolkit.h"

class GUI;

// Never instantiated: one set of fields per process. The fields that several threads use are atomics;
// the target's path, process ID and process are written and read on the GUI thread only.
class Store {
  public:
    Store() = delete;

    static inline double screen_scale_rate = 0.0;
    static inline GUI* root = nullptr;
    static inline toolkit::MainWindow* init_window = nullptr;

    // The target: written together by the window picker, in this order, after a complete identification.
    static inline std::atomic<platform::window_handle> hwnd{0};
    static inline std::wstring p_bin;
    static inline std::uint32_t process_id = 0;
    // The target's process itself, held open beside its ID: while it is held, the ID names no other
    // process, and it tells whether the target's process still runs. Replaced with the target.
    static inline platform::process process_identity;

    // Clicking is running. Written on the GUI thread only.
    static inline std::atomic<bool> flag{false};

    static inline toolkit::Label* time_tip = nullptr;
    static inline toolkit::Label* hwnd_tip = nullptr;
    static inline toolkit::Entry* background_click_entry_var_time = nullptr;
    static inline toolkit::Entry* background_click_entry_var_hotkey = nullptr;
    static inline toolkit::Registry<toolkit::Button>* background_click_labelframe_get_button_value = nullptr;

    // A release of the hotkey has been seen and not yet handled.
    static inline std::atomic<bool> on_release_callback_flag{false};
};
