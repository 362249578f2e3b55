// The background-click panel "后台点击" and the key capture of its hotkey field.
#pragma once

class GUI;

namespace module {

void background_click_group_module();

// The key-press handler of the hotkey field; builder is the panel's builder.
void get_key_value(GUI& builder);

} // namespace module
