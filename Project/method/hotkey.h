// The global hotkey: the watcher thread and the release callback of the keyboard hook.
#pragma once
#include <string_view>

namespace method {

[[noreturn]] void threading_hotkey();

// Called by the keyboard hook for every key release, with the key's name.
void on_release_callback(std::wstring_view key_name);

} // namespace method
