// Hotkey watcher (to be built).
#include "Project/method/hotkey.h"

#include <chrono>
#include <thread>

namespace method {

void threading_hotkey() {
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}
void on_release_callback(std::wstring_view) {}

} // namespace method
