// The background-click panel "后台点击" and the key capture of its hotkey field.
#pragma once

#include "Project/platform/types.h"

class GUI;
namespace toolkit {
struct KeyPress;
}

namespace module {

void background_click_group_module();

// Shows, beside the "点击位置" choice, the client point where the target was picked, as "x, y". Does
// nothing without the panel. GUI thread.
void show_pick_point(platform::point client) noexcept;

// The key-press handler of the hotkey field; builder is the panel's builder, key the press the
// field received. The key pressed in the field becomes the hotkey once it is released; Esc leaves the
// field. It returns at once: the GUI thread ends the capture when the key comes up.
void get_key_value(GUI& builder, const toolkit::KeyPress& key);

// Drops a capture under way, without any change; a new build of the panel starts without one.
void end_key_capture() noexcept;

} // namespace module
